/*
 * Keeps the band's buttons as a list in toolbar order, turns the member's ButtonType and
 * ButtonFlag into which buttons show and what they say, and lays the shown ones out left to right,
 * 24 pixels high. Apply stores the options before calling Place, because WidthOf reads the stored
 * button type. HitTest reads the rectangles Place left behind. Find hands out pointers into the
 * list, so they stay valid only while the list is not resized.
 */
#include "ToolbarLayout.h"

#include <algorithm>

using namespace win;

namespace zunt {

namespace {

struct Label {
    int id;
    DWORD flag;
    const char* text;
};
// Only these five buttons follow their own flag bit. The logo is never hidden by Apply, and the
// search group follows kFlagSearch as one.
constexpr Label kLabels[] = {
    {kButtonContent, kFlagContent, "내용"}, {kButtonPicture, kFlagPicture, "캡쳐"}, {kButtonBlog, kFlagBlog, "블로그"},
    {kButtonAddress, kFlagAddress, "주소"}, {kButtonWrite, kFlagWrite, "글쓰기"},
};

} // namespace

ToolbarLayout::ToolbarLayout()
{
    // Fields run id, image, separator, dropdown, visible, text, rect. The entries' order is the
    // left-to-right order Place uses. The logo, hidden, picture and search buttons carry drop-down
    // arrows.
    buttons_ = {
        {kButtonLogo, -1, false, true, true, {}, {}},     {kButtonHidden, 0, false, true, true, {}, {}},   {kButtonContent, 1, false, false, true, {}, {}},
        {kButtonPicture, 2, false, true, true, {}, {}},   {kButtonBlog, 3, false, false, true, {}, {}},    {kButtonAddress, 4, false, false, true, {}, {}},
        {kSeparatorWrite, -1, true, false, true, {}, {}}, {kButtonWrite, 5, false, false, true, {}, {}},   {kSeparatorSearch, -1, true, false, true, {}, {}},
        {kSeparatorSearchBox, -1, true, false, true, {}, {}}, {kButtonSearch, -1, false, true, true, {}, {}},
    };
}

ToolbarButton* ToolbarLayout::Find(int id)
{
    auto it = std::find_if(buttons_.begin(), buttons_.end(), [id](const ToolbarButton& b) { return b.id == id; });
    // Null for an unknown id; every id this file passes is one of the constructor's, so those
    // lookups always succeed.
    return it == buttons_.end() ? nullptr : &*it;
}

void ToolbarLayout::SetSearchLabel(const std::string& label) { Find(kButtonSearch)->text = label; }

void ToolbarLayout::Apply(DWORD button_type, DWORD button_flag, int width)
{
    button_type_ = button_type;
    button_flag_ = button_flag;
    Find(kButtonHidden)->visible = false;
    for (const Label& label : kLabels) {
        ToolbarButton* b = Find(label.id);
        b->visible = (button_flag & label.flag) != 0;
        // The icon layout clears each label, so only pictures show.
        b->text = button_type == 0 ? label.text : "";
    }
    // The write separator shows only in the text layout, and only when the write button does.
    Find(kSeparatorWrite)->visible = (button_flag & kFlagWrite) && button_type == 0;
    for (int id : {kSeparatorSearch, kSeparatorSearchBox, kButtonSearch})
        Find(id)->visible = (button_flag & kFlagSearch) != 0;
    Place(width);
}

// For example, the picture button is 66 + 13 = 79 wide in the text layout and 29 + 13 = 42 in the
// icon layout, while the blog button is 66 or 29.
int ToolbarLayout::WidthOf(const ToolbarButton& b) const
{
    if (b.id == kButtonLogo)
        return kLogoWidth + kDropArrowWidth;
    if (b.id == kButtonSearch)
        return kSearchButtonWidth + kDropArrowWidth;
    if (b.separator)
        return kSeparatorWidth;
    const int face = button_type_ == 0 ? kTextButtonWidth : kIconButtonWidth;
    return face + (b.dropdown ? kDropArrowWidth : 0);
}

void ToolbarLayout::Place(int width)
{
    int used = 0;
    for (const ToolbarButton& b : buttons_)
        if (b.visible && b.id != kSeparatorSearchBox)
            used += WidthOf(b);
    // With flag 255 in the text layout, the other visible items sum to 530. A toolbar 600 wide
    // gives the box 70. At 500 wide the remainder is -30 and is clamped to 50, so the row runs
    // past the toolbar's width.
    const int box = std::clamp(width - used, kSearchBoxMin, kSearchBoxMax);
    int x = 0;
    for (ToolbarButton& b : buttons_) {
        if (!b.visible) {
            // Hidden buttons take no room and keep an empty rectangle.
            b.rect = {};
            continue;
        }
        const int w = b.id == kSeparatorSearchBox ? box : WidthOf(b);
        b.rect = {x, 0, x + w, kToolbarHeight};
        x += w;
    }
}

const ToolbarButton* ToolbarLayout::HitTest(POINT point, bool* on_arrow) const
{
    for (const ToolbarButton& b : buttons_) {
        // Separators, including the search box's slot, are never hit. Rectangles are half-open, so
        // a point on the right or bottom edge belongs to the next button. on_arrow must be
        // non-null, and it is written only when a button is found.
        if (!b.visible || b.separator || point.x < b.rect.left || point.x >= b.rect.right || point.y < b.rect.top ||
            point.y >= b.rect.bottom)
            continue;
        *on_arrow = b.dropdown && point.x >= b.rect.right - kDropArrowWidth;
        return &b;
    }
    return nullptr;
}

} // namespace zunt
