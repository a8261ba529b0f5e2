#pragma once

// Events, critical sections and waits.

#include <platform/base/Types.h>
#include <platform/kernel/Handles.h>

#include <pthread.h>

namespace win {

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
inline constexpr DWORD WAIT_ABANDONED = WAIT_ABANDONED_0;
// WAIT_TIMEOUT (258) comes with the error codes.
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;

// An event, manual or auto reset. Events live in one process: a name is refused with
// ERROR_NOT_SUPPORTED rather than giving an object that silently is not shared.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial_state, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits on events, mutexes, threads and processes. A wait that returns an auto-reset event has
// consumed it; one that returns a mutex owns it. Results: WAIT_OBJECT_0 + i for the lowest
// ready index (all of them with wait_all), WAIT_ABANDONED_0 + i for a mutex whose owner ended
// while owning it, WAIT_TIMEOUT, or WAIT_FAILED with the last error (an unknown handle gives
// ERROR_INVALID_HANDLE, a bad count or a repeated handle with wait_all ERROR_INVALID_PARAMETER).
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);

// Pauses the calling thread; Sleep(0) gives up the rest of its time slice.
void Sleep(DWORD milliseconds);

// A recursive lock of one process. Unlike Windows, it must be initialised before use and
// deleted after; it may not be copied or moved once initialised.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

} // namespace win
