// Pixels, fills, lines and shapes, and the pens and brushes they draw with.

#include <platform/gdi/DeviceContext.h>
#include <platform/gdi/Gdi.h>
#include <platform/gdi/Raster.h>

#include <platform/base/Errors.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <span>
#include <vector>

namespace win {

using namespace gdi;

namespace {

// On and off runs of the styled pens, in pixels, starting with a run that is drawn.
constexpr int kDash[] = {18, 6};
constexpr int kDot[] = {3, 3};
constexpr int kDashDot[] = {9, 6, 3, 6};
constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};

std::span<const int> StyleRuns(int style)
{
    switch (style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return {};
    }
}

// Whether step i of a styled line falls in a drawn run.
bool StyleOn(std::span<const int> runs, int i)
{
    if (runs.empty())
        return true;
    int period = 0;
    for (int r : runs)
        period += r;
    int pos = i % period;
    for (size_t k = 0; k < runs.size(); ++k) {
        if (pos < runs[k])
            return k % 2 == 0;
        pos -= runs[k];
    }
    return true;
}

// Plots pixels through a DC's clip and binary raster operation.
class Plotter {
public:
    Plotter(DeviceContext& dc, const Canvas& canvas) : dc_(dc), canvas_(canvas), clip_(dc.Clip()), box_(clip_.Box()) {}

    void Pixel(int x, int y, PIXEL colour)
    {
        if (x < box_.left || x >= box_.right || y < box_.top || y >= box_.bottom)
            return;
        if (clip_.Kind() == COMPLEXREGION && !clip_.Contains(x, y))
            return;
        PIXEL& d = canvas_.Row(y)[x];
        d = raster::Rop2(d, colour, dc_.rop2);
    }

    // A square of side w centred on (x, y), the footprint of a wide pen.
    void Stamp(int x, int y, int w, PIXEL colour)
    {
        if (w <= 1) {
            Pixel(x, y, colour);
            return;
        }
        Span(RECT{x - w / 2, y - w / 2, x - w / 2 + w, y - w / 2 + w}, colour);
    }

