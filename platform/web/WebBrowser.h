#pragma once

// The WebBrowser control: a child window that shows one page of the process's headless browser
// (Browser.h) and gives its host the navigation, events and script access of IWebBrowser2 and
// DWebBrowserEvents2, plus window.external and script-created objects (ActiveXObject by ProgID)
// answered on the window's own thread.
//
// Events arrive on the thread that created the window, from its message loop or from inside a
// call of ours that waits for the browser. A page's call into window.external or into an object
// it created is synchronous: the page waits while the host's IDispatch runs. During that call
// the calling page cannot run script, so script calls into the same page that wait for a result
// fail with RPC_E_CANTCALLOUT_ININPUTSYNCCALL (calls whose result is ignored are queued).
//
// Which documents may use window.external and create objects is the host's decision per frame
// (AllowExternal); by default none may. A call from a document the host does not allow throws in
// the page and reaches no handler.

#include <platform/base/Types.h>
#include <platform/com/Dispatch.h>
#include <platform/web/WebErrors.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win {

class WebBrowser;

// What a host hears from its browser window. Every member has a do-nothing default.
class WebBrowserEvents {
public:
    virtual ~WebBrowserEvents() = default;
    // Before a document loads in the page or in one of its frames; *cancel stops it.
    virtual void BeforeNavigate2(WebBrowser*, const std::string& url, bool top_level, bool* cancel)
    {
        (void)url, (void)top_level, (void)cancel;
    }
    virtual void NavigateComplete2(WebBrowser*, const std::string& url, bool top_level) { (void)url, (void)top_level; }
    // For every document, frames included; the top document's comes last.
    virtual void DocumentComplete(WebBrowser*, const std::string& url, bool top_level) { (void)url, (void)top_level; }
    // The navigation failed: no connection, an error, the time-out, or the browser went away.
    virtual void NavigateError(WebBrowser*, const std::string& url, bool top_level, HRESULT status)
    {
        (void)url, (void)top_level, (void)status;
    }
    // May the document at `url` (the top one, or a frame's) use window.external and create objects?
    virtual bool AllowExternal(WebBrowser*, const std::string& url, bool top_level)
    {
        (void)url, (void)top_level;
        return false;
    }
    // The page called window.close().
    virtual void WindowClosing(WebBrowser*) {}
    // The top document asked for another size (window.resizeTo, window.resizeBy): width, then
    // height, as the page gave them. The window is the host's to change, or not.
    virtual void WindowSetWidth(WebBrowser*, long width) { (void)width; }
    virtual void WindowSetHeight(WebBrowser*, long height) { (void)height; }
    // A document the host allows (AllowExternal) asked for a new window: window.open, or a link or
    // a form aimed at a window that no frame of the page is named. url is absolute; context is
    // the asking document's address. The control makes no window of its own: opening one
    // elsewhere is the host's choice. A form that posts reaches nobody (its body has nowhere to go).
    virtual void NewWindow3(WebBrowser*, const std::string& url, const std::string& context)
    {
        (void)url, (void)context;
    }
    // The top document's title is another now: a new document's, or one its script set. A
    // document without a title is named by its address.
    virtual void TitleChange(WebBrowser*, const std::string& title) { (void)title; }
};

namespace web {
class PageSession;
}

class WebBrowser {
public:
    // The control as a child window of `parent` (a popup when parent is null) at `rect` in the
    // parent's client coordinates. Nothing when the window cannot be made; the browser itself
    // starts at the first navigation.
    static std::unique_ptr<WebBrowser> Create(HWND parent, const RECT& rect, WebBrowserEvents* events, int id = 0);
    ~WebBrowser();

    HWND Window() const { return hwnd_; }
    // The control whose window hwnd is; null for any other window.
    static WebBrowser* FromWindow(HWND hwnd);

    // GET, or POST when post_data is given; headers are "Name: value" lines joined by CRLF.
    // Returns once the browser has taken the navigation (or refused it); completion follows as
    // events. A cancelled navigation gives S_OK, as on Windows.
    HRESULT Navigate2(const std::string& url, const std::string& post_data = {}, const std::string& headers = {});
    HRESULT Refresh();
    HRESULT Stop();
    HRESULT GoBack();
    HRESULT GoForward();
    std::string LocationURL() const;
    std::string LocationName() const;
    bool Busy() const;
    // How long a top document may take to complete before it is stopped (script in it
    // interrupted) and NavigateError reports INET_E_CONNECTION_TIMEOUT. 0: no limit.
    void SetLoadTimeout(DWORD ms);

    // window.external for the documents the host allows.
    void SetExternal(IDispatch* external);

    // Runs script in the top document or in a frame (frame id from the document model).
    // With result given, waits for the value (strings, numbers, booleans, null; elements as
    // {"$el": id}); without, the script is only queued.
    HRESULT ExecScript(const std::string& code, nlohmann::json* result = nullptr, const std::string& frame = {});

    web::PageSession& Session() { return *session_; }
    // What the window shows of the page at rect (viewport coordinates), from the last frame the
    // browser sent; false when the rectangle is empty or not wholly inside that frame.
    bool ShownPixels(const RECT& rect, std::vector<std::uint32_t>* pixels) const;
    // Screencast frames painted into the window so far.
    unsigned FramesPainted() const { return frames_painted_; }
    // Of those, the ones that show the top document as it now is: arrived after it first painted
    // its content and after its title last changed (what kFramesShownMessage answers).
    unsigned FramesShown() const;

private:
    WebBrowser() = default;
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void OnFrame(const std::string& png);
    void OnPaint();
    void OnMouse(UINT message, WPARAM wparam, LPARAM lparam);
    void OnKey(UINT message, WPARAM wparam);

    HWND hwnd_ = nullptr;
    std::shared_ptr<web::PageSession> session_;
    // The page's latest screencast frame, painted at the window's top-left corner.
    int frame_width_ = 0;
    int frame_height_ = 0;
    std::vector<std::uint32_t> frame_;
    unsigned frames_painted_ = 0;
    // The session's shown state at the arrival of the frame held, and at the last paint; the
    // frames painted of that state.
    unsigned frame_change_ = 0;
    unsigned painted_change_ = 0;
    unsigned frames_shown_ = 0;
    bool frame_fresh_ = false; // the frame held has not been painted yet
    int buttons_ = 0; // the protocol's bit mask of pressed buttons
};

} // namespace win
