/*
 * Finds balloon shapes by name in a fixed table and fits their picture to a text box. Render
 * stretches the picture so that its text area, given as percentages of the picture, covers the
 * owner's rectangle. It also records the margins that Draw subtracts to line that area up with the
 * box. SetShape changes the name, tail or alpha selectively and re-renders only when the geometry
 * changes.
 */
#include <QvImgZunt/document/CQvBalloonItem.h>

#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/imaging/ImageBlend.h>

using namespace win;

namespace {

// Each entry is name, the top, bottom, left and right percentages around the text area, and the
// default text-area box.
constexpr BalloonShape kShapes[] = {
    {"G_BALLOON1", 8, 32, 12, 12, {202, 140}},
    {"G_BALLOON2", 4, 28, 4, 4, {204, 134}},
    {"G_BALLOON3", 14, 42, 18, 10, {210, 149}},
    {"G_BALLOON4", 10, 38, 28, 28, {229, 146}},
};

} // namespace

const BalloonShape* FindBalloonShape(const std::string& name)
{
    for (const BalloonShape& s : kShapes)
        if (name == s.name)
            return &s;
    return nullptr;
}

// An unknown name leaves r as it was passed. For G_BALLOON1, the width is 76% of 202, which is
// 153.
void GetBalloonTextRect(const std::string& name, RECT& r)
{
    const BalloonShape* s = FindBalloonShape(name);
    if (!s)
        return;
    const float percent = 0.01f;
    r.right = r.left + static_cast<int>((100 - s->left - s->right) * percent * s->default_box.cx);
    r.bottom = r.top + static_cast<int>((100 - s->top - s->bottom) * percent * s->default_box.cy);
}

CQvBalloonItem::CQvBalloonItem(const std::string& name, int tail, BYTE alpha, const BMPSurface* picture)
    : name_(name), tail_(tail), alpha_(alpha)
{
    if (picture)
        picture_.CopyFrom(*picture);
    else
        LoadImageResource(picture_, name_.c_str());
    // The display starts as an unstretched copy until the box sets itself as owner and calls
    // Render.
    display_.CopyFrom(picture_);
}

void CQvBalloonItem::SetShape(const std::string& name, int tail, BYTE alpha, int flags)
{
    if (flags & BALLOON_NAME) {
        name_ = name;
        ImageSurface fresh;
        // If the load fails, the old picture stays under the new name.
        if (LoadImageResource(fresh, name_.c_str()))
            picture_.Swap(fresh);
    }
    if (flags & BALLOON_TAIL)
        tail_ = tail;
    if (flags & BALLOON_ALPHA)
        alpha_ = alpha;
    // Alpha is used only when drawing, so changing it needs no re-render.
    if (flags & (BALLOON_NAME | BALLOON_TAIL))
        Render();
}

void CQvBalloonItem::GetSettings(std::string& name, int& tail, BYTE& alpha) const
{
    name = name_;
    tail = tail_;
    alpha = alpha_;
}

void CQvBalloonItem::Render()
{
    const BalloonShape* s = FindBalloonShape(name_);
    // Without an owner the box size is unknown, so nothing is rendered.
    if (!s || !owner_ || picture_.IsEmpty())
        return;
    const RECT box = owner_->GetRect();
    const int W = box.right - box.left, H = box.bottom - box.top;
    // For G_BALLOON1 on a 150x60 box, across is 76 and down is 60. The top margin is 8, the left
    // margin is 23, and the stretched picture is 197x100.
    const int across = 100 - s->left - s->right, down = 100 - s->top - s->bottom;
    top_margin_ = static_cast<int>(static_cast<double>(s->top) / down * H);
    left_margin_ = static_cast<int>(static_cast<double>(s->left) / across * W);
    ImageSurface stretched;
    if (!stretched.CopyFrom(picture_) ||
        !stretched.Resize(static_cast<int>(100.0 / across * W), static_cast<int>(100.0 / down * H)))
        return;
    // Each tail bit applies its own flip, so TAIL_BOTH applies both.
    if (tail_ & TAIL_MIRRORED)
        stretched.Flip(false);
    if (tail_ & TAIL_FLIPPED)
        stretched.Flip(true);
    display_.Swap(stretched);
}

void CQvBalloonItem::Draw(HDC dc, const RECT& text) const
{
    // The vertical placement uses a different fixed nudge when the tail is flipped.
    const int y = (tail_ & TAIL_FLIPPED) ? text.top - top_margin_ + 4 : text.top - top_margin_ - 2;
    BlendBlt(dc, text.left - left_margin_, y, display_.Width(), display_.Height(), display_.DC(), 0, 0,
             BLEND_GLOBAL_ALPHA, alpha_);
}
