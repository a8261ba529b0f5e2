#pragma once

// Text conversion and case rules.
//
// The platform's ANSI code page is UTF-8: CP_ACP means UTF-8, so 8-bit strings inside our programs
// are UTF-8. CP949 (Unified Hangul Code) is used exactly where bytes cross to the service or its
// files; UTF-16 is the text of COM and of WM_COPYDATA payloads. Conversions go through iconv.
//
// Case rules only ever touch ASCII letters, and never a byte that belongs to a multi-byte
// character: in CP949 the trail byte of a double-byte character may be an ASCII letter, and
// upper-casing it would change the character.

#include <platform/base/Types.h>

#include <optional>
#include <string>
#include <string_view>

namespace win {

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_949 = 949;
inline constexpr UINT CP_UTF8 = 65001;

// Flag of MultiByteToWideChar: fail on invalid input instead of substituting U+FFFD.
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

// The Windows signatures: a length of -1 takes the text up to and including its terminator; an
// output size of 0 asks for the size needed. Invalid input is replaced (U+FFFD towards UTF-16,
// '?' towards a code page) unless MB_ERR_INVALID_CHARS is given. Returns 0 on failure with
// ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION or
// ERROR_INVALID_PARAMETER.
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int length, char16_t* out, int out_size);
int WideCharToMultiByte(UINT code_page, DWORD flags, const char16_t* text, int length, char* out, int out_size,
                        const char* default_char, BOOL* used_default);

// Strict conversions: nothing when the input is not valid in its code page or a character has no
// form in the target code page.
std::optional<std::u16string> ToUtf16(std::string_view text, UINT code_page = CP_UTF8);
std::optional<std::string> FromUtf16(std::u16string_view text, UINT code_page = CP_UTF8);
std::optional<std::string> ConvertCodePage(std::string_view text, UINT from, UINT to);

// Lossy conversions for display and for bytes from outside: invalid sequences become U+FFFD (or
// '?' in CP949) and the rest of the text survives.
std::u16string ToUtf16Lossy(std::string_view text, UINT code_page = CP_UTF8);
std::string FromUtf16Lossy(std::u16string_view text, UINT code_page = CP_UTF8);

inline std::optional<std::string> Utf8ToCp949(std::string_view text) { return ConvertCodePage(text, CP_UTF8, CP_949); }
inline std::optional<std::string> Cp949ToUtf8(std::string_view text) { return ConvertCodePage(text, CP_949, CP_UTF8); }

// True when the byte starts a double-byte character in the code page (only CP949 has them).
bool IsDBCSLeadByteEx(UINT code_page, BYTE byte);

// Case-insensitive comparison of ASCII letters, byte order otherwise; <0, 0 or >0. The code page
// decides which bytes are trail bytes and therefore compared exactly.
int CompareNoCase(std::string_view a, std::string_view b, UINT code_page = CP_ACP);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b, UINT code_page = CP_ACP)
{
    return CompareNoCase(a, b, code_page) == 0;
}
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return CompareNoCase(a, b) == 0; }
int lstrcmpi(const char* a, const char* b);

// Upper- and lower-casing in place; multi-byte characters pass unchanged.
void MakeUpper(std::string& text, UINT code_page = CP_ACP);
void MakeLower(std::string& text, UINT code_page = CP_ACP);
void MakeUpper(std::u16string& text);
void MakeLower(std::u16string& text);
char* CharUpper(char* text);
char* CharLower(char* text);

// The value of one hexadecimal digit of either case; -1 for any other character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace win
