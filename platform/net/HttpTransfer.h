#pragma once

// One HTTP exchange on a libcurl easy handle, driven through a multi handle of its own so that the
// caller can take the body in pieces as it arrives. The body is kept in memory only until it is
// read: the transfer is driven again only when nothing unread is left, and a server that pushes
// more than kMaxUnreadBytes ahead of the reader is cut off.

#include <platform/base/Types.h>
#include <platform/net/ResponseHeaders.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace win {

inline constexpr std::size_t kMaxUnreadBytes = 64 * 1024 * 1024;
inline constexpr long kMaxRedirects = 10;

// What a request inherits from its session and its own flags.
struct TransferSettings {
    std::string agent;
    DWORD access_type = 0;
    std::string proxy;
    std::string proxy_bypass;
    DWORD connect_timeout_ms = 0;
    DWORD send_timeout_ms = 0;
    DWORD receive_timeout_ms = 0;
    DWORD flags = 0;
    DWORD deadline_ms = 0; // the whole exchange; 0 none
    DWORD same_address_kind = 0; // nonzero: redirects only to an address of the first one's kind
    HANDLE cancel_event = nullptr; // signalled: every wait ends, ERROR_INTERNET_OPERATION_CANCELLED
    // Set from any thread when the request's handle is closed: a wait ends as for the event. It
    // belongs to the request alone and lives as long as it.
    const std::atomic<bool>* closed = nullptr;
};

struct TransferRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::string> headers; // "Name: value"
    std::string body;
};

class HttpTransfer {
public:
    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Sends the request and waits for the final response's headers. A Win32 error code.
    DWORD Start(const TransferRequest& request, const TransferSettings& settings);
    // Up to size bytes of the body; 0 bytes once it is all read. A Win32 error code.
    DWORD Read(void* buffer, DWORD size, DWORD* read);
    DWORD Available(DWORD* available);
    const ResponseHeaders& Headers() const { return headers_; }

private:
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static int OnConnected(void* self, char* primary_ip, char* local_ip, int primary_port, int local_port);
    static int OnProgress(void* self, long long dltotal, long long dlnow, long long ultotal, long long ulnow);

    void Configure(const TransferRequest& request, const TransferSettings& settings);
    void LoadCookies();
    void SaveCookies();
    bool HeadersDone() const;
    bool SilenceTooLong();
    bool DeadlinePassed();
    bool CancelRequested();
    bool TooLong() { return SilenceTooLong() || DeadlinePassed() || CancelRequested(); }
    template <typename Enough> void Pump(Enough enough);
    void Finish(int code);
    std::size_t Unread() const { return body_.size() - read_offset_; }

    void* easy_ = nullptr;
    void* multi_ = nullptr;
    void* header_list_ = nullptr;
    std::string body_to_send_;
    ResponseHeaders headers_;
    std::string body_;
    std::size_t read_offset_ = 0;
    bool follow_redirects_ = true;
    bool cookies_ = true;
    std::vector<std::string> cookies_before_;
    bool done_ = false;
    DWORD result_ = 0;
    bool connected_ = false;
    bool sending_ = false;
    bool timed_out_ = false;
    bool too_large_ = false;
    bool cancelled_ = false;
    HANDLE cancel_event_ = nullptr;
    const std::atomic<bool>* closed_ = nullptr;
    DWORD send_timeout_ms_ = 0;
    DWORD receive_timeout_ms_ = 0;
    DWORD deadline_ms_ = 0;
    bool same_address_kind_ = false;
    int first_address_kind_ = -1; // the AddressKind of the first connection, once made
    bool wrong_address_kind_ = false;
    std::chrono::steady_clock::time_point started_{};
    long long last_down_ = -1;
    long long last_up_ = -1;
    std::chrono::steady_clock::time_point last_progress_{};
};

} // namespace win
