#include <platform/web/WebBrowser.h>

#include <platform/web/PageSession.h>
#include <platform/web/WebMessages.h>

#include <platform/gdi/Gdi.h>
#include <platform/gdiplus/ImageCodecs.h>
#include <platform/base/Text.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>

#include <cstring>

namespace win {

namespace {

constexpr char kBrowserClass[] = "ZuntWebBrowser";
// How long a press or release waits for the page to have handled it; a page that does not
// answer in time gets the next input all the same, and what the program asks it later waits
// for the rest.
constexpr DWORD kInputAnswerMs = 3000;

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
    WebBrowser* raw = browser.get();
    browser->session_->SetFrameSink([raw](const std::string& png) { raw->OnFrame(png); });
    return browser;
}

WebBrowser::~WebBrowser()
{
    if (hwnd_) {
        SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

WebBrowser* WebBrowser::FromWindow(HWND hwnd)
{
    char name[sizeof kBrowserClass + 1] = {};
    DWORD process = 0;
    if (!hwnd || GetClassName(hwnd, name, sizeof name) <= 0 || std::strcmp(name, kBrowserClass) != 0 ||
        !GetWindowThreadProcessId(hwnd, &process) || process != GetCurrentProcessId())
        return nullptr;
    return reinterpret_cast<WebBrowser*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

HRESULT WebBrowser::Navigate2(const std::string& url, const std::string& post_data, const std::string& headers)
{
    return session_->Navigate(url, post_data, headers);
}

HRESULT WebBrowser::Refresh() { return session_->Reload(); }
HRESULT WebBrowser::Stop() { return session_->StopLoading(); }
HRESULT WebBrowser::GoBack() { return session_->GoBack(); }
HRESULT WebBrowser::GoForward() { return session_->GoForward(); }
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
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
        OnMouse(message, wparam, lparam);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        OnKey(message, wparam);
        return 0;
    case web::kWebClose:
        session_->Events().WindowClosing(this);
        return 0;
    default:
        break;
    }
    static const UINT frames_shown = RegisterWindowMessage(web::kFramesShownMessage);
    if (message == frames_shown && frames_shown)
        return FramesShown();
    return DefWindowProc(hwnd_, message, wparam, lparam);
}

void WebBrowser::OnFrame(const std::string& png)
{
    Gdiplus::codec::Picture decoded;
    if (Gdiplus::codec::DecodePng({reinterpret_cast<const BYTE*>(png.data()), png.size()}, decoded) != Gdiplus::Ok)
        return;
    frame_width_ = static_cast<int>(decoded.width);
    frame_height_ = static_cast<int>(decoded.height);
    frame_.assign(decoded.pixels.begin(), decoded.pixels.end());
    frame_change_ = session_->ShownState();
    frame_fresh_ = true;
    InvalidateRect(hwnd_, nullptr, FALSE);
}

unsigned WebBrowser::FramesShown() const
{
    const unsigned state = session_->ShownState();
    return state != 0 && painted_change_ == state ? frames_shown_ : 0;
}

bool WebBrowser::ShownPixels(const RECT& rect, std::vector<std::uint32_t>* pixels) const
{
    if (rect.left < 0 || rect.top < 0 || rect.right > frame_width_ || rect.bottom > frame_height_ ||
        rect.right <= rect.left || rect.bottom <= rect.top || frame_.empty())
        return false;
    pixels->clear();
    pixels->reserve(static_cast<size_t>(rect.right - rect.left) * static_cast<size_t>(rect.bottom - rect.top));
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const auto row = frame_.begin() + static_cast<std::ptrdiff_t>(y) * frame_width_;
        pixels->insert(pixels->end(), row + rect.left, row + rect.right);
    }
    return true;
}

void WebBrowser::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd_, &paint);
    if (dc && !frame_.empty()) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = frame_width_;
        info.bmiHeader.biHeight = -frame_height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib && bits) {
            std::memcpy(bits, frame_.data(), frame_.size() * sizeof(std::uint32_t));
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, dib);
            BitBlt(dc, 0, 0, frame_width_, frame_height_, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
            ++frames_painted_;
            // A frame painted again (an exposure) is not a newer one.
            if (frame_fresh_) {
                frame_fresh_ = false;
                if (frame_change_ != painted_change_) {
                    painted_change_ = frame_change_;
                    frames_shown_ = 0;
                }
                ++frames_shown_;
            }
        }
        if (dib)
            DeleteObject(dib);
    }
    EndPaint(hwnd_, &paint);
}

