#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/user/Icon.h>

#include <platform/kernel/Thread.h>

namespace win {

using user::ThreadQueue;

namespace {

WPARAM SizeEdgeOfHit(LRESULT hit)
{
    if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
        return static_cast<WPARAM>(hit - HTLEFT + WMSZ_LEFT);
    return 0;
}

// The rectangle a size loop gives for the pointer moved by (dx, dy) from where it started.
RECT Resized(RECT r, WPARAM edge, LONG dx, LONG dy)
{
    bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
    bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
    if (left)
        r.left = std::min(r.left + dx, r.right);
    if (right)
        r.right = std::max(r.right + dx, r.left);
    if (top)
        r.top = std::min(r.top + dy, r.bottom);
    if (bottom)
        r.bottom = std::max(r.bottom + dy, r.top);
    return r;
}

} // namespace

namespace user {

void RunMoveSizeLoop(HWND hwnd, WPARAM command, POINT start)
{
    auto& queue = ThreadQueue::Current();
    bool sizing = (command & 0xFFF0) == SC_SIZE;
    WPARAM edge = command & 0x000F;
    RECT origin;
    if (!GetWindowRect(hwnd, &origin))
        return;
    // SetWindowPos takes a child's position in its parent's coordinates.
    POINT parent_origin{0, 0};
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)
        ClientToScreen(GetParent(hwnd), &parent_origin);
    ++queue.move_size_depth;
    SetCapture(hwnd);
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    bool done = false;
    while (!done && IsWindow(hwnd) && queue.capture == hwnd) {
        queue.Pump();
        // A sent message's handler may have taken the capture away (WM_CANCELMODE).
        if (queue.DispatchAllSent())
            continue;
        InputEvent event;
        if (queue.TakeInput(&event, nullptr, true)) {
            if (event.message == WM_MOUSEMOVE || event.message == WM_LBUTTONUP) {
                LONG dx = event.pt.x - start.x;
                LONG dy = event.pt.y - start.y;
                RECT r = origin;
                if (sizing) {
                    r = Resized(origin, edge, dx, dy);
                    SendMessage(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
                } else {
                    OffsetRect(&r, dx, dy);
                    SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
                }
                UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0u : SWP_NOSIZE);
                SetWindowPos(hwnd, nullptr, r.left - parent_origin.x, r.top - parent_origin.y, r.right - r.left,
                             r.bottom - r.top, flags);
                done = event.message == WM_LBUTTONUP;
            } else if (event.message == WM_KEYDOWN && event.wparam == VK_ESCAPE) {
                SetWindowPos(hwnd, nullptr, origin.left - parent_origin.x, origin.top - parent_origin.y,
                             origin.right - origin.left, origin.bottom - origin.top, SWP_NOZORDER | SWP_NOACTIVATE);
                done = true;
            } else if (event.message == WM_RBUTTONDOWN) {
                done = true;
            }
            continue;
        }
        // The loop is modal: posted messages and timers keep being dispatched meanwhile.
        const ModalStep step = DispatchPostedOrTimer(queue);
        if (step == ModalStep::kQuit)
            break;
        if (step == ModalStep::kDispatched)
            continue;
        queue.FlushInputAcks();
        queue.WaitForActivity(NextTimerWait(queue));
    }
    if (queue.capture == hwnd)
        ReleaseCapture();
    --queue.move_size_depth;
    if (IsWindow(hwnd))
        SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace user

namespace {

LRESULT OnSetText(HWND hwnd, WPARAM wparam, LPARAM lparam)
{
    LRESULT done = user::DefaultText(hwnd, WM_SETTEXT, wparam, lparam);
    if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    return done;
}

void OnNcDestroy(HWND hwnd)
{
    user::ForgetScrollBars(hwnd);
    user::ForgetMenuBar(hwnd);
}

// A press on the frame starts what that part of it does: moving, the menu bar, a scroll bar, sizing.
// Moving, sizing and a scroll bar's drag each hold the window until the button comes up, so they
// start only while it is down: the message alone, sent by anyone, would hold the window (and its
// sender) until some later click.
void OnNcButtonDown(HWND hwnd, WPARAM hit, POINT at)
{
    const LPARAM point = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    const bool pressed = GetKeyState(VK_LBUTTON) < 0;
    if (hit != HTMENU && !pressed)
        return;
    if (hit == HTCAPTION)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, point);
    else if (hit == HTMENU)
        user::TrackMenuBar(hwnd, at);
    else if (hit == HTVSCROLL || hit == HTHSCROLL)
        user::TrackScrollBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, at);
    else if (WPARAM edge = SizeEdgeOfHit(static_cast<LRESULT>(hit)))
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | edge, point);
}

