#pragma once

// Drawing that the notifier's panels share: their pictures drawn at their own size, a picture
// turned into a 32-bit section for the window layer's blends, and the erase handed on to the
// parent so that the main window's skin shows behind a child.

#include <platform/gdiplus/Gdiplus.h>
#include <platform/user/User.h>

#include <memory>

namespace panels {

// Draws the picture with its alpha at (x, y) in its own size; nothing for a missing picture.
void DrawPicture(win::HDC hdc, win::Gdiplus::Bitmap* picture, int x, int y);
// Draws the part (sx, sy, w, h) of the picture at (x, y), unscaled.
void DrawPicturePart(win::HDC hdc, win::Gdiplus::Bitmap* picture, int x, int y, int sx, int sy, int w, int h);
// A 32-bit premultiplied section of the picture (the caller deletes it), NULL without one.
// With a matte, every pixel is made opaque or clear, edges mixed over the matte: what a masked
// icon looks like.
win::HBITMAP PictureSection(win::Gdiplus::Bitmap* picture, bool hard_edges = false,
                            win::COLORREF matte = win::RGB(255, 255, 255));
// Sends the parent WM_ERASEBKGND with the device context moved by the child's offset in it, so
// that the parent paints what lies behind the child.
void EraseThroughParent(win::HWND child, win::HDC hdc);
// The size of a picture, 0 x 0 for none.
win::SIZE PictureSize(win::Gdiplus::Bitmap* picture);

// A bitmap loaded from the module's PNG resources, owned.
using Picture = std::unique_ptr<win::Gdiplus::Bitmap>;
Picture LoadPicture(win::UINT id);

} // namespace panels
