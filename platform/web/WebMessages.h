#pragma once

// Private messages of the web engine's windows.

#include <platform/user/UserTypes.h>

namespace win::web {

// Posted to a browser window by its page session: the page called window.close(). No parameters.
inline constexpr UINT kWebClose = WM_APP + 0x3A2;
// Posted to a browser window when a new screencast frame waits to be painted. No parameters.
inline constexpr UINT kWebFrame = WM_APP + 0x3A3;
// Sent to a browser window (a registered message, so that the tools of the session can ask it
// too): how many frames of its page the window has painted that show the top document as it now
// is: arrived after the document first painted its content and after its title last changed. 0
// while the window still shows an earlier document or state, or a new one not painted yet. No
// parameters.
inline constexpr char kFramesShownMessage[] = "ZuntWebFramesShown";
// The load time-out's timer on a browser window.
inline constexpr UINT_PTR kLoadTimerId = 0x5A57;

} // namespace win::web
