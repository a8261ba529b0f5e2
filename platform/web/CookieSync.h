#pragma once

// The browser's cookies and the prefix's cookie jar (platform/net) kept as one: the jar is
// pushed into the browser before every top-level navigation and the browser's cookies are merged
// back after every top document completes, so a cookie set by our HTTP client is sent by the
// next page, and one set by a page (by a response or by script) is seen by the HTTP client once
// that page has completed. Merging writes only what changed since the last exchange, so a cookie
// the HTTP client removed meanwhile is not brought back.

#include <string>
#include <vector>

namespace win::web {

class Browser;

bool PushCookies(Browser& browser);
bool PullCookies(Browser& browser);

// The jar's line for a browser cookie and back; exposed for tests.
std::string CookieLine(const std::string& name, const std::string& value, const std::string& domain,
                       const std::string& path, bool secure, bool http_only, long long expires);

} // namespace win::web
