/*
 * Turns a press into a drop-down menu: OnLButtonDown paints the pressed part, loads the skin
 * module's menu, makes the selected submenu owner-drawn, runs TrackPopupMenu until it returns a
 * command, and posts that command to the parent. EndPress then restores hover or normal from where
 * the cursor is.
 */
#include <shared/skin/CPngArrowButton.h>

#include <platform/resources/Resource.h>
#include <platform/user/Menu.h>
#include <shared/skin/SkinImage.h>

using namespace win;

namespace {

// The template table behind a RT_MENU resource of the module, as a menu.
HMENU LoadModuleMenu(HMODULE module, WORD id)
{
    // Any step that fails leaves a null, so a missing resource yields a null menu.
    HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_MENU);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return nullptr;
    return LoadMenuIndirect(static_cast<const MENUTEMPLATEITEM*>(bytes),
                            SizeofResource(module, found) / sizeof(MENUTEMPLATEITEM));
}

} // namespace

// Any selector but 1 becomes 0, which keeps kSubmenuOfSelector indexed in range: 5 opens submenu
// 1.
CPngArrowButton::CPngArrowButton(UINT command_id, UINT png_id, int menu_selector)
    : CPngButton(command_id, png_id), m_menu_selector(menu_selector == 1 ? 1 : 0)
{
}

void CPngArrowButton::OnLButtonDown(POINT)
{
    m_tracking = true;
    if (m_state == kHover)
        StopHoverTimer();
    SetState(kPressed);
    // Paints the pressed part now, before TrackPopupMenu's own loop holds the thread.
    UpdateWindow(m_hWnd);
    HMENU whole = nullptr;
    if (HMENU submenu = LoadOwnerDrawnSubmenu(&whole)) {
        if (UINT chosen = TrackMenu(submenu))
            PostCommand(chosen);
    }
    EndPress();
    // Destroying the whole menu frees the submenu taken from it too.
    if (whole)
        DestroyMenu(whole);
    Redraw(true);
}

HMENU CPngArrowButton::LoadOwnerDrawnSubmenu(HMENU* whole) const
{
    *whole = LoadModuleMenu(SkinModule(), kMenuResource);
    HMENU submenu = GetSubMenu(*whole, kSubmenuOfSelector[m_menu_selector]);
    int count = GetMenuItemCount(submenu);
    for (int i = 0; i < count; ++i) {
        UINT flags = GetMenuState(submenu, static_cast<UINT>(i), MF_BYPOSITION);
        ModifyMenu(submenu, static_cast<UINT>(i), MF_BYPOSITION | MF_OWNERDRAW | (flags & ~MF_POPUP),
                   GetMenuItemID(submenu, i), nullptr);
    }
    return submenu;
}

UINT CPngArrowButton::TrackMenu(HMENU submenu) const
{
    RECT button;
    GetWindowRect(m_hWnd, &button);
    // TPM_RETURNCMD makes TrackPopupMenu return the picked ID instead of sending WM_COMMAND, and
    // zero when the menu is dismissed.
    UINT flags = TPM_RIGHTBUTTON | TPM_RETURNCMD;
    int x = button.left - kLeftMenuShift;
    if (m_menu_selector == 1) {
        flags |= TPM_RIGHTALIGN;
        x = button.right;
    }
    HWND parent = GetParent(m_hWnd);
    return static_cast<UINT>(TrackPopupMenu(submenu, flags, x, button.bottom + kMenuDrop, 0, parent, nullptr));
}

void CPngArrowButton::EndPress()
{
    m_tracking = false;
    // The cursor may have moved during the menu loop. m_state changes here without a redraw, which
    // is left to the Redraw at the end of OnLButtonDown.
    if (CursorOverButton()) {
        m_state = kHover;
        StartHoverTimer();
    } else {
        m_state = kNormal;
    }
}
