// Scrolling of the canvas. The content keeps the client size it had at creation; a bar that is
// needed widens the window by its own width, and is drawn and pressed by the canvas itself.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/User.h>

#include <algorithm>

using namespace win;
using namespace canvas_geometry;

namespace {

// One axis of the canvas: a rectangle's two edges along it, and a point's and a size's coordinate
// on it. A bar scrolls along its own axis and stands beside the content on the other.
struct Axis {
    // These are pointers to members, so one piece of code serves both axes: r.*low reads left or
    // top.
    LONG RECT::*low;
    LONG RECT::*high;
    LONG POINT::*at;
    LONG SIZE::*extent;
};
// The table is indexed by kHorizontal and kVertical. scroll_ uses the same indices, so the
// vertical bar's entry is the y axis it scrolls along.
constexpr Axis kAxes[2] = {{&RECT::left, &RECT::right, &POINT::x, &SIZE::cx},
                           {&RECT::top, &RECT::bottom, &POINT::y, &SIZE::cy}};

int Across(int axis) { return axis == kHorizontal ? kVertical : kHorizontal; }

// The rectangle from along_low to along_high on the axis and from across_low to across_high on
// the other.
RECT Span(int axis, int along_low, int along_high, int across_low, int across_high)
{
    // For example, Span(kVertical, 0, 300, 500, 514) gives {500, 0, 514, 300}.
    RECT r{};
    r.*kAxes[axis].low = along_low;
    r.*kAxes[axis].high = along_high;
    r.*kAxes[Across(axis)].low = across_low;
    r.*kAxes[Across(axis)].high = across_high;
    return r;
}

} // namespace

void CCanvas::UpdateScrollBars(bool reset)
{
    // With no document, ShowScrollBars clears both bars and sizes the window back to the content
    // alone.
    if (!document_) {
        ShowScrollBars();
        return;
    }
    const SIZE c = ClientSize();
    int total_height = 0, total_width = 0;
    if (IsMergeView()) {
        // The merged content is the union of all pictures' rectangles, framed by the selected
        // frame's top and bottom margins.
        RECT u{};
        for (int i = 0; i < DocumentCount(); i++)
            if (CImageDocument* d = DocumentAt(i))
                u = UnionOf(u, d->GetImageRect());
        CFrame* frame = palette_ ? palette_->GetSelectedFrame() : nullptr;
        const int top = frame ? frame->top_ : 0, bottom = frame ? frame->bottom_ : 0;
        // Every picture shifts together so the union's top sits at the frame's top margin: with
        // top 20 and u.top 50, each origin moves up 30.
        if (!Empty(u) && u.top != top) {
            for (int i = 0; i < DocumentCount(); i++)
                if (CImageDocument* d = DocumentAt(i))
                    d->SetOrigin(d->Origin().x, d->Origin().y + top - u.top);
            u = Moved(u, 0, top - u.top);
        }
        // An empty union gives no height, so no vertical bar.
        total_height = Empty(u) ? 0 : top + (u.bottom - u.top) + bottom;
        total_width = composition_width_;
    } else {
        total_height = document_->GetImageHeight();
        total_width = document_->GetImageWidth();
    }
    // A bar shows where the content is longer than the client area, and keeps its position on it.
    const SIZE total{total_width, total_height};
    for (int bar : {kVertical, kHorizontal}) {
        Scroll& s = scroll_[bar];
        const int page = c.*kAxes[bar].extent, length = total.*kAxes[bar].extent;
        // For example, length 900, page 600 and pos 400 clamp to pos 300; a reset starts at 0
        // instead.
        if (page < length)
            s = Scroll{true, length, page, reset ? 0 : std::clamp(s.pos, 0, length - page)};
        else
            s = Scroll{};
    }
    ShowScrollBars();
}

