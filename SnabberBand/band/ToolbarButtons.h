#pragma once

// The band's eleven buttons on the common toolbar control: what each one is (image, drop-down,
// width), which of them the member's options show and how they are labelled, and the room the
// search box gets. Kept apart from the band's window so that anything holding a toolbar of the
// common control, the band itself or a test that needs to know where a button stands, lays the
// same buttons out the same way.

#include <platform/user/ImageList.h>
#include <platform/user/User.h>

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
inline constexpr int kSearchBoxMin = 50;
inline constexpr int kSearchBoxMax = 120;
// The pictures of bitmap 206: eight of 21 x 16, blue where transparent.
inline constexpr int kButtonImageWidth = 21;
inline constexpr int kButtonImageHeight = 16;
inline constexpr win::COLORREF kButtonImageKey = win::RGB(0, 0, 255);
inline constexpr int kButtonBitmap = 206;
// Picture 7 is empty: the search button keeps the room its mark is drawn in.
inline constexpr int kImageSearchRoom = 7;
inline constexpr int kImageClickCapture = 2;
inline constexpr int kImageDragCapture = 6;

// The font of the band's labels and search box; the caller deletes it.
win::HFONT CreateBandFont();
// Fills an empty toolbar with the eleven buttons (picture 6 on the picture button for the drag
// capture), the drop-down arrows, the logo's width and the search box's separator.
void AddBandButtons(win::HWND toolbar, win::HIMAGELIST images, win::DWORD capture_type);
// Hides, shows and labels the buttons by ButtonType and ButtonFlag: text labels for type 0,
// pictures with tooltips otherwise.
void ApplyButtonOptions(win::HWND toolbar, win::DWORD button_type, win::DWORD button_flag);
// The search box's width in a toolbar `width` wide: what the buttons around it leave, 50 to 120
// pixels; 0 when the options hide it.
int SearchBoxWidth(win::HWND toolbar, int width, win::DWORD button_flag);
// The search button's label: the current search kind's menu text.
void SetSearchLabel(win::HWND toolbar, const char* label);
// The search box's separator takes that width.
void SetSearchBoxWidth(win::HWND toolbar, int width);
// Button id's rectangle in the toolbar's client area; empty while it is hidden.
win::RECT ButtonRect(win::HWND toolbar, int id);

} // namespace zunt
