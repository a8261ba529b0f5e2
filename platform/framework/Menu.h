#pragma once

// A menu object over a menu handle. Owner-drawn items are measured and drawn by the object the
// menu belongs to: a Wnd that owns a tracked menu hands its WM_MEASUREITEM and WM_DRAWITEM for
// menus to the Menu object holding the item (MeasureItem, DrawItem).

#include <platform/user/User.h>

namespace fw {

class Menu {
public:
    Menu();
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    win::BOOL CreatePopupMenu();
    win::BOOL Attach(win::HMENU menu);
    // Lets go of the handle without destroying the menu.
    win::HMENU Detach();
    win::BOOL DestroyMenu();
    win::BOOL AppendMenu(win::UINT flags, win::UINT_PTR id = 0, const char* text = nullptr);
    win::BOOL TrackPopupMenu(win::UINT flags, int x, int y, win::HWND owner);
    win::HMENU GetSafeHmenu() const { return m_hMenu; }
    operator win::HMENU() const { return m_hMenu; }

    virtual void MeasureItem(win::MEASUREITEMSTRUCT*) {}
    virtual void DrawItem(win::DRAWITEMSTRUCT*) {}

    static Menu* FromHandle(win::HMENU menu);
    // The object holding the owner-drawn item of this command, for WM_MEASUREITEM (which names no
    // menu); null when none does.
    static Menu* HoldingItem(win::UINT id);

    win::HMENU m_hMenu = nullptr;
};

} // namespace fw
