/*
 * Keeps this thread's windows answered while a test waits: until a condition holds, while another
 * thread does the work, or just for what is queued now.
 */
#include "Pump.h"

#include <platform/base/Tick.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>

namespace testsupport {

using namespace win;

void DispatchWaiting()
{
    for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

namespace {

struct InjectJob {
    const std::function<bool()>* steps;
    bool ok = false;
};

DWORD RunInjectJob(LPVOID param)
{
    auto* job = static_cast<InjectJob*>(param);
    job->ok = (*job->steps)();
    return 0;
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD patience_ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > patience_ms)
            return false;
        // Wakes on any input or after 20 ms, so done() is checked again about every 20 ms even
        // when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        for (MSG msg; !done() && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return true;
}

bool InjectPumping(const std::function<bool()>& steps)
{
    InjectJob job{&steps};
    HANDLE thread = CreateThread(nullptr, 0, RunInjectJob, &job, 0, nullptr);
    if (!thread)
        return false;
    // WAIT_OBJECT_0 comes only when the thread has ended; any other result means input arrived and
    // is dispatched first. The last DispatchWaiting takes what the steps left queued.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        DispatchWaiting();
    CloseHandle(thread);
    DispatchWaiting();
    return job.ok;
}

} // namespace testsupport