void CCanvas::ShowScrollBars()
{
    if (!m_hWnd)
        return;
    if (!document_)
        scroll_[0] = scroll_[1] = Scroll{};
    RECT w;
    // The window's top-left, taken in the parent's client coordinates, lets SetWindowPos resize
    // the window without moving it.
    GetWindowRect(m_hWnd, &w);
    POINT corner{w.left, w.top};
    ScreenToClient(GetParent(m_hWnd), &corner);
    // client_ is the fixed content size; each shown bar adds kBarWidth to the window across it.
    const int width = client_.right + (scroll_[kVertical].shown ? kBarWidth : 0);
    const int height = client_.bottom + (scroll_[kHorizontal].shown ? kBarWidth : 0);
    // Only a size that differs is applied.
    if (w.right - w.left != width || w.bottom - w.top != height)
        SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCanvas::ScrollTo(int bar, int pos)
{
    Scroll& s = scroll_[bar];
    if (!s.shown)
        return;
    // max − page is the last position; std::max keeps that bound from going negative.
    pos = std::clamp(pos, 0, std::max(s.max - s.page, 0));
    if (pos == s.pos)
        return;
    s.pos = pos;
    Invalidate(false);
    // UpdateWindow paints the invalidated area at once rather than waiting for the message queue.
    if (m_hWnd)
        UpdateWindow(m_hWnd);
}

void CCanvas::OnScroll(int bar, int code, int amount)
{
    const Scroll& s = scroll_[bar];
    if (!s.shown)
        return;
    int pos = s.pos;
    switch (code) {
    case SB_LINEUP: pos -= kLineStep; break;
    case SB_LINEDOWN: pos += kLineStep; break;
    case SB_PAGEUP: pos -= kPageStep; break;
    case SB_PAGEDOWN: pos += kPageStep; break;
    case SB_THUMBPOSITION:
    // amount is an absolute position for the thumb codes and a distance for the drag codes;
    // ScrollTo clamps either result.
    case SB_THUMBTRACK: pos = amount; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = s.max - s.page; break;
    case SB_DRAG_UP: pos -= amount; break;
    case SB_DRAG_DOWN: pos += amount; break;
    // Other codes leave the position as it is.
    default: return;
    }
    ScrollTo(bar, pos);
}

// A press on a drawn bar pages toward it.
bool CCanvas::OnScrollBarPress(POINT client)
{
    for (int bar : {kVertical, kHorizontal}) {
        const Scroll& s = scroll_[bar];
        if (!s.shown)
            continue;
        const Axis &along = kAxes[bar], &across = kAxes[Across(bar)];
        // A press counts for a bar only beyond the content's edge across it; for the vertical bar
        // that means x ≥ client_.right.
        if (client.*across.at < client_.*across.high)
            continue;
        if (client.*along.at >= client_.*along.high)
            return true; // the corner between the bars
        const int length = client_.*along.high;
        const int at = client.*along.at;
        // This is where the thumb starts on the track: pos 300, max 900 and length 600 give 200,
        // so a press at 150 pages up by kPageStep.
        const int thumb = s.pos * length / std::max(s.max, 1);
        OnScroll(bar, at < thumb ? SB_PAGEUP : SB_PAGEDOWN, 0);
        // Returning true tells the caller that a bar took the press.
        return true;
    }
    return false;
}

void CCanvas::EnsureVisible(const RECT& r)
{
    for (int axis : {kHorizontal, kVertical}) {
        const Axis& a = kAxes[axis];
        // r is in client coordinates. Each call moves at most kEdgeStep pixels per axis, toward
        // the side r crosses.
        if (r.*a.low < 0)
            OnScroll(axis, SB_DRAG_UP, kEdgeStep);
        else if (r.*a.high > client_.*a.high)
            OnScroll(axis, SB_DRAG_DOWN, kEdgeStep);
    }
}

void CCanvas::DrawScrollBars(HDC dc)
{
    for (int bar : {kVertical, kHorizontal}) {
        const Scroll& s = scroll_[bar];
        if (!s.shown)
            continue;
        const Axis &along = kAxes[bar], &across = kAxes[Across(bar)];
        const int beside = client_.*across.high;
        // The track lies beside the content along its whole length and is kBarWidth wide.
        const RECT track = Span(bar, 0, client_.*along.high, beside, beside + kBarWidth);
        HBRUSH back = CreateSolidBrush(kBarTrack);
        FillRect(dc, &track, back);
        DeleteObject(back);
        const int length = client_.*along.high;
        const int a = s.pos * length / std::max(s.max, 1);
        // The thumb spans pos to pos + page scaled to the track, and is at least 12 pixels long:
        // max 900, page 600, pos 300 and length 600 give 200 to 600.
        const int b = std::max(a + 12, (s.pos + s.page) * length / std::max(s.max, 1));
        const RECT thumb = Span(bar, a + 2, b - 2, track.*across.low + 3, track.*across.high - 3);
        HBRUSH fill = CreateSolidBrush(kBarThumb);
        HGDIOBJ old_brush = SelectObject(dc, fill);
        // The null pen draws the ellipse without an outline. The old objects go back into the DC
        // before the brush is deleted, as GDI requires for an object still selected.
        HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, thumb.left, thumb.top, thumb.left + (thumb.right - thumb.left), thumb.top + kBarWidth - 6);
        FillRect(dc, &thumb, fill);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(fill);
    }
    // With both bars shown, the square where they meet is filled in the track colour.
    if (scroll_[0].shown && scroll_[1].shown) {
        const RECT corner{client_.right, client_.bottom, client_.right + kBarWidth, client_.bottom + kBarWidth};
        HBRUSH back = CreateSolidBrush(kBarTrack);
        FillRect(dc, &corner, back);
        DeleteObject(back);
    }
}
