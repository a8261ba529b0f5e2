#pragma once

// A request of the notifier's UI thread made on a worker, so that no wait outlives its deadline
// and the windows keep answering meanwhile.
//
// While the work runs, the calling thread handles every message sent to its windows (another
// thread's or process's SendMessage, WM_NULL included) as it comes, and paints its windows every
// kPaintPollMs; posted messages and input wait for the end, so that no handler runs again under
// the one that waits (the wait is bounded, and the member sees the windows drawn). The work gets
// a cancel event for its requests (INTERNET_OPTION_CANCEL_EVENT): it is signalled when the
// deadline passes and when a quit is posted to the thread, which stays posted.

#include <platform/base/Types.h>

#include <functional>

inline constexpr win::DWORD kPaintPollMs = 30;

enum class WaitEnd {
    Done,     // the work ended by itself within the deadline
    Deadline, // the deadline passed; the work was cancelled
    Quit,     // a quit was posted to the thread; the work was cancelled
};

WaitEnd RunAnswering(const std::function<void(win::HANDLE cancel)>& work, win::DWORD deadline_ms);
