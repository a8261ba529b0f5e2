#pragma once

// GUIDs and their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <platform/base/Errors.h>
#include <platform/base/Types.h>

#include <optional>
#include <string>
#include <string_view>

namespace win {

using IID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// Characters of the braced text form, terminator included.
inline constexpr int kGuidStringLength = 39;

// Writes the braced upper-case form; returns the characters written with the terminator, or 0
// when the buffer holds fewer than kGuidStringLength.
int StringFromGUID2(REFGUID guid, LPWSTR buffer, int size);

// Parses the braced form (hexadecimal digits in either case); CO_E_CLASSSTRING otherwise. A text
// that is not braced is taken as a ProgID, as Windows does.
HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid);
HRESULT IIDFromString(LPCWSTR text, IID* iid);

// The same forms on 8-bit text, as the registry holds them.
std::string GuidToString(REFGUID guid);
std::optional<GUID> GuidFromString(std::string_view text);

} // namespace win
