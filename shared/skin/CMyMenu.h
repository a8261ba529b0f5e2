#pragma once

// The notifier's owner-drawn popup menu: every item 71 x 16 pixels (wider only for a label that
// would not fit), its label on a light face, the selected item framed in dark blue with a lilac
// centre, the default item in the bold cut of the device context's font, a checked item with a
// tick at its right end in the label's ink.

#include <platform/framework/Menu.h>

#include <string>

class CMyMenu : public fw::Menu {
public:
    static constexpr int kItemWidth = 71;
    static constexpr int kItemHeight = 16;
    static constexpr win::COLORREF kFace = win::RGB(0xF9, 0xF8, 0xF7);
    static constexpr win::COLORREF kSelectedFrame = win::RGB(0x0A, 0x24, 0x6A);
    static constexpr win::COLORREF kSelectedFace = win::RGB(0xCB, 0x99, 0xFF);
    static constexpr int kTextLeft = 5;
    static constexpr int kTextTop = 2;
    // The tick's box: this wide and high, this far from the item's right edge, centred in height.
    static constexpr int kCheckSize = 8;
    static constexpr int kCheckRight = 4;

    CMyMenu() = default;
    // The user of the menu destroys it: the handle is let go, not destroyed.
    ~CMyMenu() override;

    // The label of an owner-drawn item: the text its item data points at when the menu's user
    // gave one, else the menu's own string for the item (an item turned owner-drawn keeps it).
    // Every owner-drawn menu of the notifier and the band takes its labels here.
    static std::string ItemLabel(const win::DRAWITEMSTRUCT* item);

    void MeasureItem(win::MEASUREITEMSTRUCT* item) override;
    void DrawItem(win::DRAWITEMSTRUCT* item) override;

private:
    // One device context in the menu font measures every label of the menu; made by the first
    // label that needs it, deleted with the menu object.
    win::HDC MeasuringDC();

    win::HDC m_measuring = nullptr;
    win::HGDIOBJ m_measuring_font = nullptr;
};
