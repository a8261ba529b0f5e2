#pragma once

// The palette's art: bitmap resources ("B_" + word) of this module, decoded once and kept for
// the life of the process, and drawn with plain blits. A name the module does not hold draws
// nothing.

#include <QvImgZunt/imaging/BMPSurface.h>

#include <platform/base/Types.h>

// The decoded bitmap, or none.
const BMPSurface* FindUiBitmap(const char* name);
// Copies (sx, sy, width, height) of the bitmap to (x, y); the part outside the bitmap is left.
void DrawUiBitmap(win::HDC dc, const char* name, int x, int y, int width, int height, int sx = 0, int sy = 0);
// Frees the decoded bitmaps; for a module that is unloaded while the window layer stays.
void ReleaseUiBitmaps();
