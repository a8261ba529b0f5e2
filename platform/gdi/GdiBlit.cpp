// Blits between DCs: raster operations, stretching, alpha blending and colour-keyed copies.

#include <platform/gdi/DeviceContext.h>
#include <platform/gdi/Gdi.h>
#include <platform/gdi/Raster.h>

#include <platform/base/Errors.h>

#include <vector>

namespace win {

using namespace gdi;

namespace {

raster::Pattern PatternOf(DeviceContext& dc)
{
    raster::Pattern p;
    const BrushObject& b = *dc.brush;
    p.solid = PixelOf(b.colour);
    if (b.style == BS_PATTERN) {
        p.tiles = b.pattern.data();
        p.width = b.pattern_width;
        p.height = b.pattern_height;
        p.origin = dc.ToSurface(-dc.viewport.x, -dc.viewport.y);
    }
    return p;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// A source for a blit: the other DC's surface, locked for reading; a copy when it is the very
// surface being drawn on, so that overlapping blits read the pixels as they were.
class Source {
public:
    Source(DeviceContext& src, Surface* dst_surface, const Canvas& dst_canvas) : surface_(src.Target())
    {
        if (!surface_)
            return;
        canvas_ = surface_ == dst_surface ? dst_canvas : surface_->Lock();
        if (surface_ == dst_surface) {
            copy_.resize(static_cast<std::size_t>(canvas_.width) * canvas_.height);
            for (int y = 0; y < canvas_.height; ++y)
                std::copy(canvas_.Row(y), canvas_.Row(y) + canvas_.width, copy_.data() + static_cast<std::size_t>(y) * canvas_.width);
            canvas_.origin = copy_.data();
            canvas_.pitch = canvas_.width;
        }
    }
    explicit operator bool() const { return surface_ != nullptr; }
    const Canvas& canvas() const { return canvas_; }
    RECT Bounds() const { return {0, 0, canvas_.width, canvas_.height}; }

private:
    Surface* surface_;
    Canvas canvas_;
    std::vector<PIXEL> copy_;
};

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r;
    if (!IntersectRect(&r, &a, &b))
        return {0, 0, 0, 0};
    return r;
}

// Column or row indices of a source span sampled at the centres of the destination pixels;
// `flip` reverses them for mirrored blits.
std::vector<int> NearestMap(int dst_len, int src_start, int src_len, bool flip)
{
    std::vector<int> map(static_cast<std::size_t>(dst_len));
    for (int i = 0; i < dst_len; ++i) {
        const long long s = (2LL * i + 1) * src_len / (2LL * dst_len);
        map[static_cast<std::size_t>(i)] = src_start + static_cast<int>(flip ? src_len - 1 - s : s);
    }
    return map;
}

struct Stretch {
    RECT dst;      // surface coordinates, normalised
    RECT src;      // source surface coordinates, normalised
    bool flip_x = false;
    bool flip_y = false;
};

Stretch Normalise(DeviceContext& dc, int x, int y, int cx, int cy, DeviceContext& sdc, int sx, int sy, int scx, int scy)
{
    Stretch s;
    if (cx < 0) { x += cx; cx = -cx; s.flip_x = !s.flip_x; }
    if (cy < 0) { y += cy; cy = -cy; s.flip_y = !s.flip_y; }
    if (scx < 0) { sx += scx; scx = -scx; s.flip_x = !s.flip_x; }
    if (scy < 0) { sy += scy; scy = -scy; s.flip_y = !s.flip_y; }
    s.dst = dc.ToSurface(RECT{x, y, x + cx, y + cy});
    s.src = sdc.ToSurface(RECT{sx, sy, sx + scx, sy + scy});
    return s;
}

// Samples the source into one destination row span, by nearest pixel or by box average.
void SampleRow(const Canvas& src, const Stretch& s, const std::vector<int>& xs, int src_y, int dy, int x0, int x1,
               bool halftone, PIXEL* out)
{
    const int dw = s.dst.right - s.dst.left, dh = s.dst.bottom - s.dst.top;
    const int sw = s.src.right - s.src.left, sh = s.src.bottom - s.src.top;
    for (int x = x0; x < x1; ++x) {
        const int i = x - s.dst.left;
        if (!halftone || (sw <= dw && sh <= dh)) {
            out[x - x0] = src.Row(src_y)[xs[static_cast<std::size_t>(i)]];
            continue;
        }
        // Shrinking in halftone mode averages every source pixel that falls in the target pixel.
        const int fi = s.flip_x ? dw - 1 - i : i, fj = s.flip_y ? dh - 1 - dy : dy;
        const int bx0 = s.src.left + static_cast<int>(1LL * fi * sw / dw);
        const int bx1 = std::max(bx0 + 1, s.src.left + static_cast<int>((1LL * (fi + 1) * sw + dw - 1) / dw));
        const int by0 = s.src.top + static_cast<int>(1LL * fj * sh / dh);
        const int by1 = std::max(by0 + 1, s.src.top + static_cast<int>((1LL * (fj + 1) * sh + dh - 1) / dh));
        out[x - x0] = raster::BoxAverage(src, bx0, std::min(bx1, src.width), by0, std::min(by1, src.height));
    }
}

// The common body of StretchBlt, AlphaBlend and TransparentBlt: samples the source for every
// visible span of the destination and hands the row to `apply`.
template <class Apply>
bool StretchSpans(DeviceContext& dc, const Canvas& dst, const Canvas& src, const Stretch& s, bool halftone, Apply apply)
{
    const int dw = s.dst.right - s.dst.left, dh = s.dst.bottom - s.dst.top;
    const int sw = s.src.right - s.src.left, sh = s.src.bottom - s.src.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return true;
    if (s.src.left < 0 || s.src.top < 0 || s.src.right > src.width || s.src.bottom > src.height)
        return Fail(ERROR_INVALID_PARAMETER) != FALSE;
    const std::vector<int> xs = NearestMap(dw, s.src.left, sw, s.flip_x);
    const std::vector<int> ys = NearestMap(dh, s.src.top, sh, s.flip_y);
    std::vector<PIXEL> row(static_cast<std::size_t>(dw));
    const bool direct = dw == sw && dh == sh && !s.flip_x && !s.flip_y;
    raster::ForEachSpan(dc.Clip(), s.dst, [&](int y, int x0, int x1) {
        const int dy = y - s.dst.top;
        const PIXEL* line;
        if (direct) {
            line = src.Row(s.src.top + dy) + (s.src.left + x0 - s.dst.left);
        } else {
            SampleRow(src, s, xs, ys[static_cast<std::size_t>(dy)], dy, x0, x1, halftone, row.data());
            line = row.data();
        }
        apply(dst.Row(y) + x0, line, x1 - x0, y, x0);
    });
    return true;
}

} // namespace

BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (!dc)
        return FALSE;
    const BYTE code = raster::RopIndex(rop);
    if (raster::UsesSource(code))
        return Fail(ERROR_INVALID_PARAMETER);
    if (raster::UsesPattern(code) && dc->brush->style == BS_NULL)
        return TRUE;
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    RECT r = dc->ToSurface(RECT{x, y, x + cx, y + cy});
    r = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
    const raster::Pattern pattern = PatternOf(*dc);
    std::vector<PIXEL> pat(static_cast<std::size_t>(r.right - r.left));
    raster::ForEachSpan(dc->Clip(), r, [&](int row, int x0, int x1) {
        pattern.Row(pat.data(), x0, row, x1 - x0);
        raster::RopRow(scope.canvas().Row(row) + x0, nullptr, pat.data(), x1 - x0, code);
    });
    return TRUE;
}

