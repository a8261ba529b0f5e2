#pragma once

// A sticker: a built-in picture with alpha, turned in quarter turns and sized to its rectangle.

#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/imaging/ImageSurface.h>

class CClipart : public CComponent {
public:
    // From a built-in picture resource.
    bool Create(const char* resource, const win::RECT& box, int kind);
    // From a decoded picture (a copy is kept).
    bool Create(const BMPSurface& picture, const win::RECT& box, int kind);
    void Rotate(bool clockwise);

    std::unique_ptr<CComponent> Clone() const override;
    void SetRect(const win::RECT& r) override;
    void Offset(int dx, int dy) override;
    void DrawContent(win::HDC dc, win::POINT origin) override;
    bool HitTest(int x, int y, HitRecord& hit) override;
    win::RECT GetRect() const override { return rect_; }
    std::string GetTypeName() const override { return "CLIPART"; }

    int Rotation() const { return rotation_; }
    const ImageSurface& DisplayPicture() const { return display_; }

    int kind_ = 0; // bit 1: the canvas keeps the aspect ratio when a handle resizes it

private:
    win::RECT rect_{};
    int rotation_ = 0;
    ImageSurface source_;
    ImageSurface display_;
};
