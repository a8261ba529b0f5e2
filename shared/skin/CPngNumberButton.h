#pragma once

// A button with a counter drawn over its picture, in the badge's orange, right of the icon.

#include <shared/skin/CPngButton.h>

class CPngNumberButton : public CPngButton {
public:
    // Where the number starts: this far right of the button's left edge, further for the two
    // commands whose pictures have a wider icon.
    static constexpr int kBadgeOffset = 48;
    static constexpr int kWideBadgeOffset = 58;
    static constexpr win::UINT kWideBadgeCommands[] = {2007, 2010};
    static constexpr int kBadgeFontHeight = 12;
    static constexpr int kBadgeFontWidth = 7;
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

    int m_number = 0;
    win::HFONT m_font = nullptr;
};
