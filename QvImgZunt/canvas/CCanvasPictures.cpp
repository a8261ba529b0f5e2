// Picture operations of the canvas: size, turns, undo and redo, reset, effects, frames and
// the area tools' edits.

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/canvas/CanvasGeometry.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/EditCommands.h>

using namespace win;
using namespace canvas_geometry;

// Carries out picture-level operations on the canvas's documents. Each operation that changes the
// picture first leaves any area tool, then builds an edit command for one document and hands it to
// ExecuteOn. Effects and frames are set straight on the image and its paint layer instead. In the
// merged view, resizing scales every document and its origin together; the other operations act on
// document_, the current one. Reset reloads the picture from its path, drops its commands,
// components and stamp, and brings the palette's frame and effects in line. Drilling a band that
// runs edge to edge at one side becomes a crop to what is left.
void CCanvas::ResizeImage(int width, CImageDocument* document)
{
    // Tools from TOOL_CROP to TOOL_MOSAIC are the area tools. SetToolMode leaves them, clearing
    // their rectangle and mouse capture, before the picture changes under them.
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        SetToolMode(TOOL_SELECT);
    // With no document given in the merged view, width is the composition's new width, and every
    // picture and its place scale by the same ratio.
    if (IsMergeView() && !document) {
        // The non-positive checks also keep the division below from dividing by zero.
        if (width == composition_width_ || width <= 0 || composition_width_ <= 0)
            return;
        // For example, going from 800 to 600 gives s 0.75, so a 400-pixel picture becomes 300.
        const float s = static_cast<float>(width) / static_cast<float>(composition_width_);
        composition_width_ = width;
        const int half = ClientSize().cx / 2;
        for (int i = 0; i < DocumentCount(); i++) {
            CImageDocument* d = DocumentAt(i);
            if (!d)
                continue;
            const POINT o = d->Origin();
            ExecuteOn(*d, std::make_unique<CImageResizeCmd>(
                              *d, static_cast<int>(static_cast<float>(d->GetImageWidth()) * s), 0, 0));
            // The origin scales about the client's horizontal middle and from the top: with half
            // 500 and s 0.75, x 100 becomes 500 + 0.75 × (100 − 500) = 200.
            d->SetOrigin(static_cast<int>(s * static_cast<float>(o.x - half) + static_cast<float>(half)),
                         static_cast<int>(s * static_cast<float>(o.y)));
        }
        Repaint(false);
        return;
    }
    // An explicit document wins over the current one.
    CImageDocument* d = document ? document : document_;
    if (!d)
        return;
    if (width != 0 && d->GetImageWidth() == width)
        return;
    // Width 0 asks for the source's own width; it is skipped when the image already shows its
    // whole source width, unturned and at that width.
    if (width == 0 && d->Image().Rect().right - d->Image().Rect().left == d->Image().Source().Width() &&
        d->Image().Rotation() == 0 && d->GetImageWidth() == d->Image().Source().Width())
        return;
    ExecuteOn(*d, std::make_unique<CImageResizeCmd>(*d, width, 0, 0));
}

void CCanvas::Rotate(bool clockwise)
{
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        SetToolMode(TOOL_SELECT);
    if (!document_)
        return;
    // A selected sticker is turned instead of the picture.
    if (selected_ && selected_->GetTypeName() == "CLIPART") {
        auto sticker = std::dynamic_pointer_cast<CClipart>(FindComponent(*document_, selected_));
        if (!sticker)
            return;
        // A sticker with bit 0 of kind_ set is not turned; the member only hears a beep.
        if (sticker->kind_ & 1) {
            Beep();
            return;
        }
        ExecuteOn(*document_, std::make_unique<CClipartRotateCmd>(sticker, clockwise));
        Invalidate(false);
        return;
    }
    ExecuteOn(*document_, std::make_unique<CImageRotateCmd>(*document_, clockwise));
}

void CCanvas::Undo()
{
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        SetToolMode(TOOL_SELECT);
    if (!document_)
        return;
    document_->Undo(selected_);
    Invalidate(false);
}

void CCanvas::Redo()
{
    if (mode_ >= TOOL_CROP && mode_ <= TOOL_MOSAIC)
        SetToolMode(TOOL_SELECT);
    if (!document_)
        return;
    document_->Redo(selected_);
    Invalidate(false);
}

