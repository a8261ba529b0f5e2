#pragma once

// Every limit of the image editor's surfaces, resampler and filters, in one place.

namespace imaging {

// The largest side of a surface. Pictures come from web pages; this keeps a 32-bit surface under
// 1 GiB and every pixel index inside 32 bits.
inline constexpr int kMaxSurfaceSide = 16384;

// Pixel format code and depth of every 32-bit surface.
inline constexpr int kFormat32 = 3;
inline constexpr int kBitsPerPixel32 = 32;
inline constexpr int kBytesPerPixel = 4;

// Resampler: the weights of one output pixel sum to this (14 fraction bits).
inline constexpr int kWeightOne = 1 << 14;
// Catmull-Rom reaches two source pixels either side of the centre.
inline constexpr double kCatromSupport = 2.0;
// A shrink beyond this factor keeps this kernel width. Wider kernels could let the rounding
// fix-up of one tap grow until the 16-bit intermediate rows and the 32-bit sums overflow.
inline constexpr double kMaxFilterScale = 2048.0;
// The largest picture side the resampler takes; tap indexes stay far inside 32 bits.
inline constexpr int kMaxResampleSide = 32767;

// Filters: the largest kernel side ConvolveSurface accepts.
inline constexpr int kMaxKernelSide = 7;
// Levels, colour channels and the auto-levels clip share of each end of the histogram, in
// thousandths of the pixel count.
inline constexpr int kLevels = 256;
inline constexpr int kAutoLevelsClipPerMille = 5;
// More levels than this given up on one channel means the picture is nearly uniform.
inline constexpr int kAutoLevelsMaxGiveUp = 250;

// Results of loading, as the image pool and the image layer test them.
inline constexpr int kLoadOk = 0;
inline constexpr int kLoadUnknownFormat = 1;
inline constexpr int kLoadCannotOpen = 2;
inline constexpr int kLoadFailed = 6;

// The format flags the surfaces pass to the decoders: 4 bytes per pixel, pitch width x 4.
inline constexpr unsigned kDecodeFlags32 = 0x1000;

} // namespace imaging
