// The browser window on the desktop: its page in a screenshot, clicks and typing acting in it.

#include "WebTestFixture.h"

#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <platform/web/HtmlDocument.h>
#include <platform/web/PageSession.h>
#include <platform/web/WebMessages.h>

#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>

#include <chrono>
#include <functional>
#include <string>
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

// A line to drag across and a field to type into; the page notes the mouse events it handles, a
// run of moves as one.
constexpr char kInputPage[] = R"(<!doctype html><html><body style='margin:0; background: #fff'>
<p id=line style='position:absolute; left: 40px; top: 40px; width: 600px; margin: 0; font: 22px sans-serif'>Drag across this line</p>
<input id=field style='position:absolute; left: 40px; top: 120px; width: 200px; height: 30px'>
<script>
window.heard = [];
for (const type of ['mousedown', 'mousemove', 'mouseup'])
  addEventListener(type, () => { if (heard[heard.length - 1] !== type) heard.push(type); });
</script></body></html>)";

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
        server_->Get("/input", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kInputPage, "text/html; charset=utf-8");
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

// What the program asks the page after the member's input (the selection a drag made, the text
// typed) is answered as the page stands once it has handled that input, also when the input
// reaches the page later than a press or release waits for it; none of it is lost or reordered.
TEST_F(Screen, WhatIsAskedAfterInputSeesThePageAsTheInputLeftItHoweverLateItArrives)
{
    ASSERT_TRUE(Load(Url("/input")));
    const UINT frames_shown = RegisterWindowMessage(web::kFramesShownMessage);
    // The line and the field are on the screen where the input goes.
    ASSERT_TRUE(PumpUntil([&] { return SendMessage(browser_->Window(), frames_shown, 0, 0) > 0; }, 15000));
    const auto drag = [] {
        return desktop::Drag({kWindowAt.x + 41, kWindowAt.y + 52}, {kWindowAt.x + 560, kWindowAt.y + 52});
    };
    const auto script = [&](const char* code) {
        nlohmann::json value;
        return browser_->ExecScript(code, &value) == S_OK && value.is_string() ? value.get<std::string>() : "(failed)";
    };
    struct Case {
        const char* what;
        std::function<bool()> input;
        std::function<std::string()> read;
        const char* seen;
        const char* heard; // the mouse events the page handled, in order
    };
    const Case cases[] = {
        {"a drag, the selection read in the program's own world", drag,
         [&] {
             HtmlSelection selection;
             return HtmlDocument(browser_.get()).Selection(&selection) == S_OK ? selection.text : "(failed)";
         },
         "Drag across this line", "mousemove,mousedown,mousemove,mouseup"},
        {"a drag, the selection read by the page's own script", drag,
         [&] { return script("getSelection().toString()"); }, "Drag across this line",
         "mousemove,mousedown,mousemove,mouseup"},
        {"a click into the field and typing, its value read",
         [] { return desktop::Click({kWindowAt.x + 60, kWindowAt.y + 135}) && desktop::Type(u"abc"); },
         [&] { return script("document.getElementById('field').value"); }, "abc", "mousemove,mousedown,mouseup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Eval("getSelection().removeAllRanges(); document.getElementById('field').value = ''; heard.length = 0");
        // Twice as long as a press or a release waits for the page.
        web::PageSession::DelayInputForTesting(6000);
        // Queued for this thread and taken one after the other, each press and release waiting
        // for the page as long as it waits, before the page is asked.
        const bool sent = c.input();
        testsupport::DispatchWaiting();
        const std::string seen = c.read();
        web::PageSession::DelayInputForTesting(0);
        ASSERT_TRUE(sent);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(Eval("heard.join()"), std::string(c.heard));
    }
}

} // namespace
