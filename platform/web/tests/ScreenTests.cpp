// The browser window on the desktop: its page in a screenshot, clicks and typing acting in it.

#include "WebTestFixture.h"

#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>

#include <tests/support/FreshSession.h>
#include <tools/desktop/PngWriter.h>

using namespace win;
using namespace webtest;

namespace {

constexpr char kPage[] = R"(<!doctype html><html lang=ko><body style='margin:0; background: #fff'>
<div style='position:absolute; left: 20px; top: 10px; font: 40px NanumGothic, sans-serif; color: #000'>안녕하세요 준트</div>
<div id=block style='position:absolute; left: 20px; top: 120px; width: 200px; height: 100px; background: #3366cc'
  onclick='this.style.background = "#cc6633"'></div>
<input id=field style='position:absolute; left: 20px; top: 260px; width: 200px; height: 30px'>
</body></html>)";

constexpr POINT kWindowAt{100, 100};

class Screen : public WebTest {
protected:
    static void SetUpTestSuite()
    {
        WebTest::SetUpTestSuite();
        server_->Get("/screen", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPage, "text/html; charset=utf-8"); });
    }

    void SetUp() override
    {
        WebTest::SetUp();
        SetWindowPos(frame_window_, nullptr, kWindowAt.x, kWindowAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetForegroundWindow(frame_window_);
    }

    static std::uint32_t ScreenPixel(POINT client)
    {
        desktop::Image screen = desktop::CaptureScreen();
        const int x = kWindowAt.x + client.x, y = kWindowAt.y + client.y;
        return screen.pixels[y * screen.width + x] & 0xFFFFFF;
    }

    static bool ScreenShows(POINT client, std::uint32_t colour)
    {
        // The page's next frame travels through the browser's screencast, which a loaded machine
        // can hold up for seconds.
        return PumpUntil([&] { return ScreenPixel(client) == colour; }, 15000);
    }
};

TEST_F(Screen, ScreenshotShowsThePageAndInputActsInIt)
{
    ASSERT_TRUE(Load(Url("/screen")));
    ASSERT_TRUE(ScreenShows({120, 170}, 0x3366CC));

    desktop::Image screen = desktop::CaptureScreen();
    std::string error;
    ASSERT_TRUE(WritePng(testsupport::SessionRoot() + "/web-screen.png", screen, &error)) << error;
    if (const char* keep = std::getenv("ZUNT_WEB_KEEP_SCREENSHOT"))
        WritePng(keep, screen, &error);
    // The Korean line is drawn: dark pixels in its band, none just below it.
    int dark = 0, below = 0;
    for (int y = 10; y < 60; ++y)
        for (int x = 20; x < 340; ++x) {
            const std::uint32_t p = screen.pixels[(kWindowAt.y + y) * screen.width + kWindowAt.x + x] & 0xFF;
            dark += p < 0x60;
        }
    for (int x = 20; x < 340; ++x)
        below += (screen.pixels[(kWindowAt.y + 80) * screen.width + kWindowAt.x + x] & 0xFF) < 0x60;
    EXPECT_GT(dark, 800);
    EXPECT_EQ(below, 0);

    ASSERT_TRUE(desktop::Click({kWindowAt.x + 120, kWindowAt.y + 170}));
    EXPECT_TRUE(ScreenShows({120, 170}, 0xCC6633));

    ASSERT_TRUE(desktop::Click({kWindowAt.x + 60, kWindowAt.y + 275}));
    ASSERT_TRUE(desktop::Type(u"abc 가나"));
    EXPECT_TRUE(PumpUntil([&] { return Eval("document.getElementById('field').value") == "abc 가나"; }, 5000))
        << Eval("document.getElementById('field').value");

    // A notch of the wheel towards the member scrolls the page down.
    Eval("document.body.style.height = '4000px'");
    ASSERT_TRUE(desktop::Wheel({kWindowAt.x + 150, kWindowAt.y + 150}, -120));
    EXPECT_TRUE(PumpUntil([&] { return Eval("String(window.scrollY > 0)") == "true"; }, 5000))
        << Eval("String(window.scrollY)");
}

} // namespace
