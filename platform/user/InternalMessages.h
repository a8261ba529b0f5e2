#pragma once

// The window layer's own messages, below WM_USER where no program of ours defines any. Each is
// made by the window layer only; a program that sends or posts one of these numbers reaches the
// window procedure with an ordinary message that the default procedure ignores.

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
// The injector, queued as input (never a message) when the mouse left the window; none; none.
inline constexpr UINT kMouseLeft = 0x03FE;

} // namespace win::user
