/*
 * Runs a modal loop on this thread while a second thread finds the loop's window and sends it the
 * ending message. The manual-reset event, set once loop() returns, is how the second thread learns
 * the loop came back.
 */
#include <tests/support/SentEnding.h>

#include <platform/kernel/Sync.h>

#include <chrono>
#include <thread>

namespace testsupport {

SentEndingResult EndBySend(const std::function<win::INT_PTR()>& loop, const std::function<win::HWND()>& find,
                           win::UINT message, win::WPARAM wparam, win::LPARAM lparam, win::DWORD bound_ms)
{
    SentEndingResult result;
    win::HANDLE returned = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    std::thread ender([&] {
        // The search gives up after 20 seconds, or as soon as the loop has already returned; in
        // both cases found stays false.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        win::HWND window = nullptr;
        while (!(window = find()) && std::chrono::steady_clock::now() < end &&
               win::WaitForSingleObject(returned, 0) != win::WAIT_OBJECT_0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!window)
            return;
        result.found = true;
        const win::DWORD thread = win::GetWindowThreadProcessId(window, nullptr);
        win::DWORD_PTR ignored = 0;
        win::SendMessageTimeout(window, message, wparam, lparam, win::SMTO_NORMAL, bound_ms, &ignored);
        // A send that timed out still counts. Lateness depends only on whether the loop returns
        // within bound_ms after the send.
        if (win::WaitForSingleObject(returned, bound_ms) == win::WAIT_OBJECT_0)
            return;
        result.late = true;
        // A window the send destroyed takes no post; its thread's queue wakes the loop instead.
        if (!win::PostMessage(window, message, wparam, lparam))
            win::PostThreadMessage(thread, win::WM_NULL, 0, 0);
    });
    result.answer = loop();
    // Set before the join so that any wait the ender is in ends at once.
    win::SetEvent(returned);
    ender.join();
    win::CloseHandle(returned);
    return result;
}

} // namespace testsupport
