/*
 * Builds and reshapes the editor's 32-bit pictures on top of a GDI DIB section held by BMPSurface.
 * Create is the one place a section is made; every other operation either edits its pixels in
 * place through Row or builds a temporary surface, fills it from the current pixels and swaps it
 * in with TakeFrom. After the swap the temporary holds the old section, which it frees when it
 * goes out of scope. If the temporary cannot be made, nothing is swapped and the surface stays as
 * it was. Every size a scaling rule arrives at comes from ScaledSide, and ValidSize inside Create
 * turns away sizes that cannot be made.
 */
#include <QvImgZunt/imaging/BMPSurface.h>

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/imaging/ImageSurface.h>
#include <QvImgZunt/imaging/ImagingLimits.h>
#include <QvImgZunt/imaging/Resampler.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace win;
using namespace imaging;

namespace {

BITMAPINFO SectionHeader(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // positive: bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = kBitsPerPixel32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool ValidSize(int width, int height)
{
    // Zero, negative and oversized sides are all refused here. This is how the kMaxSurfaceSide + 1
    // that ScaledSide returns for an overflowing product makes a scaling operation fail.
    return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide;
}

// The scale of the thumbnail and fitting rules is single precision: the quotient and the
// product are both float, and the product is rounded down. A product past the largest side
// becomes one more than it, a size Create refuses, before the conversion could overflow.
int ScaledSide(int num, int den, int side)
{
    const float scale = static_cast<float>(num) / static_cast<float>(den);
    const float product = scale * static_cast<float>(side);
    // The negated comparison also catches a NaN product, as from 0/0, and such a product comes out
    // as 0.
    if (!(product < static_cast<float>(kMaxSurfaceSide + 1)))
        return product > 0 ? kMaxSurfaceSide + 1 : 0;
    return product > 0 ? static_cast<int>(product) : 0;
}

} // namespace

BMPSurface::BMPSurface(HWND owner) : owner_(owner) {}

BMPSurface::~BMPSurface() { Release(); }

void BMPSurface::Release()
{
    if (dc_) {
        // The DC's original bitmap is selected back first, so the DIB section is no longer
        // selected into a DC when it is deleted.
        if (previous_)
            SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    previous_ = nullptr;
    bits_ = nullptr;
    desc_ = RenderDesc{};
}

bool BMPSurface::Create(BYTE* buffer, int width, int height, int pitch)
{
    // Releasing before anything else means a failed Create leaves the surface empty rather than
    // holding its old picture.
    Release();
    bool made = false;
    if (ValidSize(width, height)) {
        const BITMAPINFO info = SectionHeader(width, height);
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        if (bitmap) {
            dc_ = dc;
            bitmap_ = bitmap;
            previous_ = SelectObject(dc_, bitmap_);
            bits_ = static_cast<BYTE*>(bits);
            desc_.bits = bits_;
            desc_.width = width;
            desc_.height = height;
            desc_.stride = width * kBytesPerPixel;
            desc_.format = kFormat32;
            desc_.bits_per_pixel = kBitsPerPixel32;
            desc_.bottom_up = 1;
            made = true;
        } else if (dc) {
            DeleteDC(dc);
        }
    }
    if (made && buffer) {
        // The buffer's pitch is rounded down to a multiple of 4. For example, a pitch of 1203
        // steps 1200 bytes per row. Buffer rows are top-down and Row also counts from the top, so
        // rows are copied in order.
        const std::size_t step = static_cast<std::size_t>(pitch) & ~std::size_t{3};
        for (int i = 0; i < height; i++)
            std::memcpy(Row(i), buffer + i * step, static_cast<std::size_t>(width) * kBytesPerPixel);
    }
    // The buffer is freed even when no section was made, so the caller never frees it.
    if (buffer)
        ImgFreePixels(buffer);
    return made;
}

int BMPSurface::CreateFilled(DWORD colour, int width, int height)
{
    if (!Create(nullptr, width, height, 0))
        return kLoadFailed;
    Fill(colour);
    return kLoadOk;
}

void BMPSurface::Fill(DWORD value)
{
    if (IsEmpty())
        return;
    DWORD* p = reinterpret_cast<DWORD*>(bits_);
    std::fill(p, p + static_cast<std::size_t>(desc_.width) * desc_.height, value);
}

void BMPSurface::FillRect(int x, int y, int width, int height, DWORD value)
{
    // The sums are done in long long so that x + width cannot overflow. The rectangle is clipped
    // to the surface, and a negative width or height draws nothing.
    const long long x0 = std::max(x, 0), y0 = std::max(y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(x) + width, desc_.width);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + height, desc_.height);
    for (long long row = y0; row < y1; row++)
        for (long long col = x0; col < x1; col++)
            Row(static_cast<int>(row))[col] = value;
}

void BMPSurface::SetPixel(int x, int y, DWORD value)
{
    if (Contains(x, y))
        Row(y)[x] = value;
}

void BMPSurface::SetAlpha(int x, int y, BYTE alpha)
{
    if (Contains(x, y))
        desc_.GetPixelAddress(x, y)[3] = alpha;
}

void BMPSurface::Flip(bool vertical)
{
    const int w = desc_.width, h = desc_.height;
    if (vertical) {
        // Only h / 2 pairs are exchanged, so the middle row of an odd height stays where it is.
        for (int i = 0; i < h / 2; i++)
            std::swap_ranges(Row(i), Row(i) + w, Row(h - 1 - i));
        return;
    }
    for (int i = 0; i < h; i++)
        std::reverse(Row(i), Row(i) + w);
}

bool BMPSurface::CopyFrom(const BMPSurface& source)
{
    if (&source == this)
        return true;
    // An empty source empties this surface as well and reports false.
    if (source.IsEmpty()) {
        Release();
        return false;
    }
    if (!Create(nullptr, source.Width(), source.Height(), 0))
        return false;
    return BitBlt(dc_, 0, 0, Width(), Height(), source.DC(), 0, 0, SRCCOPY) != FALSE;
}

void BMPSurface::Swap(BMPSurface& other)
{
    std::swap(desc_, other.desc_);
    std::swap(bits_, other.bits_);
    std::swap(dc_, other.dc_);
    std::swap(bitmap_, other.bitmap_);
    std::swap(previous_, other.previous_);
}

bool BMPSurface::Resize(int width, int height)
{
    if (width == desc_.width && height == desc_.height)
        return true;
    // The temporary is created with the same owner, so the swap that exchanges everything but the
    // owner leaves the owner unchanged.
    ImageSurface temporary(owner_);
    if (IsEmpty() || !temporary.Create(nullptr, width, height, 0))
        return false;
    Resample(bits_, desc_.width, desc_.height, desc_.stride, kBytesPerPixel, temporary.Bits(), width, height,
             temporary.Desc().stride, kBytesPerPixel);
    TakeFrom(temporary);
    return true;
}

void BMPSurface::Crop(int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    // Right and bottom are inclusive. Cropping (10, 10, 19, 19) on a 100 x 100 picture keeps 10 x
    // 10 pixels, and a rectangle covering the whole picture returns without making a copy.
    right = std::min(right, desc_.width - 1);
    bottom = std::min(bottom, desc_.height - 1);
    const int w = right - left + 1, h = bottom - top + 1;
    if (w <= 0 || h <= 0 || (w == desc_.width && h == desc_.height))
        return;
    ImageSurface temporary(owner_);
    if (!temporary.Create(nullptr, w, h, 0))
        return;
    for (int i = 0; i < h; i++)
        std::copy(Row(top + i) + left, Row(top + i) + left + w, temporary.Row(i));
    TakeFrom(temporary);
}

void BMPSurface::Rotate(int turn) { RotateFrom(turn, nullptr); }

void BMPSurface::RotateFrom(int turn, const BMPSurface* source)
{
    // A turn of 0 with no source would copy the surface onto itself, so it returns at once.
    if (turn < 0 || turn > 3 || (turn == 0 && !source))
        return;
    const BMPSurface& src = source ? *source : *this;
    if (turn == 0) {
        CopyFrom(src);
        return;
    }
    const int W = src.Width(), H = src.Height();
    const bool sideways = turn != 2;
    ImageSurface temporary(owner_);
    // Sideways turns swap the sides: a 100 x 60 source gives a 60 x 100 result. The whole source
    // is read before the swap, so the source may be this surface itself.
    if (src.IsEmpty() || !temporary.Create(nullptr, sideways ? H : W, sideways ? W : H, 0))
        return;
    for (int i = 0; i < temporary.Height(); i++) {
        DWORD* out = temporary.Row(i);
        for (int j = 0; j < temporary.Width(); j++) {
            // For the clockwise turn, the result's top-left pixel (0, 0) takes the source's
            // bottom-left pixel (0, H - 1). For the third turn, it takes the source's top-right
            // pixel (W - 1, 0).
            if (turn == 1)
                out[j] = src.Pixel(i, H - 1 - j);
            else if (turn == 2)
                out[j] = src.Pixel(W - 1 - j, H - 1 - i);
            else
                out[j] = src.Pixel(W - 1 - i, j);
        }
    }
    TakeFrom(temporary);
}

void BMPSurface::ResampleInto(BMPSurface& target, int x0, int y0, int x1, int y1) const
{
    // The target rectangle x0..x1, y0..y1 is inclusive, and the whole source is resampled into it.
    ResampleIntoRect(bits_, desc_.width, desc_.height, desc_.stride, kBytesPerPixel, target.Bits(), target.Width(),
                     target.Height(), target.Desc().stride, kBytesPerPixel, x0, y0, x1, y1);
}

// Column and stored row (counted from the bottom) of the picture's bottom-left corner.
void BMPSurface::PlaceUnscaled(BMPSurface& target, int column, int stored_row) const
{
    // Stored rows count from the bottom in both sections, so source row r lands on target row
    // stored_row + r. The column is scaled by 4, the bytes per pixel.
    const std::size_t bytes = static_cast<std::size_t>(desc_.width) * kBytesPerPixel;
    for (int r = 0; r < desc_.height; r++)
        std::memcpy(target.Bits() + static_cast<std::size_t>(stored_row + r) * target.Desc().stride + column * 4,
                    bits_ + static_cast<std::size_t>(r) * desc_.stride, bytes);
}

bool BMPSurface::MakeThumbnail(int width, int height, DWORD background, bool enlarge)
{
    const int W = desc_.width, H = desc_.height;
    if (IsEmpty())
        return false;
    if (W == width && H == height)
        return true;
    ImageSurface temporary(owner_);
    // The margins that the picture does not cover keep the background colour.
    if (temporary.CreateFilled(background, width, height) != kLoadOk)
        return false;
    // The picture is scaled when enlarging is allowed or when either side already reaches the
    // target. Otherwise it is centred at its own size.
    if (enlarge || W >= width || H >= height) {
        const float sx = static_cast<float>(width) / static_cast<float>(W);
        const float sy = static_cast<float>(height) / static_cast<float>(H);
        // Whichever side has the smaller ratio decides the scale. For a 200 x 100 picture in a 100
        // x 100 box, sx is 0.5 and sy is 1, so n = 50 and y0 = 25, and rows 25 to 74 hold the
        // picture.
        if (sx < sy) {
            const int n = ScaledSide(width, W, H);
            const int y0 = (height - n) / 2;
            ResampleInto(temporary, 0, y0, width - 1, y0 + n - 1);
        } else {
            const int n = ScaledSide(height, H, W);
            const int x0 = (width - n) / 2;
            ResampleInto(temporary, x0, 0, x0 + n - 1, height - 1);
        }
    } else {
        // The vertical offset is counted from the bottom. With height 100 and H 61, the offset is
        // 19, so there are 19 background rows below the picture and 20 above it.
        PlaceUnscaled(temporary, (width - W) / 2, (height - H) / 2);
    }
    TakeFrom(temporary);
    return true;
}

SIZE BMPSurface::ShorterSideKept(int width, int height, int shorter_side)
{
    // For a picture taller than it is wide, the width is the shorter side. Otherwise, squares
    // included, the height is. An 8000 x 6000 picture with a bound of 1024 keeps {1365, 1024},
    // since 1024 / 6000 * 8000 is 1365.33 rounded down.
    if (shorter_side <= 0)
        return {width, height};
    if (height > width)
        return width < shorter_side ? SIZE{width, height} : SIZE{shorter_side, ScaledSide(shorter_side, width, height)};
    return height < shorter_side ? SIZE{width, height} : SIZE{ScaledSide(shorter_side, height, width), shorter_side};
}

bool BMPSurface::ScaleToWidth(int width, bool force)
{
    if (IsEmpty())
        return false;
    // A picture narrower than the width and not forced is left as it is and reports true. Scaling
    // 1000 x 600 to a width of 800 gives a height of 480.
    return (!force && desc_.width < width) || Resize(width, ScaledSide(width, desc_.width, desc_.height));
}

bool BMPSurface::ScaleToHeight(int height, bool force)
{
    if (IsEmpty())
        return false;
    return (!force && desc_.height < height) || Resize(ScaledSide(height, desc_.height, desc_.width), height);
}

bool BMPSurface::FitWithin(int width, int height, bool force)
{
    const int W = desc_.width, H = desc_.height;
    if (IsEmpty())
        return false;
    // Leaving the picture as it is requires both sides to be strictly smaller. When one side
    // equals its bound, the scale on that side is 1 and the Resize call asks for the current size,
    // which returns true.
    if ((W == width && H == height) || (!force && W < width && H < height))
        return true;
    const float sx = static_cast<float>(width) / static_cast<float>(W);
    const float sy = static_cast<float>(height) / static_cast<float>(H);
    if (sx < sy)
        return Resize(width, ScaledSide(width, W, H));
    return Resize(ScaledSide(height, H, W), height);
}
