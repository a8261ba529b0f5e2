#pragma once

// Where the browser finds what it loads into each of its windows: browser helper objects and
// toolbar bands registered by CLSID on the machine, which bands the user keeps shown, and the
// context-menu entries registered for the user. All reads; the registrations belong to the
// programs that install them.

#include <platform/com/Guid.h>

#include <string>
#include <vector>

namespace browser {

inline constexpr const char* kHelperObjectsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
inline constexpr const char* kToolbarKey = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
// Per user: one REG_DWORD per band CLSID, nonzero while the user keeps that band shown.
inline constexpr const char* kShownBandsKey = "Software\\Microsoft\\Internet Explorer\\Toolbar\\WebBrowser";
inline constexpr const char* kMenuExtKey = "Software\\Microsoft\\Internet Explorer\\MenuExt";

// Sub-key names of the helper-object key that are CLSIDs, in registry order.
std::vector<win::CLSID> RegisteredHelperObjects();
// Value names of the toolbar key that are CLSIDs, in registry order.
std::vector<win::CLSID> RegisteredBands();
bool BandShown(const win::CLSID& band);
void SetBandShown(const win::CLSID& band, bool shown);

// The kinds of context menu, one bit each as an entry's Contexts value names those it shows in.
enum MenuContext : win::DWORD {
    kMenuContextDefault = 0x01,
    kMenuContextImage = 0x02,
    kMenuContextControl = 0x04,
    kMenuContextTable = 0x08,
    kMenuContextTextSelection = 0x10,
    kMenuContextAnchor = 0x20,
};
inline constexpr win::DWORD kMenuContextAll = 0x3F;

struct MenuEntry {
    std::string text;    // the key's name, shown in the menu
    std::string address; // its default value: the page that runs when the entry is chosen
    win::DWORD contexts = kMenuContextAll; // its Contexts value; an entry without one shows in every menu
    bool ShowsIn(win::DWORD context) const { return (contexts & context) != 0; }
};
std::vector<MenuEntry> MenuExtEntries();

} // namespace browser
