#include <platform/base/Errors.h>
#include <platform/base/Text.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

namespace win {

namespace {

const char* iconv_name(UINT code_page)
{
    switch (code_page) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_UTF8: return "UTF-8";
    case CP_949: return "CP949";
    default: return nullptr;
    }
}

// iconv descriptors are costly to open and not thread-safe, so each thread keeps its own per pair.
class Converter {
public:
    explicit Converter(iconv_t cd) : m_cd(cd) {}
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of in; invalid or unmappable input either fails or is replaced by replacement
    // (given in the target encoding) after skipping one input unit.
    bool run(const char* in, size_t in_size, std::string& out, std::string_view replacement, size_t skip_unit)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // iconv writes straight into out, grown when it runs short, so that a text takes one call
        // and not one per small buffer: a checker of memory looks at the whole rest of the input
        // on every call, which made a long text cost its length times the number of its pieces.
        // Two bytes a byte are room enough for every pair of encodings here.
        out.assign(in_size * 2 + 16, '\0');
        size_t written = 0;
        // false for input that stops the conversion; errno tells why.
        auto convert = [&](char** src, size_t* left) {
            for (;;) {
                char* dst = out.data() + written;
                size_t room = out.size() - written;
                const size_t r = iconv(m_cd, src, left, &dst, &room);
                const int error = errno;
                written = static_cast<size_t>(dst - out.data());
                if (r != static_cast<size_t>(-1))
                    return true;
                if (error != E2BIG) {
                    errno = error;
                    return false;
                }
                out.resize(out.size() * 2);
            }
        };
        auto* src = const_cast<char*>(in);
        size_t left = in_size;
        while (left > 0) {
            if (convert(&src, &left))
                continue;
            if (replacement.empty()) {
                out.resize(written);
                return false;
            }
            // EILSEQ or a truncated sequence at the end (EINVAL): replace one unit and go on.
            if (out.size() - written < replacement.size())
                out.resize(out.size() * 2 + replacement.size());
            std::memcpy(out.data() + written, replacement.data(), replacement.size());
            written += replacement.size();
            size_t step = skip_unit;
            if (skip_unit == 2 && left >= 4) { // a UTF-16 surrogate pair is one character
                unsigned unit = static_cast<unsigned char>(src[0]) | (static_cast<unsigned char>(src[1]) << 8);
                if (unit >= 0xD800 && unit <= 0xDBFF)
                    step = 4;
            }
            step = step < left ? step : left;
            src += step;
            left -= step;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        convert(nullptr, nullptr);
        out.resize(written);
        return true;
    }

private:
    iconv_t m_cd;
};

Converter* converter(const char* to, const char* from)
{
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> cache;
    auto key = std::make_pair(std::string(to), std::string(from));
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return cache.emplace(key, std::make_unique<Converter>(cd)).first->second.get();
}

constexpr std::string_view kUtf16Replacement("\xFD\xFF", 2); // U+FFFD, little-endian

bool to_utf16(std::string_view text, UINT code_page, bool lossy, std::u16string& result)
{
    const char* name = iconv_name(code_page);
    Converter* conv = name ? converter("UTF-16LE", name) : nullptr;
    if (!conv)
        return false;
    std::string bytes;
    if (!conv->run(text.data(), text.size(), bytes, lossy ? kUtf16Replacement : std::string_view(), 1))
        return false;
    result.resize(bytes.size() / 2);
    std::memcpy(result.data(), bytes.data(), result.size() * 2);
    return true;
}

bool from_utf16(std::u16string_view text, UINT code_page, bool lossy, std::string& result)
{
    const char* name = iconv_name(code_page);
    Converter* conv = name ? converter(name, "UTF-16LE") : nullptr;
    if (!conv)
        return false;
    std::string_view replacement = code_page == CP_949 ? "?" : "\xEF\xBF\xBD";
    return conv->run(reinterpret_cast<const char*>(text.data()), text.size() * 2, result,
                     lossy ? replacement : std::string_view(), 2);
}

int ascii_fold(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Length of the character that starts at text[i]: 2 for a CP949 lead byte with a trail, else 1.
size_t char_length(std::string_view text, size_t i, UINT code_page)
{
    if (code_page == CP_949 && IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[i])) && i + 1 < text.size())
        return 2;
    return 1;
}

template<typename Fold>
void map_single_bytes(std::string& text, UINT code_page, Fold fold)
{
    for (size_t i = 0; i < text.size();) {
        size_t n = char_length(text, i, code_page);
        if (n == 1)
            text[i] = static_cast<char>(fold(static_cast<unsigned char>(text[i])));
        i += n;
    }
}

int to_upper_ascii(int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

} // namespace

bool IsDBCSLeadByteEx(UINT code_page, BYTE byte) { return code_page == CP_949 && byte >= 0x81 && byte <= 0xFE; }

