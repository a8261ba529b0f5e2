#include <platform/gdi/Surface.h>

#include <cstdlib>
#include <cstring>

namespace win::gdi {

namespace {

int StrideOf(int width, int bpp, bool dib)
{
    const long bits = static_cast<long>(width) * bpp;
    // DIB rows end on a 4-byte boundary, device-dependent rows on a 2-byte one.
    return dib ? static_cast<int>((bits + 31) / 32 * 4) : static_cast<int>((bits + 15) / 16 * 2);
}

PIXEL FromQuad(const RGBQUAD& q)
{
    return static_cast<PIXEL>(q.rgbBlue) | (static_cast<PIXEL>(q.rgbGreen) << 8) | (static_cast<PIXEL>(q.rgbRed) << 16);
}

int Luma(PIXEL p) { return static_cast<int>(((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255)); }

} // namespace

std::unique_ptr<Surface> Surface::Create(int width, int height, int bpp, bool top_down, bool dib, const RGBQUAD* colours)
{
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return nullptr;
    if (bpp != 1 && bpp != 24 && bpp != 32)
        return nullptr;
    const int stride = StrideOf(width, bpp, dib);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (bytes > kMaxBitmapBytes)
        return nullptr;
    std::unique_ptr<Surface> s(new Surface);
    s->width_ = width;
    s->height_ = height;
    s->bpp_ = bpp;
    s->stride_ = stride;
    s->top_down_ = top_down;
    s->dib_ = dib;
    s->storage_.assign(bytes, 0);
    s->bits_ = s->storage_.data();
    if (colours && bpp == 1)
        std::memcpy(s->colours_, colours, sizeof s->colours_);
    return s;
}

std::unique_ptr<Surface> Surface::Borrow(PIXEL* pixels, int width, int height, std::ptrdiff_t pitch)
{
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<Surface> s(new Surface);
    s->width_ = width;
    s->height_ = height;
    s->stride_ = static_cast<int>(pitch * 4);
    s->bits_ = reinterpret_cast<BYTE*>(pixels);
    s->borrowed_pitch_ = pitch;
    return s;
}

BYTE* Surface::StoredRow(int y) const
{
    const int stored = top_down_ ? y : height_ - 1 - y;
    return bits_ + static_cast<std::ptrdiff_t>(stored) * stride_;
}

Canvas Surface::Lock()
{
    Canvas c;
    c.width = width_;
    c.height = height_;
    if (bpp_ == 32) {
        c.origin = reinterpret_cast<PIXEL*>(StoredRow(0));
        c.pitch = top_down_ ? stride_ / 4 : -stride_ / 4;
        return c;
    }
    ToScratch();
    c.origin = scratch_.data();
    c.pitch = width_;
    return c;
}

void Surface::Unlock(bool modified)
{
    if (bpp_ != 32 && modified)
        FromScratch();
}

PIXEL Surface::Colour(int index) const { return FromQuad(colours_[index & 1]); }

void Surface::ToScratch()
{
    scratch_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
        const BYTE* row = StoredRow(y);
        PIXEL* out = scratch_.data() + static_cast<std::size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            if (bpp_ == 24)
                out[x] = row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<PIXEL>(row[x * 3 + 2]) << 16);
            else
                out[x] = Colour((row[x >> 3] >> (7 - (x & 7))) & 1);
        }
    }
}

void Surface::FromScratch()
{
    const int luma0 = Luma(Colour(0));
    const int luma1 = Luma(Colour(1));
    for (int y = 0; y < height_; ++y) {
        BYTE* row = StoredRow(y);
        const PIXEL* in = scratch_.data() + static_cast<std::size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            if (bpp_ == 24) {
                row[x * 3] = static_cast<BYTE>(in[x]);
                row[x * 3 + 1] = static_cast<BYTE>(in[x] >> 8);
                row[x * 3 + 2] = static_cast<BYTE>(in[x] >> 16);
                continue;
            }
            // A colour goes to the palette entry whose brightness is nearer.
            const int l = Luma(in[x] & 0x00FFFFFF);
            const bool one = std::abs(l - luma1) < std::abs(l - luma0);
            const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
            row[x >> 3] = one ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        }
    }
}

} // namespace win::gdi
