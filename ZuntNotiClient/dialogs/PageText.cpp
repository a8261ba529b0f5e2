/*
 * Builds the script calls the HTML dialogs hand to their pages, and takes apart the addresses and
 * cookie texts those pages report. Each text argument of the three call builders passes through
 * EscapeScriptArgument before it is wrapped in single quotes. ParseAddress splits an http or https
 * address into its parts. SameOrigin, IsPage and QueryValue work only on those parts, never on the
 * raw text.
 */
#include "PageText.h"

#include <cctype>
#include <cstdio>

namespace PageText {

namespace {

std::string Lower(std::string_view text)
{
    // The cast to unsigned char keeps bytes above 127, such as UTF-8 text, within what tolower
    // accepts.
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The prefix must already be lower case, since only the text side is lowered.
bool StartsNoCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    // The bytes left after `at`: "</scr" at 0 leaves 5, fewer than 8, so it is false.
    if (text.size() - at < prefix.size())
        return false;
    return Lower(text.substr(at, prefix.size())) == prefix;
}

std::string Trim(std::string_view text)
{
    // Strips only blanks and tabs. An all-blank text gives "".
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

} // namespace

std::string EscapeScriptArgument(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '<':
            // The page's parser ends a script block at "</script" whatever the string around it.
            if (StartsNoCase(text, i, "</script")) {
                out += "<\\/";
                ++i;
            } else {
                out += '<';
            }
            break;
        default: out += c;
        }
    }
    return out;
}

std::string AddBoxListCall(long box, std::string_view name)
{
    // The box number is written as digits, so only the name needs escaping.
    return "AddBoxList( " + std::to_string(box) + ", '" + EscapeScriptArgument(name) + "' );";
}

std::string SetZuntInfoCall(long first, long second, std::string_view text)
{
    return "SetZuntInfo( " + std::to_string(first) + ", " + std::to_string(second) + ", '" +
           EscapeScriptArgument(text) + "' );";
}

std::string SetAccountCall(std::string_view member, std::string_view password, std::string_view address)
{
    return "SetAccount( '" + EscapeScriptArgument(member) + "', '" + EscapeScriptArgument(password) + "', '" +
           EscapeScriptArgument(address) + "' );";
}

std::optional<Address> ParseAddress(std::string_view url)
{
    // An address without "://", such as "about:blank" or "javascript:...", is no address here.
    const auto colon = url.find("://");
    if (colon == std::string_view::npos)
        return std::nullopt;
    Address out;
    out.scheme = Lower(url.substr(0, colon));
    if (out.scheme != "http" && out.scheme != "https")
        return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    const auto authority_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authority_end);
    rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    out.port = out.scheme == "https" ? 443 : 80;
    // A bracketed literal ending in ']' carries no port, so its colons stay in the host. "host:"
    // and longer or non-digit ports are refused.
    if (const auto port = authority.rfind(':'); port != std::string_view::npos && authority.back() != ']') {
        const std::string digits(authority.substr(port + 1));
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        out.port = std::stoi(digits);
        authority = authority.substr(0, port);
    }
    out.host = Lower(authority);
    if (out.host.empty())
        return std::nullopt;
    // The fragment is cut before the query is looked for.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    const auto question = rest.find('?');
    if (question != std::string_view::npos)
        out.query = std::string(rest.substr(question + 1));
    // Runs of slashes collapse: "//boxitem//rss.do" becomes "/boxitem/rss.do".
    for (char c : rest.substr(0, question))
        if (c != '/' || out.path.empty() || out.path.back() != '/')
            out.path += c;
    if (out.path.empty())
        out.path = "/";
    return out;
}

bool SameOrigin(const Address& a, const Address& b)
{
    // Path and query play no part.
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool SameOrigin(std::string_view url, std::string_view base)
{
    const auto a = ParseAddress(url);
    const auto b = ParseAddress(base);
    return a && b && SameOrigin(*a, *b);
}

bool IsPage(std::string_view url, std::string_view base, std::string_view path)
{
    const auto a = ParseAddress(url);
    const auto b = ParseAddress(base);
    return a && b && SameOrigin(*a, *b) && a->path == path;
}

std::optional<std::string> QueryValue(const Address& address, std::string_view name)
{
    std::string_view query = address.query;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto equals = pair.find('=');
        // The name must match exactly, without decoding, and the first match wins. "action" alone,
        // without '=', gives "".
        if (pair.substr(0, equals) == name)
            return std::string(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return std::nullopt;
}

std::optional<std::string> CookieValue(std::string_view cookies, std::string_view name)
{
    while (!cookies.empty()) {
        const auto semicolon = cookies.find(';');
        const std::string_view pair = cookies.substr(0, semicolon);
        const auto equals = pair.find('=');
        // A pair without '=' is skipped. Names are trimmed, then matched exactly, so
        // "OLD_SYS_USER_ID" never answers "SYS_USER_ID".
        if (equals != std::string_view::npos && Trim(pair.substr(0, equals)) == name)
            return Trim(pair.substr(equals + 1));
        if (semicolon == std::string_view::npos)
            break;
        cookies = cookies.substr(semicolon + 1);
    }
    return std::nullopt;
}

std::string TrimEnd(std::string_view text)
{
    const auto last = text.find_last_not_of(" \t\r\n");
    // A text of white space only gives "".
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

} // namespace PageText
