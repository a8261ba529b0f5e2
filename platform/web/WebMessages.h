#pragma once

// Private messages of the web engine's windows.

#include <platform/user/UserTypes.h>

namespace win::web {

// Posted to a browser window by its page session: the page called window.close(). No parameters.
inline constexpr UINT kWebClose = WM_APP + 0x3A2;
// Posted to a browser window when a new screencast frame waits to be painted. No parameters.
inline constexpr UINT kWebFrame = WM_APP + 0x3A3;
// The load time-out's timer on a browser window.
inline constexpr UINT_PTR kLoadTimerId = 0x5A57;

} // namespace win::web