namespace {

int ButtonBit(const char* button)
{
    return std::strcmp(button, "left") == 0 ? 1 : std::strcmp(button, "right") == 0 ? 2 : 0;
}

} // namespace

void WebBrowser::OnMouse(UINT message, WPARAM wparam, LPARAM lparam)
{
    POINT point{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
    nlohmann::json event{{"x", point.x}, {"y", point.y}};
    const char* button = "none";
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        button = message == WM_LBUTTONDOWN ? "left" : "right";
        event["type"] = "mousePressed";
        buttons_ |= ButtonBit(button);
        event["clickCount"] = 1;
        SetFocus(hwnd_);
        SetCapture(hwnd_);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        button = message == WM_LBUTTONUP ? "left" : "right";
        event["type"] = "mouseReleased";
        buttons_ &= ~ButtonBit(button);
        event["clickCount"] = 1;
        if (!buttons_)
            ReleaseCapture();
        break;
    case WM_MOUSEWHEEL:
        // The wheel message carries screen coordinates and 120 per notch; a notch scrolls 100 pixels.
        ScreenToClient(hwnd_, &point);
        event["x"] = point.x;
        event["y"] = point.y;
        event["type"] = "mouseWheel";
        event["deltaX"] = 0;
        event["deltaY"] = -static_cast<SHORT>(HIWORD(wparam)) * 100 / 120;
        break;
    default:
        event["type"] = "mouseMoved";
        if (buttons_ & 1)
            button = "left";
        break;
    }
    event["button"] = button;
    event["buttons"] = buttons_;
    // The browser answers once the page has handled the event. A press or a release waits for
    // that, as a window's input is handled before the next message. The moves before a release
    // are handled before it; alone they need not wait. Whatever the program asks the page next
    // (the selection a drag made, the element a click focused) waits, within its own time, for
    // the input still on its way, also for a press the page took longer over than this wait.
    // During a page's call answered on this thread the page (or one sharing its renderer) cannot
    // handle it before the call returns: the browser holds it until then, and nothing waits for it.
    const bool press = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN ||
                       message == WM_RBUTTONUP;
    session_->SendInput("Input.dispatchMouseEvent", event);
    if (press && !web::PageSession::CallOpenOnThread())
        session_->AwaitInput(kInputAnswerMs);
}

void WebBrowser::OnKey(UINT message, WPARAM wparam)
{
    nlohmann::json event;
    if (message == WM_CHAR) {
        // Control characters are typed by their key-down already (Enter, Backspace, Tab).
        if (wparam < 0x20)
            return;
        const char16_t unit = static_cast<char16_t>(wparam);
        const std::string text = FromUtf16Lossy(std::u16string_view(&unit, 1));
        event = {{"type", "char"}, {"text", text}, {"unmodifiedText", text}};
    } else {
        const int vk = static_cast<int>(wparam);
        event = {{"type", message == WM_KEYDOWN ? "rawKeyDown" : "keyUp"},
                 {"windowsVirtualKeyCode", vk},
                 {"nativeVirtualKeyCode", vk}};
        if (message == WM_KEYDOWN && vk == 0x0D)
            event = {{"type", "keyDown"}, {"windowsVirtualKeyCode", vk}, {"text", "\r"}, {"key", "Enter"}};
    }
    session_->SendInput("Input.dispatchKeyEvent", event);
}

} // namespace win
