// DefWindowProc's WM_SETCURSOR: the parent is asked first, then the class cursor shows over the
// client area and the sizing arrows over the edges, as on Windows.

#include "UserInternal.h"

namespace win::user {

namespace {

UINT_PTR EdgeCursor(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return IDC_ARROW;
    }
}

} // namespace

LRESULT DefaultSetCursor(HWND hwnd, WPARAM wparam, LPARAM lparam)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return FALSE;
    if ((w->style & WS_CHILD) && w->parent && SendMessage(w->parent, WM_SETCURSOR, wparam, lparam))
        return TRUE;
    int hit = static_cast<short>(LOWORD(lparam));
    if (hit == HTCLIENT) {
        // A class without a cursor leaves the cursor as the program set it.
        if (!w->cls->cursor)
            return FALSE;
        SetCursor(w->cls->cursor);
        return TRUE;
    }
    if (hit == HTERROR || hit == HTNOWHERE)
        return FALSE;
    SetCursor(LoadCursor(nullptr, EdgeCursor(hit)));
    return TRUE;
}

} // namespace win::user

namespace win {

HCURSOR GetCursor() { return user::ThreadQueue::Current().cursor; }

} // namespace win
