#pragma once

// The URL-moniker download call.

#include <platform/base/Types.h>

namespace win {

// Downloads url into the Windows path file. The body goes to a temporary name beside the target
// and is renamed over it only when whole, so a failed download never leaves a partial file under
// the target's name. Only a 200 answer whose body is whole (as long as its Content-Length, when it
// gives one) is the file; any other status is INET_E_DOWNLOAD_FAILURE. caller (an IUnknown on Windows), reserved and callback are not used.
// S_OK, E_INVALIDARG, E_OUTOFMEMORY, INET_E_DOWNLOAD_FAILURE, or the Win32 error as an HRESULT
// for a file that cannot be written.
HRESULT URLDownloadToFile(void* caller, LPCSTR url, LPCSTR file, DWORD reserved, void* callback);

// Ours: what a download of an address that outside input gave may cost. Windows bounds these
// through the callback's progress; ours says them up front.
struct DownloadBounds {
    ULONGLONG max_bytes = 0; // a body longer than this (or a Content-Length past it) fails; 0 none
    DWORD deadline_ms = 0;   // the whole download, connection to last byte; 0 none
    // Redirects only to addresses of the kind the first connection had (INTERNET_OPTION_SAME_ADDRESS_KIND).
    bool same_address_kind = false;
};

// URLDownloadToFile within bounds: past any of them, INET_E_DOWNLOAD_FAILURE and no file.
HRESULT URLDownloadToFileBounded(LPCSTR url, LPCSTR file, const DownloadBounds& bounds);

} // namespace win
