#include <platform/gdi/DeviceContext.h>

namespace win::gdi {

DeviceContext::DeviceContext() : GdiObject(ObjectKind::DC)
{
    bitmap_ = StockBitmap();
    bitmap_->selections++;
    pen = static_cast<PenObject*>(StockObject(BLACK_PEN));
    brush = static_cast<BrushObject*>(StockObject(WHITE_BRUSH));
    font = static_cast<FontObject*>(StockObject(SYSTEM_FONT));
    pen->selections++;
    brush->selections++;
    font->selections++;
}

DeviceContext::~DeviceContext()
{
    if (bitmap_)
        bitmap_->selections--;
    pen->selections--;
    brush->selections--;
    font->selections--;
}

DeviceContext* DeviceContext::FromHandle(HDC hdc) { return Find<DeviceContext>(hdc, ObjectKind::DC); }

Surface* DeviceContext::Target()
{
    if (lent_)
        return lent_.get();
    return bitmap_ ? bitmap_->surface.get() : nullptr;
}

bool DeviceContext::SelectBitmap(BitmapObject* bitmap)
{
    // A bitmap lives in one DC at a time; the stock bitmap may sit in any number of them.
    if (bitmap != bitmap_ && bitmap->selections > 0 && !bitmap->stock)
        return false;
    bitmap_->selections--;
    bitmap_ = bitmap;
    bitmap_->selections++;
    Invalidate();
    return true;
}

void DeviceContext::Lend(std::unique_ptr<Surface> surface, POINT origin, const Region* visible)
{
    lent_ = std::move(surface);
    lent_origin_ = origin;
    visible_.reset();
    if (visible)
        visible_ = *visible;
    Invalidate();
}

POINT DeviceContext::Origin() const { return {lent_origin_.x + viewport.x, lent_origin_.y + viewport.y}; }

POINT DeviceContext::ToSurface(int x, int y) const
{
    const POINT o = Origin();
    return {x + o.x, y + o.y};
}

RECT DeviceContext::ToSurface(const RECT& r) const
{
    const POINT o = Origin();
    return {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

void DeviceContext::SetMetaClip(std::optional<Region> clip)
{
    meta_clip_ = std::move(clip);
    Invalidate();
}

const Region& DeviceContext::Clip()
{
    if (clip_valid_)
        return clip_;
    Surface* s = Target();
    clip_ = s ? Region(RECT{0, 0, s->Width(), s->Height()}) : Region();
    if (visible_)
        clip_ = Region::Combine(clip_, *visible_, RGN_AND);
    if (meta_clip_) {
        // Clip regions are in device units, which start at the DC's place in the surface.
        Region meta = *meta_clip_;
        meta.Offset(lent_origin_.x, lent_origin_.y);
        clip_ = Region::Combine(clip_, meta, RGN_AND);
    }
    clip_valid_ = true;
    return clip_;
}
} // namespace win::gdi
