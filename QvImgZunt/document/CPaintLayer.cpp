/*
 * Holds the paint overlay as a 32-bit surface whose empty pixels have alpha 0, a saved copy of it,
 * and the rectangle of the overlay that matches the picture. Resize, Rebuild and RotateRect keep
 * the strokes inside that rectangle lined up when the picture is resized, moved within a frame or
 * turned. Stroke walks a line and calls Dab at each step, and Dab paints or erases according to
 * the brush kind. Both return the touched rectangle in the caller's coordinates; the offset is
 * subtracted only when pixels are written.
 */
#include <QvImgZunt/document/CPaintLayer.h>

#include <QvImgZunt/document/CBrushMask.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>
#include <cstdlib>

using namespace win;

// A rectangle with no width or no height counts as empty and yields the other one, so a stroke's
// union can start from an empty rectangle. Two empty rectangles give b.
RECT UnionOf(const RECT& a, const RECT& b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

CPaintLayer::CPaintLayer(HWND owner, int width, int height, CFrame* frame)
    : owner_(owner), paint_(owner), saved_(owner)
{
    // The result of Create is dropped; Load checks Surface().IsEmpty() instead.
    Create(width, height, frame);
}

bool CPaintLayer::Create(int width, int height, CFrame* frame)
{
    frame_ = frame;
    rect_ = {0, 0, width, height};
    if (paint_.CreateFilled(kPaintEmpty, width, height) != 0)
        return false;
    // The saved copy starts identical to the fresh empty surface.
    return saved_.CopyFrom(paint_);
}

void CPaintLayer::Resize(int width, int height)
{
    if (paint_.Width() == width && paint_.Height() == height)
        return;
    // Only the part inside rect_ survives, stretched to the new size, and rect_ itself is left
    // unchanged.
    paint_.Crop(rect_.left, rect_.top, rect_.right - 1, rect_.bottom - 1);
    paint_.Resize(width, height);
}

void CPaintLayer::Rebuild(int total_width, int total_height, const RECT& rect)
{
    if (rect.left == 0 && rect.top == 0 && rect.right == total_width && rect.bottom == total_height) {
        Resize(total_width, total_height);
        rect_ = rect;
        return;
    }
    ImageSurface part(owner_);
    if (!part.CopyFrom(paint_))
        return;
    // Otherwise the strokes inside rect_ are stretched to the new rectangle on a fresh empty
    // surface. For example, a full 200x100 overlay with a new rect of {20,20,180,80} becomes
    // 160x60 strokes at (20,20). On failure the overlay and rect_ stay as they were.
    part.Crop(rect_.left, rect_.top, rect_.right - 1, rect_.bottom - 1);
    part.Resize(std::max<int>(rect.right - rect.left, 1), std::max<int>(rect.bottom - rect.top, 1));
    ImageSurface whole(owner_);
    if (whole.CreateFilled(kPaintEmpty, total_width, total_height) != 0)
        return;
    BitBlt(whole.DC(), rect.left, rect.top, part.Width(), part.Height(), part.DC(), 0, 0, SRCCOPY);
    paint_.Swap(whole);
    rect_ = rect;
}

void CPaintLayer::RotateRect(int turn)
{
    const int W = paint_.Width(), H = paint_.Height();
    const RECT r = rect_;
    // Uses the size before the turn. With W 100, H 80, rect {10,20,30,40} and turn 1, the rect
    // becomes {40,10,60,30}.
    if (turn == 1)
        rect_ = {H - r.bottom, r.left, H - r.top, r.right};
    else if (turn == 3)
        rect_ = {r.top, W - r.right, r.bottom, W - r.left};
    else
        return;
    paint_.Rotate(turn);
}

void CPaintLayer::CopyRegion(int left, int top, int right, int bottom)
{
    // rect_ is not updated to the new surface.
    paint_.Crop(left, top, right - 1, bottom - 1);
}

POINT CPaintLayer::GetCenteredRect(int box_width, int box_height, int extra_height) const
{
    const int W = paint_.Width(), H = paint_.Height() + extra_height;
    // The corner that centres the overlay in the box, the same rule as the image layer uses.
    return {box_width < W ? 0 : (box_width - W) / 2, box_height < H ? 0 : (box_height - H) / 2};
}

void CPaintLayer::Put(int x, int y, DWORD value)
{
    // Writes outside the surface are dropped, so dabs near an edge are clipped.
    if (x >= 0 && y >= 0 && x < paint_.Width() && y < paint_.Height())
        paint_.Row(y)[x] = value;
}

RECT CPaintLayer::PaintDab(POINT p, const CBrushMask& brush, COLORREF colour, POINT offset)
{
    const MaskSurface& m = *brush.mask_;
    // The dab is centred on p: a mask 9 wide at p (10,10) starts at (6,6).
    const int s = m.Width(), x0 = p.x - s / 2, y0 = p.y - s / 2;
    const DWORD value = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    if (brush.kind_ == BRUSH_SPRAY) {
        // A clear mask bit means paint. A spray sets s*s/16 random points, so 16 points for s =
        // 16, and points may repeat.
        for (int n = s * s / 16; n > 0; n--) {
            const int a = std::rand() % s, b = std::rand() % s;
            if (!m.GetBit(a, b))
                Put(x0 - offset.x + a, y0 - offset.y + b, value);
        }
    } else {
        // The mask is shifted by the parity of the dab's corner, so the pattern keeps the same
        // phase against the picture grid from dab to dab.
        const int dy = brush.kind_ == BRUSH_PATTERN ? (y0 & 1) : 0;
        const int dx = brush.kind_ == BRUSH_PATTERN ? (x0 & 1) : 0;
        for (int i = 0; i < s; i++) {
            const BYTE* row = m.GetRow(i - dy);
            for (int j = 0; j < s; j++)
                if (!m.GetRowBit(row, j - dx))
                    Put(x0 - offset.x + j, y0 - offset.y + i, value);
        }
    }
    // The returned rectangle does not subtract the offset.
    return {x0, y0, x0 + s, y0 + s};
}

RECT CPaintLayer::EraseDab(POINT p, const CBrushMask& brush, POINT offset)
{
    const MaskSurface& m = *brush.mask_;
    const int s = m.Width(), x0 = p.x - s / 2, y0 = p.y - s / 2;
    for (int i = 0; i < s; i++) {
        const BYTE* row = m.GetRow(i);
        for (int j = 0; j < s; j++) {
            const int x = x0 - offset.x + j, y = y0 - offset.y + i;
            if (!m.GetRowBit(row, j) && x >= 0 && y >= 0 && x < paint_.Width() && y < paint_.Height())
                paint_.Row(y)[x] &= 0x00FFFFFFu;
        }
    }
    return {x0, y0, x0 + s, y0 + s};
}

RECT CPaintLayer::Dab(POINT p, const CBrushMask& brush, COLORREF colour, POINT offset)
{
    // Without a mask nothing is drawn, and the empty rectangle is ignored by UnionOf.
    if (!brush.mask_)
        return {};
    return brush.kind_ == BRUSH_ERASER ? EraseDab(p, brush, offset) : PaintDab(p, brush, colour, offset);
}

// Steps along the longer axis and dabs before each step, so the end point itself gets no dab and
// from == to draws nothing. From (0,0) to (3,1), the dabs fall at (0,0), (1,0) and (2,1).
RECT CPaintLayer::Stroke(POINT from, POINT to, const CBrushMask& brush, COLORREF colour, POINT offset)
{
    int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    const int sx = to.x - from.x > 0 ? 1 : -1, sy = to.y - from.y > 0 ? 1 : -1;
    const bool steep = dy > dx;
    int major = steep ? dy : dx, minor = steep ? dx : dy;
    int error = 2 * minor - major;
    POINT at = from;
    RECT touched{};
    for (int i = 0; i < major; i++) {
        touched = UnionOf(touched, Dab(at, brush, colour, offset));
        while (error >= 0) {
            error -= 2 * major;
            (steep ? at.x : at.y) += steep ? sx : sy;
        }
        error += 2 * minor;
        (steep ? at.y : at.x) += steep ? sy : sx;
    }
    return touched;
}
