#pragma once

// The browser cache's file for an address, as WinInet's cache lookup gives it: the browser loads
// the address for the page's frame from its cache (or the network when it is not cached, with
// the page's cookies), and the bytes are written once into the prefix's Temporary Internet
// Files folder, whose Windows path is returned. The browser keeps its real cache in its own
// format; this file is a copy made at the first lookup and refreshed at each one.

#include <platform/web/WebBrowser.h>

#include <string>

namespace win {

// Bodies larger than this are not copied (E_OUTOFMEMORY).
inline constexpr std::size_t kMaxCacheFileBytes = std::size_t{64} << 20;

HRESULT GetCacheFileForUrl(WebBrowser* browser, const std::string& url, std::string* windows_path);

} // namespace win
