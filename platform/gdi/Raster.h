#pragma once

// The pixel loops behind blits, fills, blending and lines. They work on rows of 32-bit pixels
// and are kept as plain integer loops over whole rows so that the compiler vectorises them.

#include <platform/gdi/Region.h>
#include <platform/gdi/Surface.h>

#include <algorithm>

namespace win::gdi::raster {

// Calls f(y, x0, x1) for every row span of rect that lies inside clip.
template <class F> void ForEachSpan(const Region& clip, const RECT& rect, F&& f)
{
    for (const RECT& c : clip.Rects()) {
        const LONG l = std::max(c.left, rect.left), r = std::min(c.right, rect.right);
        const LONG t = std::max(c.top, rect.top), b = std::min(c.bottom, rect.bottom);
        for (LONG y = t; y < b && l < r; ++y)
            f(static_cast<int>(y), static_cast<int>(l), static_cast<int>(r));
    }
}

// The brush of a pattern operation: one colour, or tiles repeated from an origin.
struct Pattern {
    PIXEL solid = 0;
    const PIXEL* tiles = nullptr;
    int width = 0;
    int height = 0;
    POINT origin{0, 0};
    void Row(PIXEL* out, int x, int y, int n) const;
};

// What a ternary raster operation (the middle byte of a ROP code) reads.
constexpr bool UsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }
constexpr bool UsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }
constexpr BYTE RopIndex(DWORD rop) { return static_cast<BYTE>(rop >> 16); }

// d = rop(pattern, source, d); src and pat may be null when the operation does not read them.
void RopRow(PIXEL* d, const PIXEL* src, const PIXEL* pat, int n, BYTE rop);
// d = rop2(pen, d) for the binary operations of SetROP2.
void Rop2Row(PIXEL* d, PIXEL pen, int n, int rop2);
PIXEL Rop2(PIXEL d, PIXEL pen, int rop2);
// Source-over blending of premultiplied pixels (per_pixel) or with a constant alpha alone.
void AlphaBlendRow(PIXEL* d, const PIXEL* s, int n, unsigned constant_alpha, bool per_pixel);
// Copies the source pixels whose colour (alpha ignored) differs from the key.
void KeyRow(PIXEL* d, const PIXEL* s, int n, PIXEL key);
// Averages the source box [x0, x1) x [y0, y1) of a canvas.
PIXEL BoxAverage(const Canvas& src, int x0, int x1, int y0, int y1);

// round(a * b / 255) for a, b in 0..255, exactly.
constexpr unsigned Mul255(unsigned a, unsigned b)
{
    const unsigned t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

} // namespace win::gdi::raster
