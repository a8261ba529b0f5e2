/*
 * Provides what the upload tests run against. TempPrefix makes a throwaway prefix whose drive_c
 * folder serves as drive C:. MessageQueue collects posted messages in place of a window.
 * ReceiverServer runs the service's upload receiver, ScriptedServer replays fixed bytes over raw
 * TCP, RefusingPort holds a port that refuses connections, and ServiceProcess runs the service
 * binary as a child. Each server runs its loop on its own thread, and the test thread meets it
 * through a mutex and a condition variable, waiting on counters the server thread raises.
 * ParseWithWerkzeug passes a captured request to an external Python script and reads its lines
 * back.
 */
#include "TestServers.h"


#include <ZuntThumbnail/UploadCodes.h>

#include <platform/base/Text.h>
#include <platform/registry/Registry.h>
#include <tests/support/FreshSession.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zunt::testing {
namespace {

// Each poll waits at most this long, so the read loop rechecks its overall deadline at least every
// 100 ms even while the client is silent.
constexpr int kPollMs = 100;
// Used two ways: the longest a scripted server reads one request (20 s), and, divided by 1000, the
// whole seconds of ServiceProcess::Get's read timeout.
constexpr int kClientLimitMs = 20000;

// Keeps only what follows the last backslash, so "C:\\x\\a.jpg" becomes dir + "/drive_c/a.jpg".
// With no backslash, rfind gives npos, npos + 1 wraps to 0, and the whole name is kept.
std::string drive_c_file(const std::string& dir, const std::string& windows_name)
{
    std::string name = windows_name.substr(windows_name.rfind('\\') + 1);
    return dir + "/drive_c/" + name;
}

} // namespace

TempPrefix::TempPrefix()
{
    // mkdtemp replaces the X's in place in this buffer, which is why pattern holds the created
    // name once the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "zunt-thumb-XXXXXX").string();
    dir_ = mkdtemp(pattern.data()) ? pattern : std::string();
    std::filesystem::create_directories(dir_ + "/drive_c");
    // ZUNT_PREFIX is overwritten (third argument 1), and the registry database is closed only
    // after the variable is changed.
    setenv("ZUNT_PREFIX", dir_.c_str(), 1);
    win::RegCloseDatabaseForTests();
}

