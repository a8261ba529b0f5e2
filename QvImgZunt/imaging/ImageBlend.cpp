#include <QvImgZunt/imaging/ImageBlend.h>

#include <QvImgZunt/imaging/ClipBlitRect.h>
#include <QvImgZunt/imaging/RenderDesc.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>
#include <cstdint>

using namespace win;

namespace {

// The description of the 32-bit bottom-up section selected in a context, or false.
bool SelectedSection(HDC dc, RenderDesc& desc)
{
    DIBSECTION ds{};
    HGDIOBJ bitmap = dc ? GetCurrentObject(dc, OBJ_BITMAP) : nullptr;
    if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != static_cast<int>(sizeof ds))
        return false;
    if (ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits || ds.dsBmih.biHeight <= 0)
        return false;
    desc.bits = static_cast<BYTE*>(ds.dsBm.bmBits);
    desc.width = ds.dsBm.bmWidth;
    desc.height = ds.dsBm.bmHeight;
    desc.stride = ds.dsBm.bmWidthBytes;
    desc.format = 3;
    desc.bits_per_pixel = 32;
    desc.bottom_up = 1;
    return true;
}

// The tint's mix of the destination and the tinted source, in 1/(65536 x 256) steps.
constexpr std::int64_t kTintDestScale = std::int64_t{65536} * 256;
constexpr int kTintShift = 24;

DWORD SourceAlpha(DWORD d, DWORD s)
{
    const int a = static_cast<int>(s >> 24);
    if (a == 255)
        return s;
    if (a == 0)
        return d;
    DWORD out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = static_cast<int>((d >> shift) & 0xFF), sc = static_cast<int>((s >> shift) & 0xFF);
        out |= static_cast<DWORD>(dc + ((a * (sc - dc)) >> 8)) << shift;
    }
    return out;
}

DWORD GlobalAlpha(DWORD d, DWORD s, int g)
{
    const int k = static_cast<int>(s >> 24) * g;
    if (k == 0)
        return d;
    DWORD out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = static_cast<int>((d >> shift) & 0xFF), sc = static_cast<int>((s >> shift) & 0xFF);
        out |= static_cast<DWORD>(dc + ((k * (sc - dc)) >> 16)) << shift;
    }
    return out;
}

// The source scaled by the tint colour, s x p_c, is in 1/256 steps and k in 1/65536 steps, so the
// destination is raised to 1/(65536 x 256) steps and the mix shifted down by 24. The result lies
// between d and s x p_c / 256, a byte whatever the inputs.
DWORD Tint(DWORD d, DWORD s, DWORD p)
{
    const std::int64_t k = static_cast<std::int64_t>(s >> 24) * (p >> 24);
    if (k == 0)
        return d;
    DWORD out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int64_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF, pc = (p >> shift) & 0xFF;
        out |= static_cast<DWORD>((kTintDestScale * dc + k * (sc * pc - 256 * dc)) >> kTintShift) << shift;
    }
    return out;
}

// floor(a x (s - d) / 256) with an arithmetic shift is the floor the blend rules ask for.
template <class F> void BlendRows(const RenderDesc& d, int x, int y, int w, int h, const RenderDesc& s, int sx, int sy, F f)
{
    for (int i = 0; i < h; i++) {
        DWORD* out = reinterpret_cast<DWORD*>(d.GetPixelAddress(x, y + i));
        const DWORD* in = reinterpret_cast<const DWORD*>(s.GetPixelAddress(sx, sy + i));
        for (int j = 0; j < w; j++)
            out[j] = f(out[j], in[j]);
    }
}

void BlendPixels(const RenderDesc& d, int x, int y, int w, int h, const RenderDesc& s, int sx, int sy, int mode, DWORD p)
{
    const int g = static_cast<int>(p & 0xFF);
    switch (mode) {
    case 0: BlendRows(d, x, y, w, h, s, sx, sy, [](DWORD, DWORD sp) { return sp; }); break;
    case 1: BlendRows(d, x, y, w, h, s, sx, sy, SourceAlpha); break;
    case 2:
        if (g == 255)
            BlendRows(d, x, y, w, h, s, sx, sy, SourceAlpha);
        else
            BlendRows(d, x, y, w, h, s, sx, sy, [g](DWORD dp, DWORD sp) { return GlobalAlpha(dp, sp, g); });
        break;
    case 3: BlendRows(d, x, y, w, h, s, sx, sy, [p](DWORD dp, DWORD sp) { return Tint(dp, sp, p); }); break;
    case 4: BlendRows(d, x, y, w, h, s, sx, sy, [p](DWORD dp, DWORD sp) { return (sp >> 24) ? p : dp; }); break;
    default: break;
    }
}

// Cuts the rectangle further so that the source rectangle lies inside the source.
bool FitSource(int& x, int& y, int& w, int& h, int& sx, int& sy, const RenderDesc& s)
{
    if (sx < 0) {
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min<long long>(w, static_cast<long long>(s.width) - sx);
    h = std::min<long long>(h, static_cast<long long>(s.height) - sy);
    return w > 0 && h > 0;
}

} // namespace

bool BlendBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int mode, DWORD parameter)
{
    RenderDesc d, s;
    if (!SelectedSection(dst, d) || !SelectedSection(src, s))
        return false;
    int cut_left = 0, cut_top = 0;
    if (!ClipBlitRect(x, y, width, height, d.width, d.height, cut_left, cut_top))
        return false;
    sx += cut_left;
    sy += cut_top;
    if (FitSource(x, y, width, height, sx, sy, s))
        BlendPixels(d, x, y, width, height, s, sx, sy, mode, parameter);
    return true;
}

bool FillRectBlend(HDC dc, int x, int y, int width, int height, int mode, DWORD colour)
{
    RenderDesc d;
    int cut_left = 0, cut_top = 0;
    if (!SelectedSection(dc, d) || !ClipBlitRect(x, y, width, height, d.width, d.height, cut_left, cut_top))
        return false;
    const int a = static_cast<int>(colour >> 24);
    if (mode == 1 && a == 0)
        return true;
    if (mode != 0 && mode != 1)
        return true;
    const bool opaque = mode == 0 || a == 255;
    for (int i = 0; i < height; i++) {
        DWORD* out = reinterpret_cast<DWORD*>(d.GetPixelAddress(x, y + i));
        for (int j = 0; j < width; j++)
            out[j] = opaque ? colour : SourceAlpha(out[j], colour);
    }
    return true;
}
