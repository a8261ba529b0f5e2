/*
 * Two test helpers, each on a thread of its own. SlowHost listens on a kernel-chosen loopback
 * port. It either holds each connection silently or answers with a header promising 100000 bytes,
 * then sends one byte per drip interval. WindowProber keeps sending WM_NULL to a window and counts
 * the sends left unanswered. Their threads check a stop flag every 20 to 50 ms, and the
 * destructors join them.
 */
#include <tests/support/SlowHost.h>

#include <chrono>
#include <cstring>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr int kPollMs = 20;
constexpr char kDripHead[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n";

bool Readable(int fd, int timeout_ms)
{
    ::pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) == 1;
}

} // namespace

SlowHost::SlowHost(Kind kind, int drip_ms) : m_kind(kind), m_drip_ms(drip_ms)
{
    m_fd = ::socket(AF_INET, ::SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::sockaddr_in a{};
    a.sin_family = AF_INET;
    // sin_port stays 0, so the kernel picks a free port, and getsockname reads which one it
    // picked.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(m_fd, reinterpret_cast<::sockaddr*>(&a), sizeof a);
    ::listen(m_fd, 16);
    ::getsockname(m_fd, reinterpret_cast<::sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

SlowHost::~SlowHost()
{
    m_stop = true;
    m_thread.join();
    for (std::thread& dripper : m_drippers)
        dripper.join();
    ::close(m_fd);
}

std::string SlowHost::Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void SlowHost::Serve()
{
    std::vector<int> held;
    while (!m_stop) {
        if (!Readable(m_fd, kPollMs))
            continue;
        int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_connections;
        // Silent connections stay open and unread until Serve ends, so the client gets no answer
        // at all.
        if (m_kind == Kind::Silent)
            held.push_back(client);
        else
            m_drippers.emplace_back([this, client] { Drip(client); });
    }
    for (int fd : held)
        ::close(fd);
}

void SlowHost::Drip(int fd)
{
    // The request is taken as it comes; the answer starts at once and then drips.
    char request[4096];
    if (Readable(fd, 1000))
        (void)::recv(fd, request, sizeof request, 0);
    (void)::send(fd, kDripHead, std::strlen(kDripHead), MSG_NOSIGNAL);
    // Due times advance from the previous due time, not from the send: with drip_ms 100, bytes
    // fall due at 100, 200, 300 ms, each up to one 20 ms sleep late.
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_drip_ms);
    while (!m_stop) {
        if (std::chrono::steady_clock::now() >= next) {
            // A failed send, for example once the client has closed, ends this dripper early.
            if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1)
                break;
            next += std::chrono::milliseconds(m_drip_ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    ::close(fd);
}

WindowProber::WindowProber(win::HWND window) : m_window(window)
{
    m_thread = std::thread([this] {
        while (!m_stop) {
            win::DWORD_PTR answer = 0;
            // Counted before the send, so a send under way at Stop is already included.
            ++m_sent;
            if (!win::SendMessageTimeout(m_window, win::WM_NULL, 0, 0, win::SMTO_NORMAL, kBoundMs, &answer))
                ++m_unanswered;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

WindowProber::~WindowProber()
{
    Stop();
    if (m_thread.joinable())
        m_thread.join();
}

// Not joined here: a test stops its probers one after the other, and a join that waited for a send
// under way would leave the window's thread unanswering while the next prober still counts.
void WindowProber::Stop()
{
    if (!m_stopped) {
        // Only the first Stop records the counts; later calls and the destructor leave them
        // unchanged.
        m_sent_at_stop = m_sent;
        m_unanswered_at_stop = m_unanswered;
        m_stopped = true;
    }
    m_stop = true;
}

} // namespace testsupport
