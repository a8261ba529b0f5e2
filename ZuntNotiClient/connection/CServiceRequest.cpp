#include <ZuntNotiClient/connection/CServiceRequest.h>

#include <platform/net/Internet.h>

#include <cstdlib>
#include <memory>

using namespace win;

namespace {

constexpr DWORD_PTR kContext = 1;
constexpr DWORD kReadPiece = 4096;
constexpr char kFormHeader[] = "Content-Type: application/x-www-form-urlencoded\r\n";

struct HandleCloser {
    void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle OpenSession() { return Handle(InternetOpen(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)); }

void ReadAnswer(HINTERNET request, CServiceRequest::Answer* answer)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    answer->status = status;
    ULONGLONG length = 0;
    size = sizeof length;
    if (!HttpQueryInfo(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER64, &length, &size, nullptr))
        length = 0;
    answer->contentLength = length;
    char piece[kReadPiece];
    DWORD read = 0;
    while (answer->body.size() < CServiceRequest::kMaxAnswerBytes &&
           InternetReadFile(request, piece, sizeof piece, &read) && read > 0)
        answer->body.append(piece, read);
}

// "scheme://server[:port]/object" into its parts; FALSE for anything else.
BOOL SplitUrl(const std::string& url, bool* secure, std::string* server, INTERNET_PORT* port, std::string* object)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return FALSE;
    *secure = url.compare(0, scheme, "https") == 0;
    const std::size_t slash = url.find('/', scheme + 3);
    std::string host = url.substr(scheme + 3, slash == std::string::npos ? std::string::npos : slash - scheme - 3);
    *object = slash == std::string::npos ? "/" : url.substr(slash);
    *port = INTERNET_INVALID_PORT_NUMBER;
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        *port = static_cast<INTERNET_PORT>(std::strtoul(host.c_str() + colon + 1, nullptr, 10));
        host.resize(colon);
    }
    *server = host;
    return !host.empty();
}

} // namespace

BOOL CServiceRequest::Get(const std::string& url, Answer* answer)
{
    Handle session = OpenSession();
    if (!session)
        return FALSE;
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE;
    Handle request(InternetOpenUrl(session.get(), url.c_str(), nullptr, 0, flags, kContext));
    if (!request)
        return FALSE;
    ReadAnswer(request.get(), answer);
    return TRUE;
}

BOOL CServiceRequest::PostForm(const std::string& url, const std::string& body, Answer* answer)
{
    bool secure = false;
    std::string server, object;
    INTERNET_PORT port = 0;
    if (!SplitUrl(url, &secure, &server, &port, &object))
        return FALSE;
    Handle session = OpenSession();
    Handle connection(session ? InternetConnect(session.get(), server.c_str(), port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, kContext)
                              : nullptr);
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE |
                        INTERNET_FLAG_NO_AUTO_REDIRECT | (secure ? INTERNET_FLAG_SECURE : 0);
    Handle request(connection ? HttpOpenRequest(connection.get(), "POST", object.c_str(), nullptr, nullptr,
                                                nullptr, flags, kContext)
                              : nullptr);
    std::string form = body;
    if (!request || !HttpSendRequest(request.get(), kFormHeader, static_cast<DWORD>(-1), form.data(),
                                     static_cast<DWORD>(form.size())))
        return FALSE;
    ReadAnswer(request.get(), answer);
    return TRUE;
}