    void Span(const RECT& r, PIXEL colour)
    {
        raster::ForEachSpan(clip_, r, [&](int y, int x0, int x1) { raster::Rop2Row(canvas_.Row(y) + x0, colour, x1 - x0, dc_.rop2); });
    }

private:
    DeviceContext& dc_;
    const Canvas& canvas_;
    const Region& clip_;
    RECT box_;
};

// A line in surface coordinates from a to b, b itself excluded, as Windows draws it.
void Line(Plotter& plot, const PenObject& pen, DeviceContext& dc, POINT a, POINT b)
{
    if (pen.style == PS_NULL)
        return;
    const std::span<const int> runs = StyleRuns(pen.style);
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy, x = a.x, y = a.y;
    const PIXEL colour = PixelOf(pen.colour), back = PixelOf(dc.bk_colour);
    for (int i = 0; x != b.x || y != b.y; ++i) {
        if (StyleOn(runs, i))
            plot.Stamp(x, y, pen.width, colour);
        else if (dc.bk_mode == OPAQUE)
            plot.Stamp(x, y, pen.width, back);
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

RECT Normalised(int l, int t, int r, int b) { return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }

// The outline of a rectangle in surface coordinates, with the pen's footprint kept inside the
// box for PS_INSIDEFRAME.
void Frame(Plotter& plot, const PenObject& pen, DeviceContext& dc, RECT box)
{
    if (pen.style == PS_NULL || box.right - box.left < 1 || box.bottom - box.top < 1)
        return;
    const int w = std::max(1, pen.width);
    int in_lt = 0, in_rb = 0;
    if (pen.style == PS_INSIDEFRAME && w > 1) {
        in_lt = w / 2;
        in_rb = w - 1 - w / 2;
    }
    const POINT p0{box.left + in_lt, box.top + in_lt}, p2{box.right - 1 - in_rb, box.bottom - 1 - in_rb};
    const POINT p1{p2.x, p0.y}, p3{p0.x, p2.y};
    PenObject solid = pen;
    if (solid.style == PS_INSIDEFRAME)
        solid.style = PS_SOLID;
    if (p0.x == p2.x || p0.y == p2.y) {
        Line(plot, solid, dc, p0, POINT{p2.x + (p0.y == p2.y), p2.y + (p0.x == p2.x)});
        return;
    }
    Line(plot, solid, dc, p0, p1);
    Line(plot, solid, dc, p1, p2);
    Line(plot, solid, dc, p2, p3);
    Line(plot, solid, dc, p3, p0);
}

// Fills a rectangle in surface coordinates with the DC's brush, through the binary operation.
void FillBrush(Plotter& plot, DeviceContext& dc, const Canvas& canvas, const RECT& r)
{
    const BrushObject& brush = *dc.brush;
    if (brush.style == BS_NULL)
        return;
    if (brush.style != BS_PATTERN) {
        plot.Span(r, PixelOf(brush.colour));
        return;
    }
    raster::Pattern p{0, brush.pattern.data(), brush.pattern_width, brush.pattern_height, dc.ToSurface(-dc.viewport.x, -dc.viewport.y)};
    std::vector<PIXEL> row(static_cast<std::size_t>(std::max(0L, long{r.right - r.left})));
    raster::ForEachSpan(dc.Clip(), r, [&](int y, int x0, int x1) {
        p.Row(row.data(), x0, y, x1 - x0);
        PIXEL* d = canvas.Row(y) + x0;
        for (int i = 0; i < x1 - x0; ++i)
            d[i] = raster::Rop2(d[i], row[static_cast<std::size_t>(i)], dc.rop2);
    });
}

// The columns [x0, x1) an ellipse inscribed in box covers on row y.
std::pair<int, int> EllipseSpan(const RECT& box, int y)
{
    const double a = (box.right - box.left) / 2.0, b = (box.bottom - box.top) / 2.0;
    const double cx = box.left + a, cy = box.top + b;
    const double dy = y + 0.5 - cy;
    if (std::abs(dy) >= b)
        return {0, 0};
    const double half = a * std::sqrt(1.0 - dy * dy / (b * b));
    const int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
    const int x1 = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
    return {x0, std::max(x0, x1)};
}

HBRUSH SysColourBrush(int index);

// The brush a fill call names: a brush handle, or a system colour index plus one.
BrushObject* BrushArgument(HBRUSH brush)
{
    const auto value = reinterpret_cast<UINT_PTR>(brush);
    if (value >= 1 && value <= static_cast<UINT_PTR>(COLOR_COUNT))
        return FindBrush(SysColourBrush(static_cast<int>(value - 1)));
    return FindBrush(brush);
}

BOOL FillWith(HDC hdc, const RECT* rect, HBRUSH hbrush, DWORD rop)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    BrushObject* brush = BrushArgument(hbrush);
    if (!dc || !brush || !rect)
        return FALSE;
    BrushObject* old = dc->brush;
    dc->brush = brush;
    const BOOL ok = PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, rop);
    dc->brush = old;
    return ok;
}

} // namespace

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return CLR_INVALID;
    const POINT p = dc->ToSurface(x, y);
    if (!dc->Clip().Contains(p.x, p.y))
        return CLR_INVALID;
    DrawScope scope(*dc);
    return ColorOf(scope.canvas().Row(p.y)[p.x]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return CLR_INVALID;
    const POINT p = dc->ToSurface(x, y);
    if (!dc->Clip().Contains(p.x, p.y))
        return CLR_INVALID;
    DrawScope scope(*dc);
    scope.canvas().Row(p.y)[p.x] = PixelOf(colour);
    return colour & 0xFFFFFF;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) { return FillWith(hdc, rect, brush, PATCOPY); }

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush)
{
    if (!r)
        return FALSE;
    if (r->right <= r->left || r->bottom <= r->top)
        return TRUE;
    const RECT edges[] = {{r->left, r->top, r->right, r->top + 1},
                          {r->left, r->bottom - 1, r->right, r->bottom},
                          {r->left, r->top + 1, r->left + 1, r->bottom - 1},
                          {r->right - 1, r->top + 1, r->right, r->bottom - 1}};
    for (const RECT& e : edges) {
        if (e.bottom > e.top && !FillWith(hdc, &e, brush, PATCOPY))
            return FALSE;
    }
    return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* r)
{
    return r ? PatBlt(hdc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT) : FALSE;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    RegionObject* r = FindRegion(rgn);
    if (!r)
        return FALSE;
    for (const RECT& rect : r->region.Rects()) {
        if (!FillWith(hdc, &rect, brush, PATCOPY))
            return FALSE;
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return FALSE;
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    Plotter plot(*dc, scope.canvas());
    const RECT box = dc->ToSurface(Normalised(left, top, right, bottom));
    // Without a pen the filled area loses its right column and bottom row, as on Windows.
    const bool null_pen = dc->pen->style == PS_NULL;
    const int inset = null_pen ? 0 : 1;
    FillBrush(plot, *dc, scope.canvas(), RECT{box.left + inset, box.top + inset, box.right - 1, box.bottom - 1});
    Frame(plot, *dc->pen, *dc, box);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return FALSE;
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    Plotter plot(*dc, scope.canvas());
    const RECT box = dc->ToSurface(Normalised(left, top, right, bottom));
    const bool pen = dc->pen->style != PS_NULL;
    const PIXEL colour = PixelOf(dc->pen->colour);
    for (int y = box.top; y < box.bottom; ++y) {
        const auto [x0, x1] = EllipseSpan(box, y);
        if (x0 >= x1)
            continue;
        // Outline pixels are those of the row that the rows above and below do not cover.
        const auto up = EllipseSpan(box, y - 1), down = EllipseSpan(box, y + 1);
        const int in0 = std::max({x0 + 1, up.first, down.first}), in1 = std::min({x1 - 1, up.second, down.second});
        if (!pen) {
            FillBrush(plot, *dc, scope.canvas(), RECT{x0, y, x1, y + 1});
            continue;
        }
        if (in0 < in1)
            FillBrush(plot, *dc, scope.canvas(), RECT{in0, y, in1, y + 1});
        for (int x = x0; x < x1; ++x) {
            if (x < in0 || x >= in1)
                plot.Stamp(x, y, dc->pen->width, colour);
        }
    }
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->position;
    dc->position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return FALSE;
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    Plotter plot(*dc, scope.canvas());
    Line(plot, *dc->pen, *dc, dc->ToSurface(dc->position.x, dc->position.y), dc->ToSurface(x, y));
    dc->position = {x, y};
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc || !rect)
        return FALSE;
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    const RECT r = dc->ToSurface(*rect);
    const Region& clip = dc->Clip();
    // Every other pixel of the frame, counted from the surface's corner, is inverted; the
    // operation is its own inverse.
    auto flip = [&](int x, int y) {
        if ((x + y) % 2 == 0 && clip.Contains(x, y))
            scope.canvas().Row(y)[x] ^= 0x00FFFFFF;
    };
    for (int x = r.left; x < r.right; ++x) {
        flip(x, r.top);
        if (r.bottom - 1 > r.top)
            flip(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        flip(r.left, y);
        if (r.right - 1 > r.left)
            flip(r.right - 1, y);
    }
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto pen = std::make_unique<PenObject>();
    pen->style = style & PS_STYLE_MASK;
    pen->width = std::max(1, width);
    // Styled pens are cosmetic: wider styled pens are drawn solid, as Windows does.
    if (pen->width > 1 && pen->style >= PS_DASH && pen->style <= PS_DASHDOTDOT)
        pen->style = PS_SOLID;
    pen->colour = colour & 0xFFFFFF;
    return static_cast<HPEN>(Register(std::move(pen)));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto brush = std::make_unique<BrushObject>();
    brush->colour = colour & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(std::move(brush)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb || (lb->lbStyle != BS_SOLID && lb->lbStyle != BS_NULL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (lb->lbStyle == BS_NULL)
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return CreateSolidBrush(lb->lbColor);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    BitmapObject* bm = FindBitmap(bitmap);
    if (!bm)
        return nullptr;
    auto brush = std::make_unique<BrushObject>();
    brush->style = BS_PATTERN;
    Surface& s = *bm->surface;
    const Canvas c = s.Lock();
    brush->pattern_width = c.width;
    brush->pattern_height = c.height;
    brush->pattern.reserve(static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        brush->pattern.insert(brush->pattern.end(), c.Row(y), c.Row(y) + c.width);
    s.Unlock(false);
    return static_cast<HBRUSH>(Register(std::move(brush)));
}

namespace {

// The classic grey scheme, on a calm blue desktop.
constexpr std::array<COLORREF, COLOR_COUNT> kSysColours = {
    0xC8C8C8, 0x8A5A2E, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

HBRUSH SysColourBrush(int index)
{
    static std::once_flag once;
    static std::array<HBRUSH, COLOR_COUNT> brushes{};
    std::call_once(once, [] {
        for (int i = 0; i < COLOR_COUNT; ++i) {
            auto b = std::make_unique<BrushObject>();
            b->colour = kSysColours[static_cast<std::size_t>(i)];
            b->stock = true;
            brushes[static_cast<std::size_t>(i)] = static_cast<HBRUSH>(Register(std::move(b)));
        }
    });
    return brushes[static_cast<std::size_t>(index)];
}

} // namespace

DWORD GetSysColor(int index)
{
    return index >= 0 && index < COLOR_COUNT ? kSysColours[static_cast<std::size_t>(index)] : 0;
}

HBRUSH GetSysColorBrush(int index) { return index >= 0 && index < COLOR_COUNT ? SysColourBrush(index) : nullptr; }

} // namespace win
