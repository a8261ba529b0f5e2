/*
 * Answers monitor, work-area, screen-metric and version queries for a desktop with a single
 * monitor, so every monitor handle these calls return is the one constant handle or null. The
 * screen and work rectangles are read from the desktop layer on every call. Point and window
 * lookups are turned into rectangles and passed through ForRect. GetMonitorInfo accepts only that
 * constant handle. The work area is written back as a setting, and a setting can also override the
 * reported version.
 */
#include "UserInternal.h"

#include <platform/base/Errors.h>

#include <cstdio>
#include <cstring>

namespace win {

namespace {

// The one monitor of a session.
const HMONITOR kPrimaryMonitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001));
// These are the only two values dwOSVersionInfoSize may hold. GetVersionEx rejects any other and
// clears that many bytes of the caller's record.
constexpr DWORD kVersionInfoSize = 148;
constexpr DWORD kVersionInfoExSize = 156;

// A rectangle that meets the screen maps to the one monitor. One fully off screen does too, unless
// the caller asked for MONITOR_DEFAULTTONULL: {-50,-50,-10,-10} with MONITOR_DEFAULTTONEAREST
// still gets the handle.
HMONITOR ForRect(const RECT& rect, DWORD flags)
{
    RECT screen = desktop::ScreenRect();
    RECT overlap;
    if (IntersectRect(&overlap, &rect, &screen) || flags != MONITOR_DEFAULTTONULL)
        return kPrimaryMonitor;
    return nullptr;
}

} // namespace

// A null rectangle gives null whatever the flags.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) { return rect ? ForRect(*rect, flags) : nullptr; }

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    // The point becomes a one-pixel rectangle. On a screen spanning x 0 to 1920, (1919,0) meets it
    // and (1920,0) does not.
    RECT r{point.x, point.y, point.x + 1, point.y + 1};
    return ForRect(r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r;
    // A window whose rectangle cannot be read still gets the monitor, unless null was asked for.
    if (!GetWindowRect(hwnd, &r))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : kPrimaryMonitor;
    // An empty rectangle never intersects anything, so it is widened to one pixel at its top-left
    // corner.
    if (r.right == r.left || r.bottom == r.top) {
        r.right = r.left + 1;
        r.bottom = r.top + 1;
    }
    return ForRect(r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info)
{
    // A cbSize larger than MONITORINFO passes, but only the base fields are written.
    if (monitor != kPrimaryMonitor || !info || info->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = desktop::ScreenRect();
    info->rcWork = desktop::WorkArea();
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT, LPVOID pvparam, UINT)
{
    // Only the work area can be read or set; the other two arguments are ignored.
    if (action == SPI_GETWORKAREA && pvparam) {
        *static_cast<RECT*>(pvparam) = desktop::WorkArea();
        return TRUE;
    }
    if (action == SPI_SETWORKAREA && pvparam) {
        const auto* r = static_cast<const RECT*>(pvparam);
        char text[64];
        // The rectangle is stored as text such as "0,0,1920,1040", and the setting's success
        // becomes the BOOL result.
        std::snprintf(text, sizeof text, "%d,%d,%d,%d", r->left, r->top, r->right, r->bottom);
        return desktop::SetSetting("work-area", text);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

int GetSystemMetrics(int index)
{
    RECT screen = desktop::ScreenRect();
    RECT work = desktop::WorkArea();
    switch (index) {
    case SM_CXSCREEN:
        return screen.right - screen.left;
    case SM_CYSCREEN:
        return screen.bottom - screen.top;
    case SM_CXFULLSCREEN:
        return work.right - work.left;
    case SM_CYFULLSCREEN:
        return work.bottom - work.top;
    case SM_CMONITORS:
        return 1;
    default:
        return user::FrameMetric(index);
    }
}

// Nothing is animated on this desktop: the call checks its arguments and the caller's window
// goes straight to where it ends.
BOOL DrawAnimatedRects(HWND hwnd, int, const RECT* from, const RECT* to)
{
    if (!from || !to || (hwnd && !IsWindow(hwnd))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL GetVersionEx(OSVERSIONINFO* info)
{
    if (!info || (info->dwOSVersionInfoSize != kVersionInfoSize && info->dwOSVersionInfoSize != kVersionInfoExSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // These defaults stand when the os-version setting is absent or matches neither form.
    DWORD major = 5, minor = 1, build = 2600, platform = VER_PLATFORM_WIN32_NT;
    std::string text = desktop::Setting("os-version");
    unsigned a = 0, b = 0, c = 0, p = VER_PLATFORM_WIN32_NT;
    // "5.2.3790 2", "5.2 2" and "5.2" all read; a build number is optional.
    if (std::sscanf(text.c_str(), "%u.%u.%u %u", &a, &b, &c, &p) >= 3 ||
        (c = 0, p = VER_PLATFORM_WIN32_NT, std::sscanf(text.c_str(), "%u.%u %u", &a, &b, &p) >= 2)) {
        major = a;
        minor = b;
        build = c;
        platform = p;
    }
    DWORD size = info->dwOSVersionInfoSize;
    // Everything after the size field is zeroed before the four numbers are written, including the
    // extra bytes of the larger size.
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = platform;
    return TRUE;
}

} // namespace win
