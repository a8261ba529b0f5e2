#include <QvImgZunt/ui/CBitmapButton.h>

#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/Controls.h>
#include <platform/user/Tooltip.h>

using namespace win;

const char* const CBitmapButton::kClassName = "ZuntBitmapButton";

CBitmapButton::~CBitmapButton()
{
    if (tooltip_ && IsWindow(tooltip_))
        ::DestroyWindow(tooltip_);
    if (m_hWnd)
        DestroyWindow();
}

bool CBitmapButton::Create(HWND parent, int id, const RECT& r, const char* bitmap, bool visible, ButtonImages images,
                           bool hand_cursor, const char* tooltip_text)
{
    static const ATOM registered = fw::Wnd::RegisterClass(kClassName, 0, LoadCursor(nullptr, IDC_ARROW));
    (void)registered;
    id_ = id;
    bitmap_ = bitmap;
    images_ = images;
    hand_ = hand_cursor;
    const DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0);
    if (!CreateEx(0, kClassName, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return false;
    if (tooltip_text && *tooltip_text) {
        tooltip_ = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr,
                                  nullptr);
        if (tooltip_) {
            TOOLINFO info{};
            info.cbSize = sizeof info;
            info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            info.hwnd = parent;
            info.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
            info.lpszText = const_cast<char*>(tooltip_text);
            SendMessage(tooltip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
            SendMessage(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
        }
    }
    return true;
}

void CBitmapButton::SetImages(ButtonImages images)
{
    images_ = images;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

int CBitmapButton::ShownImage() const
{
    if (m_hWnd && !IsWindowEnabled(m_hWnd))
        return images_.disabled;
    if (pressed_ && inside_)
        return images_.pushed;
    return hover_ ? images_.hover : images_.normal;
}

bool CBitmapButton::Inside(LPARAM lparam) const
{
    RECT r;
    GetClientRect(m_hWnd, &r);
    const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    return PtInRect(&r, p) != FALSE;
}

void CBitmapButton::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT r;
    GetClientRect(m_hWnd, &r);
    const int w = r.right, h = r.bottom;
    const BMPSurface* strip = FindUiBitmap(bitmap_.c_str());
    int image = ShownImage();
    // A strip shorter than the index shows its first image rather than nothing.
    if (strip && (image + 1) * w > strip->Width())
        image = 0;
    DrawUiBitmap(dc, bitmap_.c_str(), 0, 0, w, h, image * w, 0);
    EndPaint(m_hWnd, &ps);
}

LRESULT CBitmapButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (hand_) {
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE: {
        const bool inside = Inside(lparam);
        if (!hover_) {
            hover_ = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
            TrackMouseEvent(&track);
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        if (pressed_ && inside != inside_) {
            inside_ = inside;
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        hover_ = false;
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        pressed_ = inside_ = true;
        SetCapture(m_hWnd);
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        const bool click = pressed_ && Inside(lparam);
        pressed_ = inside_ = false;
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
        InvalidateRect(m_hWnd, nullptr, FALSE);
        // Told last: the parent may hide or reshape the button in answer.
        if (click)
            SendMessage(GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (pressed_) {
            pressed_ = inside_ = false;
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    default:
        break;
    }
    return Default(message, wparam, lparam);
}

bool PlaceButtonTooltip(const std::map<int, std::unique_ptr<CBitmapButton>>& buttons, UINT_PTR tool, HWND parent)
{
    for (const auto& [id, button] : buttons) {
        HWND tip = button->Tooltip();
        if (!tip)
            continue;
        TOOLINFO info{};
        info.cbSize = sizeof info;
        if (!SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&info)) || info.uId != tool)
            continue;
        RECT r;
        GetClientRect(button->m_hWnd, &r);
        MapWindowPoints(button->m_hWnd, parent, reinterpret_cast<POINT*>(&r), 2);
        POINT at{r.left + 12, r.top - 10};
        ClientToScreen(parent, &at);
        SetWindowPos(tip, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    return false;
}
