#include "CZuntCaptureWnd.h"

#include "CCaptureTipWnd.h"

#include <SnabberBand/band/BandMessages.h>

#include <platform/gdi/Gdi.h>
#include <shared/channels/ZuntChannels.h>

#include <utility>

using namespace win;

namespace zunt {

namespace {

constexpr COLORREF kContentPenColour = RGB(204, 0, 255);
constexpr COLORREF kPicturePenColour = RGB(180, 40, 50);
constexpr int kPenWidth = 2;

// Posted to the capture window: tell the member what the last clip step left in m_notice.
constexpr UINT kTellMember = WM_APP + 0x145;

POINT PointOf(LPARAM lparam) { return {static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))}; }

} // namespace

std::map<HWND, CZuntCaptureWnd*>& CZuntCaptureWnd::Subclassed()
{
    static thread_local std::map<HWND, CZuntCaptureWnd*> windows;
    return windows;
}

bool CZuntCaptureWnd::NameOrder::operator()(const std::string& a, const std::string& b) const
{
    // A window name is an identifier: its bytes decide, whatever the member's locale (which may
    // not even be installed) would say, and names a collation takes for equal stay apart.
    return a < b;
}

CZuntCaptureWnd::CZuntCaptureWnd()
{
    m_contentPen = CreatePen(PS_INSIDEFRAME, kPenWidth, kContentPenColour);
    m_picturePen = CreatePen(PS_INSIDEFRAME, kPenWidth, kPicturePenColour);
}

CZuntCaptureWnd::~CZuntCaptureWnd()
{
    // A capture still running lets go of the mouse and of the document window first, so that
    // no window procedure is left pointing into this object.
    if (m_server)
        EndCapture();
    Unsubclass();
    if (m_hWnd)
        DestroyWindow();
    DeleteObject(m_contentPen);
    DeleteObject(m_picturePen);
    if (m_page)
        m_page->Unadvise(this);
}

bool CZuntCaptureWnd::Create(HWND browser_window)
{
    static const ATOM atom = RegisterClass(kCaptureWindowClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                                           LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // Never shown, and of no size, so that it can never stand between the member and the page.
    return atom && CreateEx(0, kCaptureWindowClass, "", WS_CHILD, 0, 0, 0, 0, browser_window);
}

void CZuntCaptureWnd::AdviseBrowser(IWebBrowser2* browser)
{
    if (m_page)
        m_page->Unadvise(this);
    m_page.Reset();
    m_browser = ComPtr<IWebBrowser2>(browser);
    if (m_browser && m_browser.As(IID_IBrowserPage, m_page) == S_OK)
        m_page->Advise(this);
}

WebBrowser* CZuntCaptureWnd::Page() const
{
    WebBrowser* page = nullptr;
    return m_page && m_page->GetPage(&page) == S_OK ? page : nullptr;
}

std::vector<std::string> CZuntCaptureWnd::RegisteredFrameNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, frame] : m_frameRegistry)
        names.push_back(name);
    return names;
}

// Frames enter the registry under the window names their elements give them, once loaded; the
// top document only when something named its window. The later completion wins.
void CZuntCaptureWnd::OnDocumentComplete(const std::string&, bool)
{
    WebBrowser* page = Page();
    if (!page)
        return;
    for (const HtmlDocument::Frame& frame : HtmlDocument::Frames(page))
        if (!frame.name.empty())
            m_frameRegistry[frame.name] = frame.top ? std::string() : frame.id;
}

void CZuntCaptureWnd::OnBeforeNavigate2(const std::string&, bool top_level)
{
    if (top_level) {
        m_frameRegistry.clear();
        return;
    }
    // A frame navigates: entries whose frame is gone, or no longer has a document, are pruned.
    WebBrowser* page = Page();
    std::map<std::string, bool> live;
    if (page)
        for (const HtmlDocument::Frame& frame : HtmlDocument::Frames(page))
            live[frame.top ? std::string() : frame.id] = true;
    for (auto entry = m_frameRegistry.begin(); entry != m_frameRegistry.end();)
        entry = live.count(entry->second) ? std::next(entry) : m_frameRegistry.erase(entry);
}