BOOL BitBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, DWORD rop)
{
    const BYTE code = raster::RopIndex(rop);
    if (!raster::UsesSource(code))
        return PatBlt(hdst, x, y, cx, cy, rop);
    DeviceContext* dc = DeviceContext::FromHandle(hdst);
    DeviceContext* sdc = DeviceContext::FromHandle(hsrc);
    if (!dc || !sdc || cx < 0 || cy < 0)
        return FALSE;
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    Source src(*sdc, dc->Target(), scope.canvas());
    if (!src)
        return FALSE;
    const RECT d = dc->ToSurface(RECT{x, y, x + cx, y + cy});
    const POINT s = sdc->ToSurface(sx, sy);
    const int dx = s.x - d.left, dy = s.y - d.top;
    // Only the part whose source lies inside the source surface is drawn.
    RECT src_in_dst = src.Bounds();
    OffsetRect(&src_in_dst, -dx, -dy);
    const RECT r = Intersect(d, src_in_dst);
    const bool pattern_used = raster::UsesPattern(code);
    const raster::Pattern pattern = PatternOf(*dc);
    std::vector<PIXEL> pat(pattern_used ? static_cast<std::size_t>(std::max(0L, long{r.right - r.left})) : 0);
    raster::ForEachSpan(dc->Clip(), r, [&](int row, int x0, int x1) {
        if (pattern_used)
            pattern.Row(pat.data(), x0, row, x1 - x0);
        const PIXEL* line = src.canvas().Row(row + dy) + x0 + dx;
        raster::RopRow(scope.canvas().Row(row) + x0, line, pattern_used ? pat.data() : nullptr, x1 - x0, code);
    });
    return TRUE;
}

