#pragma once

// The window layer's own messages, below WM_USER where no program of ours defines any.
// The requests to run SetWindowPos or ShowWindow are honoured only when the window layer of this
// process made them: the same numbers sent or posted by a program are ordinary messages that the
// default procedure ignores. The activation notices cross processes by design and carry nothing
// but window handles, which their handlers check.

#include <platform/user/UserTypes.h>

namespace win::user {

// Sender; parameters; result.
// SetActiveWindow or SetForegroundWindow of another thread, posted; lParam: the new foreground; none.
inline constexpr UINT kDeactivated = 0x03F9;
// SetForegroundWindow of another thread or process, posted to the window to activate; none; none.
inline constexpr UINT kActivateRequest = 0x03FA;
// SetWindowPos of another thread of this process; lParam: the sender's WINDOWPOS*; SetWindowPos's.
inline constexpr UINT kSetWindowPos = 0x03FB;
// ShowWindow of another thread of this process; wParam: the show command; ShowWindow's.
inline constexpr UINT kShowWindow = 0x03FC;
// The injector, queued as input (never a message): files let go over the window; wParam: the
// number of the list the injector left in the session's "drops" folder; none.
inline constexpr UINT kDropFiles = 0x03FD;
// The injector, queued as input (never a message): the window placed where the display's window
// manager put it; pt: the new top-left corner; wParam: width in the low, height in the high 32
// bits; none.
inline constexpr UINT kPlaceWindow = 0x03F8;
// The injector, queued as input (never a message) when the mouse left the window; none; none.
inline constexpr UINT kMouseLeft = 0x03FE;

} // namespace win::user