// lParam is the screen point a move or size starts from (0: where the cursor is), or the key of
// SC_KEYMENU (0: the bar itself, a space: the system menu).
void OnSysCommand(HWND hwnd, WPARAM command, LPARAM param)
{
    switch (command & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: {
        POINT start = user::PointParam(param);
        if (!param)
            GetCursorPos(&start);
        user::RunMoveSizeLoop(hwnd, command, start);
        break;
    }
    case SC_CLOSE:
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        break;
    case SC_KEYMENU:
        if (param == ' ')
            user::TrackSystemMenu(hwnd);
        else
            user::KeyMenuBar(hwnd, static_cast<WPARAM>(param));
        break;
    default:
        break;
    }
}

// Alt+Space: the system menu, Alt+letter: the bar's menu, of the focus's framed window.
void OnSysChar(HWND hwnd, WPARAM key)
{
    SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(key));
}

void OnSysKeyDown(HWND hwnd, WPARAM key)
{
    if (key == VK_F4)
        SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Alt or F10 pressed alone enters the menu bar.
void OnSysKeyUp(HWND hwnd, WPARAM key)
{
    if ((key == VK_MENU || key == VK_F10) && user::TakeMenuKey(key))
        SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
}

// WM_MOVE and WM_SIZE tell where the client area is and its size.
void OnWindowPosChanged(HWND hwnd, const WINDOWPOS& wp)
{
    RECT insets = user::ClientInsets(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    if (!(wp.flags & SWP_NOMOVE))
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(wp.x + insets.left), static_cast<WORD>(wp.y + insets.top)));
    if (!(wp.flags & SWP_NOSIZE))
        SendMessage(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
}

// Whatever the window was tracking ends with the capture it held.
void OnCancelMode(HWND hwnd)
{
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

// A window activated while minimised leaves the focus where it was.
void OnActivate(HWND hwnd, WORD state, bool minimized)
{
    if (state != WA_INACTIVE && !minimized)
        SetFocus(hwnd);
}

void OnPaint(HWND hwnd)
{
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
}

// The class brush fills the client area; without one the window keeps what was there.
LRESULT OnEraseBackground(HWND hwnd, HDC hdc)
{
    auto w = user::LocalWindow(hwnd);
    if (!w || !w->cls->background)
        return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, w->cls->background);
    return 1;
}

} // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT framed = 0;
    if (user::DefaultFrame(hwnd, message, wparam, lparam, &framed))
        return framed;
    switch (message) {
    case WM_SETTEXT:           // LRESULT OnSetText(hwnd, WPARAM, LPARAM text)
        return OnSetText(hwnd, wparam, lparam);
    case WM_SETICON:           // LRESULT DefaultIcon(hwnd, message, WPARAM, LPARAM)
    case WM_GETICON:
        return user::DefaultIcon(hwnd, message, wparam, lparam);
    case WM_NCCREATE:          // LRESULT DefaultText(hwnd, message, WPARAM, LPARAM)
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return user::DefaultText(hwnd, message, wparam, lparam);
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_NCDESTROY:         // void OnNcDestroy(hwnd)
        OnNcDestroy(hwnd);
        return 0;
    case WM_NCLBUTTONDOWN:     // void OnNcButtonDown(hwnd, WPARAM hit, POINT at)
        OnNcButtonDown(hwnd, wparam, user::PointParam(lparam));
        return 0;
    case WM_SYSCOMMAND:        // void OnSysCommand(hwnd, WPARAM command, LPARAM point_or_key)
        OnSysCommand(hwnd, wparam, lparam);
        return 0;
    case WM_SYSCHAR:           // void OnSysChar(hwnd, WPARAM key)
        OnSysChar(hwnd, wparam);
        return 0;
    case WM_SYSKEYDOWN:        // void OnSysKeyDown(hwnd, WPARAM key)
        OnSysKeyDown(hwnd, wparam);
        return 0;
    case WM_SYSKEYUP:          // void OnSysKeyUp(hwnd, WPARAM key)
        OnSysKeyUp(hwnd, wparam);
        return 0;
    case WM_WINDOWPOSCHANGED:  // void OnWindowPosChanged(hwnd, const WINDOWPOS&)
        OnWindowPosChanged(hwnd, *reinterpret_cast<const WINDOWPOS*>(lparam));
        return 0;
    case WM_CANCELMODE:        // void OnCancelMode(hwnd)
        OnCancelMode(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_ACTIVATE:          // void OnActivate(hwnd, WORD state, bool minimized)
        OnActivate(hwnd, LOWORD(wparam), HIWORD(wparam) != 0);
        return 0;
    case WM_SETCURSOR:         // LRESULT DefaultSetCursor(hwnd, WPARAM, LPARAM)
        return user::DefaultSetCursor(hwnd, wparam, lparam);
    case WM_PAINT:             // void OnPaint(hwnd)
        OnPaint(hwnd);
        return 0;
    case WM_ERASEBKGND:        // LRESULT OnEraseBackground(hwnd, HDC)
        return OnEraseBackground(hwnd, reinterpret_cast<HDC>(wparam));
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_CTLCOLORMSGBOX:    // LRESULT DefaultControlColour(message, HDC)
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return user::DefaultControlColour(message, reinterpret_cast<HDC>(wparam));
    default:
        return 0;
    }
}

} // namespace win
