#pragma once

// Win32 error codes and HRESULTs. The values are those of Windows, because callers compare them
// and some cross process boundaries; the set holds what our code reports and nothing more.

#include <platform/base/Types.h>

namespace win {

#define WIN_ERROR(name, value, text) inline constexpr DWORD name = value;
#include <platform/base/ErrorCodes.def>
#undef WIN_ERROR

#define WIN_HRESULT(name, value, text) inline constexpr HRESULT name = static_cast<HRESULT>(value##u);
#include <platform/base/HResults.def>
#undef WIN_HRESULT

inline constexpr DWORD NO_ERROR = ERROR_SUCCESS;
inline constexpr DWORD FACILITY_WIN32 = 7;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e)
{
    return e == 0 ? S_OK : static_cast<HRESULT>((e & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

// The calling thread's last error, as GetLastError keeps it.
DWORD GetLastError();
void SetLastError(DWORD error);

// The text of an error code or HRESULT, for tools and tests; unknown codes give a generic text.
const char* ErrorText(DWORD error);
const char* HResultText(HRESULT hr);

// Maps an errno value from the C library to the Win32 code that Windows gives in its place.
DWORD Win32ErrorFromErrno(int err);

} // namespace win
