#pragma once

// Base64 (RFC 4648, with padding) as the DevTools protocol carries bodies and pictures.

#include <optional>
#include <string>
#include <string_view>

namespace win::web {

std::string Base64Encode(std::string_view bytes);
// Nothing for a character outside the alphabet or a bad length.
std::optional<std::string> Base64Decode(std::string_view text);

} // namespace win::web
