/*
 * Stickers keep two pictures: source_, the picture as loaded, and display_, the copy sized and
 * turned for drawing. Create fits the copy to the box, Rotate turns display_ in place, and SetRect
 * rebuilds display_ from source_ at the current rotation whenever the size changes. Rectangles are
 * relative to the picture, so drawing adds the origin.
 */
#include <QvImgZunt/document/CClipart.h>

#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/imaging/ImageBlend.h>

using namespace win;

bool CClipart::Create(const char* resource, const RECT& box, int kind)
{
    ImageSurface picture;
    return LoadImageResource(picture, resource) && Create(picture, box, kind);
}

bool CClipart::Create(const BMPSurface& picture, const RECT& box, int kind)
{
    if (!source_.CopyFrom(picture) || !display_.CopyFrom(picture))
        return false;
    // The rectangle takes display_'s fitted size, not the box's, so it can come out smaller than
    // the box.
    display_.FitWithin(box.right - box.left, box.bottom - box.top, false);
    rect_ = {box.left, box.top, box.left + display_.Width(), box.top + display_.Height()};
    rotation_ = 0;
    kind_ = kind;
    return true;
}

std::unique_ptr<CComponent> CClipart::Clone() const
{
    auto copy = std::make_unique<CClipart>();
    copy->kind_ = kind_;
    copy->rect_ = rect_;
    copy->rotation_ = rotation_;
    copy->host_ = host_;
    // A copy that fails to take either picture is dropped and nullptr returned.
    if (!copy->source_.CopyFrom(source_) || !copy->display_.CopyFrom(display_))
        return nullptr;
    return copy;
}

void CClipart::SetRect(const RECT& r)
{
    // A move to a rectangle of the same size keeps display_ as it is; only a new size reworks it
    // from source_.
    const bool same_size = r.right - r.left == rect_.right - rect_.left && r.bottom - r.top == rect_.bottom - rect_.top;
    rect_ = r;
    if (!same_size) {
        ImageSurface turned;
        turned.RotateFrom(rotation_, &source_);
        // If the resize fails, display_ keeps its old picture while rect_ already holds the new
        // size.
        if (turned.Resize(r.right - r.left, r.bottom - r.top))
            display_.Swap(turned);
    }
    Invalidate();
}

void CClipart::Offset(int dx, int dy)
{
    // Only the rectangle moves; display_ needs no change for a move.
    rect_.left += dx;
    rect_.right += dx;
    rect_.top += dy;
    rect_.bottom += dy;
}

void CClipart::DrawContent(HDC dc, POINT o)
{
    BlendBlt(dc, o.x + rect_.left, o.y + rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, display_.DC(),
             0, 0, BLEND_SOURCE_ALPHA, 255);
}

bool CClipart::HitTest(int x, int y, HitRecord& hit)
{
    if (x < rect_.left || x >= rect_.right || y < rect_.top || y >= rect_.bottom)
        return false;
    hit = {this, HIT_MOVE, 0};
    return true;
}

void CClipart::Rotate(bool clockwise)
{
    // Counter-clockwise adds 3 rather than subtracting 1, which keeps rotation_ within 0 to 3.
    rotation_ = clockwise ? (rotation_ + 1) % 4 : (rotation_ + 3) % 4;
    const RECT r = rect_;
    // The rectangle swaps width and height about its centre. For example, {0,0,100,50} has centre
    // (50,25) and becomes {25,-25,75,75}.
    const int left = (r.left + r.right) / 2 - (r.bottom - r.top) / 2;
    const int top = (r.top + r.bottom) / 2 - (r.right - r.left) / 2;
    rect_ = {left, top, left + (r.bottom - r.top), top + (r.right - r.left)};
    display_.Rotate(clockwise ? 1 : 3);
    Invalidate();
}
