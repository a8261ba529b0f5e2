#include <ZuntThumbnail/CurlUploadTransport.h>

#include <ZuntThumbnail/SitePolicy.h>

#include <platform/registry/Registry.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace zunt {
namespace {

constexpr size_t kReceiveBlock = 16 * 1024;
// Body writes are gathered up to this much before they go to the socket: the worker writes in
// 8 KB chunks, and a send for each costs a system call and a wake of the receiver every 8 KB.
constexpr size_t kSendBlock = 64 * 1024;

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

TransportLimits TransportLimitsFromSettings()
{
    TransportLimits limits;
    win::DWORD value = 0, size = sizeof value, type = 0;
    if (win::SHGetValue(win::HKEY_LOCAL_MACHINE, kSitePolicyKey, kResponseTimeoutValue, &type, &value, &size) ==
            win::ERROR_SUCCESS &&
        type == win::REG_DWORD && size == sizeof value && value > 0)
        limits.response_timeout_ms = static_cast<int>(std::min<win::DWORD>(value, 0x7FFFFFFF));
    return limits;
}

std::unique_ptr<IUploadTransport> CreateCurlTransport(const TransportLimits& limits)
{
    return std::make_unique<CurlUploadTransport>(limits);
}

CurlUploadTransport::CurlUploadTransport(const TransportLimits& limits) : limits_(limits) {}

CurlUploadTransport::~CurlUploadTransport() { Abort(); }

bool CurlUploadTransport::OpenSession(const std::string& agent)
{
    global_init();
    curl_ = curl_easy_init();
    agent_ = agent;
    return curl_ != nullptr;
}

bool CurlUploadTransport::Connect(const UploadTarget& target)
{
    if (!curl_)
        return false;
    std::string port = std::to_string(target.port);
    std::string url = std::string(target.tls ? "https://" : "http://") + target.host + ":" + port + "/";
    bool default_port = target.port == (target.tls ? kHttpsPort : kHttpPort);
    host_header_ = default_port ? target.host : target.host + ":" + port;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_timeout_ms);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    // The proxy settings of the environment do not apply to a connection made by hand.
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    curl_easy_setopt(curl_, CURLOPT_OPENSOCKETFUNCTION, open_socket);
    curl_easy_setopt(curl_, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, close_socket);
    curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    // A cancelled name lookup is left to finish on its own thread instead of being waited for.
    curl_easy_setopt(curl_, CURLOPT_QUICK_EXIT, 1L);
    connected_ = !cancelled_ && curl_easy_perform(curl_) == CURLE_OK && !cancelled_;
    return connected_;
}

curl_socket_t CurlUploadTransport::open_socket(void* self, curlsocktype, curl_sockaddr* address)
{
    auto* t = static_cast<CurlUploadTransport*>(self);
    std::lock_guard guard(t->sockets_lock_);
    if (t->cancelled_)
        return CURL_SOCKET_BAD;
    curl_socket_t s = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (s != CURL_SOCKET_BAD)
        t->sockets_.push_back(s);
    return s;
}

int CurlUploadTransport::close_socket(void* self, curl_socket_t socket)
{
    auto* t = static_cast<CurlUploadTransport*>(self);
    std::lock_guard guard(t->sockets_lock_);
    std::erase(t->sockets_, socket);
    return close(socket);
}

int CurlUploadTransport::progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<CurlUploadTransport*>(self)->cancelled_ ? 1 : 0;
}

void CurlUploadTransport::Cancel()
{
    std::lock_guard guard(sockets_lock_);
    cancelled_ = true;
    // The sockets stay open until libcurl closes them, so that no number is reused under it.
    for (curl_socket_t s : sockets_)
        shutdown(s, SHUT_RDWR);
}

bool CurlUploadTransport::OpenRequest(const std::string& verb, const std::string& object)
{
    if (!connected_ || verb.empty() || object.empty() || object.front() != '/')
        return false;
    verb_ = verb;
    object_ = object;
    return true;
}

bool CurlUploadTransport::AddHeaders(const std::string& headers)
{
    if (verb_.empty() || (!headers.empty() && headers.size() < 2) ||
        (!headers.empty() && headers.compare(headers.size() - 2, 2, "\r\n") != 0))
        return false;
    headers_ += headers;
    return true;
}

bool CurlUploadTransport::SendRequest()
{
    if (verb_.empty())
        return false;
    std::string head = verb_ + " " + object_ + " HTTP/1.1\r\nHost: " + host_header_ + "\r\nUser-Agent: " + agent_ +
                       "\r\nConnection: close\r\n" + headers_ + "\r\n";
    return send_all(head.data(), head.size());
}

