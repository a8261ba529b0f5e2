#pragma once

// A 1-bit surface for brush shapes: a bottom-up DIB section with a black (0) and white (1)
// colour table, selected into a memory device context of its own. Pixel x of a row is bit
// 7 - (x mod 8) of byte x / 8.

#include <platform/base/Types.h>

class MaskSurface {
public:
    explicit MaskSurface(win::HWND owner = nullptr);
    virtual ~MaskSurface();
    MaskSurface(const MaskSurface&) = delete;
    MaskSurface& operator=(const MaskSurface&) = delete;

    bool Create(int width, int height);
    void Release();
    // Every byte 255 (set) or 0.
    void Fill(bool set);
    // A 1-bit bitmap resource of the control's module, its bits inverted; false when the
    // resource is missing or smaller than its header says.
    bool LoadResource(const char* name);

    // The row y counted from the top, or none outside the surface.
    win::BYTE* GetRow(int y) const;
    // 1 when x is outside the row, so brushes treat the outside as masked.
    int GetRowBit(const win::BYTE* row, int x) const;
    // No bounds check.
    int GetBit(int x, int y) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return stride_; }
    win::BYTE* Bits() const { return bits_; }
    win::HDC DC() const { return dc_; }
    win::HWND Owner() const { return owner_; }

    static int StrideFor(int width) { return ((width + 7) / 8 + 3) & ~3; }

private:
    win::HWND owner_ = nullptr;
    win::BYTE* bits_ = nullptr;
    win::HDC dc_ = nullptr;
    win::HBITMAP bitmap_ = nullptr;
    win::HGDIOBJ previous_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};
