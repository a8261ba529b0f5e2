#include "UserInternal.h"

#include <platform/base/Errors.h>

#include <algorithm>

namespace win {

using user::IsDesktop;
using user::LocalWindow;

namespace user {

bool ScreenRectOf(HWND hwnd, RECT* rect)
{
    HWND parent = nullptr;
    DWORD style = 0;
    if (IsDesktop(hwnd)) {
        *rect = desktop::ScreenRect();
        return true;
    }
    if (auto w = LocalWindow(hwnd)) {
        *rect = w->rect;
        parent = w->parent;
        style = w->style;
    } else if (auto row = desktop::FindRow(hwnd)) {
        *rect = row->rect;
        parent = row->parent;
        style = row->style;
    } else {
        return false;
    }
    if ((style & WS_CHILD) && parent) {
        RECT outer;
        if (!ScreenRectOf(parent, &outer))
            return false;
        RECT insets = ClientInsets(parent);
        OffsetRect(rect, outer.left + insets.left, outer.top + insets.top);
    }
    return true;
}

// The client area of a window in screen coordinates.
bool ScreenClientOf(HWND hwnd, RECT* rect)
{
    if (!ScreenRectOf(hwnd, rect))
        return false;
    RECT insets = ClientInsets(hwnd);
    rect->left += insets.left;
    rect->top += insets.top;
    rect->right = std::max(rect->left, rect->right - insets.right);
    rect->bottom = std::max(rect->top, rect->bottom - insets.bottom);
    return true;
}

} // namespace user

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!rect || !user::ScreenRectOf(hwnd, rect)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    RECT r;
    if (!rect || !user::ScreenClientOf(hwnd, &r)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = {0, 0, r.right - r.left, r.bottom - r.top};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    RECT r;
    if (!point || !user::ScreenClientOf(hwnd, &r))
        return FALSE;
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    RECT r;
    if (!point || !user::ScreenClientOf(hwnd, &r))
        return FALSE;
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    RECT a{}, b{};
    if (from && !user::ScreenClientOf(from, &a))
        return 0;
    if (to && !user::ScreenClientOf(to, &b))
        return 0;
    LONG dx = a.left - b.left;
    LONG dy = a.top - b.top;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

} // namespace win
