#pragma once

// The pixels of the session's windows, as other processes see them: each top-level window's
// surface is a file "s.<handle>" in the session folder, a small header and then rows of 32-bit
// pixels (0xAARRGGBB, top-down), rewritten in place as the window paints.

#include <platform/base/Types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace win::desktop {

struct SurfaceHeader {
    std::uint32_t magic;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pitch; // pixels per row
    std::uint64_t generation; // grows with every EndPaint and ReleaseDC
};
inline constexpr std::uint32_t kSurfaceMagic = 0x46525A53; // "SZRF"

std::string SurfacePath(HWND hwnd);
// Reading a surface file opened by its path: the header, checked (false for a file that is not
// a surface or claims sizes beyond any window's), then the pixels, rows packed to the width.
bool ReadSurfaceHeader(int fd, SurfaceHeader* header);
bool ReadSurfacePixels(int fd, const SurfaceHeader& header, std::vector<std::uint32_t>* pixels);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // opaque: alpha 0xFF wherever a window shows
};

// One top-level window's picture, the parts outside its region transparent (alpha 0).
bool CaptureWindow(HWND hwnd, Image* image);
// The screen: every visible top-level window from the bottom of the z-order up, each clipped to
// its region, over the background colour (0xAARRGGBB).
Image CaptureScreen(std::uint32_t background = 0xFF000000u);

} // namespace win::desktop
