#include <platform/gdiplus/Gdiplus.h>

#include <platform/gdi/DeviceContext.h>
#include <platform/gdi/Gdi.h>
#include <platform/gdi/Raster.h>
#include <platform/gdi/SurfaceDC.h>

#include <cmath>

namespace win::Gdiplus {

namespace {

using gdi::raster::Mul255;

constexpr int kFraction = 256; // sub-pixel steps of the bilinear weights

DWORD Premultiply(DWORD p)
{
    const DWORD a = p >> 24;
    return (a << 24) | (Mul255((p >> 16) & 255, a) << 16) | (Mul255((p >> 8) & 255, a) << 8) | Mul255(p & 255, a);
}

// One source coordinate per destination column or row: the two taps and the weight of the
// second, from sampling at pixel centres and clamping to the source rectangle.
struct Tap {
    int a;
    int b;
    int weight; // 0..kFraction
};

std::vector<Tap> Taps(int dst_len, int src_start, int src_len, bool bilinear)
{
    std::vector<Tap> taps(static_cast<std::size_t>(dst_len));
    const int last = src_start + src_len - 1;
    for (int i = 0; i < dst_len; ++i) {
        if (!bilinear) {
            const int s = src_start + static_cast<int>((2LL * i + 1) * src_len / (2LL * dst_len));
            taps[static_cast<std::size_t>(i)] = {s, s, 0};
            continue;
        }
        const long long u = (2LL * i + 1) * src_len * kFraction / (2LL * dst_len) - kFraction / 2;
        if (u <= 0) {
            taps[static_cast<std::size_t>(i)] = {src_start, src_start, 0};
            continue;
        }
        const int whole = static_cast<int>(u / kFraction);
        const int a = std::min(last, src_start + whole);
        taps[static_cast<std::size_t>(i)] = {a, std::min(last, a + 1), static_cast<int>(u % kFraction)};
    }
    return taps;
}

DWORD Mix(DWORD p00, DWORD p10, DWORD p01, DWORD p11, int fx, int fy)
{
    const int w00 = (kFraction - fx) * (kFraction - fy), w10 = fx * (kFraction - fy);
    const int w01 = (kFraction - fx) * fy, w11 = fx * fy;
    DWORD out = 0;
    for (int c = 0; c < 32; c += 8) {
        const int v = static_cast<int>((p00 >> c) & 255) * w00 + static_cast<int>((p10 >> c) & 255) * w10 +
                      static_cast<int>((p01 >> c) & 255) * w01 + static_cast<int>((p11 >> c) & 255) * w11;
        out |= static_cast<DWORD>((v + kFraction * kFraction / 2) / (kFraction * kFraction)) << c;
    }
    return out;
}

// Source over destination, both premultiplied.
DWORD Over(DWORD s, DWORD d)
{
    const DWORD inv = 255 - (s >> 24);
    DWORD out = 0;
    for (int c = 0; c < 32; c += 8)
        out |= std::min<DWORD>(255, ((s >> c) & 255) + Mul255((d >> c) & 255, inv)) << c;
    return out;
}

DWORD Unpremultiply(DWORD p)
{
    const DWORD a = p >> 24;
    if (a == 0)
        return 0;
    auto ch = [a](DWORD c) { return std::min<DWORD>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (ch((p >> 16) & 255) << 16) | (ch((p >> 8) & 255) << 8) | ch(p & 255);
}

struct Target {
    gdi::Canvas canvas;
    const gdi::Region* clip;
    RECT dst; // in canvas coordinates
    bool premultiplied; // device surfaces are; bitmaps keep straight alpha
    bool opaque;        // bitmaps without alpha stay opaque
};

void Composite(const Target& t, const std::vector<DWORD>& src, int src_w, const std::vector<Tap>& xs, const std::vector<Tap>& ys)
{
    gdi::raster::ForEachSpan(*t.clip, t.dst, [&](int y, int x0, int x1) {
        const Tap& ty = ys[static_cast<std::size_t>(y - t.dst.top)];
        const DWORD* ra = src.data() + static_cast<std::size_t>(ty.a) * src_w;
        const DWORD* rb = src.data() + static_cast<std::size_t>(ty.b) * src_w;
        DWORD* row = t.canvas.Row(y);
        for (int x = x0; x < x1; ++x) {
            const Tap& tx = xs[static_cast<std::size_t>(x - t.dst.left)];
            const DWORD s = Mix(ra[tx.a], ra[tx.b], rb[tx.a], rb[tx.b], tx.weight, ty.weight);
            if (t.premultiplied) {
                row[x] = Over(s, row[x]);
            } else {
                const DWORD d = Unpremultiply(Over(s, Premultiply(row[x])));
                row[x] = t.opaque ? (d | 0xFF000000u) : d;
            }
        }
    });
}

} // namespace

Graphics::Graphics(HDC hdc) : hdc_(hdc)
{
    if (!GdiplusStarted())
        SetStatus(GdiplusNotInitialized);
    else if (!gdi::DeviceContext::FromHandle(hdc))
        SetStatus(InvalidParameter);
}

Graphics::Graphics(Image* image) : image_(image)
{
    if (!GdiplusStarted())
        SetStatus(GdiplusNotInitialized);
    else if (!image || !image->Valid())
        SetStatus(InvalidParameter);
}

Graphics::~Graphics()
{
    if (image_dc_)
        DeleteDC(image_dc_);
}

Status Graphics::GetLastStatus()
{
    const Status s = last_;
    last_ = Ok;
    return s;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return SetStatus(InvalidParameter);
    mode_ = mode;
    return Ok;
}

Status Graphics::DrawImage(Image* image, INT x, INT y)
{
    if (!image)
        return SetStatus(InvalidParameter);
    const INT w = static_cast<INT>(image->GetWidth()), h = static_cast<INT>(image->GetHeight());
    return DrawImage(image, Rect(x, y, w, h), 0, 0, w, h, UnitPixel);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height)
{
    return DrawImage(image, Rect(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, const Rect& dst)
{
    if (!image)
        return SetStatus(InvalidParameter);
    return DrawImage(image, dst, 0, 0, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT sx, INT sy, INT sw, INT sh, Unit unit)
{
    return DrawImage(image, Rect(x, y, sw, sh), sx, sy, sw, sh, unit);
}

Status Graphics::DrawImage(Image* image, const Rect& dst, INT sx, INT sy, INT sw, INT sh, Unit unit,
                           const ImageAttributes* attributes, void* callback, void*)
{
    if (last_ == GdiplusNotInitialized)
        return GdiplusNotInitialized;
    if (!image || !image->Valid() || attributes || callback || (unit != UnitPixel && unit != UnitWorld))
        return SetStatus(InvalidParameter);
    if (image == image_)
        return SetStatus(ObjectBusy);
    if (dst.Width <= 0 || dst.Height <= 0 || sw <= 0 || sh <= 0)
        return dst.Width == 0 || dst.Height == 0 ? Ok : SetStatus(InvalidParameter);
    const codec::Picture& pic = image->picture_;
    // Parts of the source rectangle outside the picture are cut away.
    const INT x0 = std::max(0, sx), y0 = std::max(0, sy);
    const INT x1 = std::min(static_cast<INT>(pic.width), sx + sw), y1 = std::min(static_cast<INT>(pic.height), sy + sh);
    if (x1 <= x0 || y1 <= y0)
        return Ok;
    const int src_w = x1 - x0, src_h = y1 - y0;
    std::vector<DWORD> src(static_cast<std::size_t>(src_w) * src_h);
    const bool opaque_src = pic.format != PixelFormat32bppARGB && pic.format != PixelFormat32bppPARGB && pic.format != PixelFormat8bppIndexed;
    for (int y = 0; y < src_h; ++y)
        for (int x = 0; x < src_w; ++x) {
            const DWORD p = pic.pixels[static_cast<std::size_t>(y0 + y) * pic.width + x0 + x];
            src[static_cast<std::size_t>(y) * src_w + x] = Premultiply(opaque_src ? (p | 0xFF000000u) : p);
        }
    const bool bilinear = mode_ != InterpolationModeNearestNeighbor;
    const auto xs = Taps(dst.Width, 0, src_w, bilinear), ys = Taps(dst.Height, 0, src_h, bilinear);
    if (image_) {
        codec::Picture& out = image_->picture_;
        const gdi::Canvas canvas{out.pixels.data(), static_cast<std::ptrdiff_t>(out.width), static_cast<int>(out.width),
                                 static_cast<int>(out.height)};
        const gdi::Region clip(RECT{0, 0, static_cast<LONG>(out.width), static_cast<LONG>(out.height)});
        const bool opaque = out.format != PixelFormat32bppARGB && out.format != PixelFormat32bppPARGB;
        Composite({canvas, &clip, {dst.X, dst.Y, dst.X + dst.Width, dst.Y + dst.Height}, false, opaque}, src, src_w, xs, ys);
        return Ok;
    }
    gdi::DeviceContext* dc = gdi::DeviceContext::FromHandle(hdc_);
    if (!dc)
        return SetStatus(InvalidParameter);
    gdi::DrawScope scope(*dc);
    if (!scope)
        return SetStatus(InvalidParameter);
    const RECT d = dc->ToSurface(RECT{dst.X, dst.Y, dst.X + dst.Width, dst.Y + dst.Height});
    Composite({scope.canvas(), &dc->Clip(), d, true, false}, src, src_w, xs, ys);
    return Ok;
}

Status Graphics::Clear(const Color& colour)
{
    if (last_ == GdiplusNotInitialized)
        return GdiplusNotInitialized;
    if (image_) {
        codec::Picture& out = image_->picture_;
        const bool opaque = out.format != PixelFormat32bppARGB && out.format != PixelFormat32bppPARGB;
        std::fill(out.pixels.begin(), out.pixels.end(), opaque ? colour.GetValue() | 0xFF000000u : colour.GetValue());
        return Ok;
    }
    gdi::DeviceContext* dc = gdi::DeviceContext::FromHandle(hdc_);
    if (!dc)
        return SetStatus(InvalidParameter);
    gdi::DrawScope scope(*dc);
    if (!scope)
        return SetStatus(InvalidParameter);
    const DWORD p = Premultiply(colour.GetValue());
    const gdi::Region& clip = dc->Clip();
    gdi::raster::ForEachSpan(clip, clip.Box(), [&](int y, int x0, int x1) {
        std::fill(scope.canvas().Row(y) + x0, scope.canvas().Row(y) + x1, p);
    });
    return Ok;
}

HDC Graphics::GetHDC()
{
    if (hdc_)
        return hdc_;
    if (!image_ || !image_->Valid() || image_dc_)
        return nullptr;
    codec::Picture& pic = image_->picture_;
    const gdi::SurfaceView view{pic.pixels.data(), static_cast<int>(pic.width), static_cast<int>(pic.height),
                                static_cast<int>(pic.width)};
    image_dc_ = gdi::CreateSurfaceDC(view, POINT{0, 0}, nullptr);
    return image_dc_;
}

void Graphics::ReleaseHDC(HDC hdc)
{
    if (hdc && hdc == image_dc_) {
        DeleteDC(image_dc_);
        image_dc_ = nullptr;
    }
}

} // namespace win::Gdiplus
