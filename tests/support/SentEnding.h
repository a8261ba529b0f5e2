#pragma once

// Ends a modal loop of this thread by a message sent from another thread, and tells whether the
// loop came back without anything posted to wake it.
//
// The other thread waits for the loop's window (find() answers it once it is there), sends it
// the message, and then waits for the loop to come back for at most the bound. A loop that has
// not come back by then is late: the other thread posts the same message (or, when the send
// destroyed the window, a WM_NULL to its thread), which ends every loop that reads its queue, so
// that a test of a loop that does not notice the send does not hang.

#include <platform/user/User.h>

#include <tests/support/Slowdown.h>

#include <functional>

namespace testsupport {

struct SentEndingResult {
    bool found = false; // the window came
    bool late = false;  // the loop did not come back within the bound after the send
    win::INT_PTR answer = 0;
};

// Runs loop() on this thread while the other thread ends it with message (wparam, lparam).
SentEndingResult EndBySend(const std::function<win::INT_PTR()>& loop, const std::function<win::HWND()>& find,
                           win::UINT message, win::WPARAM wparam, win::LPARAM lparam = 0,
                           win::DWORD bound_ms = 2000 * kSlowdown);

} // namespace testsupport
