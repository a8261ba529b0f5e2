#pragma once

// The GDI+ stand-in: start-up, pictures (Image, Bitmap), drawing them (Graphics) and the
// encoders. Objects made before GdiplusStartup, or after the last GdiplusShutdown, carry the
// status GdiplusNotInitialized.

#include <platform/gdiplus/Bitmap.h>
#include <platform/gdiplus/GdiplusTypes.h>
#include <platform/gdiplus/Graphics.h>
#include <platform/gdiplus/Image.h>
#include <platform/gdiplus/Stream.h>

namespace win::Gdiplus {

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);
// True between a start-up and its shutdown.
bool GdiplusStarted();

// The encoder list: count and byte size, then the entries (their strings are static).
Status GetImageEncodersSize(UINT* count, UINT* size);
Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);

} // namespace win::Gdiplus
