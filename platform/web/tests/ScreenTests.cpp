// The browser window on the desktop: its page in a screenshot, clicks and typing acting in it.

#include "WebTestFixture.h"

#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <platform/web/WebMessages.h>

#include <tests/support/FreshSession.h>

#include <chrono>
#include <thread>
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

// Two documents of one colour each; a click on the second turns it green and retitles it in the
// same task, as a page that reports a step done does. The first takes its colour from a style
// sheet that comes late, as a page's sheets do from a slow server: until then it paints nothing.
constexpr char kRedPage[] = R"(<!doctype html><html><head><title>빨강</title><link rel=stylesheet href='/late-red.css'>
</head><body style='margin:0; font: 30px sans-serif'>빨강</body></html>)";
constexpr char kBluePage[] = R"(<!doctype html><html><head><title>파랑</title></head>
<body style='margin:0; min-height: 100vh; background: #2244cc; font: 30px sans-serif'
  onclick='document.body.style.background = "#22aa44"; document.title = "초록"'>파랑</body></html>)";

constexpr POINT kWindowAt{100, 100};

class Screen : public WebTest {
protected:
    static void SetUpTestSuite()
    {
        WebTest::SetUpTestSuite();
        server_->Get("/screen", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPage, "text/html; charset=utf-8"); });
        server_->Get("/red", [](const httplib::Request&, httplib::Response& res) { res.set_content(kRedPage, "text/html; charset=utf-8"); });
        server_->Get("/late-red.css", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            res.set_content("body { background: #cc2222 }", "text/css");
        });
        server_->Get("/blue", [](const httplib::Request&, httplib::Response& res) { res.set_content(kBluePage, "text/html; charset=utf-8"); });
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

// What the session's tools ask before they take a picture of a page: frames painted since the
// document committed or changed its title. None while the window still shows what came before;
// the first one shows the new document or state.
TEST_F(Screen, FramesShownCountOnlyFramesOfTheDocumentAsItNowIs)
{
    const UINT frames_shown = RegisterWindowMessage(web::kFramesShownMessage);
    const auto shown = [&] { return SendMessage(browser_->Window(), frames_shown, 0, 0); };
    const POINT inside{200, 150};

    struct Case {
        const char* what;
        std::function<void()> act;
        std::uint32_t colour;
    };
    LRESULT at_change = -1;
    std::uint32_t shown_then = 0;
    log_.on_navigated = [&](WebBrowser*, const std::string&, bool top) {
        if (top)
            at_change = shown(), shown_then = ScreenPixel(inside);
    };
    log_.on_title = [&](WebBrowser*) { at_change = shown(), shown_then = ScreenPixel(inside); };
    const Case cases[] = {
        // Its first frames can be blank, before the document has painted anything.
        {"the first document of a new window", [&] { ASSERT_TRUE(Load(Url("/red"))); }, 0xCC2222},
        {"another document", [&] { ASSERT_TRUE(Load(Url("/blue"))); }, 0x2244CC},
        {"a change with a new title", [&] { ASSERT_TRUE(desktop::Click({kWindowAt.x + inside.x, kWindowAt.y + inside.y})); },
         0x22AA44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at_change = -1;
        c.act();
        ASSERT_TRUE(PumpUntil([&] { return at_change >= 0; }, 15000));
        // The window still showed the earlier picture when the change came.
        EXPECT_NE(shown_then, c.colour);
        EXPECT_EQ(at_change, 0);
        ASSERT_TRUE(PumpUntil([&] { return shown() > 0; }, 15000));
        EXPECT_EQ(ScreenPixel(inside), c.colour);
        if (c.colour == 0x2244CC)
            log_.on_navigated = nullptr;
    }
    log_.on_title = nullptr;
}

} // namespace