LRESULT CZuntCaptureWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    const BandMessages& wmz = Wmz();
    if (message == wmz.capture && message) {
        ClipStep([&] { OnCapture(wparam, lparam); }); // (CaptureKind kind, anchor)
        return 0;
    }
    if (message == wmz.loginSuccess && message) {
        OnLoginSuccess();
        return 0;
    }
    switch (message) {
    case WM_CANCELMODE: EndCapture(); return 0;
    case WM_MOUSEMOVE: ClipStep([&] { OnMouseMove(wparam, PointOf(lparam)); }); return 0;
    // The class takes double clicks (as the band's windows all do): a press that comes soon after
    // the last one at its place, such as the first press of a capture asked right after another
    // one ended, is still a press here.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: ClipStep([&] { OnLButtonDown(wparam, PointOf(lparam)); }); return 0;
    case WM_LBUTTONUP: ClipStep([&] { OnLButtonUp(wparam, PointOf(lparam)); }); return 0;
    case kTellMember:
        if (const char* text = std::exchange(m_notice, nullptr))
            MessageBox(GetParent(m_hWnd), text, "준트스내버", MB_OK | MB_ICONINFORMATION);
        return 0;
    case WM_RBUTTONDOWN: EndCapture(); return 0;
    case WM_VSCROLL: return 0;
    default: return Wnd::WindowProc(message, wparam, lparam);
    }
}

void CZuntCaptureWnd::ClipStep(const std::function<void()>& step)
{
    // A step that runs while another waits on the page (a message sent meanwhile) is bound by
    // the same end.
    web::CallDeadline deadline(kClipDeadlineMs);
    web::CallDeadline* outer = std::exchange(m_clipDeadline, &deadline);
    step();
    m_clipDeadline = outer;
    if (!deadline.Passed())
        return;
    if (m_server)
        EndCapture();
    Tell(kClipRanOutText);
}

void CZuntCaptureWnd::Tell(const char* text)
{
    // Told once the step is over: the step may run inside another program's send (the notifier's
    // mini bar asks for clips), which a message box would hold until the member answers.
    const bool posted = m_notice != nullptr;
    m_notice = text;
    if (!posted)
        PostMessage(m_hWnd, kTellMember, 0, 0);
}

void CZuntCaptureWnd::OnCapture(WPARAM kind, LPARAM lparam)
{
    m_tip = UnpackAnchor(lparam);
    switch (kind) {
    case kCaptureSelection: ScrapSelection(); break;
    case kCaptureElement: BeginCapture(kModePicture); break;
    case kCaptureBlogAddress: ScrapPageAddress(true); break;
    case kCaptureAddress: ScrapPageAddress(false); break;
    // The area waits for the member's own press; nothing is pressed on the page for them.
    case kCaptureArea: BeginCapture(kModeArea); break;
    default: break; // 4 was never given a meaning
    }
}

LRESULT CZuntCaptureWnd::ServerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto& windows = Subclassed();
    const auto found = windows.find(hwnd);
    if (found == windows.end())
        return DefWindowProc(hwnd, message, wparam, lparam);
    return found->second->OnServerMessage(message, wparam, lparam);
}

LRESULT CZuntCaptureWnd::OnServerMessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    const HWND server = m_server;
    const WNDPROC previous = m_serverPrevious;
    switch (message) {
    case WM_PAINT: {
        const bool band = m_mode == kModeArea && m_dragging && !IsRectEmpty(&m_highlight);
        CallWindowProc(previous, server, message, wparam, lparam);
        // The page's own paint wiped what was drawn over it: the outline or band goes on again.
        if (band || (m_mode != kModeArea && !IsRectEmpty(&m_highlight))) {
            HDC dc = GetDC(server);
            DrawHighlight(dc);
            ReleaseDC(server, dc);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (m_mode == kModeArea && m_dragging)
            return 0;
        CallWindowProc(previous, server, message, wparam, lparam);
        InvalidateRect(server, nullptr, FALSE);
        return 0;
    case WM_NCDESTROY: {
        Unsubclass();
        return CallWindowProc(previous, server, message, wparam, lparam);
    }
    default: return CallWindowProc(previous, server, message, wparam, lparam);
    }
}

void CZuntCaptureWnd::Unsubclass()
{
    if (!m_server)
        return;
    if (IsWindow(m_server) && m_serverPrevious)
        SetWindowLongPtr(m_server, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_serverPrevious));
    Subclassed().erase(m_server);
    m_server = nullptr;
    m_serverPrevious = nullptr;
}

void CZuntCaptureWnd::DrawHighlight(HDC dc)
{
    if (IsRectEmpty(&m_highlight))
        return;
    if (m_mode == kModeArea) {
        DrawFocusRect(dc, &m_highlight);
        return;
    }
    HGDIOBJ pen = SelectObject(dc, m_mode == kModeContent ? m_contentPen : m_picturePen);
    HGDIOBJ brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, m_highlight.left, m_highlight.top, m_highlight.right, m_highlight.bottom);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
}

void CZuntCaptureWnd::InvalidateServer(const RECT* rect)
{
    if (m_server && IsWindow(m_server))
        InvalidateRect(m_server, rect, FALSE);
}

RECT CZuntCaptureWnd::ServerScreenRect() const
{
    RECT rect{};
    if (HWND server = m_server ? m_server : nullptr)
        GetWindowRect(server, &rect);
    return rect;
}

} // namespace zunt
