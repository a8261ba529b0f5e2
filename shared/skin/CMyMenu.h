#pragma once

// The notifier's owner-drawn popup menu: every item 71 x 16 pixels, its text (the item data) on
// a light face, the selected item framed in dark blue with a lilac centre, the default item in
// the bold cut of the device context's font.

#include <platform/framework/Menu.h>

class CMyMenu : public fw::Menu {
public:
    static constexpr int kItemWidth = 71;
    static constexpr int kItemHeight = 16;
    static constexpr win::COLORREF kFace = win::RGB(0xF9, 0xF8, 0xF7);
    static constexpr win::COLORREF kSelectedFrame = win::RGB(0x0A, 0x24, 0x6A);
    static constexpr win::COLORREF kSelectedFace = win::RGB(0xCB, 0x99, 0xFF);
    static constexpr int kTextLeft = 5;
    static constexpr int kTextTop = 2;

    CMyMenu() = default;
    // The user of the menu destroys it: the handle is let go, not destroyed.
    ~CMyMenu() override;

    void MeasureItem(win::MEASUREITEMSTRUCT* item) override;
    void DrawItem(win::DRAWITEMSTRUCT* item) override;
};
