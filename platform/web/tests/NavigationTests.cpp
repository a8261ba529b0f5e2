// Navigation and its events, script, the load time-out and a browser that dies, against pages
// served over loopback.

#include "WebTestFixture.h"

#include <platform/web/Browser.h>
#include <platform/web/PageSession.h>

#include <algorithm>

#include <atomic>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace win;
using namespace webtest;

namespace {

std::atomic<int> blocked_hits{0};

// What the form page was sent. The server's thread writes it, the test reads it; the browser's
// process between the two orders nothing in ours, so the lock does.
struct Posted {
    std::string body, type, extra;
};
std::mutex posted_lock;
Posted posted;

Posted LastPosted()
{
    std::lock_guard<std::mutex> guard(posted_lock);
    return posted;
}

// Longer than any address the frame had, so that taking it in reallocates the frame's text.
std::string HopAddress() { return "/plain?hopped=" + std::string(300, 'x'); }

class Navigation : public WebTest {
protected:
    static void SetUpTestSuite()
    {
        WebTest::SetUpTestSuite();
        auto html = [](const char* body) {
            return [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/html"); };
        };
        server_->Get("/plain", html("<title>Plain</title><p>plain</p>"));
        server_->Get("/frames", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<title>Frames</title><iframe name='same' src='/plain'></iframe>"
                            "<iframe name='other' src='http://localhost:" +
                                std::to_string(port_) + "/plain'></iframe>",
                            "text/html");
        });
        server_->Get("/blocked", [](const httplib::Request&, httplib::Response& res) {
            ++blocked_hits;
            res.set_content("blocked", "text/plain");
        });
        server_->Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            Posted now{req.body, req.get_header_value("Content-Type"), req.get_header_value("X-Zunt-Test")};
            std::lock_guard<std::mutex> guard(posted_lock);
            posted = std::move(now);
            res.set_content("<p>posted</p>", "text/html");
        });
        server_->Get("/spin", html("<p>before</p><script>for (;;) {}</script>"));
        server_->Get("/hop", html("<title>Hop</title><iframe src='/hop-frame'></iframe>"));
        server_->Get("/hop-frame", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<body onload=\"location.href = '" + HopAddress() + "'\">hop</body>", "text/html");
        });
    }
};

TEST_F(Navigation, EventsForEveryDocumentWithTheTopLast)
{
    ASSERT_TRUE(Load(Url("/frames")));
    const std::vector<std::string> expected_first{
        "before " + Url("/frames") + " top",
        "complete " + Url("/frames") + " top",
    };
    ASSERT_GE(log_.entries.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log_.entries.begin(), log_.entries.begin() + 2), expected_first);
    EXPECT_EQ(log_.entries.back(), "document " + Url("/frames") + " top");
    for (const std::string& frame : {Url("/plain"), OtherOriginUrl("/plain")}) {
        EXPECT_NE(std::find(log_.entries.begin(), log_.entries.end(), "before " + frame + " frame"), log_.entries.end());
        EXPECT_NE(std::find(log_.entries.begin(), log_.entries.end(), "document " + frame + " frame"),
                  log_.entries.end());
    }
    EXPECT_EQ(browser_->LocationURL(), Url("/frames"));
    EXPECT_EQ(browser_->LocationName(), "Frames");
    auto frames = browser_->Session().Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].name == "same" || frames[2].name == "same", true);
}

