#pragma once

#include <platform/base/Types.h>

#include <atomic>

// Set by the shut-down steps; the watcher looks at it after each of its sleeps.
extern win::HANDLE WatcherStopEvent;

// The mini bar's collapse state, shared by the bar (UI thread) and the watcher: expanded,
// collapsed by the watcher, collapsed by the member (the watcher then leaves the bar alone).
enum MiniBarState : int { kMiniExpanded = 0, kMiniCollapsedByWatcher = 1, kMiniCollapsedByMember = 2 };
std::atomic<int>& MiniBarCollapseState();
// Whether the mini bar is turned on; the watcher does nothing while it is off.
std::atomic<bool>& MiniBarEnabled();

// The browser's frame window class, and the titles of the notifier's own posting windows: with
// either in front the bar stays expanded.
inline constexpr const char* kBrowserFrameClass = "IEFrame";
bool IsOwnPostingTitle(const char* title);

// One look at the foreground window: the state changes (before the message is sent) and the
// main window is asked to expand (WMZ_MINISNABBER 1) or collapse (0) the bar.
void ForegroundWatchStep();

// The foreground watcher's thread: one step every 500 ms until the stop event is set.
win::DWORD ForegroundWatchThread(win::LPVOID);
