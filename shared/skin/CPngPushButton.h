#pragma once

// A button that can be latched down: while pushed it shows its pressed part whatever the mouse
// does, and presses and releases on it are ignored.

#include <shared/skin/CPngButton.h>

class CPngPushButton : public CPngButton {
public:
    using CPngButton::CPngButton;

    // Redraws without erasing: the pressed part covers the whole button.
    void SetPushed(win::BOOL pushed);
    win::BOOL GetPushed() const { return m_pushed; }

protected:
    void OnLButtonDown(win::POINT point) override;
    void OnLButtonUp(win::POINT point) override;
    int PartToDraw() const override { return m_pushed ? kPressed : m_state; }

private:
    win::BOOL m_pushed = win::FALSE;
};
