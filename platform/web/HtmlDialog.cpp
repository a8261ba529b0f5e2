/*
 * Shows one page in a modal popup and returns the page's return value as a VARIANT. ShowHTMLDialog
 * parses the options and creates a window whose client area matches the requested page size,
 * centred over the owner or the screen unless a position is given. It hosts a WebBrowser in it,
 * with DialogHost forwarding events to the caller's sink. The argument is injected as a start
 * script before navigating. A nested message loop then runs until the page closes, the window gets
 * WM_CLOSE, or WM_QUIT arrives. Afterwards the result is read, the owner re-enabled, the browser
 * destroyed before the window, and a consumed WM_QUIT posted again.
 */
#include <platform/web/HtmlDialog.h>

#include <platform/web/PageSession.h>

#include <platform/user/User.h>

#include <cctype>
#include <cstdlib>

namespace win {

namespace {

constexpr char kDialogClass[] = "ZuntHtmlDialog";

// Byte-wise ASCII lowering, used so option names and values match in any case.
std::string Lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only spaces and tabs are trimmed; an all-blank text gives an empty string.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The dialog's window: its page closing or the member closing it ends the loop.
class DialogHost : public WebBrowserEvents {
public:
    // outer may be null; then events are dropped and AllowExternal answers false.
    explicit DialogHost(WebBrowserEvents* outer) : outer_(outer) {}
    void BeforeNavigate2(WebBrowser* b, const std::string& url, bool top, bool* cancel) override
    {
        if (outer_)
            outer_->BeforeNavigate2(b, url, top, cancel);
    }
    void DocumentComplete(WebBrowser* b, const std::string& url, bool top) override
    {
        if (outer_)
            outer_->DocumentComplete(b, url, top);
    }
    void NavigateError(WebBrowser* b, const std::string& url, bool top, HRESULT status) override
    {
        if (outer_)
            outer_->NavigateError(b, url, top, status);
    }
    bool AllowExternal(WebBrowser* b, const std::string& url, bool top) override
    {
        return outer_ && outer_->AllowExternal(b, url, top);
    }
    // The page closing itself sets the flag that ends ShowHTMLDialog's loop.
    void WindowClosing(WebBrowser*) override { closed = true; }

    bool closed = false;

private:
    WebBrowserEvents* outer_;
};

// WM_CLOSE does not destroy the window. It only sets the host's flag, so the loop ends and
// ShowHTMLDialog reads the result before destroying it. Before the host is attached, or after it
// is detached, the message is simply swallowed.
LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CLOSE) {
        if (auto* host = reinterpret_cast<DialogHost*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)))
            host->closed = true;
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Booleans and doubles pass as they are, and other non-string types that convert to a long become
// numbers; anything else is tried as text. A null or unconvertible argument gives
// "window.dialogArguments = null;", and VT_I4 7 gives "window.dialogArguments = 7;".
std::string ArgumentScript(const VARIANT* argument)
{
    nlohmann::json value;
    if (argument) {
        Variant copy(*argument);
        LONG number = 0;
        std::string text;
        if (copy.vt == VT_BOOL)
            value = copy.boolVal != VARIANT_FALSE;
        else if (copy.vt == VT_R8)
            value = copy.dblVal;
        else if (copy.vt != VT_BSTR && copy.ToLong(number))
            value = number;
        else if (copy.ToUtf8(text))
            value = text;
    }
    // Invalid UTF-8 is replaced rather than throwing, and non-ASCII text is kept as it is.
    return "window.dialogArguments = " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ";";
}

// Strings, booleans, integers and other numbers are converted, and integers are narrowed to LONG.
// Null, arrays and objects leave the result VT_EMPTY.
void SetResult(const nlohmann::json& value, VARIANT* result)
{
    if (!result)
        return;
    // The caller's old value is released before being overwritten.
    VariantClear(result);
    Variant converted;
    if (value.is_string())
        converted = Variant::FromUtf8(value.get<std::string>());
    else if (value.is_boolean())
        converted = Variant(value.get<bool>());
    else if (value.is_number_integer())
        converted = Variant(static_cast<LONG>(value.get<long long>()));
    else if (value.is_number()) {
        converted.vt = VT_R8;
        converted.dblVal = value.get<double>();
    }
    VariantCopy(result, &converted);
}

} // namespace

