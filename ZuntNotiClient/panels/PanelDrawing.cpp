/*
 * Helpers the panels share for pictures held as GDI+ bitmaps: drawing them whole or in part,
 * turning one into a premultiplied 32-bit DIB section, reporting its size and loading it from a
 * PNG resource. EraseThroughParent lets a child borrow the paint of its parent's background.
 */
#include "PanelDrawing.h"

#include <platform/gdi/Gdi.h>
#include <shared/skin/SkinImage.h>

#include <cstdint>
#include <cstring>

using namespace win;

namespace panels {

void DrawPicture(HDC hdc, Gdiplus::Bitmap* picture, int x, int y)
{
    if (!picture)
        return;
    Gdiplus::Graphics graphics(hdc);
    graphics.DrawImage(picture, x, y, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight()));
}

void DrawPicturePart(HDC hdc, Gdiplus::Bitmap* picture, int x, int y, int sx, int sy, int w, int h)
{
    // A missing picture or an empty part draws nothing.
    if (!picture || w <= 0 || h <= 0)
        return;
    Gdiplus::Graphics graphics(hdc);
    graphics.DrawImage(picture, Gdiplus::Rect(x, y, w, h), sx, sy, w, h, Gdiplus::UnitPixel);
}

HBITMAP PictureSection(Gdiplus::Bitmap* picture, bool hard_edges, COLORREF matte)
{
    if (!picture)
        return nullptr;
    const int width = static_cast<int>(picture->GetWidth()), height = static_cast<int>(picture->GetHeight());
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    // Pixels are read as 32-bit ARGB whatever the source format; a failed lock returns NULL and
    // creates nothing.
    if (picture->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // If the section cannot be made, NULL is returned after the bits are unlocked.
    if (section && bits) {
        auto out = static_cast<std::uint32_t*>(bits);
        for (int y = 0; y < height; ++y) {
            auto row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = row[x];
                const std::uint32_t a = p >> 24;
                // Soft mode premultiplies by alpha with rounding: c 200, a 128 gives (25600 + 127)
                // / 255 = 100. Hard mode mixes over the matte instead: with matte 255 the same
                // pixel gives (25600 + 32385 + 127) / 255 = 227.
                auto channel = [&](int shift, int matte_value) {
                    const std::uint32_t c = (p >> shift) & 0xFF;
                    if (hard_edges)
                        return (c * a + static_cast<std::uint32_t>(matte_value) * (255 - a) + 127) / 255;
                    return (c * a + 127) / 255;
                };
                // A COLORREF keeps red in its low byte and blue in its third, the reverse of the
                // ARGB word, so the matte's bytes are taken crosswise.
                const std::uint32_t r = channel(16, static_cast<int>(matte & 0xFF)), g = channel(8, static_cast<int>((matte >> 8) & 0xFF)),
                                    b = channel(0, static_cast<int>((matte >> 16) & 0xFF));
                // In hard mode alpha is cut at 96: 96 and above becomes opaque, below becomes
                // clear. A clear pixel is written as all zero.
                const std::uint32_t alpha = hard_edges ? (a >= 96 ? 255u : 0u) : a;
                out[static_cast<std::size_t>(y) * width + x] =
                    alpha == 0 ? 0 : (alpha << 24) | (r << 16) | (g << 8) | b;
            }
        }
    }
    picture->UnlockBits(&data);
    return section;
}

void EraseThroughParent(HWND child, HDC hdc)
{
    HWND parent = GetParent(child);
    if (!parent)
        return;
    POINT origin{0, 0};
    // A child at (12, 161) in its parent moves the viewport by (-12, -161), so the parent paints
    // its own point (12, 161) at the child's (0, 0); the old origin is restored afterwards.
    MapWindowPoints(child, parent, &origin, 1);
    POINT old{};
    OffsetViewportOrgEx(hdc, -origin.x, -origin.y, &old);
    SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    SetViewportOrgEx(hdc, old.x, old.y, nullptr);
}

SIZE PictureSize(Gdiplus::Bitmap* picture)
{
    if (!picture)
        return {0, 0};
    return {static_cast<LONG>(picture->GetWidth()), static_cast<LONG>(picture->GetHeight())};
}

// The returned Picture owns the bitmap and frees it when it goes out of scope.
Picture LoadPicture(UINT id) { return Picture(LoadPngResource(id)); }

} // namespace panels
