#pragma once

// Downloads one file of a manifest into a file the caller has opened, holding the answer to what
// the manifest says of it. A body that is not the whole file is refused, never installed.

#include <shared/installer/FileDigest.h>

#include <platform/base/Types.h>

#include <optional>
#include <string>

struct DownloadRules {
    // The manifest's Size, when it gives one: the body must be exactly that long; a longer one is
    // cut off after one byte too many and refused.
    std::optional<win::ULONGLONG> size;
    // The whole request, from its send until the body is read, with no shorter silence time-out
    // (0: none; the client's silence time-outs bound it).
    win::DWORD deadline_ms = 0;
    // Signalled by another thread: the download ends at once, as a failure.
    win::HANDLE cancel = nullptr;
    // When given, takes every byte written, so that the file's digest needs no second read.
    Sha256Stream* digest = nullptr;
};

// Fetches url (http or https) into file, following no redirect. S_OK only for a 200 answer whose body is whole: as long
// as its Content-Length when it gives one, and as the rules' size when they give one. Other
// answers give INET_E_DOWNLOAD_FAILURE, a write that fails its Win32 error as an HRESULT. What
// was written before a failure stays in file for the caller to remove.
win::HRESULT DownloadToFile(const std::string& url, win::HANDLE file, const DownloadRules& rules);
