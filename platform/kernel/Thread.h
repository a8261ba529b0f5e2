#pragma once

// Threads of the process. A thread id is the Linux thread id, so ids are unique across the
// machine, and the first thread's id equals the process id.

#include <platform/base/Types.h>
#include <platform/kernel/Handles.h>

namespace win {

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD THREAD_ALL_ACCESS = 0x001FFFFF;

// Starts routine(parameter) on a new thread; the handle is signalled when it returns, and its
// exit code is the routine's result. With CREATE_SUSPENDED the routine waits for ResumeThread.
// stack_size 0 takes the default. thread_id may be null.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD flags, DWORD* thread_id);

// Lowers the suspend count of a thread made with CREATE_SUSPENDED and starts it at zero;
// returns the previous count, or (DWORD)-1 with the last error. Running threads cannot be
// suspended again (Linux has no safe way to stop another thread), so there is no SuspendThread.
DWORD ResumeThread(HANDLE thread);

// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);
DWORD GetThreadId(HANDLE thread);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// The C runtime's form: returns the thread handle as an integer, 0 on failure.
using _beginthreadex_proc_type = unsigned (*)(void* parameter);
UINT_PTR _beginthreadex(void* security, unsigned stack_size, _beginthreadex_proc_type routine, void* parameter,
                        unsigned flags, unsigned* thread_id);

} // namespace win
