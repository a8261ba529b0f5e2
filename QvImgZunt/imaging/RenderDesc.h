#pragma once

// The description of a 32-bit pixel buffer. Copying it copies all seven values; it owns nothing.

#include <platform/base/Types.h>

class RenderDesc {
public:
    virtual ~RenderDesc() = default;

    // The address of pixel (x, y), y counted from the top. No bounds check: callers check.
    win::BYTE* GetPixelAddress(int x, int y) const
    {
        const int row = bottom_up ? height - y - 1 : y;
        return bits + static_cast<std::ptrdiff_t>(row) * stride + static_cast<std::ptrdiff_t>(x) * 4;
    }
    win::DWORD* Row(int y) const { return reinterpret_cast<win::DWORD*>(GetPixelAddress(0, y)); }

    win::BYTE* bits = nullptr; // the first stored byte: the bottom row when bottom_up is set
    int width = 0;
    int height = 0;
    int stride = 0;
    int format = 0;
    int bits_per_pixel = 0;
    int bottom_up = 0;
};