// A handler may wait on the page from inside DocumentComplete (navigate, wait for what follows):
// the events handled meanwhile, a new top document or the same frame's next navigation, replace
// the session's frames, and the address the handler was given stays what it was.
TEST_F(Navigation, DocumentCompleteKeepsItsAddressWhileItsHandlerWaitsOnThePage)
{
    struct Case {
        const char* page;
        const char* frame_ends; // the frame document whose completion the handler waits in
        const char* navigate;   // the handler navigates the top here, or nullptr
        std::string awaited;    // the entry the handler waits for
    };
    const Case cases[] = {
        {"/frames", "/plain", "/plain?after", "complete " + Url("/plain?after") + " top"},
        {"/hop", "/hop-frame", nullptr, "complete " + Url(HopAddress()) + " frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        log_.entries.clear();
        log_.top_done = false;
        bool waited = false;
        std::string given, kept;
        log_.on_document = [&](WebBrowser* page, const std::string& url, bool top) {
            const std::string ends = c.frame_ends;
            if (top || waited || url.size() < ends.size() || url.compare(url.size() - ends.size(), ends.size(), ends) != 0)
                return;
            waited = true;
            given = url;
            if (c.navigate)
                page->Navigate2(Url(c.navigate));
            PumpUntil([&] { return std::find(log_.entries.begin(), log_.entries.end(), c.awaited) != log_.entries.end(); });
            kept = url;
        };
        ASSERT_TRUE(Load(Url(c.page)));
        ASSERT_TRUE(PumpUntil([&] { return !kept.empty(); }));
        log_.on_document = nullptr;
        EXPECT_EQ(kept, given);
        EXPECT_NE(std::find(log_.entries.begin(), log_.entries.end(), c.awaited), log_.entries.end());
    }
}

// The same for NavigateError: a handler that navigates at once replaces the address of the load
// in progress, and the one it was given stays what it was.
TEST_F(Navigation, NavigateErrorKeepsItsAddressWhenItsHandlerNavigates)
{
    browser_->SetLoadTimeout(1000);
    std::string given, kept;
    log_.on_error = [&](WebBrowser* page, const std::string& url) {
        if (!given.empty())
            return;
        given = url;
        page->SetLoadTimeout(0); // the next page may take its time on a loaded machine
        page->Navigate2(Url(HopAddress()));
        kept = url;
    };
    Load(Url("/spin")); // fails, and what the handler started may complete before it returns
    const std::string done = "document " + Url(HopAddress()) + " top";
    EXPECT_TRUE(PumpUntil([&] { return std::find(log_.entries.begin(), log_.entries.end(), done) != log_.entries.end(); }));
    log_.on_error = nullptr;
    EXPECT_NE(std::find(log_.entries.begin(), log_.entries.end(), "error " + Url("/spin") + " 800C000B"), log_.entries.end());
    EXPECT_EQ(given, Url("/spin"));
    EXPECT_EQ(kept, given);
}

// A page that cannot be had is shown under the address that was asked for, not the engine's own
// address of its error page, both in the events and in the browser's address.
TEST_F(Navigation, APageNotFoundKeepsTheAddressThatWasAsked)
{
    // A port nobody listens on: bound, then let go.
    int free_port = 0;
    if (const int fd = socket(AF_INET, SOCK_STREAM, 0); fd >= 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            free_port = ntohs(address.sin_port);
        close(fd);
    }
    ASSERT_GT(free_port, 0);
    const std::string cases[] = {
        "http://127.0.0.1:" + std::to_string(free_port) + "/missing?x=1",
        "http://name.invalid/page",
    };
    for (const std::string& asked : cases) {
        SCOPED_TRACE(asked);
        log_.entries.clear();
        log_.failed = false;
        ASSERT_TRUE(SUCCEEDED(browser_->Navigate2(asked)));
        const std::string complete = "complete " + asked + " top";
        EXPECT_TRUE(PumpUntil([&] {
            return log_.failed && std::find(log_.entries.begin(), log_.entries.end(), complete) != log_.entries.end();
        }, 30000)) << ::testing::PrintToString(log_.entries);
        EXPECT_EQ(browser_->LocationURL(), asked);
        for (const std::string& entry : log_.entries)
            EXPECT_EQ(entry.find("chrome-error:"), std::string::npos) << entry;
    }
}

// A caption that follows its page: the document's title, then each one its script sets; a
// frame's title is not the page's.
TEST_F(Navigation, TheTitleIsToldAsTheDocumentAndItsScriptSetIt)
{
    ASSERT_TRUE(Load(Url("/frames")));
    EXPECT_TRUE(PumpUntil([&] { return !log_.titles.empty() && log_.titles.back() == "Frames"; }));
    EXPECT_EQ(std::count(log_.titles.begin(), log_.titles.end(), "Plain"), 0);
    Eval("document.title = '사진 3장'");
    EXPECT_TRUE(PumpUntil([&] { return log_.titles.back() == "사진 3장"; })) << log_.titles.back();
    Eval("document.title = '사진 3장'");
    ASSERT_TRUE(Load(Url("/plain")));
    EXPECT_TRUE(PumpUntil([&] { return log_.titles.back() == "Plain"; })) << log_.titles.back();
    EXPECT_EQ(std::count(log_.titles.begin(), log_.titles.end(), "사진 3장"), 1);
}

TEST_F(Navigation, CancelledNavigationNeverReachesTheServer)
{
    ASSERT_TRUE(Load(Url("/plain")));
    log_.cancel_if = [](const std::string& url) { return url.find("/blocked") != std::string::npos; };
    blocked_hits = 0;
    // Cancelled in Navigate2 itself, and when the page starts it.
    EXPECT_EQ(browser_->Navigate2(Url("/blocked")), S_OK);
    Eval("location.href = '/blocked'; 1");
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(blocked_hits, 0);
    EXPECT_EQ(browser_->LocationURL(), Url("/plain"));
    EXPECT_EQ(std::count(log_.entries.begin(), log_.entries.end(), "before " + Url("/blocked") + " top"), 2);
}

TEST_F(Navigation, PostSendsItsBodyByteForByte)
{
    const std::string body("a=1&b=\x00\xff\xfe\r\n\x7f\xea\xb0\x80z", 15);
    ASSERT_TRUE(Load(Url("/form"), body, "X-Zunt-Test: yes\r\nContent-Type: application/octet-stream\r\n"));
    const Posted got = LastPosted();
    EXPECT_EQ(got.body, body);
    EXPECT_EQ(got.type, "application/octet-stream");
    EXPECT_EQ(got.extra, "yes");
}

TEST_F(Navigation, ScriptResultsAndErrors)
{
    ASSERT_TRUE(Load(Url("/frames")));
    EXPECT_EQ(Eval("document.title + ':' + (6 * 7)"), "Frames:42");
    nlohmann::json value;
    EXPECT_EQ(browser_->ExecScript("throw new Error('no')", &value), DISP_E_EXCEPTION);
    EXPECT_EQ(browser_->ExecScript("window.queued = 5"), S_OK);
    EXPECT_EQ(Eval("window.queued"), 5);
    for (auto& frame : browser_->Session().Frames())
        if (frame.parent.size()) {
            ASSERT_EQ(browser_->ExecScript("location.href", &value, frame.id), S_OK);
            EXPECT_EQ(value, frame.url);
        }
}

TEST_F(Navigation, PageThatSpinsIsStoppedByTheTimeOut)
{
    browser_->SetLoadTimeout(1000);
    EXPECT_FALSE(Load(Url("/spin")));
    EXPECT_EQ(log_.entries.back(), "error " + Url("/spin") + " 800C000B");
    browser_->SetLoadTimeout(0);
    EXPECT_TRUE(Load(Url("/plain")));
}

// Later pages take targets made ahead; each must still be a page of its own (no history of the
// blank page it was made with, nor another page's session storage), and a target made ahead that
// is gone before it is taken must not cost the page its navigation.
TEST_F(Navigation, EachNewPageIsItsOwnEvenWhenTheOneMadeAheadIsGone)
{
    ASSERT_TRUE(Load(Url("/plain")));
    Eval("sessionStorage.mark = 'first'; history.pushState({}, '', '#pushed'); 0");
    auto browser = web::Browser::Get();
    ASSERT_TRUE(browser);
    auto blank_pages = [&] {
        std::vector<std::string> ids;
        web::CallResult targets = browser->Call("Target.getTargets");
        for (auto& info : targets.result.value("targetInfos", nlohmann::json::array()))
            if (info.value("type", "") == "page" && info.value("url", "") == "about:blank")
                ids.push_back(info.value("targetId", ""));
        return ids;
    };
    const RECT rect{0, 0, 640, 480};
    for (const bool lose_the_spare : {false, true}) {
        SCOPED_TRACE(lose_the_spare ? "made ahead, then closed" : "made ahead");
        if (lose_the_spare) {
            ASSERT_TRUE(PumpUntil([&] { return !blank_pages().empty(); }));
            for (const std::string& id : blank_pages())
                browser->Call("Target.closeTarget", {{"targetId", id}});
            ASSERT_TRUE(PumpUntil([&] { return blank_pages().empty(); }));
        }
        webtest::EventLog log;
        std::unique_ptr<WebBrowser> other = WebBrowser::Create(frame_window_, rect, &log);
        ASSERT_TRUE(other);
        ASSERT_EQ(other->Navigate2(Url("/frames")), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return log.top_done || log.failed; })) << ::testing::PrintToString(log.entries);
        ASSERT_TRUE(log.top_done) << ::testing::PrintToString(log.entries);
        nlohmann::json value;
        ASSERT_EQ(other->ExecScript("document.title + ' ' + history.length + ' ' + sessionStorage.mark", &value), S_OK);
        EXPECT_EQ(value, "Frames 1 undefined");
        EXPECT_EQ(Eval("sessionStorage.mark + ' ' + location.hash"), "first #pushed");
    }
}

TEST_F(Navigation, KilledBrowserFailsThenTheNextNavigationStartsAnother)
{
    ASSERT_TRUE(Load(Url("/plain")));
    const int before = web::Browser::CurrentPid();
    web::Browser::KillCurrentForTesting();
    EXPECT_TRUE(PumpUntil([&] { return !browser_->Session().Live(); }, 3000));
    nlohmann::json value;
    EXPECT_NE(browser_->ExecScript("1", &value), S_OK);
    ASSERT_TRUE(Load(Url("/frames"))) << ::testing::PrintToString(log_.entries);
    EXPECT_NE(web::Browser::CurrentPid(), before);
    EXPECT_EQ(Eval("document.title"), "Frames");
}

} // namespace
