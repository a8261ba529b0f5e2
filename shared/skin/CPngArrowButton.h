#pragma once

// A button whose press opens a drop-down menu below it: one of the submenus of the module's
// menu resource kMenuResource, chosen by the selector given at construction. The items are
// owner-drawn by the parent; the chosen command is posted to the parent as WM_COMMAND.

#include <shared/skin/CPngButton.h>

class CPngArrowButton : public CPngButton {
public:
    static constexpr win::WORD kMenuResource = 129;
    // Selector 0 opens submenu 1, left-aligned this far left of the button's left edge;
    // selector 1 opens submenu 2, right-aligned at the button's right edge.
    static constexpr int kLeftMenuShift = 17;
    static constexpr int kMenuDrop = 2;
    static constexpr int kSubmenuOfSelector[] = {1, 2};

    CPngArrowButton(win::UINT command_id, win::UINT png_id, int menu_selector);

    int GetMenuSelector() const { return m_menu_selector; }

protected:
    // Replaces the base press: the menu runs its own loop, so the button takes no capture.
    void OnLButtonDown(win::POINT point) override;

private:
    win::HMENU LoadOwnerDrawnSubmenu(win::HMENU* whole) const;
    win::UINT TrackMenu(win::HMENU submenu) const;
    void EndPress();

    int m_menu_selector;
};
