#pragma once

// A 32-bit DIB section selected into a memory DC, with direct access to its pixels.

#include <platform/gdi/Gdi.h>

#include <gtest/gtest.h>

namespace win::test {

class MemoryCanvas {
public:
    MemoryCanvas(int width, int height, bool top_down = true, PIXEL fill = 0) : width_(width), height_(height)
    {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, top_down ? -height : height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<PIXEL*>(bits);
        top_down_ = top_down;
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
        Fill(fill);
    }
    ~MemoryCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel at a visual position, whatever the row order.
    PIXEL& at(int x, int y) { return bits_[static_cast<std::size_t>(top_down_ ? y : height_ - 1 - y) * width_ + x]; }
    void Fill(PIXEL p)
    {
        for (int i = 0; i < width_ * height_; ++i)
            bits_[i] = p;
    }
    int Count(PIXEL p)
    {
        int n = 0;
        for (int i = 0; i < width_ * height_; ++i)
            n += bits_[i] == p;
        return n;
    }
    std::vector<PIXEL> Snapshot() const { return std::vector<PIXEL>(bits_, bits_ + width_ * height_); }

private:
    int width_, height_;
    bool top_down_ = true;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
    PIXEL* bits_ = nullptr;
};

} // namespace win::test
