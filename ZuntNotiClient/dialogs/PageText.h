#pragma once

// The texts the HTML dialogs build from service data and the addresses they recognise.
//
// Every value put into a single-quoted script argument goes through EscapeScriptArgument, so that
// a box name, a member ID or an address can end neither the string nor the page's script block.
// Pages are recognised by the parts of their address, never by a substring of the whole text:
// a query that carries a page's name is not that page, and another site's page of the same path
// is not the service's.

#include <optional>
#include <string>
#include <string_view>

namespace PageText {

// Backslash, both quotes, CR and LF become escapes; "</script" (any case) becomes "<\/script".
std::string EscapeScriptArgument(std::string_view text);

std::string AddBoxListCall(long box, std::string_view name);
std::string SetZuntInfoCall(long first, long second, std::string_view text);
std::string SetAccountCall(std::string_view member, std::string_view password, std::string_view address);

// The parts of an http(s) address; the port is the scheme's own when none is written.
struct Address {
    std::string scheme; // lower case
    std::string host;   // lower case
    int port = 0;
    std::string path; // runs of slashes collapsed to one; "/" when empty
    std::string query;
};
std::optional<Address> ParseAddress(std::string_view url);

// Same scheme, host and port.
bool SameOrigin(const Address& a, const Address& b);
bool SameOrigin(std::string_view url, std::string_view base);
// The address is the page at `path` on the origin of `base`.
bool IsPage(std::string_view url, std::string_view base, std::string_view path);
// One name=value pair of the query, by exact name.
std::optional<std::string> QueryValue(const Address& address, std::string_view name);

// The value of the cookie named exactly `name` in a document.cookie text.
std::optional<std::string> CookieValue(std::string_view cookies, std::string_view name);

// Without the white space at its end (blanks, tabs, line breaks).
std::string TrimEnd(std::string_view text);

} // namespace PageText
