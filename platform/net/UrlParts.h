#pragma once

// The pieces of a URL that the client decides on before libcurl sees it.

#include <optional>
#include <string>

namespace win {

struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case
    std::string path;   // "/" when empty
    // For a file URL: the Windows path it names ("file:///C:/x" gives "C:/x").
    std::string local_path;

    // Nothing when the text is not an absolute URL.
    static std::optional<UrlParts> Parse(const std::string& url);
};

} // namespace win
