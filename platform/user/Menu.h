#pragma once

// Popup menus: built item by item or from a template table, shown by TrackPopupMenu in a modal
// loop of the calling thread. Items may be owner-drawn: the owner window measures them with
// WM_MEASUREITEM and draws them with WM_DRAWITEM, as the skinned programs do.
//
// A window's menu bar lives in MenuBar.cpp, the keys inside a tracked menu (arrows, Home, End,
// Enter, Escape, mnemonics) in MenuKeys.cpp. Kept small: no cascading into submenus while
// tracking (a popup item is shown but not opened).

#include <platform/base/Types.h>
#include <platform/user/UserTypes.h>

namespace win {

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_END = 0x0080; // the last item of its level in a template
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_DEFAULT = 0x1000; // drawn bold; Enter in the menu, a double click on a tray icon
inline constexpr UINT MFS_CHECKED = MF_CHECKED;
inline constexpr UINT MFS_DEFAULT = MF_DEFAULT;

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020; // y is the menu's bottom edge
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_DEFAULT = 0x0020;

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem; // for menus, the HMENU
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

// One entry of a menu template: a C++ table declared as a RT_MENU resource. An MF_POPUP entry
// is followed by the entries of its submenu; MF_END marks the last entry of each level.
struct MENUTEMPLATEITEM {
    UINT flags;
    UINT id;
    LPCSTR text;
};

// The class of the window a tracked popup menu shows in.
inline constexpr const char* kPopupMenuClass = "#32768";
// Sizes of items that are not owner-drawn (and of owner-drawn ones the owner did not measure).
inline constexpr int kMenuItemHeight = 20;
inline constexpr int kMenuSeparatorHeight = 8;
inline constexpr int kMenuTextPadding = 12;
inline constexpr int kMenuMinimumWidth = 60;
// A template nests at most this deep.
inline constexpr int kMenuTemplateMaxDepth = 8;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP, id is the submenu, which the menu owns from here on. With MF_OWNERDRAW, text is
// the item's data, handed back in the owner-draw structures.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// -1 (as UINT) for a submenu or a position past the end.
UINT GetMenuItemID(HMENU menu, int position);
// The item's MF_ flags, or -1 (as UINT) when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The item's label: the characters copied (cut to fit, with a terminator), or with a null buffer
// the label's length; 0 when there is no such item. Owner-drawn items keep the label they had.
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// A menu from a template table (see MENUTEMPLATEITEM); NULL when the table is malformed.
// LoadMenu is this over the RT_MENU resource's bytes.
HMENU LoadMenuIndirect(const MENUTEMPLATEITEM* items, size_t count);

// Item states, found by command (in submenus too, as on Windows) or by position. EnableMenuItem
// takes MF_ENABLED, MF_GRAYED or MF_DISABLED and CheckMenuItem MF_CHECKED or MF_UNCHECKED; both
// give the item's previous state bits, or -1 (as UINT) when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Makes one item the menu's default (drawn bold), or none with -1 (as UINT).
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position);
// The default item's command (or position), -1 (as UINT) when there is none.
UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT flags);
// The RT_MENU resource of that name: a MENUTEMPLATEITEM table. NULL when it is missing or does
// not parse (ERROR_RESOURCE_DATA_NOT_FOUND).
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);

// Menu bars: a window with a caption shows its menu's items in a row below the caption; a click
// opens an item's submenu below it (its command comes as WM_COMMAND) or sends a plain item's
// command at once. The window's previous menu is returned, not destroyed.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);
inline constexpr int kMenuBarHeight = 19;
inline constexpr int HTMENU = 5;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117; // (submenu, MAKELPARAM(position, FALSE)) before it opens

// Shows the menu at (x, y) in screen coordinates, owned by `owner`, kept inside the work area
// (flipped to the left of or above the point where it would cross the right or bottom edge, as
// Windows does), and runs until an item is clicked, a button goes down outside the menu, Escape
// is pressed, the menu loses the capture or the owner goes away. With TPM_RETURNCMD the chosen
// command (0: none) is returned; otherwise the command is posted to the owner as WM_COMMAND and
// the result is TRUE. A WM_QUIT that arrives meanwhile ends the menu and is posted again.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);

} // namespace win
