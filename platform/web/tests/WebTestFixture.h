#pragma once

// A loopback page server, one browser window on this thread and a log of its events. The
// browser process is the test program's own and is started once, by the first test.

#include <platform/web/WebBrowser.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webtest {

class EventLog : public win::WebBrowserEvents {
public:
    void BeforeNavigate2(win::WebBrowser*, const std::string& url, bool top, bool* cancel) override;
    void NavigateComplete2(win::WebBrowser*, const std::string& url, bool top) override;
    void DocumentComplete(win::WebBrowser*, const std::string& url, bool top) override;
    void NavigateError(win::WebBrowser*, const std::string& url, bool top, win::HRESULT status) override;
    bool AllowExternal(win::WebBrowser*, const std::string& url, bool top) override;
    void WindowClosing(win::WebBrowser*) override { ++closings; }
    void WindowSetWidth(win::WebBrowser*, long width) override { entries.push_back("width " + std::to_string(width)); }
    void WindowSetHeight(win::WebBrowser*, long height) override
    {
        entries.push_back("height " + std::to_string(height));
    }

    void NewWindow3(win::WebBrowser*, const std::string& url, const std::string& context) override
    {
        entries.push_back("window " + url + " from " + context);
    }
    void TitleChange(win::WebBrowser* page, const std::string& title) override
    {
        titles.push_back(title);
        if (on_title)
            on_title(page);
    }
    std::vector<std::string> titles;
    // Entries "before <url> top|frame", "complete ...", "document ...", "error <url> <hr>",
    // "width <n>", "height <n>", "window <url> from <context>".
    std::vector<std::string> entries;
    std::function<bool(const std::string& url)> cancel_if;
    std::function<bool(const std::string& url, bool top)> allow;
    // Runs inside DocumentComplete, after the entry is logged, with the handler's own arguments.
    std::function<void(win::WebBrowser* page, const std::string& url, bool top)> on_document;
    // Run inside NavigateComplete2 and TitleChange, after the entry is logged.
    std::function<void(win::WebBrowser* page, const std::string& url, bool top)> on_navigated;
    std::function<void(win::WebBrowser* page)> on_title;
    // Runs inside NavigateError, after the entry is logged.
    std::function<void(win::WebBrowser* page, const std::string& url)> on_error;
    bool top_done = false;
    bool failed = false;
    int closings = 0;
};

class WebTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    std::string Url(const std::string& path) const;
    // The same server under another origin (the name "localhost").
    std::string OtherOriginUrl(const std::string& path) const;
    // Runs the message loop until pred holds or the time is up; false on time-out.
    static bool PumpUntil(const std::function<bool()>& pred, int timeout_ms = 10000);
    // Navigates and waits for the top document's completion (or a failure).
    bool Load(const std::string& url, const std::string& post = {}, const std::string& headers = {});
    nlohmann::json Eval(const std::string& code);

    static httplib::Server* server_;
    static int port_;
    EventLog log_;
    std::unique_ptr<win::WebBrowser> browser_;
    win::HWND frame_window_ = nullptr;

private:
    static void StartServing();
    static std::thread* thread_;
};

} // namespace webtest
