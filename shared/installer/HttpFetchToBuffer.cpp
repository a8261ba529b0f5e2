/*
 * Fetches small documents over http or https into memory with WinINet. HttpFetchDocument fills a
 * string under a session with a deadline and a cancel event; HttpFetchToBuffer fills a caller's
 * buffer, sized by a first call. Both take only a 200 answer stating a Content-Length of at most
 * kMaxManifestBytes, read exactly that many bytes through ReadBody, and report with the kFetch
 * codes.
 */
#include <shared/installer/HttpFetchToBuffer.h>

#include <shared/installer/InstallerLimits.h>
#include <shared/installer/RequestSession.h>

#include <platform/base/Text.h>
#include <platform/net/Internet.h>

#include <algorithm>
#include <string>
#include <string_view>

using namespace win;

namespace {

constexpr DWORD kHttpOk = 200;
constexpr DWORD_PTR kContext = 1;

// Closes an internet handle on every path out.
class InternetHandleGuard {
public:
    explicit InternetHandleGuard(HINTERNET handle) : handle_(handle) {}
    ~InternetHandleGuard()
    {
        if (handle_)
            InternetCloseHandle(handle_);
    }
    InternetHandleGuard(const InternetHandleGuard&) = delete;
    InternetHandleGuard& operator=(const InternetHandleGuard&) = delete;
    HINTERNET get() const { return handle_; }

private:
    HINTERNET handle_;
};

bool IsHttpUrl(std::string_view url)
{
    auto starts = [url](std::string_view scheme) {
        return url.size() > scheme.size() && EqualsNoCase(url.substr(0, scheme.size()), scheme);
    };
    return starts("http://") || starts("https://");
}

// The document's length, 0 when the answer is no document we take.
DWORD UsableLength(HINTERNET file)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfo(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status != kHttpOk)
        return 0;
    ULONGLONG length = 0;
    size = sizeof length;
    // A missing Content-Length, as with a chunked answer, or one above the limit gives 0; so does
    // a stated length of 0, so an empty document is never taken.
    if (!HttpQueryInfo(file, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &length, &size, nullptr) ||
        length > installer::kMaxManifestBytes)
        return 0;
    return static_cast<DWORD>(length);
}

LONG ReadBody(HINTERNET file, char* buffer, DWORD length)
{
    DWORD total = 0;
    while (total < length) {
        DWORD read = 0;
        // Each read asks for at most one piece and never more than what remains of the stated
        // length.
        if (!InternetReadFile(file, buffer + total, std::min(length - total, installer::kReadPieceBytes), &read))
            return kFetchInternetError;
        // The connection ended before the stated length arrived.
        if (read == 0)
            return kFetchShortRead;
        total += read;
    }
    return kFetchDone;
}

} // namespace

LONG HttpFetchDocument(const char* url, DWORD deadline_ms, std::string* body, HANDLE cancel)
{
    if (!url || !body || !IsHttpUrl(url))
        return kFetchNotOpened;
    InternetHandleGuard session(OpenRequestSession(deadline_ms, cancel));
    if (!session.get())
        return kFetchInternetError;
    // A redirect is not followed: the document is the named address's own, or none.
    InternetHandleGuard file(InternetOpenUrl(session.get(), url, nullptr, 0,
                                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT |
                                                 INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_NO_AUTO_REDIRECT,
                                             kContext));
    if (!file.get())
        return kFetchNotOpened;
    DWORD length = UsableLength(file.get());
    if (length == 0)
        return kFetchNotOpened;
    // The string is sized to the stated length before reading and cleared on any failure, so the
    // caller never sees a partial document.
    body->assign(length, '\0');
    LONG result = ReadBody(file.get(), body->data(), length);
    if (result != kFetchDone)
        body->clear();
    return result;
}

LONG HttpFetchToBuffer(const char* url, void* buffer, DWORD* length)
{
    if (!url || !length || !IsHttpUrl(url))
        return kFetchNotOpened;
    // Unlike HttpFetchDocument this session has no deadline or cancel event, and without
    // INTERNET_FLAG_NO_AUTO_REDIRECT WinINet follows redirects.
    InternetHandleGuard session(InternetOpen(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session.get())
        return kFetchInternetError;
    InternetHandleGuard file(InternetOpenUrl(
        session.get(), url, nullptr, 0,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_TRANSFER_BINARY, kContext));
    if (!file.get())
        return kFetchNotOpened;
    DWORD needed = UsableLength(file.get());
    if (needed == 0)
        return kFetchNotOpened;
    // Worked example: *length 100 against a 300-byte document sets *length to 300 and returns
    // kFetchMoreData; the caller allocates and calls again, which makes a new request.
    if (*length < needed) {
        *length = needed;
        return kFetchMoreData;
    }
    // Enough room but a null buffer gives kFetchNoBuffer after the request was already made.
    if (!buffer)
        return kFetchNoBuffer;
    // On success *length keeps the caller's value, not the document's length.
    return ReadBody(file.get(), static_cast<char*>(buffer), needed);
}
