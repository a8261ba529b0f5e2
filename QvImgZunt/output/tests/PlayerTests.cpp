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
#include <tests/support/Slowdown.h>
#include <tools/desktop/PngWriter.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace win;
using namespace outtest;

namespace {

constexpr char kPage[] = "<html><body style='margin:0; background:#fff'><div id=stage></div></body></html>";
WIN_RESOURCE(player_page, RT_HTML, "player.htm", kPage);

constexpr POINT kWindowAt{60, 60};
constexpr int kFrameRate = 12;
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
        EXPECT_TRUE(CSwfComposer(files).MakeSwf(path, kFrameRate, &w, &h, &size));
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

    // The picture whole in its place on the stage, -1 for anything else (a move, a fade).
    int Whole(const desktop::Image& image, SIZE stage) const
    {
        for (int i = 0; i < static_cast<int>(sizes_.size()); i++)
            if (Shown(image, Probes(i, stage)) == i)
                return i;
        return -1;
    }

    // As the window's screencast shows it; -2 when it shows nothing.
    int Whole(SIZE stage)
    {
        desktop::Image image;
        if (!desktop::CaptureWindow(frame_window_, &image))
            return -2;
        return Whole(image, stage);
    }

    // The picture as the browser renders the page at the moment of asking, for samples on a
    // clock (the screencast's delay varies with the machine's load): rendered at some moment
    // between `asked` and `answered`, in seconds since `start`; -2 when nothing came.
    struct Sample {
        double asked, answered;
        int picture;
        double Time() const { return (asked + answered) / 2; }
    };
    Sample SampleNow(SIZE stage, std::chrono::steady_clock::time_point start)
    {
        using Seconds = std::chrono::duration<double>;
        Sample sample{Seconds(std::chrono::steady_clock::now() - start).count(), 0, -2};
        // A small JPEG of the stage straight from the renderer: cheap enough to sample often.
        const web::CallResult shot = browser_->Session().Call(
            "Page.captureScreenshot",
            {{"format", "jpeg"}, {"quality", 90},
             {"clip", {{"x", 0}, {"y", 0}, {"width", stage.cx}, {"height", stage.cy}, {"scale", 1.0 / kSampleScale}}}});
        sample.answered = Seconds(std::chrono::steady_clock::now() - start).count();
        const auto jpeg = shot.ok ? web::Base64Decode(shot.result.value("data", "")) : std::nullopt;
        ImageSurface picture;
        if (!jpeg || picture.LoadMemory(reinterpret_cast<const BYTE*>(jpeg->data()), jpeg->size()) != 0)
            return sample;
        desktop::Image image;
        image.width = stage.cx, image.height = stage.cy;
        image.pixels.assign(static_cast<std::size_t>(stage.cx * stage.cy), 0);
        for (int y = 0; y < stage.cy; y++)
            for (int x = 0; x < stage.cx; x++)
                image.pixels[static_cast<std::size_t>(y * stage.cx + x)] =
                    picture.Pixel(std::min(x / kSampleScale, picture.Width() - 1), std::min(y / kSampleScale, picture.Height() - 1));
        sample.picture = Whole(image, stage);
        return sample;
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

// The slide show plays its schedule: each picture whole for its display time, in its place, and
// something between two pictures (a move, a fade) while one gives way to the next. A sample of a
// busy machine's screen takes anything from a tenth of a second to tens of seconds, and tells when
// its picture was on the stage only as closely as its call was short: the short ones of every loop
// of the movie are laid on the one schedule, and sampling goes on until they have seen each
// display and a transition. Under a thread checker on a busy machine the messages pumped between
// two samples held them up to 24 s apart: the bound grows with the checker's slowdown.
TEST_F(Player, SlideShowPlaysItsSchedule)
{
    SIZE stage{};
    // Four seconds each: right-push, white fade, rise into the closing copy of the first picture.
    const std::string movie = MakeMovie({{400, 300, 3, 4.0}, {300, 200, 1, 4.0}, {400, 300, 5, 4.0}}, &stage);
    const Movie written = ReadMovie(LinuxFilePath(movie));
    ASSERT_EQ(written.error, "");
    const int frames = written.swf["header"]["FrameCount"];
    const double loop = static_cast<double>(frames) / kFrameRate;
    // Where each picture is whole, in frames of the loop; the transitions fill the gaps: the push
    // of nine frames centred on frame 48, the fade of nine on frame 96, and the rise of seven up
    // to frame 147, whose picture stays to the loop's end.
    const struct {
        int picture, from, to;
    } displays[] = {{0, 0, 44}, {1, 53, 92}, {2, 101, 141}, {0, 147, frames}};
    // A sample whose call took longer says too little about when its picture was on the stage.
    constexpr double kPreciseCall = 1.0;
    // What a precise sample's moment may be off by besides its call: the frames that a
    // transition's probes may still read as whole, and the player's clock keeping up with a
    // busy machine's.
    constexpr double kSlack = 0.25;

    Show(movie, stage);
    ASSERT_TRUE(PumpUntil([&] { return Whole(stage) == 0; }, 60000)) << "the player shows the first picture";

    // The moments, in seconds on the sampling clock modulo the loop, at which the movie may have
    // started its loop for all precise samples so far to show what the schedule shows.
    constexpr double kStep = 0.02;
    std::vector<bool> fits(static_cast<std::size_t>(loop / kStep), true);
    auto fitting = [&](const Sample& s, double start) {
        const double spread = (s.answered - s.asked) / 2 + kSlack;
        const double a = std::fmod(std::fmod(s.Time() - spread - start, loop) + loop, loop), b = a + 2 * spread;
        auto meets = [&](double from, double to) { return a < to && b >= from; };
        const int count = static_cast<int>(std::size(displays));
        for (int i = 0; i < count; i++) {
            const auto& d = displays[i];
            const auto& next = displays[(i + 1) % count];
            // The display itself, or the transition after it for a sample of neither picture.
            const double from = s.picture == -1 ? d.to : d.from;
            const double to = s.picture == -1 ? next.from + (next.from < d.to ? frames : 0) : d.to;
            if ((s.picture == -1 || s.picture == d.picture) && from < to &&
                (meets(from / kFrameRate, to / kFrameRate) || meets(from / kFrameRate + loop, to / kFrameRate + loop)))
                return true;
        }
        return false;
    };
    // The one arc of starts left, when they lie within a second.
    auto pinned = [&](double* start) {
        const std::size_t n = fits.size();
        std::size_t count = 0, first = 0;
        for (std::size_t i = 0; i < n; i++)
            if (fits[i] && !fits[(i + n - 1) % n])
                count++, first = i;
        if (count != 1)
            return false;
        std::size_t length = 0;
        while (length < n && fits[(first + length) % n])
            length++;
        *start = std::fmod((static_cast<double>(first) + static_cast<double>(length - 1) / 2) * kStep, loop);
        return length * kStep <= 1.0;
    };
    auto phase = [&](const Sample& s, double start) { return std::fmod(std::fmod(s.Time() - start, loop) + loop, loop); };

    std::vector<Sample> samples, precise;
    const auto clock = std::chrono::steady_clock::now();
    // For each display a precise sample of its picture that cannot have been taken outside it, and
    // a precise sample of a transition.
    auto seen = [&](double start) {
        if (std::none_of(precise.begin(), precise.end(), [](const Sample& s) { return s.picture == -1; }))
            return false;
        for (const auto& d : displays) {
            if (d.to - d.from < kFrameRate)
                continue; // the closing copy's few frames, the same picture as the loop's start
            if (std::none_of(precise.begin(), precise.end(), [&](const Sample& s) {
                    const double p = phase(s, start), spread = (s.answered - s.asked) / 2 + kSlack;
                    return s.picture == d.picture && p - spread >= static_cast<double>(d.from) / kFrameRate &&
                           p + spread < static_cast<double>(d.to) / kFrameRate;
                }))
                return false;
        }
        return true;
    };
    double start = 0;
    PumpUntil(
        [&] {
            samples.push_back(SampleNow(stage, clock));
            const Sample& s = samples.back();
            if (s.picture == -2 || s.answered - s.asked > kPreciseCall)
                return false;
            precise.push_back(s);
            for (std::size_t i = 0; i < fits.size(); i++)
                fits[i] = fits[i] && fitting(s, static_cast<double>(i) * kStep);
            // No start left: more samples cannot bring one back.
            return std::find(fits.begin(), fits.end(), true) == fits.end() || (pinned(&start) && seen(start));
        },
        90000 * testsupport::kSlowdown);
    Screenshot("qvimg-slideshow-playing.png");
    std::string trace;
    for (const Sample& s : samples) {
        char line[64];
        std::snprintf(line, sizeof line, "%.2f+%.2f:%d ", s.asked, s.answered - s.asked, s.picture);
        trace += line;
    }
    SCOPED_TRACE("samples, seconds asked + seconds of the call: picture: " + trace);
    ASSERT_TRUE(std::find(fits.begin(), fits.end(), true) != fits.end()) << "the precise samples fit the schedule at some start";
    ASSERT_TRUE(pinned(&start)) << "the precise samples tell the loop's start within a second";
    EXPECT_TRUE(seen(start)) << "precise samples saw each display and a transition";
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
