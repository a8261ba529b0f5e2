#pragma once

// The form encoding of the band's addresses and sign-in post. Our texts are UTF-8; the service
// reads CP949, so the text is converted first (a text that CP949 cannot hold goes as its UTF-8
// bytes), then letters and digits are kept, a space becomes "+", and every other byte "%" with
// two lower-case hex digits.

#include <string>
#include <string_view>

namespace zunt {

std::string UrlEncodeBytes(std::string_view bytes);
std::string UrlEncodeCp949(std::string_view utf8);

} // namespace zunt
