#pragma once

#include <platform/base/Types.h>

// Set by the shut-down steps; the watcher looks at it after each of its sleeps.
extern win::HANDLE WatcherStopEvent;

// The foreground watcher's thread. For now it only waits for its stop event.
win::DWORD ForegroundWatchThread(win::LPVOID);
