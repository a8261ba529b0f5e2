/*
 * Sets up a loopback server shared by each suite and a fresh window and browser for each test. The
 * server binds in the suite set-up and starts listening on its own thread in the first test's
 * set-up, after the suite has added its pages. Load and PumpUntil wait by running this thread's
 * message loop until the event log's flags or a given condition hold.
 */
#include "WebTestFixture.h"

#include <platform/user/User.h>

#include <tests/support/FreshSession.h>

#include <chrono>
#include <cstdio>

using namespace win;

namespace webtest {

// These are shared by every test of a suite. They are set in SetUpTestSuite and cleared again in
// TearDownTestSuite, so the next suite starts a new server.
httplib::Server* WebTest::server_ = nullptr;
int WebTest::port_ = 0;
std::thread* WebTest::thread_ = nullptr;

namespace {

std::string Flag(bool top) { return top ? "top" : "frame"; }

} // namespace

void EventLog::BeforeNavigate2(WebBrowser*, const std::string& url, bool top, bool* cancel)
{
    entries.push_back("before " + url + " " + Flag(top));
    // An unset cancel_if cancels nothing. When it answers true, the navigation is cancelled after
    // it has been logged.
    if (cancel_if && cancel_if(url))
        *cancel = true;
}

void EventLog::NavigateComplete2(WebBrowser* page, const std::string& url, bool top)
{
    entries.push_back("complete " + url + " " + Flag(top));
    if (on_navigated)
        on_navigated(page, url, top);
}

void EventLog::DocumentComplete(WebBrowser* page, const std::string& url, bool top)
{
    entries.push_back("document " + url + " " + Flag(top));
    // Only the top document ends a Load. A frame's completion is logged but leaves top_done as it
    // is.
    if (top)
        top_done = true;
    if (on_document)
        on_document(page, url, top);
}

void EventLog::NavigateError(WebBrowser* page, const std::string& url, bool, HRESULT status)
{
    char code[16];
    // The HRESULT is written as eight upper-case hex digits of its unsigned value, so 0x80004005
    // logs as 80004005 and not as a negative number.
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(status));
    entries.push_back("error " + url + " " + code);
    failed = true;
    if (on_error)
        on_error(page, url);
}

bool EventLog::AllowExternal(WebBrowser*, const std::string& url, bool top)
{
    // With no allow callback set, every external request is refused.
    return allow && allow(url, top);
}

void WebTest::SetUpTestSuite()
{
    testsupport::SessionRoot();
    server_ = new httplib::Server;
    // Binding picks a free port now, so Url already works before the server listens.
    port_ = server_->bind_to_any_port("127.0.0.1");
}

// A suite adds its pages to the server after the set-up above; the server's threads read them
// unguarded, so they start only once every page is in, before the first test.
void WebTest::StartServing()
{
    if (thread_)
        return;
    thread_ = new std::thread([] { server_->listen_after_bind(); });
    // This polls until the listening thread is up, so a test's first request finds the server
    // running.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void WebTest::TearDownTestSuite()
{
    server_->stop();
    if (thread_)
        thread_->join();
    delete thread_;
    thread_ = nullptr;
    delete server_;
    server_ = nullptr;
}

void WebTest::SetUp()
{
    StartServing();
    static const ATOM atom = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = "WebTestFrame";
        return RegisterClass(&wc);
    }();
    (void)atom;
    frame_window_ = CreateWindowEx(0, "WebTestFrame", "web test", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                   nullptr, nullptr);
    RECT rect{0, 0, 640, 480};
    // The browser fills the whole 640 by 480 window and reports its events to this test's log.
    browser_ = WebBrowser::Create(frame_window_, rect, &log_);
    ASSERT_TRUE(browser_);
}

void WebTest::TearDown()
{
    browser_.reset();
    if (frame_window_)
        DestroyWindow(frame_window_);
}

std::string WebTest::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string WebTest::OtherOriginUrl(const std::string& path) const
{
    return "http://localhost:" + std::to_string(port_) + path;
}

bool WebTest::PumpUntil(const std::function<bool()>& pred, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is checked before and after each drain of waiting messages; then the loop
    // sleeps up to 20 ms or until input arrives. The deadline is checked only after a failed
    // check, so a condition that is already true wins at any time-out.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (pred())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

bool WebTest::Load(const std::string& url, const std::string& post, const std::string& headers)
{
    // Both flags are cleared first, so an earlier page's completion or failure cannot end this
    // wait.
    log_.top_done = log_.failed = false;
    if (FAILED(browser_->Navigate2(url, post, headers)))
        return false;
    // A renderer that was just made to stop a spinning script, on a loaded machine, can take
    // more than the usual wait to bring the next page.
    return PumpUntil([&] { return log_.top_done || log_.failed; }, 30000) && log_.top_done;
}

nlohmann::json WebTest::Eval(const std::string& code)
{
    nlohmann::json value;
    EXPECT_EQ(browser_->ExecScript(code, &value), S_OK) << code;
    return value;
}

} // namespace webtest
