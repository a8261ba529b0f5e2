#include <platform/web/WebBrowser.h>

#include <platform/web/PageSession.h>
#include <platform/web/WebMessages.h>

#include <platform/user/User.h>

namespace win {

namespace {

constexpr char kBrowserClass[] = "ZuntWebBrowser";

// Hosts that pass no events still get the defaults.
WebBrowserEvents& NoEvents()
{
    static WebBrowserEvents events;
    return events;
}

} // namespace

std::unique_ptr<WebBrowser> WebBrowser::Create(HWND parent, const RECT& rect, WebBrowserEvents* events, int id)
{
    static const ATOM atom = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &WebBrowser::WindowProc;
        wc.lpszClassName = kBrowserClass;
        return RegisterClass(&wc);
    }();
    (void)atom;
    std::unique_ptr<WebBrowser> browser(new WebBrowser);
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS : WS_POPUP;
    browser->hwnd_ = CreateWindowEx(0, kBrowserClass, "", style, rect.left, rect.top, rect.right - rect.left,
                                    rect.bottom - rect.top, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (!browser->hwnd_)
        return nullptr;
    browser->session_ =
        std::make_shared<web::PageSession>(browser.get(), events ? events : &NoEvents(), browser->hwnd_);
    browser->session_->Resize(rect.right - rect.left, rect.bottom - rect.top);
    SetWindowLongPtr(browser->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(browser.get()));
    return browser;
}

WebBrowser::~WebBrowser()
{
    if (hwnd_) {
        SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

HRESULT WebBrowser::Navigate2(const std::string& url, const std::string& post_data, const std::string& headers)
{
    return session_->Navigate(url, post_data, headers);
}

HRESULT WebBrowser::Refresh() { return session_->Reload(); }
HRESULT WebBrowser::Stop() { return session_->StopLoading(); }
HRESULT WebBrowser::GoBack() { return session_->GoBack(); }
std::string WebBrowser::LocationURL() const { return session_->Url(); }
std::string WebBrowser::LocationName() const { return session_->Title(); }
bool WebBrowser::Busy() const { return session_->Busy(); }
void WebBrowser::SetLoadTimeout(DWORD ms) { session_->SetLoadTimeout(ms); }
void WebBrowser::SetExternal(IDispatch* external) { session_->SetExternal(external); }

HRESULT WebBrowser::ExecScript(const std::string& code, nlohmann::json* result, const std::string& frame)
{
    web::ScriptResult run = session_->Evaluate(frame, code, result != nullptr);
    if (result && run.hr == S_OK)
        *result = std::move(run.value);
    return run.hr;
}

LRESULT WebBrowser::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* browser = reinterpret_cast<WebBrowser*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!browser)
        return DefWindowProc(hwnd, message, wparam, lparam);
    return browser->OnMessage(message, wparam, lparam);
}

LRESULT WebBrowser::OnMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_TIMER:
        if (wparam == web::kLoadTimerId) {
            session_->OnLoadTimer();
            return 0;
        }
        break;
    case WM_SIZE:
        session_->Resize(LOWORD(lparam), HIWORD(lparam));
        return 0;
    case web::kWebClose:
        session_->Events().WindowClosing(this);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd_, message, wparam, lparam);
}

} // namespace win
