#pragma once

// The upload's HTTP steps on libcurl: libcurl opens the connection (name lookup, TCP, and TLS
// with certificate checks for an https target) in its connect-only mode; the request and its body
// are then written, and the response read, through that connection by this class, so that every
// step fails on its own. Each send and receive waits at most the silence time-out, and the
// answer as a whole at most the response time-out. Body writes are gathered into sends of up to
// 64 KB; the last of them goes out when the response is asked for, so that a connection lost
// under it fails the response, as with WinHTTP, whose writes are buffered too.
//
// Cancel() works in every phase because the transport opens and closes libcurl's sockets itself
// (its socket callbacks): a shutdown of the open sockets ends a connect, a TLS handshake, a send
// or a receive at once; a name lookup is abandoned by the progress callback.

#include <ZuntThumbnail/IUploadTransport.h>
#include <ZuntThumbnail/ResponseReader.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace zunt {

class CurlUploadTransport final : public IUploadTransport {
public:
    explicit CurlUploadTransport(const TransportLimits& limits);
    ~CurlUploadTransport() override;

    bool OpenSession(const std::string& agent) override;
    bool Connect(const UploadTarget& target) override;
    bool OpenRequest(const std::string& verb, const std::string& object) override;
    bool AddHeaders(const std::string& headers) override;
    bool SendRequest() override;
    bool WriteData(const char* data, size_t size) override;
    bool ReceiveResponse() override;
    bool QueryHeaders(std::string& raw) override;
    bool QueryDataAvailable(size_t& available) override;
    bool ReadData(char* buffer, size_t size, size_t& read) override;
    bool CloseRequest() override;
    bool CloseConnection() override;
    bool CloseSession() override;
    void Abort() override;
    void Cancel() override;

private:
    static curl_socket_t open_socket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int close_socket(void* self, curl_socket_t socket);
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    // How long a wait may last now: the silence time-out, cut to what is left of the answer's.
    int wait_limit_ms() const;
    bool wait_socket(bool for_write);
    bool send_all(const char* data, size_t size);
    // Sends the body bytes gathered so far.
    bool flush();
    void send_unsent_now();
    // Reads what the connection has into the response reader; false on error or silence.
    bool receive_some();

    TransportLimits limits_;
    CURL* curl_ = nullptr;
    bool connected_ = false;
    std::string agent_;
    std::string host_header_;
    std::string verb_;
    std::string object_;
    std::string headers_;
    // Body bytes written but not yet sent, less than kSendBlock.
    std::string unsent_;
    ResponseReader response_;
    // Set when ReceiveResponse starts.
    std::optional<std::chrono::steady_clock::time_point> response_deadline_;

    std::atomic<bool> cancelled_{false};
    // The sockets libcurl has open through us, for Cancel on another thread.
    std::mutex sockets_lock_;
    std::vector<curl_socket_t> sockets_;
};

} // namespace zunt
