#pragma once

// The editor's one resampler: a separable two-pass filtered zoom with a Catmull-Rom kernel and
// integer weight tables (14 fraction bits). Buffers are raw 32-bit pixels in stored row order;
// the four bytes of a pixel are filtered as four independent channels, alpha included.
//
// Nothing is returned: an empty source, a scale that is not positive, a depth other than 4 bytes
// per pixel or a side above imaging::kMaxResampleSide does nothing.

#include <platform/base/Types.h>

// Resamples the whole source over the whole destination.
void Resample(const win::BYTE* src, int src_width, int src_height, int src_pitch, int src_bpp, win::BYTE* dst,
              int dst_width, int dst_height, int dst_pitch, int dst_bpp);

// Resamples the whole source into the destination rectangle with inclusive corners (x0, y0) and
// (x1, y1) in stored order; pixels outside the rectangle are not touched.
void ResampleIntoRect(const win::BYTE* src, int src_width, int src_height, int src_pitch, int src_bpp, win::BYTE* dst,
                      int dst_width, int dst_height, int dst_pitch, int dst_bpp, int x0, int y0, int x1, int y1);
