#pragma once

#include <platform/base/Types.h>

namespace win {

// Milliseconds since an arbitrary start, wrapping at 2^32 as on Windows; callers measure spans with
// unsigned subtraction, which stays right across the wrap. The environment variable
// ZUNT_TICK_OFFSET (a decimal number) is added, so that tests can start a process just before the
// wrap.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Moves this process's tick count by offset milliseconds (tests only).
void SetTickCountOffset(DWORD offset);

} // namespace win
