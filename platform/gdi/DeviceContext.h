#pragma once

// A device context: the drawing state (selected objects, colours, modes, origin, clip) and the
// surface it draws on. A memory DC draws on its selected bitmap; a surface DC (SurfaceDC.h)
// draws on pixels lent by the window layer, at an origin and inside a visible region given in
// surface coordinates.

#include <platform/gdi/GdiObject.h>

#include <optional>

namespace win::gdi {

class DeviceContext : public GdiObject {
public:
    DeviceContext();
    ~DeviceContext() override;
    static DeviceContext* FromHandle(HDC hdc);

    bool IsMemory() const { return !lent_; }
    Surface* Target();
    BitmapObject* Bitmap() const { return bitmap_; }
    // Swaps the selected bitmap; false when it is selected in another DC.
    bool SelectBitmap(BitmapObject* bitmap);
    void Lend(std::unique_ptr<Surface> surface, POINT origin, const Region* visible);

    // Logical to surface coordinates.
    POINT ToSurface(int x, int y) const;
    RECT ToSurface(const RECT& r) const;
    POINT Origin() const;

    // The pixels drawing may touch, in surface coordinates.
    const Region& Clip();
    // The clip region that SelectClipRgn set, in device coordinates; none means the whole surface.
    const std::optional<Region>& MetaClip() const { return meta_clip_; }
    void SetMetaClip(std::optional<Region> clip);

    // Selected objects; never null once the DC exists.
    PenObject* pen = nullptr;
    BrushObject* brush = nullptr;
    FontObject* font = nullptr;
    // Drawing state.
    POINT viewport{0, 0};
    POINT position{0, 0};
    COLORREF text_colour = 0x000000;
    COLORREF bk_colour = 0xFFFFFF;
    int bk_mode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretch_mode = BLACKONWHITE;
    UINT text_align = TA_LEFT | TA_TOP;

    template <class T> void Select(T*& slot, T* object)
    {
        slot->selections--;
        slot = object;
        slot->selections++;
    }

private:
    void Invalidate() { clip_valid_ = false; }

    BitmapObject* bitmap_ = nullptr;
    std::unique_ptr<Surface> lent_;
    POINT lent_origin_{0, 0};
    std::optional<Region> visible_;
    std::optional<Region> meta_clip_;
    Region clip_;
    bool clip_valid_ = false;
};

// Locks a DC's target for drawing for the life of the object and writes it back afterwards.
class DrawScope {
public:
    explicit DrawScope(DeviceContext& dc) : surface_(dc.Target()), canvas_(surface_ ? surface_->Lock() : Canvas{}) {}
    ~DrawScope()
    {
        if (surface_)
            surface_->Unlock(true);
    }
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    explicit operator bool() const { return surface_ != nullptr; }
    const Canvas& canvas() const { return canvas_; }

private:
    Surface* surface_;
    Canvas canvas_;
};

} // namespace win::gdi
