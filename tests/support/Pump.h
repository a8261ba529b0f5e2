#pragma once

// Running this thread's windows while a test waits for what they do.

#include <platform/user/UserTypes.h>

#include <functional>

namespace testsupport {

// Dispatches this thread's messages until done() holds; false when it still does not after
// patience_ms.
bool PumpUntil(const std::function<bool()>& done, win::DWORD patience_ms = 20000);

} // namespace testsupport
