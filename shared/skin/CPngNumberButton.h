#pragma once

// A button with a counter drawn over its picture, in the badge's orange, right of the icon.

#include <shared/skin/CPngButton.h>

#include <iterator>
#include <string>

class CPngNumberButton : public CPngButton {
public:
    // Where the number starts: this far right of the button's left edge, further for the two
    // commands whose pictures have a wider icon.
    static constexpr int kBadgeOffset = 48;
    static constexpr int kWideBadgeOffset = 58;
    static constexpr win::UINT kWideBadgeCommands[] = {2007, 2010};
    static constexpr int kBadgeFontHeight = 12;
    static constexpr int kBadgeFontWidth = 7;
    // A count too long for the badge's face is drawn in a narrower cut of it, down to the
    // narrowest whose digits still read; beyond the longest run of nines that fits with a plus,
    // the count shows as that run and the plus, so that no count reads as a smaller number.
    static constexpr int kBadgeFontWidths[] = {kBadgeFontWidth, 6, 5, 4};
    // Kept clear at the badge's right, inside the picture's rim.
    static constexpr int kBadgeRightMargin = 1;
    static constexpr win::COLORREF kBadgeColour = win::RGB(0xFF, 0x4E, 0x00);
    static constexpr const char* kBadgeFace = "Verdana";

    using CPngButton::CPngButton;
    ~CPngNumberButton() override;

    // Each redraws with erasing.
    void SetNumber(int number);
    void AddNumber(int number);
    void SubtractNumber(int number);
    int GetNumber() const { return m_number; }

    // The client rectangle the number is centred in vertically.
    win::RECT BadgeRect() const;

protected:
    void OnPaint() override;

private:
    void DrawBadge();
    win::HFONT Font(std::size_t cut);
    // What the badge shows for its count, and the cut it is drawn in.
    std::string BadgeText(std::size_t* cut);
    std::string Fitting(win::HDC hdc, const std::string& text, int room, std::size_t* cut);

    int m_number = 0;
    win::HFONT m_fonts[std::size(kBadgeFontWidths)] = {};
    bool m_shown = false;
    int m_shown_number = 0;
    std::string m_shown_text;
    std::size_t m_shown_cut = 0;
};
