/*
 * Reads and writes integer settings as DWORD values under the service's settings key for the
 * current user, and fits window rectangles onto the screen. WorkAreaNear finds the work area for a
 * rectangle, and KeepInside moves the rectangle into that area.
 */
#include "MainWindowSettings.h"

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>

#include <algorithm>

using namespace win;

namespace MainWindowSettings {

int Read(const char* name, int fallback)
{
    // Any read failure, or a stored value of another type, gives the fallback.
    DWORD value = 0, type = 0, size = sizeof value;
    if (SHGetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, &type, &value, &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return static_cast<int>(value);
}

void Write(const char* name, int value)
{
    DWORD v = static_cast<DWORD>(value);
    SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_DWORD, &v, sizeof v);
}

RECT KeepInside(const RECT& rect, const RECT& work)
{
    const LONG w = rect.right - rect.left;
    // Height is cut to the work area's height but width is not. The std::max keeps clamp's upper
    // bound at or above its lower one, so a rectangle wider than the area is pinned to the area's
    // left edge. For a work area 0 to 1000 and a rect at left 900 with width 300, left becomes
    // 700.
    const LONG h = std::min(rect.bottom - rect.top, work.bottom - work.top);
    LONG left = std::clamp(rect.left, work.left, std::max(work.left, work.right - w));
    LONG top = std::clamp(rect.top, work.top, std::max(work.top, work.bottom - h));
    return RECT{left, top, left + w, top + h};
}

RECT WorkAreaNear(const RECT& rect, DWORD monitor_flag)
{
    // Falls back from the monitor's work area to the primary work area, and then to the full
    // screen size.
    if (HMONITOR monitor = MonitorFromRect(&rect, monitor_flag)) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfo(monitor, &info))
            return info.rcWork;
    }
    RECT work{};
    if (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0))
        return work;
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

} // namespace MainWindowSettings
