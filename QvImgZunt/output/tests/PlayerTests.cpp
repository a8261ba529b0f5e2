// The movies played by the web player that stands in for the Flash player, in the web engine's
// browser: an object element for the Flash player's class id on a module's page, sampled from the
// window as it plays. Pictures are told apart by their colours at probe points.

#include <QvImgZunt/output/COutputFiles.h>
#include <tests/support/PictureFolder.h>
#include <QvImgZunt/output/CSwfComposer.h>
#include <QvImgZunt/output/tests/OutputTestSupport.h>

#include <platform/kernel/File.h>
#include <platform/resources/Resource.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <platform/web/Base64.h>
#include <platform/web/PageSession.h>
#include <platform/web/tests/WebTestFixture.h>
#include <tests/support/FreshSession.h>
#include <tools/desktop/PngWriter.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace win;
using namespace outtest;

namespace {

constexpr char kPage[] = "<html><body style='margin:0; background:#fff'><div id=stage></div></body></html>";
WIN_RESOURCE(player_page, RT_HTML, "player.htm", kPage);

constexpr POINT kWindowAt{60, 60};
// Samples of the playing stage are taken at a quarter of its size.
constexpr int kSampleScale = 4;
const DWORD kColours[] = {0x3070B0, 0xB04030, 0x40A050};

struct Slide {
    int width, height, effect;
    double seconds;
};

// Which picture a screen colour belongs to, or -1 (white, black, a blend).
int PictureOf(std::uint32_t pixel)
{
    for (int i = 0; i < 3; i++) {
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8)
            near = near && std::abs(int((pixel >> shift) & 0xFF) - int((kColours[i] >> shift) & 0xFF)) <= 32;
        if (near)
            return i;
    }
    return -1;
}

class Player : public webtest::WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // No bigger than the stages: each frame of the page's screencast costs its pixels.
        SetWindowPos(frame_window_, nullptr, kWindowAt.x, kWindowAt.y, 460, 420, SWP_NOZORDER);
        SetWindowPos(browser_->Window(), nullptr, 0, 0, 460, 420, SWP_NOZORDER | SWP_NOMOVE);
        SetForegroundWindow(frame_window_);
    }

    // The movie of these pictures in the prefix's temporary folder; its Windows path.
    std::string MakeMovie(const std::vector<Slide>& slides, SIZE* stage)
    {
        std::vector<FakePicture> fakes;
        std::vector<OutputPicture> pictures;
        for (std::size_t i = 0; i < slides.size(); i++) {
            fakes.push_back({slides[i].width, slides[i].height, kColours[i]});
            pictures.push_back({"", slides[i].effect, slides[i].seconds});
        }
        sizes_ = fakes;
        char folder[MAX_PATH] = {};
        GetTempPath(sizeof folder, folder);
        FakeComposite composite(fakes);
        COutputFiles files(composite, pictures, folder, 100u << 20);
        const std::string path = std::string(folder) + "\\player-movie.swf";
        LONG w = 0, h = 0;
        DWORD size = 0;
        EXPECT_TRUE(CSwfComposer(files).MakeSwf(path, 12, &w, &h, &size));
        *stage = {w, h};
        return path;
    }

    // Shows the movie through an object element, as the preview page writes it.
    void Show(const std::string& movie, SIZE stage)
    {
        ASSERT_TRUE(Load("res://qvimg_output_player_tests/player.htm"));
        nlohmann::json path = movie;
        Eval("document.getElementById('stage').innerHTML = '<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\"'"
             " + ' width=\"" + std::to_string(stage.cx) + "\" height=\"" + std::to_string(stage.cy) + "\">'"
             " + '<param name=\"movie\" value=\"' + " + path.dump() + " + '\"><param name=\"bgcolor\" value=\"#ffffff\"></object>'");
    }

    // The picture shown whole at these stage points of the image, -1 for anything else.
    static int Shown(const desktop::Image& image, const std::vector<POINT>& points)
    {
        int seen = -3;
        for (const POINT& p : points) {
            if (p.x >= image.width || p.y >= image.height)
                return -2;
            const int i = PictureOf(image.pixels[static_cast<std::size_t>(p.y * image.width + p.x)] & 0xFFFFFF);
            if (seen != -3 && i != seen)
                return -1;
            seen = i;
        }
        return seen;
    }

    // Probe points inside picture i's centred place on the stage.
    std::vector<POINT> Probes(int i, SIZE stage) const
    {
        const FakePicture& p = sizes_[static_cast<std::size_t>(i)];
        const int left = (stage.cx - p.width) / 2, top = (stage.cy - p.height) / 2;
        std::vector<POINT> points;
        for (int fy : {1, 2, 3})
            for (int fx : {1, 2, 3})
                points.push_back({left + p.width * fx / 4, top + p.height * fy / 4});
        return points;
    }

    // The picture whole in its place on the stage, -1 for anything else (a move, a fade): from
    // the window's screencast, or, for samples on a clock, from the page as the browser renders
    // it at the moment of asking (the screencast's delay varies with the machine's load).
    int Whole(SIZE stage, bool now = false)
    {
        desktop::Image image;
        if (now) {
            // A small JPEG of the stage straight from the renderer: cheap enough to sample often.
            const web::CallResult shot = browser_->Session().Call(
                "Page.captureScreenshot",
                {{"format", "jpeg"}, {"quality", 90},
                 {"clip", {{"x", 0}, {"y", 0}, {"width", stage.cx}, {"height", stage.cy}, {"scale", 1.0 / kSampleScale}}}});
            const auto jpeg = shot.ok ? web::Base64Decode(shot.result.value("data", "")) : std::nullopt;
            ImageSurface picture;
            if (!jpeg || picture.LoadMemory(reinterpret_cast<const BYTE*>(jpeg->data()), jpeg->size()) != 0)
                return -2;
            image.width = stage.cx, image.height = stage.cy;
            image.pixels.assign(static_cast<std::size_t>(stage.cx * stage.cy), 0);
            for (int y = 0; y < stage.cy; y++)
                for (int x = 0; x < stage.cx; x++)
                    image.pixels[static_cast<std::size_t>(y * stage.cx + x)] =
                        picture.Pixel(std::min(x / kSampleScale, picture.Width() - 1), std::min(y / kSampleScale, picture.Height() - 1));
        } else if (!desktop::CaptureWindow(frame_window_, &image)) {
            return -2;
        }
        for (int i = 0; i < static_cast<int>(sizes_.size()); i++)
            if (Shown(image, Probes(i, stage)) == i)
                return i;
        return -1;
    }

    void Screenshot(const std::string& name)
    {
        desktop::Image screen = desktop::CaptureScreen();
        std::string error;
        EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/" + name, screen, &error)) << error;
    }

    std::vector<FakePicture> sizes_;
};

} // namespace

