/*
 * Converts GUIDs to and from the braced uppercase hex text form, and builds the wide-string
 * formatting and IID and CLSID parsing on top of it. Parsing checks the shape first and collects
 * the 32 hex digits, then reads each field from fixed offsets in that digit string.
 */
#include <platform/com/Guid.h>

#include <platform/base/Text.h>

#include <platform/com/ComErrors.h>
#include <platform/com/Com.h>

#include <cstdio>

namespace win {
namespace {

constexpr size_t kBracedLength = kGuidStringLength - 1;
// Offsets of the dashes in the braced text.
constexpr size_t kDashes[] = {9, 14, 19, 24};

bool is_dash_offset(size_t i)
{
    for (size_t d : kDashes)
        if (i == d)
            return true;
    return false;
}

// The 32 digits of the braced form in order, or nothing when its shape is wrong.
std::optional<std::string> digits_of(std::string_view text)
{
    if (text.size() != kBracedLength || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    std::string digits;
    // Only the characters between the braces are checked; the dash offsets count from the opening
    // brace.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (is_dash_offset(i)) {
            if (text[i] != '-')
                return std::nullopt;
        } else if (HexDigitValue(text[i]) < 0) {
            return std::nullopt;
        } else {
            digits += text[i];
        }
    }
    return digits;
}

uint64_t read_hex(const std::string& digits, size_t from, size_t count)
{
    uint64_t v = 0;
    for (size_t i = from; i < from + count; ++i)
        v = (v << 4) | static_cast<uint64_t>(HexDigitValue(digits[i]));
    return v;
}

std::string narrow_ascii(LPCWSTR text)
{
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

} // namespace

std::string GuidToString(REFGUID g)
{
    char text[kGuidStringLength];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::optional<GUID> GuidFromString(std::string_view text)
{
    auto digits = digits_of(text);
    if (!digits)
        return std::nullopt;
    GUID g{};
    g.Data1 = static_cast<DWORD>(read_hex(*digits, 0, 8));
    g.Data2 = static_cast<WORD>(read_hex(*digits, 8, 4));
    g.Data3 = static_cast<WORD>(read_hex(*digits, 12, 4));
    // Data4 is read two digits per byte, starting at offset 16 of the digit string.
    for (size_t i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<BYTE>(read_hex(*digits, 16 + 2 * i, 2));
    return g;
}

int StringFromGUID2(REFGUID guid, LPWSTR buffer, int size)
{
    // The buffer must hold the text and its terminator, and the return value counts both.
    if (!buffer || size < kGuidStringLength)
        return 0;
    std::string text = GuidToString(guid);
    for (size_t i = 0; i < text.size(); ++i)
        buffer[i] = static_cast<char16_t>(text[i]);
    buffer[text.size()] = 0;
    return kGuidStringLength;
}

HRESULT IIDFromString(LPCWSTR text, IID* iid)
{
    // A null text narrows to an empty string, which fails the length check and gives
    // CO_E_IIDSTRING.
    if (!iid)
        return E_INVALIDARG;
    auto g = GuidFromString(narrow_ascii(text));
    if (!g)
        return CO_E_IIDSTRING;
    *iid = *g;
    return S_OK;
}

HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    std::string narrow = narrow_ascii(text);
    if (auto g = GuidFromString(narrow)) {
        *clsid = *g;
        return S_OK;
    }
    // Text that is not a GUID is tried as a ProgID unless it is empty or starts with a brace, so a
    // malformed braced GUID fails with CO_E_CLASSSTRING.
    if (!narrow.empty() && narrow.front() != '{' && SUCCEEDED(CLSIDFromProgID(text, clsid)))
        return S_OK;
    return CO_E_CLASSSTRING;
}

} // namespace win
