#pragma once

// The subkey paths that callers pass: names separated by backslashes.

#include <platform/base/Types.h>

#include <string>
#include <string_view>
#include <vector>

namespace win::registry {

// Splits a path into its names. A null or empty path gives no names (the key itself); one trailing
// backslash is dropped; a leading or doubled backslash is ERROR_BAD_PATHNAME and a name longer
// than kMaxKeyNameLength is ERROR_INVALID_PARAMETER.
DWORD SplitKeyPath(LPCSTR path, std::vector<std::string>& names);

// The form in which names are compared and ordered: ASCII letters lower-cased.
std::string FoldName(std::string_view name);

} // namespace win::registry