// The slide show plays its schedule: each picture whole in the middle of its display time, in
// its place, and something between two pictures (a move, a fade) while one gives way to the next.
TEST_F(Player, SlideShowPlaysItsSchedule)
{
    SIZE stage{};
    // Four seconds each (the longest display time, so that sampling a busy screen keeps up):
    // right-push, white fade, rise into the closing copy of the first picture.
    const std::string movie = MakeMovie({{400, 300, 3, 4.0}, {300, 200, 1, 4.0}, {400, 300, 5, 4.0}}, &stage);
    Show(movie, stage);
    ASSERT_TRUE(PumpUntil([&] { return Whole(stage) == 0; }, 60000)) << "the player shows the first picture";
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::vector<std::pair<double, int>> samples;
    PumpUntil(
        [&] {
            const auto asked = Clock::now();
            const int whole = Whole(stage, true);
            const auto answered = Clock::now();
            const double t = std::chrono::duration<double>(asked - start).count() +
                             std::chrono::duration<double>(answered - asked).count() / 2;
            samples.emplace_back(t, whole);
            return t > 13.5;
        },
        20000);
    Screenshot("qvimg-slideshow-playing.png");
    // The schedule's clock: the first picture is whole up to frame 43 and gives way from frame 44
    // (the push of nine frames centred on frame 48); the samples on either side of that change
    // bound when the movie started, whatever the delay of its first sighting.
    double offset = 0;
    for (std::size_t i = 1; i < samples.size(); i++)
        if (samples[i].second != 0) {
            offset = (samples[i - 1].first - 43.0 / 12.0 + samples[i].first - 44.0 / 12.0) / 2;
            break;
        }
    auto at = [&](double t) {
        auto best = samples.front();
        for (const auto& s : samples)
            if (std::abs(s.first - offset - t) < std::abs(best.first - offset - t))
                best = s;
        return best.second;
    };
    std::string trace;
    for (const auto& s : samples)
        trace += std::to_string(s.first - offset).substr(0, 5) + ":" + std::to_string(s.second) + " ";
    SCOPED_TRACE(trace);
    // The middles of the three displays.
    EXPECT_EQ(at(1.8), 0);
    EXPECT_EQ(at(6.0), 1);
    EXPECT_EQ(at(10.0), 2);
    // The pictures come whole in the schedule's order, ending on the closing copy of the first
    // (the loop then starts on the same picture), with the stage passing through something that
    // is neither picture whole on the way.
    std::vector<int> order;
    int between = 0;
    for (const auto& s : samples) {
        if (s.first - offset > 13.4)
            break;
        between += s.second == -1;
        if (s.second >= 0 && (order.empty() || order.back() != s.second))
            order.push_back(s.second);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_GT(between, 0) << "a transition was seen on its way";
    EXPECT_GE(samples.size(), 12u) << "sampled often enough";
}

// The flip show under the pointer: entering the first picture where the second does not reach
// shows the second, and leaving both brings the first back.
TEST_F(Player, FlipShowComesBackWhenThePointerLeaves)
{
    SIZE stage{};
    const std::string movie = MakeMovie({{400, 300, 7, 1.0}, {300, 400, 0, 1.0}}, &stage);
    Show(movie, stage);
    ASSERT_TRUE(PumpUntil([&] { return Whole(stage) == 0; }, 60000));
    const POINT outside{kWindowAt.x + stage.cx + 40, kWindowAt.y + 20};
    const POINT first_only{kWindowAt.x + 10, kWindowAt.y + 200};   // the first picture's left edge
    const POINT corner{kWindowAt.x + 10, kWindowAt.y + 10};        // neither picture
    ASSERT_TRUE(desktop::MouseMove(outside));
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(desktop::MouseMove(first_only));
        EXPECT_TRUE(PumpUntil([&] { return Whole(stage) == 1; }, 10000)) << "round " << round << ": the second shows";
        if (round == 0)
            Screenshot("qvimg-flipshow-over.png");
        ASSERT_TRUE(desktop::MouseMove(corner));
        EXPECT_TRUE(PumpUntil([&] { return Whole(stage) == 0; }, 10000)) << "round " << round << ": the first is back";
    }
}

