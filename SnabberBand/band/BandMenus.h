#pragma once

// The band's drop-down menus, all from one menu resource of the library: the logo menu, the
// capture-type menu and the search-kind menu, in that order.

#include <platform/user/Menu.h>

#include <string>

namespace zunt {

inline constexpr int kBandMenuResource = 130;

enum class BandMenu { Logo = 0, CaptureType = 1, SearchKind = 2 };

// One of the menus, loaded afresh from the resource: the caller changes it as it likes, tracks
// it and lets it go with the object.
class LoadedBandMenu {
public:
    explicit LoadedBandMenu(BandMenu which);
    ~LoadedBandMenu();
    LoadedBandMenu(const LoadedBandMenu&) = delete;
    LoadedBandMenu& operator=(const LoadedBandMenu&) = delete;

    // Null when the resource is missing.
    win::HMENU Get() const { return popup_; }

private:
    win::HMENU whole_ = nullptr;
    win::HMENU popup_ = nullptr;
};

// A search kind's label, as its item reads in the search-kind menu (read into 1,024 bytes);
// empty for an identifier that is no item of the menu.
std::string SearchKindLabel(int kind);

} // namespace zunt
