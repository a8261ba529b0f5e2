#pragma once

// The main window's values under HKCU "Software\Orvane\Zunt\Tivaro" (REG_DWORD), read the way
// the application's profile functions read them, and the rule that keeps a saved place on the
// screen, which the panels beside the main window follow too.

#include <platform/base/Types.h>

namespace MainWindowSettings {

int Read(const char* name, int fallback);
void Write(const char* name, int value);

// The rectangle moved (not resized, unless it is larger than the area) so that it lies inside
// the work area; a rectangle already inside is left as it is.
win::RECT KeepInside(const win::RECT& rect, const win::RECT& work);

// The work area of the monitor that MonitorFromRect picks for the rectangle with monitor_flag;
// when it picks none, the system's work area, and failing that the whole screen.
win::RECT WorkAreaNear(const win::RECT& rect, win::DWORD monitor_flag);

} // namespace MainWindowSettings