BOOL StretchBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, int scx, int scy, DWORD rop)
{
    const BYTE code = raster::RopIndex(rop);
    if (!raster::UsesSource(code))
        return PatBlt(hdst, x, y, cx, cy, rop);
    DeviceContext* dc = DeviceContext::FromHandle(hdst);
    DeviceContext* sdc = DeviceContext::FromHandle(hsrc);
    if (!dc || !sdc)
        return FALSE;
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    Source src(*sdc, dc->Target(), scope.canvas());
    if (!src)
        return FALSE;
    Stretch s = Normalise(*dc, x, y, cx, cy, *sdc, sx, sy, scx, scy);
    // Windows clips a stretch's source to its surface rather than failing.
    s.src = Intersect(s.src, src.Bounds());
    const bool pattern_used = raster::UsesPattern(code);
    const raster::Pattern pattern = PatternOf(*dc);
    std::vector<PIXEL> pat;
    const bool ok = StretchSpans(*dc, scope.canvas(), src.canvas(), s, dc->stretch_mode == HALFTONE,
                                 [&](PIXEL* d, const PIXEL* line, int n, int row, int x0) {
                                     if (pattern_used) {
                                         pat.resize(static_cast<std::size_t>(n));
                                         pattern.Row(pat.data(), x0, row, n);
                                     }
                                     raster::RopRow(d, line, pattern_used ? pat.data() : nullptr, n, code);
                                 });
    return ok ? TRUE : FALSE;
}

BOOL AlphaBlend(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, int scx, int scy, BLENDFUNCTION blend)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdst);
    DeviceContext* sdc = DeviceContext::FromHandle(hsrc);
    if (!dc || !sdc)
        return FALSE;
    // AlphaBlend neither mirrors nor reads outside its source, and knows one operation.
    if (cx < 0 || cy < 0 || scx < 0 || scy < 0 || blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    Source src(*sdc, dc->Target(), scope.canvas());
    if (!src)
        return FALSE;
    const Stretch s = Normalise(*dc, x, y, cx, cy, *sdc, sx, sy, scx, scy);
    const bool per_pixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const unsigned ca = blend.SourceConstantAlpha;
    return StretchSpans(*dc, scope.canvas(), src.canvas(), s, false,
                        [&](PIXEL* d, const PIXEL* line, int n, int, int) { raster::AlphaBlendRow(d, line, n, ca, per_pixel); })
               ? TRUE
               : FALSE;
}

BOOL TransparentBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, int scx, int scy, UINT key)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdst);
    DeviceContext* sdc = DeviceContext::FromHandle(hsrc);
    if (!dc || !sdc)
        return FALSE;
    if (cx < 0 || cy < 0 || scx < 0 || scy < 0)
        return Fail(ERROR_INVALID_PARAMETER);
    DrawScope scope(*dc);
    if (!scope)
        return FALSE;
    Source src(*sdc, dc->Target(), scope.canvas());
    if (!src)
        return FALSE;
    const Stretch s = Normalise(*dc, x, y, cx, cy, *sdc, sx, sy, scx, scy);
    const PIXEL k = PixelOf(key);
    return StretchSpans(*dc, scope.canvas(), src.canvas(), s, false,
                        [&](PIXEL* d, const PIXEL* line, int n, int, int) { raster::KeyRow(d, line, n, k); })
               ? TRUE
               : FALSE;
}

} // namespace win
