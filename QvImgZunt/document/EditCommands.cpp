/*
 * Commands that edit a document and can undo themselves, plus helpers that fit the paint overlay
 * to the picture and map display rectangles into source pixels. The component and origin commands
 * hold only a before and an after value. Each picture command derives from CLayersCmd: its
 * constructor notes both layers through LayersChange::Begin, its first Do runs Apply and then
 * Finish, and later Do and Undo calls have LayersChange put a noted side back before asking the
 * host to sync the frame and repaint. The paint-line command keeps whole copies of the overlay and
 * gives them back through PutOverlay.
 */
#include <QvImgZunt/document/EditCommands.h>

#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/IDocumentHost.h>
#include <QvImgZunt/imaging/ImageFilters.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>

using namespace win;

namespace {

RECT Moved(const RECT& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// After the image layer changed around the picture, the overlay follows it to the new display.
void FitPaintToImage(CImageDocument& d)
{
    // Rebuild takes the display's size and the picture's rectangle in it, so the overlay covers
    // the same pixels as the display.
    const ImageSurface& display = d.Image().Display();
    d.Paint().Rebuild(display.Width(), display.Height(), d.Image().PictureRect());
}

// Both layers take the default frame, as after a crop or a drill.
void TakeDefaultFrame(CImageDocument& d)
{
    // The order matters: both layers take the frame before the overlay is refitted to the display,
    // and the host is told last.
    CFrame* frame = d.Host().DefaultFrame();
    d.Image().SetFrame(frame, true);
    d.Paint().SetFrame(frame);
    FitPaintToImage(d);
    d.Host().SyncFrame(frame);
}

SIZE SizeOf(const BMPSurface& s) { return {s.Width(), s.Height()}; }

bool IsBlank(const BMPSurface& s)
{
    // Every pixel must equal kPaintEmpty; a surface with no rows counts as blank.
    for (int y = 0; y < s.Height(); y++)
        if (!std::all_of(s.Row(y), s.Row(y) + s.Width(), [](DWORD p) { return p == kPaintEmpty; }))
            return false;
    return true;
}

bool SameMeta(const CImageLayer::Meta& a, const CImageLayer::Meta& b)
{
    // Only these five fields decide whether the display is still drawn as it was when a side was
    // noted.
    return a.rect == b.rect && a.picture_rect == b.picture_rect && a.rotation == b.rotation && a.effects == b.effects &&
           a.frame == b.frame;
}

} // namespace

LayersChange::Side LayersChange::SideOf(CImageDocument& d)
{
    return {d.Image().GetMeta(), SizeOf(d.Image().Display()), d.Paint().Rect(), SizeOf(d.Paint().Surface()),
            d.Paint().Frame(), d.Origin()};
}

bool LayersChange::Begin(CImageDocument& d)
{
    before_ = SideOf(d);
    const ImageSurface& overlay = d.Paint().Surface();
    // A blank overlay is kept only as its size, and no copy of it is made; any other overlay is
    // copied whole, and failing that copy fails Begin.
    blank_before_ = IsBlank(overlay) ? SizeOf(overlay) : SIZE{};
    if (blank_before_.cx == 0 && !paint_before_.CopyFrom(overlay))
        return false;
    return source_.Begin(d.Image().Source()) && display_.Begin(d.Image().Display()) && paint_.Begin(d.Paint().Surface());
}

bool LayersChange::Finish(CImageDocument& d)
{
    after_ = SideOf(d);
    return source_.Finish(d.Image().Source()) && display_.Finish(d.Image().Display()) &&
           paint_.Finish(d.Paint().Surface());
}

void LayersChange::Put(CImageDocument& d, bool after) const
{
    // Redo goes from the before side to the after side, and undo the other way.
    const Side& from = after ? before_ : after_;
    const Side& to = after ? after_ : before_;
    d.SetOrigin(to.origin.x, to.origin.y);
    PutImage(d.Image(), from, to, after);
    PutPaint(d, from, to, after);
}

void LayersChange::PutImage(CImageLayer& layer, const Side& from, const Side& to, bool after) const
{
    const CImageLayer::Meta now = layer.GetMeta();
    // This check must come before the source is changed, because it compares the layer as it is
    // now with the side being left.
    const bool drawn_as_noted = SameMeta(now, from.meta) && SizeOf(layer.Display()) == from.display;
    after ? source_.Redo(layer.Source()) : source_.Undo(layer.Source());
    CImageLayer::Meta meta = to.meta;
    // A frame or effects that the command itself did not change keep whatever the layer has now,
    // so a choice made since survives undo and redo.
    if (from.meta.frame == to.meta.frame)
        meta.frame = now.frame;
    if (from.meta.effects == to.meta.effects)
        meta.effects = now.effects;
    layer.SetMeta(meta);
    // When the display is still as it was noted, its changed pixels are pasted back; otherwise the
    // picture is drawn again from the restored source.
    if (drawn_as_noted)
        after ? display_.Redo(layer.Display()) : display_.Undo(layer.Display());
    else
        layer.Update(true);
}

void LayersChange::PutPaint(CImageDocument& d, const Side& from, const Side& to, bool after) const
{
    ImageSurface state;
    // The state starts as the overlay from before the change, rebuilt as a blank fill or copied
    // from the noted surface; if that fails, the overlay is left as it is.
    if (blank_before_.cx ? state.CreateFilled(kPaintEmpty, blank_before_.cx, blank_before_.cy) != 0
                         : !state.CopyFrom(paint_before_))
        return;
    // For a redo, the noted pixel changes turn the before state into the after one; an undo uses
    // the before state as it is.
    if (after)
        paint_.Redo(state);
    if (from.paint_frame != to.paint_frame)
        d.Paint().SetFrame(to.paint_frame);
    PutOverlay(d, state, to.paint_rect);
}

std::size_t LayersChange::Bytes() const
{
    // The whole copy of the earlier overlay is counted at 4 bytes per pixel, on top of the three
    // change records.
    const std::size_t noted = static_cast<std::size_t>(paint_before_.Width()) * paint_before_.Height() * 4;
    return source_.Bytes() + display_.Bytes() + paint_.Bytes() + noted;
}

void PutOverlay(CImageDocument& d, const ImageSurface& state, const RECT& rect)
{
    CPaintLayer& paint = d.Paint();
    // If the copy fails, the overlay keeps its current pixels and rectangle.
    if (!paint.Surface().CopyFrom(state))
        return;
    paint.SetRect(rect);
    const CImageLayer& image = d.Image();
    // The overlay is refitted only when its size or rectangle no longer matches the display, so a
    // state noted at the current place is pasted without a blend.
    if (SizeOf(paint.Surface()) != SizeOf(image.Display()) || !(paint.Rect() == image.PictureRect()))
        FitPaintToImage(d);
}

RECT DisplayToSource(const CImageLayer& layer, const RECT& area, float* scale)
{
    const RECT& p = layer.PictureRect();
    // Display sizes are held to at least 1 to avoid a division by zero. Example: picture rect
    // {10,20,110,70} gives Wd=100 and Hd=50; area {30,30,50,40} moves to a={20,10,40,20}.
    const int Wd = std::max<int>(p.right - p.left, 1), Hd = std::max<int>(p.bottom - p.top, 1);
    const float Ws = static_cast<float>(layer.Source().Width()), Hs = static_cast<float>(layer.Source().Height());
    const RECT a = Moved(area, -p.left, -p.top);
    RECT r = a;
    // With a 200-wide source, s=2, so rotation 0 gives {40,20,80,40}. Rotation 2 flips both axes
    // to {60,30,80,40}, which scales to {120,60,160,80}.
    float s = Ws / static_cast<float>(Wd);
    switch (layer.Rotation()) {
    case 1:
        r = {a.top, Wd - a.right, a.bottom, Wd - a.left};
        // At a quarter turn the display's width runs along the source's height, so the scale is
        // taken from Hs.
        s = Hs / static_cast<float>(Wd);
        break;
    case 2:
        r = {Wd - a.right, Hd - a.bottom, Wd - a.left, Hd - a.top};
        break;
    case 3:
        r = {Hd - a.bottom, a.left, Hd - a.top, a.right};
        s = Hs / static_cast<float>(Wd);
        break;
    }
    if (scale)
        *scale = s;
    // The corners are scaled and then truncated toward zero.
    return {static_cast<LONG>(r.left * s), static_cast<LONG>(r.top * s), static_cast<LONG>(r.right * s),
            static_cast<LONG>(r.bottom * s)};
}

void CAddComponentCmd::Do() { document_.AddComponent(component_); }
void CAddComponentCmd::Undo() { document_.RemoveComponent(component_); }
void CDelComponentCmd::Do() { document_.RemoveComponent(component_); }
void CDelComponentCmd::Undo() { document_.AddComponent(component_); }

CMoveComponentCmd::CMoveComponentCmd(CImageDocument& d, const RECT& target, ComponentPtr component)
    : document_(d), component_(std::move(component)), old_rect_(component_->GetRect()), new_rect_(target)
{
}

// Rectangles are relative to the picture: wherever it lies now, they mean the same place on it.
void CMoveComponentCmd::Place(const RECT& r)
{
    // The rectangle is set as noted, with no offset applied, and the view is only invalidated
    // because the scroll range does not change.
    component_->SetRect(r);
    document_.Host().Invalidate(false);
}

void CMoveComponentCmd::Do() { Place(new_rect_); }
void CMoveComponentCmd::Undo() { Place(old_rect_); }

// The old origin is read when the command is made, so it must be made before the document's origin
// moves.
CMoveImageCmd::CMoveImageCmd(CImageDocument& d, int x, int y) : document_(d), new_origin_{x, y}, old_origin_(d.Origin())
{
}

void CMoveImageCmd::Do()
{
    document_.SetOrigin(new_origin_.x, new_origin_.y);
    document_.Host().Repaint(false);
}

void CMoveImageCmd::Undo()
{
    document_.SetOrigin(old_origin_.x, old_origin_.y);
    document_.Host().Repaint(false);
}

// Begin runs here, before any edit, so the command has to be built while the document is still
// unchanged.
CLayersCmd::CLayersCmd(CImageDocument& d) : document_(d), old_origin_(d.Origin()) { change_.Begin(d); }

void CLayersCmd::Do()
{
    // The first Do makes the edit and notes the result; every later Do replays what was noted and
    // does not call Apply again.
    if (!done_) {
        Apply();
        change_.Finish(document_);
        done_ = true;
        return;
    }
    change_.Redo(document_);
    document_.Host().SyncFrame(document_.Image().Frame());
    document_.Host().Repaint(reset_scroll_);
}

void CLayersCmd::Undo()
{
    change_.Undo(document_);
    document_.Host().SyncFrame(document_.Image().Frame());
    document_.Host().Repaint(reset_scroll_);
}

CImageResizeCmd::CImageResizeCmd(CImageDocument& d, int width, int dx, int dy)
    : CLayersCmd(d), width_(width), dx_(dx), dy_(dy)
{
}

void CImageResizeCmd::Apply()
{
    // The move is measured from the origin noted at construction, so it does not pile up on a
    // redo.
    document_.SetOrigin(old_origin_.x + dx_, old_origin_.y + dy_);
    document_.Image().SetSize(width_, 0);
    FitPaintToImage(document_);
    document_.Host().Repaint(false);
}

CImageClipCmd::CImageClipCmd(CImageDocument& d, const RECT& crop) : CLayersCmd(d), crop_(crop)
{
    // A crop changes the picture's size, so undo and redo also reset the scroll bars.
    reset_scroll_ = true;
}

void CImageClipCmd::Apply()
{
    document_.Image().Crop(crop_);
    // The overlay is cut to the same rectangle and its rectangle is reset, then the default frame
    // refits it to the cropped display.
    document_.Paint().CopyRegion(crop_.left, crop_.top, crop_.right, crop_.bottom);
    document_.Paint().ResetRect();
    TakeDefaultFrame(document_);
    document_.Host().Repaint(true);
}

CImageDrillCmd::CImageDrillCmd(CImageDocument& d, const RECT& drill) : CLayersCmd(d), drill_(drill) {}

// The hole is made in the source as well as on the overlay, so that it stays when the picture
// is rendered again (a frame, a size, an effect).
void CImageDrillCmd::Apply()
{
    CImageLayer& layer = document_.Image();
    // The display rectangle is mapped into source pixels so that both layers get the same hole
    // filled.
    const RECT s = DisplayToSource(layer, drill_);
    layer.Source().FillRect(s.left, s.top, s.right - s.left, s.bottom - s.top, 0xFFFFFFFF);
    document_.Paint().Surface().FillRect(drill_.left, drill_.top, drill_.right - drill_.left,
                                         drill_.bottom - drill_.top, 0xFFFFFFFF);
    layer.Update(true);
    TakeDefaultFrame(document_);
    document_.Host().Repaint(false);
}

CImageMosaicCmd::CImageMosaicCmd(CImageDocument& d, const RECT& area) : CLayersCmd(d), area_(area) {}

void CImageMosaicCmd::Apply()
{
    CImageLayer& layer = document_.Image();
    float s = 1;
    const RECT a = DisplayToSource(layer, area_, &s);
    ImageSurface copy;
    // The whole source is copied and the mosaic is applied to the copy, but only the mapped area
    // is blitted back. The cell size is about 5 display pixels turned into source pixels: s=2
    // gives 10, and s=0.15 would give 0, so it is held to 1.
    if (copy.CopyFrom(layer.Source()) && ApplyMosaic(copy, std::max(static_cast<int>(s * 5), 1)))
        BitBlt(layer.Source().DC(), a.left, a.top, a.right - a.left, a.bottom - a.top, copy.DC(), a.left, a.top,
               SRCCOPY);
    layer.Update(true);
    document_.Host().Repaint(false);
}

CImageRotateCmd::CImageRotateCmd(CImageDocument& d, bool clockwise)
    : CLayersCmd(d), old_rotation_(d.Image().Rotation()),
      new_rotation_(clockwise ? (old_rotation_ + 1) % 4 : (old_rotation_ + 3) % 4)
{
}

void CImageRotateCmd::Apply()
{
    CImageLayer& layer = document_.Image();
    layer.SetRotation(new_rotation_);
    // A quarter turn past 0 or 3 gives a difference of ±3, which is folded back so d is 1 for
    // clockwise and -1 for counter-clockwise.
    int d = new_rotation_ - old_rotation_;
    if (d == 3)
        d = -1;
    else if (d == -3)
        d = 1;
    const int Wn = layer.Display().Width(), Hn = layer.Display().Height();
    const RECT p = layer.PictureRect();
    // The new picture rectangle is mapped back by the opposite quarter turn into the overlay's
    // unturned layout, which is Hn wide and Wn tall; RotateRect then turns it with the picture.
    const RECT area = d < 0 ? RECT{Hn - p.bottom, p.left, Hn - p.top, p.right}
                            : RECT{p.top, Wn - p.right, p.bottom, Wn - p.left};
    document_.Paint().Rebuild(Hn, Wn, area);
    document_.Paint().RotateRect(d <= 0 ? 3 : 1);
    document_.Host().Repaint(false);
}

void CClipartRotateCmd::Do() { sticker_->Rotate(clockwise_); }
// Undo turns the sticker once the other way.
void CClipartRotateCmd::Undo() { sticker_->Rotate(!clockwise_); }

void PaintLine(CImageDocument& d, const std::vector<POINT>& points, const CBrushMask& brush, COLORREF colour,
               POINT shift)
{
    const POINT origin = d.Host().DocumentOrigin(d);
    // The shift is added to each point before it is painted, and origin is where the host shows
    // this document.
    auto at = [&](std::size_t i) { return POINT{points[i].x + shift.x, points[i].y + shift.y}; };
    // A single point leaves a dab, more points are joined by strokes between each pair in turn,
    // and an empty list paints nothing.
    if (points.size() == 1)
        d.Paint().Dab(at(0), brush, colour, origin);
    for (std::size_t i = 1; i < points.size(); i++)
        d.Paint().Stroke(at(i - 1), at(i), brush, colour, origin);
}

CPaintLineCmd::CPaintLineCmd(CImageDocument& d) : document_(d), picture_(d.Paint().Rect())
{
    // Saved holds the overlay as it was before the stroke, and Surface holds it with the stroke
    // drawn.
    before_.CopyFrom(d.Paint().Saved());
    after_.CopyFrom(d.Paint().Surface());
}

// The stroke is given back as it was shown, not drawn again: drawn into a frame chosen since,
// it would differ along its edges from the one the overlay had.
void CPaintLineCmd::Do()
{
    PutOverlay(document_, after_, picture_);
    document_.Host().Invalidate(true);
}

void CPaintLineCmd::Undo()
{
    // PutOverlay fits the restored state to where the picture lies now, which may differ from
    // picture_.
    PutOverlay(document_, before_, picture_);
    document_.Host().Invalidate(true);
}
