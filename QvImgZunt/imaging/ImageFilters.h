#pragma once

// The picture effects of the image editor as free functions over surfaces: the kernel engine
// (blur, sharpen), screen and overlay blends, grey, tone tables, automatic levels, mosaic, noise
// and film grain. Rows are counted from the top; every pixel a filter produces has alpha 255
// unless its comment says otherwise. Filters that take a destination and a source want two
// surfaces of the same size, and return false when they are not.

#include <platform/base/Types.h>

#include <cstdint>

class BMPSurface;

// A built-in tone table: a count followed by that many colours 0x00RRGGBB.
struct ToneTable {
    std::int32_t count;
    const win::DWORD* colours;
};
extern const ToneTable SepiaToneTable;

// Weighted average of each pixel's neighbourhood; the window is cut to the picture and divided by
// the weights that remain. `rows` holds kernel_height rows of kernel_width weights, both sides odd
// and at most imaging::kMaxKernelSide.
bool ConvolveSurface(BMPSurface& dst, const BMPSurface& src, int kernel_width, int kernel_height,
                     const std::int32_t* const* rows);
// A (2n+1) x (2n+1) box of equal weights, n from 0 to 3.
bool BoxBlur(BMPSurface& dst, const BMPSurface& src, int n);
bool Sharpen(BMPSurface& dst, const BMPSurface& src);
// Kernel side 2 x ceil(radius) + 1, at most 7.
bool GaussianBlur(BMPSurface& dst, const BMPSurface& src, float radius);

// Per channel t = trunc(strength x glow), out = t + picture x (255 - t) / 256, at most 255.
bool ScreenBlend(BMPSurface& picture, const BMPSurface& glow, float strength);
// Overlay of a grey texture onto the picture.
bool OverlayBlend(BMPSurface& picture, const BMPSurface& texture);
void MakeGrey(BMPSurface& surface);
// Weights in 1/256; they must not sum above 256.
bool ChannelMixGrey(BMPSurface& dst, const BMPSurface& src, int red_weight, int green_weight, int blue_weight);
// Keeps each pixel's alpha.
void ApplyToneTable(BMPSurface& surface, const ToneTable& table, bool luminance);
void AutoLevels(BMPSurface& surface);
bool ApplyMosaicBlocks(BMPSurface& dst, const BMPSurface& src, int n);
bool AddNoise(BMPSurface& dst, const BMPSurface& src, int low, int high);
bool ContainsValue(int count, const std::int32_t* values, std::int32_t value);
void SoftGlow(BMPSurface& surface, float strength);
// The filter of the same name into a temporary swapped in (AddNoiseInPlace: in place). False,
// the surface unchanged, when it is empty or the filter refuses its parameter (a block size
// below 1).
bool SharpenSurface(BMPSurface& surface);
bool GaussianBlurSurface(BMPSurface& surface, float radius);
bool ApplyMosaic(BMPSurface& surface, int n);
bool AddNoiseInPlace(BMPSurface& surface, int low, int high);
void ApplyGrain(BMPSurface& surface, int strength);

// The process-wide generator behind AddNoise: values 0 to 32767, never seeded, so every process
// draws the same sequence.
int NoiseRandom();
