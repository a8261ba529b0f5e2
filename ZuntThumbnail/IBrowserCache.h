#pragma once

// The browser's cache of downloaded files, as the web component keeps it.

#include <string>

namespace zunt {

class IBrowserCache {
public:
    virtual ~IBrowserCache() = default;
    // The local file of the cached copy of the address (given as the page wrote it), when
    // there is an entry that holds the response's headers.
    virtual bool FindEntry(const std::string& url, std::string& local_file) = 0;
};

} // namespace zunt
