/*
 * Runs the work on a std::thread while the calling thread loops: it paints, handles sent messages
 * inside MsgWaitForMultipleObjects, and signals cancel on the first of a posted quit or a passed
 * deadline. The loop leaves only when done is signalled, so the worker is joined before either
 * event is closed.
 */
#include <ZuntNotiClient/connection/AnsweringWait.h>

#include <platform/base/Tick.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/user/User.h>

#include <algorithm>
#include <thread>

using namespace win;

namespace {

// Paints what is due; false when a quit is posted (it is put back for the message loop).
bool PaintPending()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        DispatchMessage(&msg);
    }
    return true;
}

} // namespace

WaitEnd RunAnswering(const std::function<void(HANDLE cancel)>& work, DWORD deadline_ms)
{
    HANDLE cancel = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        work(cancel);
        SetEvent(done);
    });
    WaitEnd end = WaitEnd::Done;
    const DWORD start = GetTickCount();
    for (;;) {
        // Only the first reason is kept: a quit that comes after the deadline still returns
        // Deadline.
        if (!PaintPending() && end == WaitEnd::Done) {
            end = WaitEnd::Quit;
            SetEvent(cancel);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= deadline_ms && end == WaitEnd::Done) {
            end = WaitEnd::Deadline;
            SetEvent(cancel);
        }
        // Example: with a deadline of 100 and 85 elapsed, the wait is 15 ms; past the deadline
        // each wait is 30 ms until the work ends.
        const DWORD left = elapsed >= deadline_ms ? kPaintPollMs : deadline_ms - elapsed;
        // Sent messages are handled inside the wait as they arrive.
        if (MsgWaitForMultipleObjects(1, &done, FALSE, std::min(left, kPaintPollMs), 0) == WAIT_OBJECT_0)
            break;
    }
    worker.join();
    CloseHandle(done);
    CloseHandle(cancel);
    return end;
}
