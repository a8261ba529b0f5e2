#pragma once

// The window layer's own messages, below WM_USER where no program of ours defines any. Each is
// made by the window layer only; a program that sends or posts one of these numbers reaches the
// window procedure with an ordinary message that the default procedure ignores.

#include <platform/user/UserTypes.h>

namespace win::user {

// Posted by SetActiveWindow or SetForegroundWindow of another thread or process to the window it
// took the foreground from; lParam: the new foreground window; no result.
inline constexpr UINT kDeactivated = 0x03F9;
// Posted by SetForegroundWindow of another thread or process to the window to activate; no
// parameters, no result.
inline constexpr UINT kActivateRequest = 0x03FA;
// Sent by SetWindowPos of another thread of this process; lParam: the sender's WINDOWPOS (valid
// while the sender waits); result: SetWindowPos's.
inline constexpr UINT kSetWindowPos = 0x03FB;
// Sent by ShowWindow of another thread of this process; wParam: the show command; result:
// ShowWindow's.
inline constexpr UINT kShowWindow = 0x03FC;
// Queued as input (never as a message) by the injector when the mouse went to another window;
// the receiving thread sends WM_MOUSELEAVE when the window tracks it.
inline constexpr UINT kMouseLeft = 0x03FE;

} // namespace win::user
