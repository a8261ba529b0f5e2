#pragma once

// Downloads a small document (a manifest, a version page) into the caller's memory.

#include <platform/base/Types.h>

#include <string>

// The results, Win32 error numbers as the callers compare them.
inline constexpr win::LONG kFetchDone = 0;           // the data is in the buffer
inline constexpr win::LONG kFetchMoreData = 234;     // buffer too small: the length needed is in *length
inline constexpr win::LONG kFetchNoBuffer = 87;      // no buffer given although the length fits
inline constexpr win::LONG kFetchShortRead = 30;     // the body ended before its length
inline constexpr win::LONG kFetchNotOpened = 110;    // nothing opened, or no usable document
inline constexpr win::LONG kFetchInternetError = -1; // the HTTP client failed on the way

// Fetches url (http or https) with a fresh session. Callers ask first with no buffer and
// *length 0, get kFetchMoreData with the size, and ask again with a buffer of that size (plus
// their terminator). No terminator is added.
//
// Only a whole, good answer is a document: a status other than 200 (a 404 page), a missing or
// zero Content-Length, or one above installer::kMaxManifestBytes (read as a 64-bit count, so that
// a length past 4 GiB does not wrap to a small one) all give kFetchNotOpened. The body is read in
// pieces until its length is reached; fewer bytes give kFetchShortRead, a failing read
// kFetchInternetError.
win::LONG HttpFetchToBuffer(const char* url, void* buffer, win::DWORD* length);

// The same document in one request, for callers that need not size their buffer first: the body
// goes into *body (cleared on failure) under the same rules, and the whole request, from its send
// until the body is read, takes at most deadline_ms, and a host's silence does not end it sooner
// (0: no deadline, the client's silence time-outs bound it).
// A redirect is not followed, so the document comes from url itself. A cancel event, once
// signalled, ends the request (kFetchInternetError).
win::LONG HttpFetchDocument(const char* url, win::DWORD deadline_ms, std::string* body, win::HANDLE cancel = nullptr);
