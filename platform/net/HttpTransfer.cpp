#include <platform/net/HttpTransfer.h>

#include <platform/base/Errors.h>
#include <platform/kernel/Sync.h>
#include <platform/net/AddressKind.h>
#include <platform/net/CookieJar.h>
#include <platform/net/InternetErrors.h>

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <vector>

namespace win {
namespace {

// The kind of an address as libcurl writes the one it connected to (IPv6 without brackets);
// -1 when it is not an address.
int KindOfIpText(const char* ip)
{
    if (!ip)
        return -1;
    const std::string text(ip);
    const std::optional<AddressKind> kind =
        KindOfHostLiteral(text.find(':') != std::string::npos ? "[" + text + "]" : text);
    return kind ? static_cast<int>(*kind) : -1;
}

constexpr int kPollMs = 50;
constexpr const char* kProtocols = "http,https";

CURL* Easy(void* p) { return static_cast<CURL*>(p); }
CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A multi handle keeps libcurl's cache of open connections. A transfer that ends hands its multi
// handle to the next transfer of the process, so that requests to a host that keeps connections
// open reuse one (as WinInet keeps its connections per process) instead of opening one each; a
// transfer cut short leaves no connection to reuse, since libcurl closes it. Each handle serves
// one transfer at a time.
constexpr std::size_t kIdleMultiHandles = 4;

struct IdleMultis {
    std::mutex lock;
    std::vector<CURLM*> handles;
};

// Never destroyed: a transfer may end during the process's exit.
IdleMultis& Idle()
{
    static auto* idle = new IdleMultis;
    return *idle;
}

CURLM* TakeMulti()
{
    IdleMultis& idle = Idle();
    {
        std::lock_guard guard(idle.lock);
        if (!idle.handles.empty()) {
            CURLM* multi = idle.handles.back();
            idle.handles.pop_back();
            return multi;
        }
    }
    return curl_multi_init();
}

void GiveBackMulti(CURLM* multi)
{
    IdleMultis& idle = Idle();
    {
        std::lock_guard guard(idle.lock);
        if (idle.handles.size() < kIdleMultiHandles) {
            idle.handles.push_back(multi);
            return;
        }
    }
    curl_multi_cleanup(multi);
}

DWORD ErrorFromCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// WinInet lists proxy exceptions with ';' or spaces and "<local>" for names without a dot;
// libcurl wants commas, and the loopback names are the nearest it has.
std::string NoProxyList(const std::string& bypass)
{
    std::string list;
    std::size_t start = 0;
    while (start <= bypass.size()) {
        std::size_t end = bypass.find_first_of("; ,", start);
        std::string item = bypass.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (item == "<local>")
            item = "localhost,127.0.0.1,::1";
        if (!item.empty())
            list += (list.empty() ? "" : ",") + item;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return list;
}

void ConfigureProxy(CURL* easy, const TransferSettings& settings)
{
    constexpr DWORD kDirect = 1;
    constexpr DWORD kNamed = 3;
    if (settings.access_type == kDirect) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else if (settings.access_type == kNamed) {
        curl_easy_setopt(easy, CURLOPT_PROXY, settings.proxy.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, NoProxyList(settings.proxy_bypass).c_str());
    }
    // Anything else leaves libcurl to read http_proxy, https_proxy and no_proxy.
}

} // namespace

HttpTransfer::HttpTransfer()
{
    GlobalInit();
    easy_ = curl_easy_init();
    multi_ = TakeMulti();
}

HttpTransfer::~HttpTransfer()
{
    if (multi_ && easy_)
        curl_multi_remove_handle(Multi(multi_), Easy(easy_));
    if (easy_)
        curl_easy_cleanup(Easy(easy_));
    if (multi_)
        GiveBackMulti(Multi(multi_));
    curl_slist_free_all(static_cast<curl_slist*>(header_list_));
}

void HttpTransfer::Configure(const TransferRequest& request, const TransferSettings& settings)
{
    constexpr DWORD kNoRedirect = 0x00200000;
    constexpr DWORD kNoCookies = 0x00080000;
    CURL* easy = Easy(easy_);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (!settings.agent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.agent.c_str());
    ConfigureProxy(easy, settings);
    follow_redirects_ = (settings.flags & kNoRedirect) == 0;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow_redirects_ ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout_ms));
    send_timeout_ms_ = settings.send_timeout_ms;
    receive_timeout_ms_ = settings.receive_timeout_ms;
    deadline_ms_ = settings.deadline_ms;
    same_address_kind_ = settings.same_address_kind != 0;
    cancel_event_ = settings.cancel_event;
    closed_ = settings.closed;
    cookies_ = (settings.flags & kNoCookies) == 0;

    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        body_to_send_ = request.body;
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_to_send_.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_to_send_.size()));
    }
    // The body goes with the request; waiting for a 100 answer only costs a round trip.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    for (const std::string& line : request.headers)
        list = curl_slist_append(list, line.c_str());
    header_list_ = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HttpTransfer::OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
}

