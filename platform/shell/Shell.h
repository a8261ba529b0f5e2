#pragma once

// The shell's notification area: icons that programs put into the taskbar's tray, kept in the
// desktop session so that every process of the session (and the `desktop` tool) sees them.
//
// Chosen here:
// - Shell_NotifyIcon copies the pixels of an icon (its image nearest the strip's size) into the
//   session, so an icon may be destroyed once it was added or modified.
// - A record belongs to its window: the callback message goes to that window, and an icon whose
//   window is gone (destroyed, or its process ended) is dropped whenever it is met.
// - The taskbar is a strip drawn by the desktop below the work area, not a window: no
//   Shell_TrayWnd exists, and the callback message is posted (as the system's taskbar does).
// - No balloons, no icon versions, no focus or state flags.

#include <platform/base/Types.h>
#include <platform/user/Icon.h>

#include <cstdint>
#include <string>
#include <vector>

namespace win {

inline constexpr DWORD NIM_ADD = 0x0;
inline constexpr DWORD NIM_MODIFY = 0x1;
inline constexpr DWORD NIM_DELETE = 0x2;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

inline constexpr int kNotifyTipChars = 128;

struct NOTIFYICONDATA {
    DWORD cbSize = sizeof(NOTIFYICONDATA);
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    char szTip[kNotifyTipChars] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    char szInfo[256] = {};
    UINT uTimeout = 0;
    char szInfoTitle[64] = {};
    DWORD dwInfoFlags = 0;
};

// NIM_ADD fails when the (window, identifier) pair is there already or the window is not one of
// this process; NIM_MODIFY and NIM_DELETE fail when it is not there. A tip is cut at its
// terminator or at kNotifyTipChars - 1 bytes, whichever comes first.
BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);

// The icon objects these calls take (CreateIconFromPixels, LoadIcon, DestroyIcon) are the
// window layer's, platform/user/Icon.h.

} // namespace win

namespace win::shell {

// Sizes of the taskbar strip the desktop draws between the work area's bottom and the screen's.
inline constexpr int kTraySlotWidth = 24;
inline constexpr int kTrayIconSide = 16;
inline constexpr int kTrayMargin = 6;
inline constexpr int kTrayMinimumWidth = 40;

struct TrayIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback = 0; // 0: no callback message was given
    std::string tip;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // empty: no icon yet
    RECT rect{};                        // where the strip shows it, in screen coordinates
};

// The icons of the session, in the order they were added (left to right in the strip).
std::vector<TrayIcon> TrayIcons();
// The taskbar strip (the screen below the work area; empty when the work area reaches the
// screen's bottom) and the notification area at its right end.
RECT TaskbarRect();
RECT TrayNotifyRect();
// The icon at a screen point, if any.
bool TrayIconAt(POINT point, TrayIcon* icon);

enum class TrayClick { Left, Right, Double };
// What the taskbar does when the member clicks an icon: the cursor moves to the icon's centre
// and its window is posted the callback message with the button messages of that click, in
// order (a double click is down, up, double-click, up). False when the icon has no callback.
bool ClickTrayIcon(const TrayIcon& icon, TrayClick click);

// The strip and its icons drawn over a picture of the screen (0xAARRGGBB rows).
void DrawTaskbar(int width, int height, std::uint32_t* pixels);
// One icon as the notification area draws it, centred in a picture of its own (width × height,
// opaque) over the area's face: what a system tray of the display is given to show.
void DrawTrayIcon(const TrayIcon& icon, int width, int height, std::uint32_t* pixels);

} // namespace win::shell