std::optional<std::u16string> ToUtf16(std::string_view text, UINT code_page)
{
    std::u16string out;
    if (!to_utf16(text, code_page, false, out))
        return std::nullopt;
    return out;
}

std::optional<std::string> FromUtf16(std::u16string_view text, UINT code_page)
{
    std::string out;
    if (!from_utf16(text, code_page, false, out))
        return std::nullopt;
    return out;
}

std::u16string ToUtf16Lossy(std::string_view text, UINT code_page)
{
    std::u16string out;
    to_utf16(text, code_page, true, out);
    return out;
}

std::string FromUtf16Lossy(std::u16string_view text, UINT code_page)
{
    std::string out;
    from_utf16(text, code_page, true, out);
    return out;
}

std::optional<std::string> ConvertCodePage(std::string_view text, UINT from, UINT to)
{
    const char* from_name = iconv_name(from);
    const char* to_name = iconv_name(to);
    Converter* conv = from_name && to_name ? converter(to_name, from_name) : nullptr;
    std::string out;
    if (!conv || !conv->run(text.data(), text.size(), out, {}, 1))
        return std::nullopt;
    return out;
}

int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int length, char16_t* out, int out_size)
{
    if (!text || length < -1 || out_size < 0 || (out_size > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    std::u16string result;
    if (!to_utf16(std::string_view(text, n), code_page, !(flags & MB_ERR_INVALID_CHARS), result)) {
        SetLastError(iconv_name(code_page) ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (out_size == 0)
        return static_cast<int>(result.size());
    if (result.size() > static_cast<size_t>(out_size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, result.data(), result.size() * sizeof(char16_t));
    return static_cast<int>(result.size());
}

int WideCharToMultiByte(UINT code_page, DWORD, const char16_t* text, int length, char* out, int out_size,
                        const char* default_char, BOOL* used_default)
{
    if (!text || length < -1 || out_size < 0 || (out_size > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = 0;
    if (length == -1) {
        while (text[n])
            ++n;
        ++n;
    } else {
        n = static_cast<size_t>(length);
    }
    std::u16string_view view(text, n);
    std::string result;
    bool exact = from_utf16(view, code_page, false, result);
    if (!exact) {
        if (!iconv_name(code_page)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Fall back to substitution, character by character, so that the default character
        // stands exactly where a character had no form.
        result.clear();
        std::string one;
        std::string substitute = default_char ? std::string(default_char, 1) : "?";
        for (size_t i = 0; i < view.size(); ++i) {
            size_t units = (view[i] >= 0xD800 && view[i] <= 0xDBFF && i + 1 < view.size()) ? 2 : 1;
            if (from_utf16(view.substr(i, units), code_page, false, one))
                result += one;
            else
                result += substitute;
            i += units - 1;
        }
    }
    if (used_default)
        *used_default = exact ? FALSE : TRUE;
    if (out_size == 0)
        return static_cast<int>(result.size());
    if (result.size() > static_cast<size_t>(out_size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, result.data(), result.size());
    return static_cast<int>(result.size());
}

int CompareNoCase(std::string_view a, std::string_view b, UINT code_page)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        size_t na = char_length(a, i, code_page);
        size_t nb = char_length(b, j, code_page);
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[j]);
        if (na == 1 && nb == 1) {
            ca = ascii_fold(ca);
            cb = ascii_fold(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (na == 2 && nb == 2 && a[i + 1] != b[j + 1])
            return static_cast<unsigned char>(a[i + 1]) < static_cast<unsigned char>(b[j + 1]) ? -1 : 1;
        if (na != nb)
            return na < nb ? -1 : 1;
        i += na;
        j += nb;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = a[i] < 0x80 ? ascii_fold(a[i]) : a[i];
        int cb = b[i] < 0x80 ? ascii_fold(b[i]) : b[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int lstrcmpi(const char* a, const char* b) { return CompareNoCase(std::string_view(a), std::string_view(b)); }

void MakeUpper(std::string& text, UINT code_page) { map_single_bytes(text, code_page, to_upper_ascii); }
void MakeLower(std::string& text, UINT code_page) { map_single_bytes(text, code_page, ascii_fold); }

void MakeUpper(std::u16string& text)
{
    for (auto& c : text)
        if (c < 0x80)
            c = static_cast<char16_t>(to_upper_ascii(c));
}

void MakeLower(std::u16string& text)
{
    for (auto& c : text)
        if (c < 0x80)
            c = static_cast<char16_t>(ascii_fold(c));
}

char* CharUpper(char* text)
{
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(to_upper_ascii(static_cast<unsigned char>(*p)));
    return text;
}

char* CharLower(char* text)
{
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(ascii_fold(static_cast<unsigned char>(*p)));
    return text;
}

} // namespace win
