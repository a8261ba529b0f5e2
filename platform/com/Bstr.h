#pragma once

// BSTR: UTF-16 text with its byte length in the 32-bit word before the first character and a
// terminator after the last, so that a BSTR may hold zero characters inside it and its length is
// known without scanning. A null BSTR is the empty text.

#include <platform/base/Types.h>

#include <string>
#include <string_view>

namespace win {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// The longest BSTR, in characters, whose byte length fits the prefix.
inline constexpr UINT kMaxBstrLength = 0x7FFFFFF0u / sizeof(OLECHAR);

BSTR SysAllocString(LPCOLESTR text);
// length characters of text, or length uninitialised characters when text is null.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// Replaces *target with a copy; FALSE when out of memory, *target unchanged then.
BOOL SysReAllocString(BSTR* target, LPCOLESTR text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text);
    // Text in the 8-bit code page of the platform (UTF-8).
    static Bstr FromUtf8(std::string_view text);
    Bstr(const Bstr& other);
    Bstr(Bstr&& other) noexcept;
    Bstr& operator=(Bstr other) noexcept;
    ~Bstr();

    static Bstr Adopt(BSTR text);
    BSTR Get() const { return text_; }
    BSTR Detach();
    UINT Length() const { return SysStringLen(text_); }
    std::u16string_view View() const { return {text_ ? text_ : u"", Length()}; }
    std::string Utf8() const;

private:
    BSTR text_ = nullptr;
};

} // namespace win
