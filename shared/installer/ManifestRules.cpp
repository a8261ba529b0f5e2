/*
 * Holds the checks that decide whether a manifest text may become a file name, a folder, a
 * registry key or an address. A folder text is split into its leading token and a sub-path, and
 * the sub-path into backslash-led components. Each component goes through IsSafePathComponent,
 * which also refuses the engine's temporary names. The checks keep no state and can run in any
 * order.
 */
#include <shared/installer/ManifestRules.h>

#include <shared/installer/InstallerLimits.h>

#include <platform/base/Text.h>
#include <platform/net/UrlParts.h>

#include <string>

namespace {

constexpr std::string_view kForbiddenInName = "\\/:*?\"<>|";

bool IsControl(char c)
{
    // Bytes from 0x80 up are not counted as control characters, so UTF-8 letters pass.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && win::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (win::EqualsNoCase(text.substr(i, part.size()), part))
            return true;
    return false;
}

// The token that text starts with, empty when none.
std::string_view LeadingToken(std::string_view text)
{
    // Tokens are tried in table order and the first match wins; the view returned is the table's
    // own spelling, whatever letter case the text used.
    for (std::string_view token : kFolderTokens)
        if (StartsWithNoCase(text, token))
            return token;
    return {};
}

} // namespace

bool IsPartialFileName(std::string_view name)
{
    // The length is fixed at 5 + 16 + 8 = 29 bytes, so the prefix and the suffix cannot overlap.
    if (name.size() != kPartialPrefix.size() + kPartialRandomDigits + kPartialSuffix.size() ||
        !name.starts_with(kPartialPrefix) || !name.ends_with(kPartialSuffix))
        return false;
    for (char c : name.substr(kPartialPrefix.size(), kPartialRandomDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool IsSafePathComponent(std::string_view name)
{
    if (name.empty() || name.size() > installer::kMaxNameLength)
        return false;
    for (char c : name)
        if (IsControl(c) || kForbiddenInName.find(c) != std::string_view::npos)
            return false;
    // Refusing a last dot also refuses . and .., and names such as a. or ... that Windows would
    // trim.
    return name.back() != '.' && name.back() != ' ' && !IsPartialFileName(name);
}

bool IsSafeSubPath(std::string_view text)
{
    if (text.size() > installer::kMaxFieldLength)
        return false;
    if (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    // Traced for \a\b: the loop strips the backslash, checks a, moves on to \b, checks b and ends.
    // Text without a leading backslash fails, and empty text passes.
    while (!text.empty()) {
        if (text.front() != '\\')
            return false;
        text.remove_prefix(1);
        std::size_t end = text.find('\\');
        if (!IsSafePathComponent(text.substr(0, end)))
            return false;
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    return true;
}

bool IsSafeFolderText(std::string_view text, bool allow_application)
{
    std::string_view token = LeadingToken(text);
    // Comparing with the table's token works for any letter case, since LeadingToken returns the
    // table's spelling.
    if (token.empty() || (token == kApplicationToken && !allow_application))
        return false;
    std::string_view rest = text.substr(token.size());
    // Brackets are allowed in components, so without this check [DESKTOP]\[SYSTEM] would pass
    // IsSafeSubPath.
    for (std::string_view other : kFolderTokens)
        if (ContainsNoCase(rest, other))
            return false;
    return IsSafeSubPath(rest);
}

bool UsesApplicationToken(std::string_view text)
{
    return StartsWithNoCase(text, kApplicationToken);
}

bool IsSafeSourceUrl(std::string_view url)
{
    if (url.size() > installer::kMaxFieldLength)
        return false;
    // Blanks and control characters are refused before parsing, whatever the parser would make of
    // them.
    for (char c : url)
        if (IsControl(c) || c == ' ')
            return false;
    // The address is judged as libcurl reads it, since libcurl is what fetches it.
    return win::ParseWebUrl(std::string(url)).has_value();
}

bool IsSha256Text(std::string_view text)
{
    if (text.size() != installer::kSha256HexLength)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}
