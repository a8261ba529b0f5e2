#pragma once

// The pixels of one bitmap: 32-bit, 24-bit or 1-bit rows, bottom-up or top-down, owned or lent
// by the window layer. Drawing always works on a 32-bit Canvas; for the narrower formats Lock
// converts the whole bitmap into a scratch buffer and Unlock converts it back.

#include <platform/gdi/GdiTypes.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace win::gdi {

// Limits on bitmaps we allocate: a side and the byte size of the pixel buffer.
inline constexpr int kMaxBitmapSide = 32767;
inline constexpr std::size_t kMaxBitmapBytes = std::size_t{1} << 30;

// Rows of 32-bit pixels; Row(0) is the top row whatever the storage order.
struct Canvas {
    PIXEL* origin = nullptr;
    std::ptrdiff_t pitch = 0; // in pixels, negative for bottom-up storage
    int width = 0;
    int height = 0;
    PIXEL* Row(int y) const { return origin + y * pitch; }
};

class Surface {
public:
    // Nothing when a side is out of range or the buffer would be too large.
    static std::unique_ptr<Surface> Create(int width, int height, int bpp, bool top_down, bool dib, const RGBQUAD* colours);
    // Pixels owned by someone else (a window surface), top-down.
    static std::unique_ptr<Surface> Borrow(PIXEL* pixels, int width, int height, std::ptrdiff_t pitch);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Bpp() const { return bpp_; }
    int Stride() const { return stride_; }
    bool TopDown() const { return top_down_; }
    bool IsDib() const { return dib_; }
    BYTE* Bits() { return bits_; }
    const RGBQUAD* Colours() const { return colours_; }

    Canvas Lock();
    // Writes a converted scratch buffer back; a 32-bit surface needs nothing.
    void Unlock(bool modified);
    // The colour a 1-bit pixel value stands for, or the nearer entry for a colour.
    PIXEL Colour(int index) const;

private:
    Surface() = default;
    BYTE* StoredRow(int y) const;
    void ToScratch();
    void FromScratch();

    int width_ = 0;
    int height_ = 0;
    int bpp_ = 32;
    int stride_ = 0;
    bool top_down_ = true;
    bool dib_ = false;
    BYTE* bits_ = nullptr;
    std::ptrdiff_t borrowed_pitch_ = 0;
    std::vector<BYTE> storage_;
    std::vector<PIXEL> scratch_;
    RGBQUAD colours_[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
};

} // namespace win::gdi
