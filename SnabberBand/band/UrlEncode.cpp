/*
 * Form-encodes text byte by byte, first converting the UTF-8 text to CP949 when that conversion
 * succeeds.
 */
#include "UrlEncode.h"

#include <platform/base/Text.h>

namespace zunt {

std::string UrlEncodeBytes(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Only ASCII letters and digits pass through unchanged, so "a b-" becomes "a+b%2d".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))
            out += c;
        else if (b == ' ')
            out += '+';
        else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string UrlEncodeCp949(std::string_view utf8)
{
    const auto cp949 = win::Utf8ToCp949(utf8);
    return UrlEncodeBytes(cp949 ? std::string_view(*cp949) : utf8);
}

} // namespace zunt
