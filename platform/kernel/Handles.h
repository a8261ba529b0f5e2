#pragma once

// Handles of kernel objects: one table per process for events, mutexes, threads, processes,
// files and find searches.

#include <platform/base/Types.h>

namespace win {

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Closes a handle of any kernel object; the object goes when its last handle does (a running
// thread or an owned mutex keeps itself alive meanwhile). An unknown handle fails with
// ERROR_INVALID_HANDLE. The pseudo handles of GetCurrentProcess and GetCurrentThread close
// without effect, as on Windows; INVALID_HANDLE_VALUE is the current-process pseudo handle.
BOOL CloseHandle(HANDLE handle);

// Pseudo handles that name the caller; they need no closing.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

} // namespace win
