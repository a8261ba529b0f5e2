#pragma once

// Blits and fills on the 32-bit bottom-up sections selected in memory device contexts (the
// surfaces of BMPSurface), with per-pixel or global alpha.

#include <platform/base/Types.h>

// Blend modes of BlendBlt.
enum BlendMode : int {
    BLEND_COPY = 0,         // all four bytes copied
    BLEND_SOURCE_ALPHA = 1, // the source's own alpha
    BLEND_GLOBAL_ALPHA = 2, // source alpha times the parameter's low byte
    BLEND_TINT = 3,         // source times the parameter's colour, weighed by both alphas
    BLEND_SILHOUETTE = 4,   // the parameter's colour wherever the source is not transparent
};

// Blends the source rectangle at (sx, sy) onto the destination rectangle; the destination
// rectangle is clipped and the source position moves with it. The source rectangle is not
// clipped: callers pass one inside the source, and one that is not is cut to the source here
// rather than read outside it. False when the rectangle lies wholly outside the destination or a
// context has no 32-bit bottom-up section.
bool BlendBlt(win::HDC dst, int x, int y, int width, int height, win::HDC src, int sx, int sy, int mode,
              win::DWORD parameter);

// Mode 0, or mode 1 with an opaque colour: the colour itself; mode 1: the colour over the pixels
// by its alpha. False only when the rectangle misses the section.
bool FillRectBlend(win::HDC dc, int x, int y, int width, int height, int mode, win::DWORD colour);