bool CurlUploadTransport::WriteData(const char* data, size_t size)
{
    if (!connected_ || cancelled_)
        return false;
    if (unsent_.size() + size > kSendBlock && !flush())
        return false;
    if (size >= kSendBlock)
        return send_all(data, size);
    unsent_.append(data, size);
    return true;
}

bool CurlUploadTransport::flush()
{
    bool sent = send_all(unsent_.data(), unsent_.size());
    unsent_.clear();
    return sent;
}

int CurlUploadTransport::wait_limit_ms() const
{
    if (!response_deadline_)
        return limits_.silence_timeout_ms;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*response_deadline_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, limits_.silence_timeout_ms));
}

bool CurlUploadTransport::wait_socket(bool for_write)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return false;
    int limit = wait_limit_ms();
    if (limit <= 0)
        return false;
    pollfd fd{socket, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
    return poll(&fd, 1, limit) > 0 && !cancelled_;
}

bool CurlUploadTransport::send_all(const char* data, size_t size)
{
    while (size > 0) {
        if (cancelled_)
            return false;
        size_t sent = 0;
        CURLcode rc = curl_easy_send(curl_, data, size, &sent);
        if (rc == CURLE_AGAIN) {
            if (!wait_socket(true))
                return false;
            continue;
        }
        if (rc != CURLE_OK)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

bool CurlUploadTransport::receive_some()
{
    char block[kReceiveBlock];
    for (;;) {
        // A server that keeps sending never outlasts the answer's limit.
        if (cancelled_ || wait_limit_ms() <= 0)
            return false;
        size_t got = 0;
        CURLcode rc = curl_easy_recv(curl_, block, sizeof block, &got);
        if (rc == CURLE_AGAIN) {
            if (!wait_socket(false))
                return false;
            continue;
        }
        // A cancel's shutdown reads as the end of the connection, which is no end of the answer.
        if (rc != CURLE_OK || cancelled_)
            return false;
        if (got == 0)
            response_.End();
        else
            response_.Feed({block, got});
        return true;
    }
}

bool CurlUploadTransport::ReceiveResponse()
{
    // What is still gathered goes first, under the send's own limits: the answer's time-out
    // counts from the end of the body.
    if (!connected_ || cancelled_ || !flush())
        return false;
    response_deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.response_timeout_ms);
    while (response_.GetState() == ResponseReader::State::Head)
        if (!receive_some())
            return false;
    // A connection that ends before a whole header block arrived gave no response.
    return response_.GetState() != ResponseReader::State::Error || !response_.Head().empty();
}

bool CurlUploadTransport::QueryHeaders(std::string& raw)
{
    if (cancelled_ || response_.Head().empty() || response_.Status() < 0)
        return false;
    raw = response_.Head();
    return true;
}

bool CurlUploadTransport::QueryDataAvailable(size_t& available)
{
    if (cancelled_)
        return false;
    while (response_.Pending().empty() && response_.GetState() == ResponseReader::State::Body)
        if (!receive_some())
            return false;
    if (response_.GetState() == ResponseReader::State::Error)
        return false;
    available = response_.Pending().size();
    return true;
}

bool CurlUploadTransport::ReadData(char* buffer, size_t size, size_t& read)
{
    if (cancelled_)
        return false;
    std::string& pending = response_.Pending();
    read = size < pending.size() ? size : pending.size();
    pending.copy(buffer, read);
    pending.erase(0, read);
    return true;
}

bool CurlUploadTransport::CloseRequest()
{
    verb_.clear();
    headers_.clear();
    unsent_.clear();
    return true;
}

bool CurlUploadTransport::CloseConnection()
{
    connected_ = false;
    return true;
}

bool CurlUploadTransport::CloseSession()
{
    if (curl_)
        curl_easy_cleanup(curl_);
    curl_ = nullptr;
    return true;
}

// Bytes a write took are sent, as an unbuffered write would have sent them, when the socket takes
// them without waiting: a failed upload does not wait on a server that stopped reading.
void CurlUploadTransport::send_unsent_now()
{
    while (curl_ && connected_ && !cancelled_ && !unsent_.empty()) {
        size_t sent = 0;
        if (curl_easy_send(curl_, unsent_.data(), unsent_.size(), &sent) != CURLE_OK || sent == 0)
            break;
        unsent_.erase(0, sent);
    }
}

void CurlUploadTransport::Abort()
{
    send_unsent_now();
    CloseRequest();
    CloseConnection();
    CloseSession();
}

} // namespace zunt
