#pragma once

// The HTTP client's error codes are part of the shared table in base.

#include <platform/base/Errors.h>

namespace win {

inline constexpr DWORD INTERNET_ERROR_BASE = 12000;

} // namespace win