// Called for every request of the exchange, redirects included, once its connection is made
// and before anything is sent: the address is the one connected to, whatever name led there.
int HttpTransfer::OnConnected(void* self, char* primary_ip, char*, int, int)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    transfer->connected_ = true;
    if (!transfer->same_address_kind_)
        return CURL_PREREQFUNC_OK;
    const int kind = KindOfIpText(primary_ip);
    if (transfer->first_address_kind_ < 0)
        transfer->first_address_kind_ = kind;
    if (kind < 0 || kind != transfer->first_address_kind_) {
        transfer->wrong_address_kind_ = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

void HttpTransfer::LoadCookies()
{
    if (!cookies_)
        return;
    CURL* easy = Easy(easy_);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    cookies_before_ = CookieJar::Load();
    for (const std::string& line : cookies_before_)
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
}

void HttpTransfer::SaveCookies()
{
    if (!cookies_)
        return;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(Easy(easy_), CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return;
    std::vector<std::string> after;
    for (curl_slist* item = list; item; item = item->next)
        after.emplace_back(item->data);
    curl_slist_free_all(list);
    CookieJar::Merge(cookies_before_, after);
}

DWORD HttpTransfer::Start(const TransferRequest& request, const TransferSettings& settings)
{
    if (!easy_ || !multi_)
        return ERROR_NOT_ENOUGH_MEMORY;
    Configure(request, settings);
    LoadCookies();
    last_progress_ = started_ = std::chrono::steady_clock::now();
    if (curl_multi_add_handle(Multi(multi_), Easy(easy_)) != CURLM_OK)
        return ERROR_INTERNET_INTERNAL_ERROR;
    Pump([this] { return HeadersDone(); });
    if (done_ && result_ != ERROR_SUCCESS)
        return result_;
    return headers_.Status() == 0 ? ERROR_HTTP_INVALID_SERVER_RESPONSE : ERROR_SUCCESS;
}

// The final headers are in when a complete block is not an interim answer nor a redirect that
// libcurl is about to follow.
bool HttpTransfer::HeadersDone() const
{
    if (!headers_.Complete() || headers_.Status() < 200)
        return false;
    int status = headers_.Status();
    bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return !(follow_redirects_ && redirect && headers_.Find("Location"));
}

template <typename Enough> void HttpTransfer::Pump(Enough enough)
{
    while (!done_ && !enough()) {
        int running = 0;
        if (curl_multi_perform(Multi(multi_), &running) != CURLM_OK) {
            Finish(CURLE_FAILED_INIT);
            return;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queued))
            if (message->msg == CURLMSG_DONE)
                Finish(message->data.result);
        if (done_ || enough())
            return;
        curl_multi_poll(Multi(multi_), nullptr, 0, kPollMs, nullptr);
        if (TooLong())
            Finish(CURLE_OPERATION_TIMEDOUT);
    }
}

void HttpTransfer::Finish(int code)
{
    done_ = true;
    CURLcode result = static_cast<CURLcode>(code);
    if (cancelled_)
        result_ = ERROR_INTERNET_OPERATION_CANCELLED;
    else if (timed_out_)
        result_ = ERROR_INTERNET_TIMEOUT;
    else if (too_large_)
        result_ = ERROR_HTTP_INVALID_SERVER_RESPONSE;
    else if (wrong_address_kind_)
        result_ = ERROR_HTTP_REDIRECT_FAILED;
    else
        result_ = ErrorFromCurl(result);
    SaveCookies();
}

DWORD HttpTransfer::Read(void* buffer, DWORD size, DWORD* read)
{
    *read = 0;
    Pump([this] { return Unread() > 0; });
    if (Unread() == 0 && result_ != ERROR_SUCCESS)
        return result_;
    std::size_t count = std::min<std::size_t>(size, Unread());
    std::memcpy(buffer, body_.data() + read_offset_, count);
    read_offset_ += count;
    if (read_offset_ == body_.size()) {
        body_.clear();
        read_offset_ = 0;
    }
    *read = static_cast<DWORD>(count);
    return ERROR_SUCCESS;
}

DWORD HttpTransfer::Available(DWORD* available)
{
    Pump([this] { return Unread() > 0; });
    *available = static_cast<DWORD>(std::min<std::size_t>(Unread(), 0xFFFFFFFFu));
    return Unread() == 0 && result_ != ERROR_SUCCESS ? result_ : ERROR_SUCCESS;
}

std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    std::size_t bytes = size * count;
    if (!transfer->headers_.Add(std::string_view(data, bytes))) {
        transfer->too_large_ = true;
        return 0;
    }
    return bytes;
}

