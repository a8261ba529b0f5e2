#pragma once

// The property sheet's tab strip, inside the window layer.

#include <platform/user/UserTypes.h>

#include <string>

namespace win::user {

LRESULT SheetTabsProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Adds a tab with this title at the end.
void SheetTabsAdd(HWND tabs, const std::string& title);
// The height of the row of tabs above the body.
int SheetTabsHeight();

} // namespace win::user
