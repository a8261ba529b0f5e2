#pragma once

// HRESULTs the web engine reports beyond the shared table; the values are those of Windows.

#include <platform/com/ComErrors.h>

namespace win {

inline constexpr HRESULT E_PENDING = hresult(0x8000000Au);
inline constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = hresult(0x800C0005u);
inline constexpr HRESULT INET_E_CONNECTION_TIMEOUT = hresult(0x800C000Bu);
// A call back into a page that is itself waiting in a synchronous call to us.
inline constexpr HRESULT RPC_E_CANTCALLOUT_ININPUTSYNCCALL = hresult(0x8001010Du);

} // namespace win
