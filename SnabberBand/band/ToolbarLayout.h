#pragma once

// The band's buttons and where they stand: the toolbar's model, apart from its window, so that
// options, layout and hit tests are plain functions. The toolbar window paints and clicks by it.
//
// The common toolbar control is not part of our platform yet, so the band's toolbar is a window
// of its own drawn from this model; its notifications to the message window keep the common
// control's form (WM_COMMAND with the button's id, WM_NOTIFY TBN_DROPDOWN for an arrow).

#include <platform/base/Types.h>

#include <string>
#include <vector>

namespace zunt {

enum ButtonId : int {
    kButtonLogo = 2001,
    kButtonHidden = 2002,
    kButtonContent = 2003,
    kButtonPicture = 2004,
    kButtonBlog = 2005,
    kButtonAddress = 2006,
    kSeparatorWrite = 2007,
    kButtonWrite = 2008,
    kSeparatorSearch = 2009,
    kSeparatorSearchBox = 2010,
    kButtonSearch = 2011,
};

// ButtonFlag bits.
inline constexpr win::DWORD kFlagContent = 1, kFlagPicture = 2, kFlagBlog = 4, kFlagAddress = 8, kFlagWrite = 16,
                            kFlagSearch = 32;
inline constexpr win::DWORD kDefaultButtonFlag = 255;

inline constexpr int kToolbarHeight = 24;
inline constexpr int kLogoWidth = 61;
inline constexpr int kSeparatorWidth = 8;
inline constexpr int kTextButtonWidth = 66;
inline constexpr int kIconButtonWidth = 29;
inline constexpr int kDropArrowWidth = 13;
inline constexpr int kSearchButtonWidth = 84;
inline constexpr int kSearchBoxMin = 50;
inline constexpr int kSearchBoxMax = 120;

// The common toolbar's drop-down notification, sent as WM_NOTIFY.
inline constexpr win::UINT kTbnDropDown = static_cast<win::UINT>(-710);
struct ToolbarNotify {
    win::HWND hwndFrom;
    win::UINT_PTR idFrom;
    win::UINT code;
    int iItem; // the button
};

struct ToolbarButton {
    int id;
    int image;          // index into the band's icons, -1 for none
    bool separator;
    bool dropdown;
    bool visible = true;
    std::string text;   // the label in the text layout
    win::RECT rect{};   // in the toolbar's client coordinates, empty while hidden
};

class ToolbarLayout {
public:
    ToolbarLayout();

    // Shows, hides and labels the buttons by the member's options, then lays them out.
    void Apply(win::DWORD button_type, win::DWORD button_flag, int width);
    // Places the buttons left to right; the search box takes what is left, 50 to 120 pixels.
    void Place(int width);
    ToolbarButton* Find(int id);
    const std::vector<ToolbarButton>& Buttons() const { return buttons_; }
    // The button at a point and whether the point is on its drop-down arrow; null for none.
    const ToolbarButton* HitTest(win::POINT point, bool* on_arrow) const;
    bool TextLayout() const { return button_type_ == 0; }
    bool SearchShown() const { return (button_flag_ & kFlagSearch) != 0; }
    void SetSearchLabel(const std::string& label);

private:
    int WidthOf(const ToolbarButton& button) const;

    std::vector<ToolbarButton> buttons_;
    win::DWORD button_type_ = 0;
    win::DWORD button_flag_ = kDefaultButtonFlag;
};

} // namespace zunt