TempPrefix::~TempPrefix()
{
    // The registry database is closed before returning to the session's prefix; remove_all takes
    // an error_code so a failed removal cannot throw out of a destructor.
    win::RegCloseDatabaseForTests();
    testsupport::ReturnToSessionPrefix();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string TempPrefix::LinuxPath(const std::string& windows_name) const { return drive_c_file(dir_, windows_name); }

std::string TempPrefix::WriteFile(const std::string& windows_name, const std::string& bytes) const
{
    std::ofstream(LinuxPath(windows_name), std::ios::binary) << bytes;
    // The returned path is "C:\\" plus the base name only, matching where LinuxPath put the bytes,
    // so names with folders are flattened both on disk and in the result.
    return "C:\\" + windows_name.substr(windows_name.rfind('\\') + 1);
}

win::BOOL MessageQueue::Post(win::UINT message, win::WPARAM wparam)
{
    {
        std::lock_guard guard(lock_);
        queue_.emplace_back(message, wparam);
    }
    // The notify comes after the lock is released, so the woken waiter does not block on it at
    // once; Post reports success every time.
    arrived_.notify_one();
    return win::TRUE;
}

bool MessageQueue::Next(std::pair<win::UINT, win::WPARAM>& out, int limit_ms)
{
    std::unique_lock guard(lock_);
    // With a predicate, wait_for returns false only when the queue is still empty at the limit; a
    // limit of 0 checks once without waiting.
    if (!arrived_.wait_for(guard, std::chrono::milliseconds(limit_ms), [&] { return !queue_.empty(); }))
        return false;
    out = queue_.front();
    queue_.pop_front();
    return true;
}

long MessageQueue::WaitDone(std::vector<std::pair<win::UINT, win::WPARAM>>* before)
{
    std::pair<win::UINT, win::WPARAM> m;
    // Every wait uses Next's default limit, so -1 comes only after that long with no message at
    // all. Messages before WM_UPLOAD_DONE are used up either way, and are kept in order only when
    // before is given.
    while (Next(m)) {
        if (m.first == WM_UPLOAD_DONE)
            return static_cast<long>(m.second);
        if (before)
            before->push_back(m);
    }
    return -1;
}

ReceiverServer::ReceiverServer(bool keep_contents) : log_("/upload", keep_contents)
{
    // The routes are added to log_ before the port is bound, and bind_to_any_port chooses a free
    // loopback port, so Port() and Url() are valid as soon as the constructor returns.
    service::AddUploadRoutes(server_, log_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

ReceiverServer::~ReceiverServer()
{
    // stop() makes listen_after_bind return on the server thread; without it the join would wait
    // forever.
    server_.stop();
    thread_.join();
}

std::string ReceiverServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

ScriptedServer::ScriptedServer(std::string reply, size_t drip_from, int drip_interval_ms)
    : reply_(std::move(reply)), drip_from_(drip_from), drip_interval_ms_(drip_interval_ms)
{
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back.
    // The thread starts last, once listener_ and port_ are set. With the default drip_from of
    // npos, send_reply's min() sends the whole reply at once.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    listen(listener_, 4);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer()
{
    {
        std::lock_guard guard(lock_);
        // stopping_ is set under the lock so a drip waiting between bytes sees it. shutdown makes
        // a blocked accept4 fail, which ends serve(). The listener is closed only after the join,
        // so the thread never uses a descriptor that is already closed.
        stopping_ = true;
    }
    ended_.notify_all();
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
}

std::string ScriptedServer::Received()
{
    // Returns a copy taken under the lock, because the server thread appends to received_ after
    // each connection.
    std::lock_guard guard(lock_);
    return received_;
}

bool ScriptedServer::WaitEndedEarly(int limit_ms)
{
    std::unique_lock guard(lock_);
    // ended_early_ rises only for a client that closed after its Content-Length was known, so a
    // client that gave up before sending a full head does not satisfy this.
    return ended_.wait_for(guard, std::chrono::milliseconds(limit_ms), [&] { return ended_early_ > 0; });
}

bool ScriptedServer::WaitLeftDuringReply(int count, int limit_ms)
{
    std::unique_lock guard(lock_);
    return ended_.wait_for(guard, std::chrono::milliseconds(limit_ms), [&] { return left_during_reply_ >= count; });
}

bool ScriptedServer::WaitAnswered(int count, int limit_ms)
{
    std::unique_lock guard(lock_);
    return ended_.wait_for(guard, std::chrono::milliseconds(limit_ms), [&] { return answered_ >= count; });
}

void ScriptedServer::serve()
{
    // Connections are served strictly one at a time: each is read, answered and closed before the
    // next accept. A failing accept, as after the destructor's shutdown, ends the loop.
    for (;;) {
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        answer(client);
        close(client);
    }
}

void ScriptedServer::answer(int client)
{
    std::string got;
    // wanted stays npos until both the blank line and "Content-Length: " have been seen. It then
    // becomes head offset + 4 + announced length; a head ending at offset 40 that announces 5
    // gives 49. The loop ends when that many bytes are in, when the client closes or fails, or
    // after kClientLimitMs.
    size_t wanted = std::string::npos;
    auto start = std::chrono::steady_clock::now();
    while (got.size() < wanted &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kClientLimitMs)) {
        pollfd fd{client, POLLIN, 0};
        // A poll timeout or error loops straight back, so the deadline is rechecked at least every
        // kPollMs.
        if (poll(&fd, 1, kPollMs) <= 0)
            continue;
        char block[65536];
        ssize_t n = recv(client, block, sizeof block, 0);
        // Zero means the client closed and a negative value means an error; either counts as
        // ending early only when a length had already been announced.
        if (n <= 0) {
            std::lock_guard guard(lock_);
            ended_early_ += wanted != std::string::npos ? 1 : 0;
            ended_.notify_all();
            break;
        }
        got.append(block, static_cast<size_t>(n));
        size_t head = got.find("\r\n\r\n");
        // The label is searched case-sensitively over the whole buffer, body included. strtoull
        // reads digits just after its 16 characters, so "Content-Length: x" gives 0.
        size_t length = got.find("Content-Length: ");
        if (head != std::string::npos && length != std::string::npos && wanted == std::string::npos)
            wanted = head + 4 + std::strtoull(got.c_str() + length + 16, nullptr, 10);
    }
    {
        // A connection counts as answered however its read ended, and WaitAnswered wakes before
        // the reply is sent, with the request already in received_.
        std::lock_guard guard(lock_);
        received_ += got;
        ++answered_;
        ended_.notify_all();
    }
    send_reply(client);
}

void ScriptedServer::send_reply(int client)
{
    // The first min(drip_from_, size) bytes go out in one send; with drip_from_ 0 every byte is
    // dripped, and an empty reply sends nothing, so the connection is closed unanswered. A short
    // first send ends the reply without counting a departure.
    size_t at = std::min(drip_from_, reply_.size());
    if (at > 0 && send(client, reply_.data(), at, MSG_NOSIGNAL) != static_cast<ssize_t>(at))
        return;
    // A client that has gone makes a send fail within two bytes.
    for (; at < reply_.size(); ++at) {
        {
            std::unique_lock guard(lock_);
            // This wait is both the pause between bytes and the stop signal: once the destructor
            // sets stopping_, the reply ends at once instead of after the remaining bytes times
            // the interval.
            if (ended_.wait_for(guard, std::chrono::milliseconds(drip_interval_ms_), [&] { return stopping_; }))
                return;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into a failed send instead of SIGPIPE, and
        // that failure is what counts a client as having left during the reply.
        if (send(client, reply_.data() + at, 1, MSG_NOSIGNAL) != 1) {
            std::lock_guard guard(lock_);
            ++left_during_reply_;
            ended_.notify_all();
            return;
        }
    }
}

std::string SlowHead()
{
    const std::string start = "HTTP/1.1 200 OK\r\nX-Slow: ", end = "\r\n\r\n";
    // The fixed parts are 25 and 4 bytes, so the X-Slow value is padded with 71 's' to make the
    // head exactly kSlowHeadBytes (100).
    return start + std::string(kSlowHeadBytes - start.size() - end.size(), 's') + end;
}

long long MillisecondsOf(const std::function<void()>& work)
{
    // The steady clock is used so that changes to wall-clock time do not distort the measure; the
    // count is cut to whole milliseconds.
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string Hex(const std::string& bytes)
{
    // Lower-case, high nibble first, two digits per byte: "a" gives "61". Empty input gives "-",
    // so an empty value still forms a token in the space-separated parser lines.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

namespace {

// The value of a header in a request's head, or "".
std::string header_of(const std::string& head, const std::string& name)
{
    // Starts at the first CRLF, so the request line is never matched. A line matches when the
    // name, compared without case, is followed directly by ':'. Leading spaces of the value are
    // dropped. On the last line, end is npos, substr takes the rest, and at = npos ends the loop.
    for (size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
        size_t end = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, end - at - 2);
        if (line.size() > name.size() && line[name.size()] == ':' &&
            win::EqualsNoCase(std::string_view(line).substr(0, name.size()), name)) {
            size_t value = line.find_first_not_of(' ', name.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        at = end;
    }
    return {};
}

} // namespace

std::vector<std::string> ParseWithWerkzeug(const std::string& request, const std::string& work_dir)
{
    // Without a blank line, head becomes the whole request, and the npos check below still refuses
    // it.
    size_t head_end = request.find("\r\n\r\n");
    std::string head = request.substr(0, head_end);
    std::string content_type = header_of(head, "Content-Type"), length = header_of(head, "Content-Length");
    if (head_end == std::string::npos || content_type.empty() || length.empty()) {
        std::fprintf(stderr, "no request head with a Content-Type and a Content-Length\n");
        return {};
    }
    // The body and the parser's output go to fixed names in work_dir, so each call overwrites the
    // previous call's files.
    std::string body_path = work_dir + "/werkzeug-body";
    std::string out_path = work_dir + "/werkzeug-out";
    std::ofstream(body_path, std::ios::binary) << request.substr(head_end + 4);
    // WERKZEUG_PARSER is a string literal joined at compile time with the neighbouring literals.
    // The content type and the announced length are passed exactly as the head gave them, each in
    // single quotes.
    std::string command = "/usr/bin/python3 '" WERKZEUG_PARSER "' '" + body_path + "' '" + content_type + "' '" +
                          length + "' > '" + out_path + "'";
    std::vector<std::string> lines;
    // A nonzero exit status returns no lines and prints the full command to stderr.
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "the Werkzeug parser failed: %s\n", command.c_str());
        return lines;
    }
    std::ifstream in(out_path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

namespace {

// A loopback port that was free a moment ago, for the notification server that the upload
// does not use (the service only takes fixed ports for it); losing it to another process only
// leaves that server unbound.
int spare_port()
{
    // Binds to port 0 to learn a free loopback port, then closes the socket at once, so the port
    // is only free at that moment. It returns 0 when bind or getsockname fails.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

} // namespace

RefusingPort::RefusingPort()
{
    // The socket is bound but never listens, so connects to it are refused while the port stays
    // held. port_ stays 0 if socket, bind or getsockname fails.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    if (fd_ >= 0)
        close(fd_);
}

ServiceProcess::ServiceProcess()
    : child_({ZUNT_SERVICE_BIN, "--web-address", "127.0.0.1", "--web-port", "0", "--control-port", "0", "--noti-ports",
              std::to_string(spare_port())})
{
    // The first output line carries the ports. atoi starts just after the 6 characters of
    // "\"web\":" and skips the leading space, so {"web": 40123, ...} gives 40123. If the key is
    // missing, web_port_ stays 0 and Started() is false.
    const std::string ready = child_.FirstLine();
    // {"web": port, ...}
    size_t at = ready.find("\"web\":");
    if (at != std::string::npos)
        web_port_ = std::atoi(ready.c_str() + at + 6);
}

// Asked to end first, so that it ends as it would; killed when it does not.
ServiceProcess::~ServiceProcess()
{
    // Nothing is awaited when there is no pid or when the signal cannot be sent; otherwise the
    // wait lasts at most 5 s.
    if (child_.pid() > 0 && kill(child_.pid(), SIGTERM) == 0)
        child_.WaitPumping(std::chrono::seconds(5));
}

std::string ServiceProcess::UploadUrl() const { return "http://127.0.0.1:" + std::to_string(web_port_) + "/upload"; }

std::string ServiceProcess::Get(const std::string& path) const
{
    // A fresh client is made for each call, with a 20 s read timeout. Any transport failure or
    // non-200 status yields "".
    httplib::Client client("127.0.0.1", web_port_);
    client.set_read_timeout(kClientLimitMs / 1000, 0);
    auto res = client.Get(path);
    return res && res->status == 200 ? res->body : std::string();
}

} // namespace zunt::testing
