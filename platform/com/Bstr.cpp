#include <platform/com/Bstr.h>

#include <platform/base/Text.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace win {
namespace {

using Prefix = std::uint32_t;

Prefix* prefix_of(BSTR text) { return reinterpret_cast<Prefix*>(text) - 1; }

} // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT length)
{
    if (length > kMaxBstrLength)
        return nullptr;
    size_t bytes = sizeof(Prefix) + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR);
    auto* block = static_cast<Prefix*>(std::malloc(bytes));
    if (!block)
        return nullptr;
    *block = static_cast<Prefix>(length * sizeof(OLECHAR));
    BSTR out = reinterpret_cast<BSTR>(block + 1);
    if (text)
        std::memcpy(out, text, length * sizeof(OLECHAR));
    out[length] = 0;
    return out;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

BOOL SysReAllocString(BSTR* target, LPCOLESTR text)
{
    if (!target)
        return FALSE;
    BSTR copy = SysAllocString(text);
    if (text && !copy)
        return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(prefix_of(text));
}

UINT SysStringByteLen(BSTR text) { return text ? *prefix_of(text) : 0; }
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

Bstr::Bstr(std::u16string_view text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
Bstr Bstr::FromUtf8(std::string_view text) { return Bstr(ToUtf16Lossy(text)); }
Bstr::Bstr(const Bstr& other) : text_(other.text_ ? SysAllocStringLen(other.text_, other.Length()) : nullptr) {}
Bstr::Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
Bstr& Bstr::operator=(Bstr other) noexcept
{
    std::swap(text_, other.text_);
    return *this;
}
Bstr::~Bstr() { SysFreeString(text_); }

Bstr Bstr::Adopt(BSTR text)
{
    Bstr out;
    out.text_ = text;
    return out;
}
BSTR Bstr::Detach() { return std::exchange(text_, nullptr); }
std::string Bstr::Utf8() const { return FromUtf16Lossy(View()); }

} // namespace win
