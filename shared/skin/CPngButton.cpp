#include <shared/skin/CPngButton.h>

#include <shared/skin/SkinImage.h>

#include <mutex>

using namespace win;

namespace {

// Children draw on their parent's device context.
constexpr UINT CS_PARENTDC = 0x0080;

POINT PointOf(LPARAM lparam) { return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

} // namespace

CPngButton::CPngButton(UINT command_id, UINT png_id)
    : m_picture(LoadPngResource(png_id)), m_command_id(command_id)
{
}

CPngButton::~CPngButton()
{
    // The window goes first, so that no message reaches a half-destroyed object.
    DestroyWindow();
    delete m_picture;
}

void CPngButton::RegisterButtonClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Wnd::RegisterClass(kClassName, CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_HAND));
    });
}

BOOL CPngButton::CreateButton(HWND parent, POINT top_left)
{
    RegisterButtonClass();
    int width = m_picture ? static_cast<int>(m_picture->GetWidth()) / kStripParts : 0;
    int height = m_picture ? static_cast<int>(m_picture->GetHeight()) : 0;
    // The command is the control ID as well, so that GetDlgItem, the keyboard and automation find
    // the button as they find any control.
    return CreateEx(0, kClassName, kWindowTitle, WS_CHILD | WS_VISIBLE, top_left.x, top_left.y, width, height,
                    parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(m_command_id)));
}

LRESULT CPngButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_MOUSEMOVE: // (POINT client)
        OnMouseMove(PointOf(lparam));
        break;
    case WM_LBUTTONDOWN: // (POINT client)
        OnLButtonDown(PointOf(lparam));
        break;
    case WM_LBUTTONUP: // (POINT client)
        OnLButtonUp(PointOf(lparam));
        break;
    case WM_CANCELMODE: // ()
        OnCancelMode();
        break;
    case BM_CLICK: { // () a click as the mouse makes it, for keyboard and automation alike
        const POINT inside{0, 0};
        OnLButtonDown(inside);
        OnLButtonUp(inside);
        return 0;
    }
    case WM_PAINT: // ()
        OnPaint();
        return 0;
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
    return Default(message, wparam, lparam);
}

void CPngButton::OnMouseMove(POINT point)
{
    if (!m_tracking) {
        if (m_state == kNormal) {
            SetState(kHover);
            StartHoverTimer();
        }
        return;
    }
    bool inside = ClientContains(point);
    if (m_state == kPressed && !inside)
        SetState(kNormal);
    else if (m_state == kNormal && inside)
        SetState(kPressed);
}

void CPngButton::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer || CursorOverButton())
        return;
    SetState(kNormal);
    StopHoverTimer();
}

void CPngButton::OnLButtonDown(POINT)
{
    SetCapture(m_hWnd);
    m_tracking = true;
    if (m_state == kHover)
        StopHoverTimer();
    SetState(kPressed);
}

void CPngButton::OnLButtonUp(POINT point)
{
    // A release acts only when it ends a press this button saw: one that began elsewhere, or
    // that closed a menu, or that outlived a cancel, is not a click.
    if (!m_tracking)
        return;
    ReleaseCapture();
    m_tracking = false;
    if (!ClientContains(point)) {
        SetState(kNormal);
        return;
    }
    SetState(kHover);
    StartHoverTimer();
    PostCommand(m_command_id);
}

void CPngButton::OnCancelMode()
{
    m_tracking = false;
    if (m_state == kPressed)
        SetState(kNormal);
}

void CPngButton::OnPaint()
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(m_hWnd, &paint);
    DrawPart(hdc, PartToDraw());
    EndPaint(m_hWnd, &paint);
}

void CPngButton::DrawPart(HDC hdc, int part)
{
    if (!m_picture || part < 0 || part >= kStripParts)
        return;
    int width = static_cast<int>(m_picture->GetWidth()) / kStripParts;
    int height = static_cast<int>(m_picture->GetHeight());
    Gdiplus::Graphics graphics(hdc);
    graphics.DrawImage(m_picture, Gdiplus::Rect(0, 0, width, height), part * width, 0, width, height,
                       Gdiplus::UnitPixel);
}

void CPngButton::SetState(int state)
{
    m_state = state;
    Redraw(true);
}

void CPngButton::Redraw(bool erase)
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

bool CPngButton::ClientContains(POINT point) const
{
    RECT client{};
    return GetClientRect(m_hWnd, &client) && PtInRect(&client, point);
}

bool CPngButton::CursorOverButton() const
{
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(m_hWnd, &cursor);
    return ClientContains(cursor);
}

void CPngButton::StartHoverTimer() { SetTimer(m_hWnd, kHoverTimer, kHoverPeriodMs, nullptr); }

void CPngButton::StopHoverTimer() { KillTimer(m_hWnd, kHoverTimer); }

void CPngButton::PostCommand(UINT command)
{
    PostMessage(GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0),
                reinterpret_cast<LPARAM>(m_hWnd));
}
