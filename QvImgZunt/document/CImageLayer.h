#pragma once

// The loaded picture of a document and its display rendering: turned, sized, with its effects
// and inside its frame.

#include <QvImgZunt/imaging/ImageSurface.h>

#include <platform/base/Types.h>

#include <memory>

class CFrame;

// Effect flags, applied in the order of this list.
enum ImageEffect : unsigned {
    EFFECT_AUTO_LEVELS = 0x0001,
    EFFECT_SOFT_GLOW = 0x0002,
    EFFECT_GREY = 0x0008,
    EFFECT_SEPIA = 0x0020,
    EFFECT_GRAIN = 0x0100,
    EFFECT_MOSAIC = 0x0400,
    EFFECT_SHARPEN = 0x1000,
};

class CImageLayer {
public:
    explicit CImageLayer(win::HWND owner = nullptr) : owner_(owner), source_(owner), display_(owner) {}
    virtual ~CImageLayer() = default;
    CImageLayer(const CImageLayer&) = delete;
    CImageLayer& operator=(const CImageLayer&) = delete;

    // False when the file does not decode; the layer then has no source.
    bool Load(const char* path, int size_bound, CFrame* frame, win::SIZE* file_size);
    bool Init(const BMPSurface& surface, const win::RECT& rect, int rotation, CFrame* frame);
    void SetSize(int width, int height);
    void SetRotation(int rotation);
    void Crop(const win::RECT& r);
    void SetFrame(CFrame* frame, bool update);
    void SetEffects(unsigned flags);
    void Update(bool with_effects);

    win::RECT GetCenteredRect(int box_width, int box_height, int extra_height) const;
    win::RECT GetCenteredImageRect(int box_width, int box_height, int extra_height) const;
    win::RECT GetFramedRect(int box_width, int box_height, int extra_height) const;

    ImageSurface& Source() { return source_; }
    ImageSurface& Display() { return display_; }
    const ImageSurface& Source() const { return source_; }
    const ImageSurface& Display() const { return display_; }
    const win::RECT& Rect() const { return rect_; }
    const win::RECT& PictureRect() const { return picture_rect_; }
    int Rotation() const { return rotation_; }
    unsigned Effects() const { return effects_; }
    CFrame* Frame() const { return frame_; }
    int SizeBound() const { return size_bound_; }
    void SetSizeBound(int bound) { size_bound_ = bound; }

    // Everything but the pixels: what a command puts back beside the surfaces.
    struct Meta {
        win::RECT rect{}, picture_rect{};
        int rotation = 0;
        unsigned effects = 0;
        CFrame* frame = nullptr;
    };
    Meta GetMeta() const { return {rect_, picture_rect_, rotation_, effects_, frame_}; }
    void SetMeta(const Meta& m);

private:
    void Render(bool with_effects);
    bool MakeWorking(ImageSurface& working, int width, bool with_effects) const;
    void Place(const ImageSurface& working, int outer_width, int outer_height, int left, int top);
    win::POINT CenteredCorner(int box_width, int box_height, int extra_height) const;

    win::HWND owner_;
    ImageSurface source_;
    ImageSurface display_;
    win::RECT rect_{};
    int rotation_ = 0;
    unsigned effects_ = 0;
    CFrame* frame_ = nullptr;
    win::RECT picture_rect_{};
    int size_bound_ = 0;
};

// The effects of the flags, in their order, on one surface.
void ApplyEffects(BMPSurface& surface, unsigned flags);
