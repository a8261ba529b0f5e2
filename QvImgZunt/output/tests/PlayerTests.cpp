// The movies played by the web player that stands in for the Flash player, in the web engine's
// browser: an object element for the Flash player's class id on a module's page, sampled from the
// window as it plays. Pictures are told apart by their colours at probe points.

#include <QvImgZunt/output/COutputFiles.h>
#include <QvImgZunt/output/CSwfComposer.h>
#include <QvImgZunt/output/tests/OutputTestSupport.h>

#include <platform/kernel/File.h>
#include <platform/resources/Resource.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <platform/web/tests/WebTestFixture.h>
#include <tests/support/FreshSession.h>
#include <tools/desktop/PngWriter.h>

#include <chrono>
#include <cstdlib>

using namespace win;
using namespace outtest;

namespace {

constexpr char kPage[] = "<html><body style='margin:0; background:#fff'><div id=stage></div></body></html>";
WIN_RESOURCE(player_page, RT_HTML, "player.htm", kPage);

constexpr POINT kWindowAt{60, 60};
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
        SetWindowPos(frame_window_, nullptr, kWindowAt.x, kWindowAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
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

    // The picture shown whole at these stage points, -1 for anything else.
    int Shown(const std::vector<POINT>& points)
    {
        desktop::Image image;
        if (!desktop::CaptureWindow(frame_window_, &image))
            return -2;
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

    // Which picture is whole at picture 0's probe points, or whole at its own ones.
    int Whole(SIZE stage)
    {
        for (int i = 0; i < static_cast<int>(sizes_.size()); i++)
            if (Shown(Probes(i, stage)) == i)
                return i;
        return -1;
    }

    void Screenshot(const std::string& name)
    {
        desktop::Image screen = desktop::CaptureScreen();
        std::string error;
        EXPECT_TRUE(WritePng(std::string(SCREENSHOT_DIR) + "/" + name, screen, &error)) << error;
    }

    std::vector<FakePicture> sizes_;
};

} // namespace

// The slide show plays its schedule: each picture whole in the middle of its display time, in
// its place, and something between two pictures (a move, a fade) while one gives way to the next.
TEST_F(Player, SlideShowPlaysItsSchedule)
{
    SIZE stage{};
    // 1.5 s each: right-push, white fade, rise into the closing copy of the first picture.
    const std::string movie = MakeMovie({{400, 300, 3, 1.5}, {300, 200, 1, 1.5}, {400, 300, 5, 1.5}}, &stage);
    Show(movie, stage);
    ASSERT_TRUE(PumpUntil([&] { return Whole(stage) == 0; }, 60000)) << "the player shows the first picture";
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::vector<std::pair<double, int>> samples;
    PumpUntil(
        [&] {
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            samples.emplace_back(t, Whole(stage));
            return t > 5.6;
        },
        20000);
    Screenshot("qvimg-slideshow-playing.png");
    // The first picture starts giving way at frame 14 (the push of nine frames centred on frame
    // 18): that sighting fixes the schedule's clock, whatever the delay of the first one.
    double offset = 0;
    for (const auto& s : samples)
        if (s.second != 0) {
            offset = s.first - 14.0 / 12.0;
            break;
        }
    auto at = [&](double t) {
        auto best = samples.front();
        for (const auto& s : samples)
            if (std::abs(s.first - offset - t) < std::abs(best.first - offset - t))
                best = s;
        return best.second;
    };
    // The middles of the three displays.
    EXPECT_EQ(at(0.5), 0);
    EXPECT_EQ(at(2.3), 1);
    EXPECT_EQ(at(3.8), 2);
    // Between two displays the stage passes through something that is neither picture whole.
    for (auto [from, to] : {std::pair{0.5, 2.3}, {2.3, 3.8}, {3.8, 4.95}}) {
        bool between = false;
        for (const auto& s : samples)
            between = between || (s.first - offset > from && s.first - offset < to && s.second == -1);
        EXPECT_TRUE(between) << "a transition between " << from << " s and " << to << " s";
    }
    EXPECT_GE(samples.size(), 20u) << "sampled often enough";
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
