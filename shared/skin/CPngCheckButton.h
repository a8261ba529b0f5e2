#pragma once

// A button with a second strip for its checked state. Each click flips the flag before the
// command is posted, so the parent reads the new state when the command arrives.

#include <shared/skin/CPngButton.h>

class CPngCheckButton : public CPngButton {
public:
    CPngCheckButton(win::UINT command_id, win::UINT normal_png_id, win::UINT checked_png_id);
    ~CPngCheckButton() override;

    // Sets the flag and the matching picture; redraws with erasing when asked.
    void SetCheck(win::BOOL checked, win::BOOL redraw);
    win::BOOL GetCheck() const { return m_checked; }

protected:
    void OnLButtonUp(win::POINT point) override;

private:
    void ShowPictureOfFlag();

    // Both pictures are owned here; m_picture points at one of them.
    win::Gdiplus::Bitmap* m_normal_picture;
    win::Gdiplus::Bitmap* m_checked_picture;
    win::BOOL m_checked = win::FALSE;
};
