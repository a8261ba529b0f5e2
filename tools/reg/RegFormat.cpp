#include "RegFormat.h"

#include <platform/base/Text.h>
#include <platform/registry/Registry.h>

#include <cerrno>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace reg {

namespace {

struct TypeEntry {
    win::DWORD type;
    const char* name;
};

const TypeEntry kTypes[] = {
    {win::REG_NONE, "REG_NONE"},           {win::REG_SZ, "REG_SZ"},
    {win::REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {win::REG_BINARY, "REG_BINARY"},
    {win::REG_DWORD, "REG_DWORD"},         {win::REG_MULTI_SZ, "REG_MULTI_SZ"},
    {win::REG_QWORD, "REG_QWORD"},
};

bool IsText(win::DWORD type)
{
    return type == win::REG_SZ || type == win::REG_EXPAND_SZ || type == win::REG_MULTI_SZ;
}

template <typename Number> std::string Format(const char* format, Number value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Numbers are stored in the machine's order, little-endian as on Windows.
template <typename Number> Number Little(const std::string& bytes)
{
    Number value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

std::string Hex(const std::string& bytes, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text += (i ? separator : "") + Format("%02x", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
    return text;
}

// The length of the valid UTF-8 sequence of two or more bytes at text[i], or 0.
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                                                       : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    auto u16 = win::ToUtf16(std::string_view(text).substr(i, length));
    return u16 ? length : 0;
}

std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        const char* escape = c == '\\' ? "\\\\" : c == '"' ? "\\\"" : c == 0 ? "\\0" : c == '\t' ? "\\t"
                             : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (escape) {
            quoted += escape;
        } else if (c >= 0x20 && c < 0x7F) {
            quoted += static_cast<char>(c);
        } else if (std::size_t length = c >= 0x80 ? Utf8Length(text, i) : 0) {
            quoted.append(text, i, length);
            i += length - 1;
        } else {
            quoted += Format("\\x%02x", static_cast<unsigned>(c));
        }
    }
    return quoted + "\"";
}

bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value <= max;
}

bool ParseHex(const std::string& text, std::string& bytes)
{
    if (text.size() % 2)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

std::string MultiText(const std::string& text)
{
    std::string bytes;
    std::size_t start = 0;
    for (std::size_t sep; (sep = text.find("\\0", start)) != std::string::npos; start = sep + 2)
        bytes.append(text, start, sep - start).push_back('\0');
    bytes.append(text, start).push_back('\0');
    bytes.push_back('\0');
    return bytes;
}

} // namespace

std::string TypeName(win::DWORD type)
{
    for (const TypeEntry& entry : kTypes) {
        if (entry.type == type)
            return entry.name;
    }
    return "TYPE(" + std::to_string(type) + ")";
}

std::optional<win::DWORD> ParseType(const std::string& name)
{
    for (const TypeEntry& entry : kTypes) {
        if (win::EqualsNoCase(name, entry.name))
            return entry.type;
    }
    return std::nullopt;
}

std::string DisplayData(win::DWORD type, const std::string& bytes)
{
    if (type == win::REG_DWORD && bytes.size() == sizeof(win::DWORD))
        return Format("0x%" PRIx32, Little<win::DWORD>(bytes));
    if (type == win::REG_QWORD && bytes.size() == sizeof(win::ULONGLONG))
        return Format("0x%" PRIx64, Little<win::ULONGLONG>(bytes));
    if (type == win::REG_MULTI_SZ) {
        std::string shown = bytes;
        while (!shown.empty() && shown.back() == '\0')
            shown.pop_back();
        std::string joined;
        for (char c : shown)
            joined += c ? std::string(1, c) : std::string("\\0");
        return joined;
    }
    if (IsText(type))
        return bytes.substr(0, bytes.find('\0'));
    return Hex(bytes, "");
}

std::string ExportValue(const std::string& name, win::DWORD type, const std::string& bytes)
{
    std::string line = (name.empty() ? std::string("@") : Quote(name)) + "=" + TypeName(type) + ":";
    if (type == win::REG_DWORD && bytes.size() == sizeof(win::DWORD))
        return line + Format("0x%08" PRIx32, Little<win::DWORD>(bytes));
    if (type == win::REG_QWORD && bytes.size() == sizeof(win::ULONGLONG))
        return line + Format("0x%016" PRIx64, Little<win::ULONGLONG>(bytes));
    return line + (IsText(type) ? Quote(bytes) : Hex(bytes, " "));
}

std::string ExportKeyLine(const std::string& path) { return "[" + path + "]"; }

bool ParseData(win::DWORD type, const std::string& text, std::string& bytes, std::string& error)
{
    bytes.clear();
    std::uint64_t number = 0;
    switch (type) {
    case win::REG_SZ:
    case win::REG_EXPAND_SZ:
        bytes = text + '\0';
        return true;
    case win::REG_MULTI_SZ:
        bytes = MultiText(text);
        return true;
    case win::REG_DWORD:
        if (!ParseNumber(text, std::numeric_limits<win::DWORD>::max(), number))
            break;
        bytes.assign(reinterpret_cast<const char*>(&number), sizeof(win::DWORD));
        return true;
    case win::REG_QWORD:
        if (!ParseNumber(text, std::numeric_limits<std::uint64_t>::max(), number))
            break;
        bytes.assign(reinterpret_cast<const char*>(&number), sizeof number);
        return true;
    default:
        if (ParseHex(text, bytes))
            return true;
        break;
    }
    error = "the data \"" + text + "\" is not valid for " + TypeName(type);
    return false;
}

} // namespace reg
