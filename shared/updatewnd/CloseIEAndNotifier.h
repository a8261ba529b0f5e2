#pragma once

// Closing the browsers and the notifier before the updater or the uninstaller touches files.
//
// CloseIEAndNotifierProc, the enumeration procedure both programs share, posts WM_CLOSE to every
// browser frame ("IEFrame") and WM_QUIT to every notifier main window ("ZuntNotiClientClass"),
// and notes what it asked to go in the ClosingSet its lParam points to (when not 0).
// WaitUntilClosed then waits, bounded, until those windows are gone and the notifiers' processes
// have ended, instead of a fixed sleep that a slow machine outlasts.

#include <platform/user/User.h>

#include <functional>
#include <vector>

struct ClosingSet {
    std::vector<win::HWND> windows;
    std::vector<win::DWORD> notifier_processes;
};

inline constexpr char kBrowserFrameClass[] = "IEFrame";
inline constexpr char kNotifierClass[] = "ZuntNotiClientClass";
inline constexpr win::DWORD kCloseWaitMilliseconds = 15000;
inline constexpr win::DWORD kClosePollMilliseconds = 20;

win::BOOL CloseIEAndNotifierProc(win::HWND hwnd, win::LPARAM set);

// Enumerates the top-level windows with CloseIEAndNotifierProc.
ClosingSet CloseIEAndNotifier();

// True when everything in set went within bound_ms; pump runs between the looks (the progress
// window's pump keeps it painted) and ends the wait early by answering false (the member
// cancelled).
bool WaitUntilClosed(const ClosingSet& set, win::DWORD bound_ms, const std::function<bool()>& pump);
