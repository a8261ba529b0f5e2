#pragma once

// One request to the service through the HTTP client, as the notifier makes them: a session
// with the system's proxy settings, no cache, and every handle closed on every path.

#include <platform/base/Types.h>

#include <string>

class CServiceRequest {
public:
    // An answer is read up to this many bytes; the service's pages are small, and a larger
    // answer is not one of them.
    static constexpr std::size_t kMaxAnswerBytes = 256 * 1024;

    struct Answer {
        win::DWORD status = 0;
        win::ULONGLONG contentLength = 0; // 0 when the header is absent
        std::string body;
        bool cut = false; // the answer went on past the bound: body holds its first part only
    };

    // GET without the cache, the body read up to max_bytes. FALSE when no answer came. A cancel
    // event, once signalled, ends the request where it waits (INTERNET_OPTION_CANCEL_EVENT).
    static win::BOOL Get(const std::string& url, Answer* answer, win::HANDLE cancel = nullptr,
                         std::size_t max_bytes = kMaxAnswerBytes);
    // A form POST that does not follow redirects. FALSE when the request was not sent.
    static win::BOOL PostForm(const std::string& url, const std::string& body, Answer* answer,
                              win::HANDLE cancel = nullptr);
};
