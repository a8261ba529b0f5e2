#pragma once

// The keys of a tracked popup menu, inside the window layer: what a key does to the menu's
// highlighted item, apart from the menu's window so that the rules stand alone.

#include <platform/user/UserTypes.h>

#include <string>
#include <vector>

namespace win::user {

struct MenuKeyItem {
    bool separator = false;
    bool selectable = false; // enabled, not a submenu, with a command
    std::string text;        // its label, with '&' before the mnemonic
};

struct MenuKeyAnswer {
    int hot = -1;        // the item highlighted after the key
    bool close = false;  // the menu ends without a choice
    bool choose = false; // the menu ends choosing the hot item
    bool used = false;   // the key meant something to the menu
};

// Down and Up move over every item but separators, wrapping; Home and End go to the ends; Enter
// chooses a selectable hot item; Escape, Alt and F10 close. A character (WM_CHAR) is a mnemonic: the
// one item it names is chosen (highlighted only when it is greyed); several that share it are
// visited in turn.
MenuKeyAnswer MenuKey(const std::vector<MenuKeyItem>& items, int hot, UINT message, WPARAM key);

// How a menu opened from a menu bar ended: with a command, with Left or Right (step -1 or 1: the
// bar opens its neighbour), with Escape (back to the bar), or otherwise (all zero: the bar is left).
struct BarPopupEnd {
    UINT chosen = 0;
    int step = 0;
    bool escaped = false;
};

// Tracks a bar's submenu with its top-left corner at the screen point (x, y); with select_first,
// as when the keyboard opened it, its first item starts highlighted.
BarPopupEnd TrackBarPopup(HMENU menu, int x, int y, HWND owner, bool select_first);

} // namespace win::user
