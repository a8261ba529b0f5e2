#pragma once

// Whether an address lies on a given host: the check that decides whose libraries may run.

#include <string_view>

// True when url and base have the same scheme (http or https), host (any letter case) and port
// (80 or 443 when not written). An address with user information ("http://host@elsewhere/") or
// anything else that does not read plainly is never the same.
bool IsSameOrigin(std::string_view url, std::string_view base);
