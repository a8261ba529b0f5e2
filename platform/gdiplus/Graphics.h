#pragma once

// Drawing pictures onto a device context or into a bitmap: bilinear (or nearest) scaling from a
// source rectangle to a destination rectangle, composited over what is there. Sampling at the
// picture's edges repeats the edge pixels instead of fading to transparent as Windows does,
// which keeps scaled skin pictures opaque to their borders.

#include <platform/gdi/GdiTypes.h>
#include <platform/gdiplus/Bitmap.h>

namespace win::Gdiplus {

class ImageAttributes;

class Graphics {
public:
    explicit Graphics(HDC hdc);
    explicit Graphics(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }

    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, const Rect& dst);
    Status DrawImage(Image* image, INT x, INT y, INT sx, INT sy, INT sw, INT sh, Unit unit);
    // Attributes and callbacks are not supported and must be null.
    Status DrawImage(Image* image, const Rect& dst, INT sx, INT sy, INT sw, INT sh, Unit unit,
                     const ImageAttributes* attributes = nullptr, void* callback = nullptr, void* data = nullptr);
    Status Clear(const Color& colour);
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return mode_; }
    // A DC that draws into the target; for a bitmap, into its pixels. Released with ReleaseHDC.
    HDC GetHDC();
    void ReleaseHDC(HDC hdc);
    Status GetLastStatus();

private:
    Status SetStatus(Status s)
    {
        if (s != Ok)
            last_ = s;
        return s;
    }

    HDC hdc_ = nullptr;
    Image* image_ = nullptr;
    HDC image_dc_ = nullptr;
    InterpolationMode mode_ = InterpolationModeBilinear;
    Status last_ = Ok;
};

} // namespace win::Gdiplus
