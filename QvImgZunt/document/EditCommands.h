#pragma once

// The edit commands. Each acts on the document it was made for (never on whatever document a
// view shows at the time) and keeps what it needs to go back.

#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/document/CImageLayer.h>
#include <QvImgZunt/document/CQvCommand.h>
#include <QvImgZunt/document/SurfaceChange.h>

#include <platform/base/Types.h>

#include <memory>
#include <vector>

class CBrushMask;
class CClipart;
class CImageDocument;

// What a picture command did to both layers of its document and to its place. The source's
// changed pixels are kept before and after (SurfaceChange), so undo and redo put the source back
// exactly; the picture is then drawn again from it with the effects and the frame it has now,
// which the member may have chosen since, unless the command itself changed the frame (a crop
// or a drill takes the default one), whose own frame then comes back. Where nothing was chosen
// since, the display's changed pixels are pasted instead: the same pixels, without drawing
// again, grain included. The overlay has no source to draw again from: both of its states are
// kept whole, and each is fitted once to the picture's place of now, so that no blend of an
// earlier fitting stays on it.
class LayersChange {
public:
    bool Begin(CImageDocument& document);
    bool Finish(CImageDocument& document);
    void Undo(CImageDocument& document) const { Put(document, false); }
    void Redo(CImageDocument& document) const { Put(document, true); }
    std::size_t Bytes() const;

private:
    struct Side {
        CImageLayer::Meta meta;
        win::SIZE display{};
        win::RECT paint_rect{};
        win::SIZE paint{};
        CFrame* paint_frame = nullptr;
        win::POINT origin{};
    };
    static Side SideOf(CImageDocument& document);
    void Put(CImageDocument& document, bool after) const;
    void PutImage(CImageLayer& layer, const Side& from, const Side& to, bool after) const;
    void PutPaint(CImageDocument& document, const Side& from, const Side& to, bool after) const;
    SurfaceChange source_, display_, paint_;
    // The overlay before the change, or only its size when it was blank, as it mostly is;
    // paint_ gives the one after from it.
    ImageSurface paint_before_;
    win::SIZE blank_before_{};
    Side before_, after_;
};

class CAddComponentCmd : public CQvCommand {
public:
    CAddComponentCmd(CImageDocument& document, ComponentPtr component)
        : document_(document), component_(std::move(component)) {}
    void Do() override;
    void Undo() override;

private:
    CImageDocument& document_;
    ComponentPtr component_;
};

class CDelComponentCmd : public CQvCommand {
public:
    CDelComponentCmd(CImageDocument& document, ComponentPtr component)
        : document_(document), component_(std::move(component)) {}
    void Do() override;
    void Undo() override;

private:
    CImageDocument& document_;
    ComponentPtr component_;
};

class CMoveComponentCmd : public CQvCommand {
public:
    CMoveComponentCmd(CImageDocument& document, const win::RECT& target, ComponentPtr component);
    void Do() override;
    void Undo() override;

private:
    void Place(const win::RECT& r);
    CImageDocument& document_;
    ComponentPtr component_;
    win::RECT old_rect_;
    win::RECT new_rect_;
};

class CMoveImageCmd : public CQvCommand {
public:
    CMoveImageCmd(CImageDocument& document, int x, int y);
    void Do() override;
    void Undo() override;

private:
    CImageDocument& document_;
    win::POINT new_origin_;
    win::POINT old_origin_;
};

// The picture commands below note both layers when they are made; their first Do makes the
// edit (Apply), later ones redo it from what was noted.
class CLayersCmd : public CQvCommand {
public:
    explicit CLayersCmd(CImageDocument& document);
    void Do() override;
    void Undo() override;
    std::size_t Bytes() const { return change_.Bytes(); }

protected:
    virtual void Apply() = 0;
    CImageDocument& document_;
    win::POINT old_origin_;
    bool reset_scroll_ = false;

private:
    LayersChange change_;
    bool done_ = false;
};

// Width 0 asks for the source size; (dx, dy) moves the picture, as when its top-left corner is
// dragged.
class CImageResizeCmd : public CLayersCmd {
public:
    CImageResizeCmd(CImageDocument& document, int width, int dx, int dy);
    void Apply() override;

private:
    int width_;
    int dx_, dy_;
};

class CImageClipCmd : public CLayersCmd {
public:
    CImageClipCmd(CImageDocument& document, const win::RECT& crop);
    void Apply() override;

private:
    win::RECT crop_;
};

class CImageDrillCmd : public CLayersCmd {
public:
    CImageDrillCmd(CImageDocument& document, const win::RECT& drill);
    void Apply() override;

private:
    win::RECT drill_;
};

class CImageMosaicCmd : public CLayersCmd {
public:
    CImageMosaicCmd(CImageDocument& document, const win::RECT& area);
    void Apply() override;

private:
    win::RECT area_;
};

class CImageRotateCmd : public CLayersCmd {
public:
    CImageRotateCmd(CImageDocument& document, bool clockwise);
    void Apply() override;

private:
    int old_rotation_;
    int new_rotation_;
};

class CClipartRotateCmd : public CQvCommand {
public:
    CClipartRotateCmd(std::shared_ptr<CClipart> sticker, bool clockwise)
        : sticker_(std::move(sticker)), clockwise_(clockwise) {}
    void Do() override;
    void Undo() override;

private:
    std::shared_ptr<CClipart> sticker_;
    bool clockwise_;
};

// A finished stroke: already on the paint layer when it is pushed, so it is not done then; the
// overlay's saved surface is what it was before the stroke.
class CPaintLineCmd : public CQvCommand {
public:
    explicit CPaintLineCmd(CImageDocument& document);
    void Do() override;
    void Undo() override;

private:
    CImageDocument& document_;
    // The overlay before and after the stroke, and where the picture lay in it then.
    ImageSurface before_;
    ImageSurface after_;
    win::RECT picture_;
};

// The overlay given a state noted with the picture at `rect` in it, fitted once to where the
// picture lies now.
void PutOverlay(CImageDocument& document, const ImageSurface& state, const win::RECT& rect);

// The member's stroke on the document's paint layer, points in view coordinates.
void PaintLine(CImageDocument& document, const std::vector<win::POINT>& points, const CBrushMask& brush,
               win::COLORREF colour, win::POINT shift = {0, 0});

// A rectangle of the picture's display (relative to the display) in source pixels.
win::RECT DisplayToSource(const CImageLayer& layer, const win::RECT& area, float* scale = nullptr);
