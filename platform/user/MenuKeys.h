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
// chooses a selectable hot item; Escape and Alt close. A character (WM_CHAR) is a mnemonic: the
// one item it names is chosen (highlighted only when it is greyed); several that share it are
// visited in turn.
MenuKeyAnswer MenuKey(const std::vector<MenuKeyItem>& items, int hot, UINT message, WPARAM key);

} // namespace win::user
