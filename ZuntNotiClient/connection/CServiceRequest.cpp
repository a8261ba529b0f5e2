/*
 * Runs blocking WinINet HTTP requests for the service. Get opens a whole URL; PostForm splits the
 * URL and posts a form through a connection and a request it opens itself. Each handle is a
 * unique_ptr with HandleCloser, so they all close on every return, the request first. Both methods
 * fill an Answer through ReadAnswer and return TRUE once a response is read, whatever its status,
 * leaving answer->status and answer->cut for the caller to judge.
 */
#include <ZuntNotiClient/connection/CServiceRequest.h>

#include <platform/net/Internet.h>
#include <platform/net/UrlParts.h>

#include <memory>
#include <optional>

using namespace win;

namespace {

constexpr DWORD_PTR kContext = 1;
constexpr DWORD kReadPiece = 4096;
constexpr char kFormHeader[] = "Content-Type: application/x-www-form-urlencoded\r\n";

struct HandleCloser {
    void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle OpenSession(HANDLE cancel)
{
    Handle session(InternetOpen(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    // The cancel event is handed to the session only when one is given.
    if (session && cancel)
        InternetSetOption(session.get(), INTERNET_OPTION_CANCEL_EVENT, &cancel, sizeof cancel);
    return session;
}

void ReadAnswer(HINTERNET request, CServiceRequest::Answer* answer, std::size_t max_bytes)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    // The status query's result is not checked, so answer->status stays 0 when the query fails.
    HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    answer->status = status;
    ULONGLONG length = 0;
    size = sizeof length;
    // Without a Content-Length header, contentLength is 0.
    if (!HttpQueryInfo(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &length, &size, nullptr))
        length = 0;
    answer->contentLength = length;
    char piece[kReadPiece];
    DWORD read = 0;
    // One byte past the bound tells an answer that ends there from one that goes on.
    while (InternetReadFile(request, piece, sizeof piece, &read) && read > 0) {
        // Bytes already in answer->body count toward max_bytes. Example: with max 10000 and 8192
        // bytes held, the next 4096-byte piece adds only 1808 bytes and marks the answer cut.
        if (answer->body.size() + read > max_bytes) {
            answer->body.append(piece, max_bytes - answer->body.size());
            answer->cut = true;
            return;
        }
        answer->body.append(piece, read);
    }
}

// An http or https address into its parts, as libcurl reads it; FALSE for anything else.
BOOL SplitUrl(const std::string& url, bool* secure, std::string* server, INTERNET_PORT* port, std::string* object)
{
    std::optional<UrlParts> parts = ParseWebUrl(url);
    if (!parts)
        return FALSE;
    *secure = parts->scheme == "https";
    *server = parts->host;
    *port = static_cast<INTERNET_PORT>(parts->port);
    *object = parts->Object();
    return TRUE;
}

} // namespace

BOOL CServiceRequest::Get(const std::string& url, Answer* answer, HANDLE cancel, std::size_t max_bytes)
{
    Handle session = OpenSession(cancel);
    if (!session)
        return FALSE;
    // Unlike PostForm, the GET leaves out INTERNET_FLAG_NO_AUTO_REDIRECT.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE;
    Handle request(InternetOpenUrl(session.get(), url.c_str(), nullptr, 0, flags, kContext));
    if (!request)
        return FALSE;
    ReadAnswer(request.get(), answer, max_bytes);
    return TRUE;
}

BOOL CServiceRequest::PostForm(const std::string& url, const std::string& body, Answer* answer, HANDLE cancel)
{
    bool secure = false;
    std::string server, object;
    INTERNET_PORT port = 0;
    if (!SplitUrl(url, &secure, &server, &port, &object))
        return FALSE;
    Handle session = OpenSession(cancel);
    // Each stage runs only when the one before it succeeded, so the single check below covers a
    // failure at any of them.
    Handle connection(session ? InternetConnect(session.get(), server.c_str(), port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, kContext)
                              : nullptr);
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE |
                        INTERNET_FLAG_NO_AUTO_REDIRECT | (secure ? INTERNET_FLAG_SECURE : 0);
    Handle request(connection ? HttpOpenRequest(connection.get(), "POST", object.c_str(), nullptr, nullptr,
                                                nullptr, flags, kContext)
                              : nullptr);
    // The body is copied because HttpSendRequest takes it through a non-const pointer.
    std::string form = body;
    // -1 as the header length means the header is read up to its terminating zero.
    if (!request || !HttpSendRequest(request.get(), kFormHeader, static_cast<DWORD>(-1), form.data(),
                                     static_cast<DWORD>(form.size())))
        return FALSE;
    // Posted answers are bounded by kMaxAnswerBytes rather than by a limit from the caller.
    ReadAnswer(request.get(), answer, kMaxAnswerBytes);
    return TRUE;
}
