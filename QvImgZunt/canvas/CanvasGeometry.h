#pragma once

// Rectangles, points and the scroll bars' numbers shared by the canvas's files.

#include <platform/base/Types.h>
#include <platform/gdi/Gdi.h>

#include <algorithm>

namespace canvas_geometry {

using namespace win;

// Scroll requests are the scroll bar's own codes (SB_LINEUP...); these two are the drag's own
// steps up and down.
enum : int { SB_DRAG_UP = 100, SB_DRAG_DOWN = 101 };
constexpr int kLineStep = 10;
constexpr int kPageStep = 80;
constexpr int kEdgeStep = 5;
constexpr int kBarWidth = 14;
constexpr int kHorizontal = 0, kVertical = 1;
constexpr COLORREF kBarTrack = RGB(236, 236, 240), kBarThumb = RGB(176, 180, 190);

inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT Moved(const RECT& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline RECT Intersection(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return Empty(r) ? RECT{} : r;
}
inline bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
inline RECT Normalised(POINT a, POINT b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace canvas_geometry