// Local files reach pages of modules' resources only, and only pictures and movies: a web page
// asking for the same file by its local address gets nothing.
TEST_F(Player, LocalFilesGoOnlyToModulePagesAndOnlyPictures)
{
    char folder[MAX_PATH] = {};
    GetTempPath(sizeof folder, folder);
    const std::string picture = std::string(folder) + "\\local-picture.jpg", text = std::string(folder) + "\\notes.txt";
    FakeComposite composite({{40, 30, kColours[0]}});
    ImageSurface surface;
    ASSERT_TRUE(composite.Compose(0, surface));
    ASSERT_TRUE(surface.SaveJpeg(LinuxFilePath(picture).c_str(), 90));
    ASSERT_TRUE(WriteFile(LinuxFilePath(text), {'s', 'e', 'c', 'r', 'e', 't'}));
    server_->Get("/plain", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html><body></body></html>", "text/html"); });
    auto loads = [&](const std::string& path) {
        nlohmann::json p = path;
        Eval("window.__loaded = 'waiting'; var i = new Image(); i.onload = () => window.__loaded = 'yes';"
             " i.onerror = () => window.__loaded = 'no'; document.body.appendChild(i); i.src = " + p.dump() + ";");
        PumpUntil([&] { return Eval("window.__loaded") != "waiting"; }, 10000);
        return Eval("window.__loaded").get<std::string>();
    };
    const std::string local = "https://res.zunt.invalid/$local/";
    ASSERT_TRUE(Load("res://qvimg_output_player_tests/player.htm"));
    EXPECT_EQ(loads(picture), "yes") << "a module page names the file by its path";
    EXPECT_EQ(loads(text), "no") << "only pictures and movies";
    ASSERT_TRUE(Load(Url("/plain")));
    EXPECT_EQ(loads(picture), "no");
    EXPECT_EQ(loads(local + "C%3A%5C" + picture.substr(3)), "no") << "nor by its local address";
}
