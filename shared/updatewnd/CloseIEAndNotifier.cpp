/*
 * Posts close requests to browser frames and quit requests to notifier windows among the top-level
 * windows, and records them in a ClosingSet. It then polls that set until every recorded window is
 * destroyed and every recorded notifier process has ended, or until the time bound or the caller's
 * pump stops the wait. The set carries window handles and process ids from the enumeration to the
 * wait, which opens its own process handles and closes them before it returns.
 */
#include "CloseIEAndNotifier.h"

#include <platform/base/Text.h>
#include <platform/base/Tick.h>
#include <platform/kernel/Process.h>
#include <platform/kernel/Sync.h>

#include <algorithm>

using namespace win;

BOOL CloseIEAndNotifierProc(HWND hwnd, LPARAM set)
{
    char name[101] = {};
    GetClassName(hwnd, name, sizeof name);
    auto* closing = reinterpret_cast<ClosingSet*>(set);
    if (lstrcmpi(name, kBrowserFrameClass) == 0) {
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        if (closing)
            closing->windows.push_back(hwnd);
    } else if (lstrcmpi(name, kNotifierClass) == 0) {
        PostMessage(hwnd, WM_QUIT, 0, 0);
        if (closing) {
            closing->windows.push_back(hwnd);
            DWORD process = 0;
            GetWindowThreadProcessId(hwnd, &process);
            // A process id of 0 from a failed lookup is skipped, and a process that owns several
            // notifier windows is recorded once.
            if (process && std::find(closing->notifier_processes.begin(), closing->notifier_processes.end(),
                                     process) == closing->notifier_processes.end())
                closing->notifier_processes.push_back(process);
        }
    }
    return TRUE;
}

ClosingSet CloseIEAndNotifier()
{
    ClosingSet set;
    EnumWindows(CloseIEAndNotifierProc, reinterpret_cast<LPARAM>(&set));
    return set;
}

namespace {

bool ProcessEnded(HANDLE process)
{
    // A failed OpenProcess leaves a null handle, which counts as ended, so such a process never
    // holds the wait up.
    return !process || WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

} // namespace

bool WaitUntilClosed(const ClosingSet& set, DWORD bound_ms, const std::function<bool()>& pump)
{
    std::vector<HANDLE> processes;
    for (DWORD id : set.notifier_processes)
        processes.push_back(OpenProcess(SYNCHRONIZE, FALSE, id));
    DWORD start = GetTickCount();
    bool closed = false;
    for (;;) {
        closed = std::none_of(set.windows.begin(), set.windows.end(), [](HWND w) { return IsWindow(w); }) &&
                 std::all_of(processes.begin(), processes.end(), ProcessEnded);
        // The unsigned tick difference stays right when the tick count wraps, and a bound of 0
        // still looks once.
        if (closed || GetTickCount() - start >= bound_ms)
            break;
        if (pump && !pump())
            break;
        Sleep(kClosePollMilliseconds);
    }
    for (HANDLE process : processes)
        if (process)
            CloseHandle(process);
    return closed;
}
