#include <platform/gdiplus/Gdiplus.h>

#include <platform/gdi/Gdi.h>
#include <platform/gdi/GdiObject.h>

#include <cstring>

namespace win::Gdiplus {

namespace {

bool HasAlpha(PixelFormat f) { return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB; }

bool Lockable(PixelFormat f)
{
    return f == PixelFormat24bppRGB || f == PixelFormat32bppRGB || f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB;
}

constexpr DWORD Div255(DWORD v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

DWORD Premultiply(DWORD p)
{
    const DWORD a = p >> 24;
    return (a << 24) | (Div255(((p >> 16) & 255) * a) << 16) | (Div255(((p >> 8) & 255) * a) << 8) | Div255((p & 255) * a);
}

DWORD Unpremultiply(DWORD p)
{
    const DWORD a = p >> 24;
    if (a == 0)
        return 0;
    auto ch = [a](DWORD c) { return std::min<DWORD>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (ch((p >> 16) & 255) << 16) | (ch((p >> 8) & 255) << 8) | ch(p & 255);
}

INT StrideOf(PixelFormat f, UINT width)
{
    return f == PixelFormat24bppRGB ? static_cast<INT>((width * 3 + 3) & ~3u) : static_cast<INT>(width * 4);
}

} // namespace

Bitmap::Bitmap(INT width, INT height, PixelFormat format)
{
    if (!GdiplusStarted()) {
        SetStatus(GdiplusNotInitialized);
        return;
    }
    if (width <= 0 || height <= 0 || !Lockable(format)) {
        SetStatus(InvalidParameter);
        return;
    }
    if (const Status s = codec::Allocate(picture_, static_cast<UINT>(width), static_cast<UINT>(height)); s != Ok) {
        SetStatus(s);
        return;
    }
    picture_.format = format;
    picture_.raw_format = ImageFormatPNG; // an in-memory bitmap; Windows reports its own GUID here
    // New pictures are clear when they have alpha and black when they do not.
    if (!HasAlpha(format))
        std::fill(picture_.pixels.begin(), picture_.pixels.end(), 0xFF000000u);
}

Bitmap::Bitmap(HBITMAP bitmap, void*)
{
    if (!GdiplusStarted()) {
        SetStatus(GdiplusNotInitialized);
        return;
    }
    gdi::BitmapObject* bm = gdi::FindBitmap(bitmap);
    if (!bm) {
        SetStatus(InvalidParameter);
        return;
    }
    gdi::Surface& s = *bm->surface;
    if (const Status st = codec::Allocate(picture_, static_cast<UINT>(s.Width()), static_cast<UINT>(s.Height())); st != Ok) {
        SetStatus(st);
        return;
    }
    const gdi::Canvas c = s.Lock();
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            picture_.pixels[static_cast<std::size_t>(y) * c.width + x] = c.Row(y)[x] | 0xFF000000u;
    s.Unlock(false);
    picture_.format = PixelFormat32bppRGB;
    picture_.raw_format = ImageFormatBMP;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data)
{
    if (!Valid() || !data || !Lockable(format) || (flags & ImageLockModeUserInputBuf))
        return SetStatus(InvalidParameter);
    if (locks_ > 0)
        return SetStatus(WrongState);
    const Rect r = rect ? *rect : Rect(0, 0, static_cast<INT>(picture_.width), static_cast<INT>(picture_.height));
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || static_cast<UINT>(r.X + r.Width) > picture_.width ||
        static_cast<UINT>(r.Y + r.Height) > picture_.height)
        return SetStatus(InvalidParameter);
    const INT stride = StrideOf(format, static_cast<UINT>(r.Width));
    lock_ = Lock{r, flags, format, std::vector<BYTE>(static_cast<std::size_t>(stride) * r.Height)};
    const bool opaque = !HasAlpha(picture_.format);
    for (INT y = 0; y < r.Height; ++y) {
        BYTE* row = lock_.buffer.data() + static_cast<std::size_t>(y) * stride;
        const DWORD* src = picture_.pixels.data() + static_cast<std::size_t>(r.Y + y) * picture_.width + r.X;
        for (INT x = 0; x < r.Width; ++x) {
            DWORD p = src[x] | (opaque || format == PixelFormat32bppRGB ? 0xFF000000u : 0);
            if (format == PixelFormat32bppPARGB)
                p = Premultiply(p);
            if (format == PixelFormat24bppRGB)
                std::memcpy(row + x * 3, &p, 3);
            else
                std::memcpy(row + x * 4, &p, 4);
        }
    }
    *data = {static_cast<UINT>(r.Width), static_cast<UINT>(r.Height), stride, format, lock_.buffer.data(), 0};
    ++locks_;
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data)
{
    if (locks_ == 0 || !data || data->Scan0 != lock_.buffer.data())
        return SetStatus(WrongState);
    --locks_;
    if (!(lock_.flags & ImageLockModeWrite))
        return Ok;
    const Rect& r = lock_.rect;
    const bool opaque = !HasAlpha(picture_.format) || lock_.format == PixelFormat24bppRGB || lock_.format == PixelFormat32bppRGB;
    for (INT y = 0; y < r.Height; ++y) {
        const BYTE* row = lock_.buffer.data() + static_cast<std::size_t>(y) * data->Stride;
        DWORD* dst = picture_.pixels.data() + static_cast<std::size_t>(r.Y + y) * picture_.width + r.X;
        for (INT x = 0; x < r.Width; ++x) {
            DWORD p = 0;
            std::memcpy(&p, row + x * (lock_.format == PixelFormat24bppRGB ? 3 : 4), lock_.format == PixelFormat24bppRGB ? 3 : 4);
            if (lock_.format == PixelFormat32bppPARGB)
                p = Unpremultiply(p);
            dst[x] = opaque ? (p | 0xFF000000u) : p;
        }
    }
    return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* colour)
{
    if (!Valid() || !colour || x < 0 || y < 0 || static_cast<UINT>(x) >= picture_.width || static_cast<UINT>(y) >= picture_.height)
        return SetStatus(InvalidParameter);
    *colour = Color(picture_.pixels[static_cast<std::size_t>(y) * picture_.width + x]);
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& colour)
{
    if (!Valid() || x < 0 || y < 0 || static_cast<UINT>(x) >= picture_.width || static_cast<UINT>(y) >= picture_.height)
        return SetStatus(InvalidParameter);
    picture_.pixels[static_cast<std::size_t>(y) * picture_.width + x] =
        HasAlpha(picture_.format) ? colour.GetValue() : (colour.GetValue() | 0xFF000000u);
    return Ok;
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* out)
{
    if (!Valid() || !out)
        return SetStatus(InvalidParameter);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), static_cast<LONG>(picture_.width), -static_cast<LONG>(picture_.height),
                    1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm)
        return SetStatus(OutOfMemory);
    const DWORD bg = Premultiply(background.GetValue());
    auto* dst = static_cast<DWORD*>(bits);
    for (std::size_t i = 0; i < picture_.pixels.size(); ++i) {
        const DWORD s = Premultiply(picture_.pixels[i]);
        const DWORD inv = 255 - (s >> 24);
        DWORD out_pixel = 0;
        for (int c = 0; c < 32; c += 8)
            out_pixel |= std::min<DWORD>(255, ((s >> c) & 255) + Div255(((bg >> c) & 255) * inv)) << c;
        dst[i] = out_pixel;
    }
    *out = bm;
    return Ok;
}

} // namespace win::Gdiplus
