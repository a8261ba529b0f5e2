/*
 * Works out where windows and their client areas lie on the screen. ScreenGeometryOf reads one
 * window's rectangle, which for a child is relative to its parent's client area, and adds each
 * parent's client origin in turn up to a top-level window. The public calls then turn that screen
 * result into client or relative coordinates.
 */
#include "UserInternal.h"

#include <platform/base/Errors.h>

#include <algorithm>

namespace win {

using user::IsDesktop;
using user::LocalWindow;

namespace user {

namespace {

// The window's rectangle in screen coordinates and, when asked, the insets of its client area,
// both of one moment: its own thread may be moving it.
bool ScreenGeometryOf(HWND hwnd, RECT* rect, RECT* insets)
{
    HWND parent = nullptr;
    DWORD style = 0;
    if (IsDesktop(hwnd)) {
        *rect = desktop::ScreenRect();
        if (insets)
            *insets = {};
        return true;
    }
    // A local window gives rectangle and insets in one read; a window known only by its row gives
    // them separately, the insets from ClientInsets.
    if (auto w = LocalWindow(hwnd)) {
        RECT own_insets;
        w->Geometry(rect, &own_insets);
        if (insets)
            *insets = own_insets;
        parent = w->parent;
        style = w->style;
    } else if (auto row = desktop::FindRow(hwnd)) {
        *rect = row->rect;
        parent = row->parent;
        style = row->style;
        if (insets)
            *insets = ClientInsets(hwnd);
    } else {
        return false;
    }
    // Example: a child at (10,20) in a parent at (100,100) with left inset 4 and top inset 30 ends
    // at (114,150). If any ancestor is gone, the whole lookup fails.
    if ((style & WS_CHILD) && parent) {
        RECT outer, parent_insets;
        if (!ScreenGeometryOf(parent, &outer, &parent_insets))
            return false;
        OffsetRect(rect, outer.left + parent_insets.left, outer.top + parent_insets.top);
    }
    return true;
}

} // namespace

bool ScreenRectOf(HWND hwnd, RECT* rect) { return ScreenGeometryOf(hwnd, rect, nullptr); }

// The client area of a window in screen coordinates.
bool ScreenClientOf(HWND hwnd, RECT* rect)
{
    RECT insets;
    if (!ScreenGeometryOf(hwnd, rect, &insets))
        return false;
    rect->left += insets.left;
    rect->top += insets.top;
    // Insets larger than the window give an empty rectangle instead of one whose right lies left
    // of its left.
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
    // A null handle stands for the screen, whose origin stays 0,0 here.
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
    // The offset applied to the points is returned with x in the low word and y in the high word,
    // each cut to 16 bits.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

} // namespace win
