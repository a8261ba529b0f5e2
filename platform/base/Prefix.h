#pragma once

#include <string>

namespace win {

// The Linux folder that holds this installation's drive C: and registry database: the environment
// variable ZUNT_PREFIX, or ~/.local/share/zunt. Read at every call, so a test may switch prefixes;
// the folder is made (mode 0700) when it does not exist. No trailing slash.
std::string PrefixDirectory();

} // namespace win
