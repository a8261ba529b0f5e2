#pragma once

// Mutexes, with Windows' rules: ownership by a thread, recursive; a name shared by every
// process of the user ("Local\x" or "x") or of the machine ("Global\x"); the name exists while
// any process has a handle to it, and a process that dies (even by SIGKILL) leaves nothing
// behind. A wait that gets a mutex whose owning thread or process ended while owning it returns
// WAIT_ABANDONED_0 + i, and the waiter owns it.
//
// Names are case-sensitive, as on Windows; the "Global\" and "Local\" prefixes are not.
// Names live in the folder ZUNT_KERNEL_OBJECTS (default /tmp/zunt-objects), so that separate
// installations or tests on one machine can keep their names apart.
//
// Unlike Windows, a waiter in another process notices a release within a few milliseconds
// rather than at once (see kRetryMilliseconds). When a process closes its last handle of a
// named mutex that one of its threads owns, the other processes get it as abandoned at once,
// not when that thread ends.

#include <platform/base/Types.h>
#include <platform/kernel/Handles.h>

namespace win {

inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

// A new or existing mutex. When the name already existed the handle opens it, the last error is
// ERROR_ALREADY_EXISTS and initial_owner is ignored; otherwise the last error is ERROR_SUCCESS.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name);
// An existing named mutex, or null with ERROR_FILE_NOT_FOUND.
HANDLE OpenMutex(DWORD access, BOOL inherit, LPCSTR name);
// Gives up one level of ownership; fails with ERROR_NOT_OWNER when the caller does not own it.
BOOL ReleaseMutex(HANDLE mutex);

} // namespace win
