#pragma once

// The one bound on a decoded picture's size that every decoder of the system checks, from the
// header, before it allocates anything for the pixels: a few bytes of header may claim any size,
// and a 40-byte file of 16384 x 16384 pixels would otherwise cost a gigabyte. Canvases are capped
// at the same count, so no picture is decoded that could not be drawn.

#include <cstddef>

namespace win {

// 128 megapixels: 512 MB at four bytes a pixel.
inline constexpr std::size_t kMaxPicturePixels = std::size_t{1} << 27;

// Whether a picture of width x height pixels (each side positive) is within the bound.
inline constexpr bool PictureFits(long long width, long long height)
{
    return width > 0 && height > 0 && static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <=
                                           kMaxPicturePixels;
}

} // namespace win