void CCanvas::Reset()
{
    if (!document_)
        return;
    CImageDocument& d = *document_;
    // The edits are dropped only once the picture is known to load again: a file that went away
    // leaves the picture as it is, with its edits.
    CImageLayer probe;
    if (!probe.Load(d.Path().c_str(), load_bound_, DefaultFrame(), nullptr)) {
        Beep();
        return;
    }
    Select(nullptr);
    d.Commands().Clear();
    while (!d.Components().empty())
        d.RemoveComponent(d.Components().back());
    Select(nullptr);
    CFrame* frame = DefaultFrame();
    // The picture reloads with the default frame, while the paint layer takes the palette's
    // selected frame when there is one.
    d.Image().Load(d.Path().c_str(), load_bound_, frame, nullptr);
    CFrame* selected = palette_ ? palette_->GetSelectedFrame() : frame;
    d.Paint().Create(d.GetImageWidth(), d.GetImageHeight(), selected ? selected : frame);
    // The paint layer covers the image's picture rectangle at the image's size.
    d.Paint().SetRect(d.Image().PictureRect());
    d.DeleteStamp();
    if (palette_)
        palette_->ClearToolState();
    drag_rect_ = {};
    // Passing true puts both scroll positions back at 0.
    UpdateScrollBars(true);
    if (palette_) {
        palette_->SyncFrame(d.Image().Frame());
        palette_->SyncEffects(d.Image().Effects());
        palette_->RedrawImageInfo();
    }
    Invalidate(true);
}

void CCanvas::SetEffect(unsigned flags, bool all)
{
    auto apply = [&](CImageDocument* d) {
        // A document that already shows these flags is left untouched.
        if (d && d->Image().Effects() != flags)
            d->Image().SetEffects(flags);
    };
    if (all)
        for (int i = 0; i < DocumentCount(); i++)
            apply(DocumentAt(i));
    else
        apply(document_);
    Repaint(false);
}

void CCanvas::SetFrame(CFrame* frame, bool all)
{
    // In the merged view no document's frame changes here; only the bars, the image info and the
    // drawing are refreshed.
    if (!IsMergeView()) {
        scroll_[kVertical].pos = 0;
        auto apply = [&](CImageDocument* d) {
            if (!d || d->Image().Frame() == frame)
                return;
            d->Image().SetFrame(frame, true);
            // The paint layer follows the frame and is rebuilt at the image's size over its new
            // picture rectangle.
            d->Paint().SetFrame(frame);
            d->Paint().Rebuild(d->GetImageWidth(), d->GetImageHeight(), d->Image().PictureRect());
        };
        if (all)
            for (int i = 0; i < DocumentCount(); i++)
                apply(DocumentAt(i));
        else
            apply(document_);
    }
    UpdateScrollBars(true);
    if (palette_)
        palette_->RedrawImageInfo();
    Invalidate(false);
}

void CCanvas::OnFrameChanged()
{
    if (palette_ && palette_->GetMergeState())
        Invalidate(true);
}

void CCanvas::DoCrop(const RECT& area)
{
    if (document_)
        ExecuteOn(*document_, std::make_unique<CImageClipCmd>(*document_, area));
}

void CCanvas::DoMosaic(const RECT& area)
{
    if (document_)
        ExecuteOn(*document_, std::make_unique<CImageMosaicCmd>(*document_, area));
}

void CCanvas::DrillArea(const RECT& a)
{
    if (!document_)
        return;
    // p is the picture in its own pixels.
    const RECT p{0, 0, document_->GetImageWidth(), document_->GetImageHeight()};
    RECT rest = p;
    const bool full_width = a.left <= p.left && a.right >= p.right;
    const bool full_height = a.top <= p.top && a.bottom >= p.bottom;
    // A band that spans the picture's full width or height and reaches exactly one of its ends
    // leaves a strip: a 400×300 picture with a = {−5, 0, 410, 100} keeps {0, 100, 400, 300}.
    if (full_width && a.top <= p.top && a.bottom < p.bottom)
        rest.top = a.bottom;
    else if (full_width && a.bottom >= p.bottom && a.top > p.top)
        rest.bottom = a.top;
    else if (full_height && a.left <= p.left && a.right < p.right)
        rest.left = a.right;
    else if (full_height && a.right >= p.right && a.left > p.left)
        rest.right = a.left;
    // When no such strip is found, the drill command runs on a. A strip is cropped to, and an
    // empty one does nothing.
    if (Same(rest, p))
        ExecuteOn(*document_, std::make_unique<CImageDrillCmd>(*document_, a));
    else if (!Empty(rest))
        DoCrop(rest);
}

void CCanvas::PaintLine(const std::vector<POINT>& points, const CBrushMask& brush, COLORREF colour, POINT offset)
{
    // The leading :: reaches the free PaintLine function rather than this member.
    if (document_)
        ::PaintLine(*document_, points, brush, colour, offset);
}
