#include "ForegroundWatch.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Sync.h>

using namespace win;

namespace {
constexpr DWORD kWatchPeriodMs = 500;
}

HANDLE WatcherStopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);

DWORD ForegroundWatchThread(LPVOID)
{
    while (WaitForSingleObject(WatcherStopEvent, kWatchPeriodMs) == WAIT_TIMEOUT) {
    }
    return 0;
}
