#pragma once

// Input injected into the desktop session at screen points, routed as Windows routes real input:
// to the window that has the mouse captured, else to the deepest visible window under the point
// whose WM_NCHITTEST does not answer HTTRANSPARENT (outside a window's region the window below
// is hit); keys go to the foreground window's thread and there to its focus window. Each call
// returns once the receiving thread has taken the input and gone idle again, so that what the
// input started (a capture, a move loop) is in place for the next one; false when no window
// takes the input or its thread does not answer within kInputTimeoutMs.

#include <platform/base/Instrumented.h>
#include <platform/base/Types.h>

#include <string>
#include <vector>

namespace win::desktop {

// A bound on a thread that hangs: one that is only slower under a checker is waited for.
inline constexpr DWORD kInputTimeoutMs = 5000 * kInstrumentedSlowdown;

bool MouseMove(POINT point);
// message: WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP.
bool MouseButton(UINT message, POINT point);
bool Click(POINT point, bool right_button = false);
// Two left clicks as a member's double click: routed once, the four events follow one another
// within the double-click time, where two clicks, each routed through the session, can take
// longer than it apart on a busy machine.
bool DoubleClick(POINT point);
// Button down at `from`, `steps` moves along the line, button up at `to`.
bool Drag(POINT from, POINT to, int steps = 8);
// The wheel turned by `delta` (WHEEL_DELTA, 120, a notch; positive away from the user) with the
// pointer at `point`; like keys, it goes to the foreground window's focus window.
bool Wheel(POINT point, int delta);
bool Key(int virtual_key, bool down);
bool PressKey(int virtual_key);
// Each UTF-16 unit arrives as a WM_CHAR.
bool Type(const std::u16string& text);

// Files (Windows paths) let go at a screen point, as a drag of files from the shell ends: the
// window the point routes to takes them through the drop handler its process installed (the
// class library's drop targets); false when no window is there or its process has no handler.
bool DropFiles(POINT point, const std::vector<std::string>& paths);
// What a process does with files dropped on one of its windows (client point of hwnd); true
// when a target took them. The class library installs it.
using FileDropHandler = bool (*)(HWND hwnd, POINT point, const std::vector<std::string>& paths);
void SetFileDropHandler(FileDropHandler handler);

// A top-level window moved and sized to `rect` (screen coordinates) by its own thread, as a drag
// of its caption would, without activating it or changing its place in the z-order: how a
// window manager's move of the window's picture on a display reaches the session.
bool PlaceWindow(HWND hwnd, const RECT& rect);

// The window at a screen point that input would reach, with the hit-test code it answered.
HWND RouteMouse(POINT point, int* hit);

} // namespace win::desktop