// Splits on ";" and takes the name before the first ":" or "=". "dialogWidth:500px; center:no"
// gives width 500, because atoi stops at "px", and center false. Pairs without a separator are
// skipped, and later pairs override earlier ones.
HtmlDialogOptions ParseHtmlDialogOptions(const std::string& options)
{
    HtmlDialogOptions parsed;
    std::size_t start = 0;
    // Using <= lets the last segment after a trailing ";" be visited once; start then becomes size
    // + 1 and the loop ends.
    while (start <= options.size()) {
        std::size_t end = options.find(';', start);
        if (end == std::string::npos)
            end = options.size();
        const std::string pair = options.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = pair.find_first_of(":=");
        if (colon == std::string::npos)
            continue;
        const std::string name = Lower(Trim(pair.substr(0, colon)));
        const std::string value = Lower(Trim(pair.substr(colon + 1)));
        const int number = std::atoi(value.c_str());
        // A size of zero or less, or one that does not parse, keeps the default.
        if (name == "dialogwidth" && number > 0)
            parsed.width = number;
        else if (name == "dialogheight" && number > 0)
            parsed.height = number;
        else if (name == "dialogleft")
            parsed.left = number, parsed.center = false;
        else if (name == "dialogtop")
            parsed.top = number, parsed.center = false;
        else if (name == "center")
            parsed.center = value == "yes" || value == "1" || value == "on" || value == "true";
    }
    return parsed;
}

HRESULT ShowHTMLDialog(HWND owner, const std::string& url, const VARIANT* argument, const std::string& options,
                       VARIANT* result, WebBrowserEvents* events)
{
    // The class is registered once per process, on the first call.
    static const ATOM atom = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &DialogProc;
        wc.lpszClassName = kDialogClass;
        return RegisterClass(&wc);
    }();
    (void)atom;
    const HtmlDialogOptions placed = ParseHtmlDialogOptions(options);
    // Created at the page size only so the frame can be measured; it is resized just below.
    HWND dialog = CreateWindowEx(0, kDialogClass, "", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, placed.width,
                                 placed.height, owner, nullptr, nullptr, nullptr);
    if (!dialog)
        return E_FAIL;
    // The options size the page: grow the window by its frame.
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // The client rect starts at 0, so the frame is the window size minus client.right: page 400,
    // window 416, client 400 gives 416.
    const int width = placed.width + (window.right - window.left) - client.right;
    const int height = placed.height + (window.bottom - window.top) - client.bottom;
    int x = placed.left, y = placed.top;
    if (placed.center) {
        // Centred over the owner's window when there is one, else the primary screen: screen 1920
        // and width 416 give x = 752.
        RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owner)
            GetWindowRect(owner, &around);
        x = around.left + (around.right - around.left - width) / 2;
        y = around.top + (around.bottom - around.top - height) / 2;
    }
    SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER);

    DialogHost host(events);
    // The host lives on this stack frame; the pointer lets DialogProc reach it and is cleared
    // before the window is destroyed.
    SetWindowLongPtr(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host));
    RECT page{0, 0, placed.width, placed.height};
    // The browser fills the page rect in the dialog's client coordinates.
    std::unique_ptr<WebBrowser> browser = WebBrowser::Create(dialog, page, &host);
    if (!browser) {
        DestroyWindow(dialog);
        return E_FAIL;
    }
    // Added before navigating, so it is in place for the first document.
    browser->Session().AddStartScript(ArgumentScript(argument));
    // Only an owner that was enabled is disabled here, so one that was already disabled is not
    // enabled at the end.
    const bool owner_enabled = owner && IsWindowEnabled(owner);
    if (owner_enabled)
        EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    browser->Navigate2(url);

    MSG msg;
    bool quit = false;
    while (!host.closed) {
        // GetMessage returns 0 on WM_QUIT. The loop stops and the exit code in msg.wParam is
        // posted again below, so the outer loop ends as well.
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Read before the browser is reset, since the value comes from its session.
    SetResult(browser->Session().ReturnValue(), result);
    if (owner_enabled)
        EnableWindow(owner, TRUE);
    // The browser goes before the window it lives in.
    browser.reset();
    SetWindowLongPtr(dialog, GWLP_USERDATA, 0);
    DestroyWindow(dialog);
    if (owner)
        SetForegroundWindow(owner);
    if (quit)
        PostQuitMessage(static_cast<int>(msg.wParam));
    return S_OK;
}

} // namespace win
