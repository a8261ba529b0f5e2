#pragma once

// The pieces of a URL, as libcurl itself reads them. Every URL check of the system goes through
// here, so that the host that is checked is the host that libcurl connects to: a hand-written
// parser that ends the host at a character libcurl reads differently ("\" in
// "http://a:1\@b:2/") checks one host and lets another be fetched.

#include <optional>
#include <string>

namespace win {

struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case; an IPv6 address keeps its brackets
    unsigned port = 0;  // the scheme's own port when none is written; 0 for a scheme without one
    // User name or password written before the host ("http://user:pass@host/"). No address of
    // ours carries one, and readers disagree on where it ends, so checks refuse such addresses.
    bool has_user_info = false;
    std::string path;  // "/" when empty
    std::string query; // without its "?"
    // For a file URL: the Windows path it names ("file:///C:/x" gives "C:/x").
    std::string local_path;

    // Nothing when the text is not an absolute URL libcurl accepts.
    static std::optional<UrlParts> Parse(const std::string& url);

    // The request target: the path, and the query when there is one.
    std::string Object() const { return query.empty() ? path : path + "?" + query; }
};

// An http or https address with a host right after "//" and without user information: the only
// kind that names a server plainly enough to be checked against another.
std::optional<UrlParts> ParseWebUrl(const std::string& url);

// True when both are plain web addresses (ParseWebUrl) with the same scheme, host and port.
bool IsSameOrigin(const std::string& url, const std::string& base);

} // namespace win
