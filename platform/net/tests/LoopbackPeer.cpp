#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net_test {

namespace {

constexpr int kAcceptPatienceMs = 5000;

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool WaitFor(int fd, short events, int timeout_ms)
{
    pollfd entry{fd, events, 0};
    return poll(&entry, 1, timeout_ms) == 1;
}

} // namespace

LoopbackPeer::LoopbackPeer(int backlog)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, backlog);
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

LoopbackPeer::~LoopbackPeer()
{
    CloseConnection();
    StopListening();
    for (int& filler : m_fillers)
        if (filler >= 0)
            close(filler);
}

bool LoopbackPeer::Accept()
{
    if (!WaitFor(m_listener, POLLIN, kAcceptPatienceMs))
        return false;
    m_connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    return m_connection >= 0;
}

bool LoopbackPeer::SendBytes(const std::string& bytes)
{
    return send(m_connection, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

std::string LoopbackPeer::ReceiveSome(int timeout_ms)
{
    std::string out;
    char buffer[65536];
    while (WaitFor(m_connection, POLLIN, out.empty() ? timeout_ms : 0)) {
        const ssize_t got = recv(m_connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

void LoopbackPeer::CloseConnection(bool reset)
{
    if (m_connection < 0)
        return;
    if (reset) {
        linger abort{1, 0};
        setsockopt(m_connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(m_connection);
    m_connection = -1;
}

void LoopbackPeer::StopListening()
{
    if (m_listener >= 0)
        close(m_listener);
    m_listener = -1;
}

// With a backlog of 0 the first connection fills the queue; the kernel then drops the SYN of
// every later one, which the client keeps sending again as to a silent host.
void LoopbackPeer::FillBacklog()
{
    for (int& filler : m_fillers) {
        filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(m_port);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (&filler == &m_fillers[0])
            WaitFor(filler, POLLOUT, kAcceptPatienceMs);
    }
}

} // namespace net_test
