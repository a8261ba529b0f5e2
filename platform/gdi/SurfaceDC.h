#pragma once

// The hook through which the window layer gives a window a device context: a DC over pixels it
// owns (a window's 32-bit surface), drawing at an origin inside that surface and only inside a
// visible region. The DC never frees the pixels; the caller keeps them alive until DeleteDC.
//
// Coordinates: logical (0, 0) of the DC lands on `origin` in the surface (before any viewport
// origin the program sets); `visible` is in surface coordinates and is copied. Clip regions that
// the program selects are in device units, relative to `origin`, as on Windows.

#include <platform/gdi/GdiTypes.h>

namespace win::gdi {

// Rows of 32-bit pixels, top-down; pitch in pixels (at least the width).
struct SurfaceView {
    PIXEL* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// A DC over the surface; NULL with ERROR_INVALID_PARAMETER for an empty or malformed view.
// `visible` may be NULL for the whole surface. Released with DeleteDC.
HDC CreateSurfaceDC(const SurfaceView& view, POINT origin, HRGN visible);
// Moves an existing surface DC (after the window moved inside its surface or its visible part
// changed); the program's own clip region and viewport origin are kept.
BOOL UpdateSurfaceDC(HDC hdc, const SurfaceView& view, POINT origin, HRGN visible);

} // namespace win::gdi
