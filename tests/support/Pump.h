#pragma once

// Running this thread's windows while a test waits for what they do.

#include <platform/user/UserTypes.h>

#include <functional>

namespace testsupport {

// Dispatches this thread's messages until done() holds; false when it still does not after
// patience_ms.
bool PumpUntil(const std::function<bool()>& done, win::DWORD patience_ms = 20000);

// Dispatches what is queued for this thread now, painting included, without waiting for more.
void DispatchWaiting();

// Runs steps on a thread of its own while this thread dispatches its messages, and answers what
// steps answered. Injected input waits for the window's thread to take each event, so a test
// whose thread owns the windows injects this way.
bool InjectPumping(const std::function<bool()>& steps);

} // namespace testsupport
