#include <ZuntThumbnail/CurlUploadTransport.h>

#include <poll.h>

#include <mutex>

namespace zunt {
namespace {

constexpr size_t kReceiveBlock = 16 * 1024;

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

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
    connected_ = curl_easy_perform(curl_) == CURLE_OK;
    return connected_;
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

bool CurlUploadTransport::WriteData(const char* data, size_t size) { return connected_ && send_all(data, size); }

bool CurlUploadTransport::wait_socket(bool for_write)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return false;
    pollfd fd{socket, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
    return poll(&fd, 1, limits_.silence_timeout_ms) > 0;
}

bool CurlUploadTransport::send_all(const char* data, size_t size)
{
    while (size > 0) {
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
        size_t got = 0;
        CURLcode rc = curl_easy_recv(curl_, block, sizeof block, &got);
        if (rc == CURLE_AGAIN) {
            if (!wait_socket(false))
                return false;
            continue;
        }
        if (rc != CURLE_OK)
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
    if (!connected_)
        return false;
    while (response_.GetState() == ResponseReader::State::Head)
        if (!receive_some())
            return false;
    // A connection that ends before a whole header block arrived gave no response.
    return response_.GetState() != ResponseReader::State::Error || !response_.Head().empty();
}

bool CurlUploadTransport::QueryHeaders(std::string& raw)
{
    if (response_.Head().empty() || response_.Status() < 0)
        return false;
    raw = response_.Head();
    return true;
}

bool CurlUploadTransport::QueryDataAvailable(size_t& available)
{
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

void CurlUploadTransport::Abort()
{
    CloseRequest();
    CloseConnection();
    CloseSession();
}

} // namespace zunt