std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    std::size_t bytes = size * count;
    if (transfer->Unread() + bytes > kMaxUnreadBytes) {
        transfer->too_large_ = true;
        return 0;
    }
    transfer->body_.append(data, bytes);
    return bytes;
}

// Send and receive time-outs are silences: the clock restarts whenever a byte moves. While the
// connection is being made, only the connect time-out (libcurl's own) applies.
int HttpTransfer::OnProgress(void* self, long long, long long dlnow, long long ultotal, long long ulnow)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    if (!transfer->connected_ || dlnow != transfer->last_down_ || ulnow != transfer->last_up_) {
        transfer->last_down_ = dlnow;
        transfer->last_up_ = ulnow;
        transfer->last_progress_ = std::chrono::steady_clock::now();
    }
    transfer->sending_ = ulnow < ultotal;
    return transfer->TooLong() ? 1 : 0;
}

// libcurl calls the progress function only when something happens, so the pump asks this too.
bool HttpTransfer::SilenceTooLong()
{
    DWORD limit = sending_ ? send_timeout_ms_ : receive_timeout_ms_;
    if (!connected_ || limit == 0)
        return false;
    if (std::chrono::steady_clock::now() - last_progress_ <= std::chrono::milliseconds(limit))
        return false;
    timed_out_ = true;
    return true;
}

// A deadline counts from the send, the connect included, and does not restart.
bool HttpTransfer::DeadlinePassed()
{
    if (deadline_ms_ == 0 || std::chrono::steady_clock::now() - started_ <= std::chrono::milliseconds(deadline_ms_))
        return false;
    timed_out_ = true;
    return true;
}

bool HttpTransfer::CancelRequested()
{
    if (!cancelled_ && cancel_event_ && WaitForSingleObject(cancel_event_, 0) == WAIT_OBJECT_0)
        cancelled_ = true;
    if (!cancelled_ && closed_ && closed_->load(std::memory_order_acquire))
        cancelled_ = true;
    return cancelled_;
}

} // namespace win
