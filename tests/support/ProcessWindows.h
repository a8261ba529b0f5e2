#pragma once

// Finding the windows of a program a test started.

#include <platform/user/UserTypes.h>

#include <sys/types.h>

namespace testsupport {

// The first window of the class that the process owns, top-level windows and their children
// searched depth first in z-order; NULL when it has none.
win::HWND WindowOf(const char* class_name, pid_t pid);

} // namespace testsupport
