/*
 * Keeps the decoded source picture and rebuilds the display from it on each Update. The source is
 * turned by the rotation, resampled to the rectangle, capped in width by the size bound and given
 * its effects. The result is then used as it is, or placed on a frame-coloured surface with the
 * frame drawn over it. picture_rect_ records where the picture lies inside the display. Each
 * setter stores its values and re-renders, while SetMeta restores them without touching the
 * surfaces.
 */
#include <QvImgZunt/document/CImageLayer.h>

#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/PicturePath.h>
#include <QvImgZunt/imaging/ImageFilters.h>

#include <platform/gdi/Gdi.h>

#include <algorithm>
#include <string>

using namespace win;

namespace {

// A COLORREF is stored as 0x00BBGGRR; this gives the opaque pixel 0xFFRRGGBB by swapping the red
// and blue bytes.
DWORD PixelOf(COLORREF c)
{
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

} // namespace

// Filters run in this fixed order whatever the bit values, so auto levels always come before
// grain, for instance.
void ApplyEffects(BMPSurface& s, unsigned flags)
{
    if (flags & EFFECT_AUTO_LEVELS)
        AutoLevels(s);
    if (flags & EFFECT_SOFT_GLOW)
        SoftGlow(s, 0.8f);
    if (flags & EFFECT_GREY)
        MakeGrey(s);
    if (flags & EFFECT_SEPIA)
        ApplyToneTable(s, SepiaToneTable, true);
    if (flags & EFFECT_GRAIN)
        ApplyGrain(s, 60);
    if (flags & EFFECT_MOSAIC)
        ApplyMosaic(s, 5);
    if (flags & EFFECT_SHARPEN)
        SharpenSurface(s);
}

bool CImageLayer::Load(const char* path, int size_bound, CFrame* frame, SIZE* file_size)
{
    const std::string file = PictureFileForLoading(path);
    SIZE original{};
    // A failed decode releases the source, so later Updates leave the display alone.
    if (file.empty() || source_.LoadFileShorterSide(file.c_str(), size_bound, &original) != 0) {
        source_.Release();
        return false;
    }
    if (file_size)
        *file_size = original;
    size_bound_ = size_bound;
    frame_ = frame;
    // A new file drops the old rotation and effects, and the rectangle starts at the decoded size.
    rotation_ = 0;
    effects_ = 0;
    rect_ = {0, 0, source_.Width(), source_.Height()};
    Update(true);
    return true;
}

bool CImageLayer::Init(const BMPSurface& surface, const RECT& rect, int rotation, CFrame* frame)
{
    // The current effects and size bound are kept; only the pixels, rectangle, rotation and frame
    // are replaced.
    if (!source_.CopyFrom(surface))
        return false;
    rect_ = rect;
    rotation_ = rotation;
    frame_ = frame;
    Update(true);
    return true;
}

void CImageLayer::SetSize(int width, int height)
{
    // Width 0 means the source's own size, with the sides swapped for rotations 1 and 3. With only
    // the height 0, the height follows the current aspect: a 400x300 rectangle and width 200 give
    // 150.
    if (width == 0) {
        width = source_.Width();
        height = source_.Height();
        if (rotation_ & 1)
            std::swap(width, height);
    } else if (height == 0 && rect_.right > 0) {
        height = static_cast<int>(static_cast<double>(width) / rect_.right * rect_.bottom);
    }
    rect_ = {0, 0, width, std::max(height, 1)};
    Update(true);
}

void CImageLayer::SetRotation(int rotation)
{
    // The rotation is kept in 0..3, so 5 becomes 1. The rectangle's sides are swapped on every
    // call, whatever the old rotation was.
    rotation_ = rotation & 3;
    rect_ = {0, 0, rect_.bottom, rect_.right};
    Update(true);
}

void CImageLayer::Crop(const RECT& r)
{
    // The crop is cut from the display rendered without effects, so r is in display pixels and
    // Crop gets its last column and row. The new source already holds the turn and size, hence
    // rotation 0 and a rectangle of the cropped size.
    Update(false);
    display_.Crop(r.left, r.top, r.right - 1, r.bottom - 1);
    source_.CopyFrom(display_);
    rotation_ = 0;
    rect_ = {0, 0, source_.Width(), source_.Height()};
    Update(true);
}

void CImageLayer::SetFrame(CFrame* frame, bool update)
{
    frame_ = frame;
    if (update)
        Update(true);
}

void CImageLayer::SetEffects(unsigned flags)
{
    // Only the low 16 bits are kept.
    effects_ = flags & 0xFFFF;
    Update(true);
}

void CImageLayer::Update(bool with_effects)
{
    if (source_.IsEmpty())
        return;
    Render(with_effects);
    // The frame is drawn after placement, so it paints over the margins around the picture.
    if (frame_ && !display_.IsEmpty())
        frame_->Draw(display_.DC(), display_.Width(), display_.Height(), false, 0, 0);
}

// The source turned, resampled to the wanted rectangle and scaled to the given width.
bool CImageLayer::MakeWorking(ImageSurface& working, int width, bool with_effects) const
{
    working.RotateFrom(rotation_, &source_);
    // On failure the caller returns before swapping, so the display keeps its previous picture.
    if (working.IsEmpty() || !working.Resize(std::max<int>(rect_.right, 1), std::max<int>(rect_.bottom, 1)))
        return false;
    if (width > 0 && width != working.Width())
        working.ScaleToWidth(width, true);
    if (with_effects)
        ApplyEffects(working, effects_);
    return true;
}

void CImageLayer::Place(const ImageSurface& working, int outer_width, int outer_height, int left, int top)
{
    // If the fill fails, display_ and picture_rect_ stay as they were. Render calls this only when
    // frame_ is set.
    ImageSurface outer(owner_);
    if (outer.CreateFilled(PixelOf(frame_->colour_), outer_width, outer_height) != 0)
        return;
    BitBlt(outer.DC(), left, top, working.Width(), working.Height(), working.DC(), 0, 0, SRCCOPY);
    display_.Swap(outer);
    picture_rect_ = {left, top, left + working.Width(), top + working.Height()};
}

void CImageLayer::Render(bool with_effects)
{
    // The wanted width is the rectangle's width, capped at the size bound when one is set.
    int w = rect_.right - rect_.left;
    if (size_bound_ > 0)
        w = std::min(w, size_bound_);
    const CFrame* f = frame_;
    // With no frame, or with a frame that is not fixed and has no margins, the working picture
    // becomes the display as it is.
    if (!f || (!f->fixed_ && !f->HasMargins())) {
        ImageSurface working(owner_);
        if (MakeWorking(working, w, with_effects)) {
            display_.Swap(working);
            picture_rect_ = {0, 0, display_.Width(), display_.Height()};
        }
        return;
    }
    const int L = f->left_, T = f->top_, R = f->right_, B = f->bottom_;
    int picture_width, outer_width = 0, left = L;
    // Example with min_width 300 and L = R = 20, which makes inner 260. A width of 400 gives a
    // picture 360 wide in an outer 400. A width of 200 gives a picture 200 wide, centred at left
    // 50 in 300. A width of 280 gives a picture 260 wide at left 20.
    if (f->fixed_) {
        const int inner = f->min_width_ - L - R;
        if (w > f->min_width_) {
            picture_width = w - L - R;
            outer_width = w;
        } else if (w < inner) {
            picture_width = w;
            outer_width = f->min_width_;
            left = (f->min_width_ - w) / 2;
        } else {
            picture_width = inner;
            outer_width = f->min_width_;
        }
    } else {
        // A free frame adds its margins outside small pictures and eats into larger ones, and the
        // total stays within the size bound.
        picture_width = w > f->min_width_ ? w - L - R : w;
        if (size_bound_ > 0 && picture_width + L + R > size_bound_)
            picture_width = size_bound_ - L - R;
    }
    ImageSurface working(owner_);
    if (!MakeWorking(working, std::max(picture_width, 1), with_effects))
        return;
    const int h = working.Height();
    int outer_height = h + T + B, top = T;
    // A fixed frame centres a short picture in min_height and otherwise grows to the picture's
    // height plus the margins.
    if (f->fixed_) {
        if (h <= f->min_height_ - T - B) {
            outer_height = f->min_height_;
            top = (f->min_height_ - h) / 2;
        }
    } else {
        // A free frame's width comes from the width actually produced by scaling.
        outer_width = working.Width() + L + R;
    }
    Place(working, outer_width, outer_height, left, top);
}

POINT CImageLayer::CenteredCorner(int box_width, int box_height, int extra_height) const
{
    // Places the display, with extra_height added to its height, in the middle of the box. An axis
    // where the box is smaller gets 0: box 500 and display 300 give 100.
    const int W = display_.Width(), H = display_.Height() + extra_height;
    return {box_width < W ? 0 : (box_width - W) / 2, box_height < H ? 0 : (box_height - H) / 2};
}

RECT CImageLayer::GetCenteredRect(int box_width, int box_height, int extra_height) const
{
    const POINT p = CenteredCorner(box_width, box_height, extra_height);
    // The size is clipped to the box.
    return {p.x, p.y, p.x + std::min(box_width, display_.Width()),
            p.y + std::min(box_height, display_.Height() + extra_height)};
}

RECT CImageLayer::GetCenteredImageRect(int box_width, int box_height, int extra_height) const
{
    const POINT p = CenteredCorner(box_width, box_height, extra_height);
    // Full size, which may reach past the box.
    return {p.x, p.y, p.x + display_.Width(), p.y + display_.Height() + extra_height};
}

RECT CImageLayer::GetFramedRect(int box_width, int box_height, int extra_height) const
{
    const POINT p = CenteredCorner(box_width, box_height, extra_height);
    const int L = frame_ ? frame_->left_ : 0, T = frame_ ? frame_->top_ : 0;
    const int R = frame_ ? frame_->right_ : 0, B = frame_ ? frame_->bottom_ : 0;
    // The rectangle is inset by the frame's margins, and extra_height is left out of its bottom.
    return {p.x + L, p.y + T, p.x + display_.Width() - R, p.y + display_.Height() - B};
}

void CImageLayer::SetMeta(const Meta& m)
{
    // Only the values change; the display shows them after the next Update.
    rect_ = m.rect;
    picture_rect_ = m.picture_rect;
    rotation_ = m.rotation;
    effects_ = m.effects;
    frame_ = m.frame;
}
