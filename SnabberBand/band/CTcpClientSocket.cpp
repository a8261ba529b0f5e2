#include "CTcpClientSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zunt {

namespace {

bool Resolve(const std::string& host, sockaddr_in* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    std::memcpy(address, found->ai_addr, sizeof *address);
    freeaddrinfo(found);
    return true;
}

int PollFor(int socket, short events, long timeout_us)
{
    pollfd entry{socket, events, 0};
    const int ms = static_cast<int>((timeout_us + 999) / 1000);
    int result;
    do
        result = poll(&entry, 1, ms);
    while (result < 0 && errno == EINTR);
    if (result > 0 && (entry.revents & POLLNVAL))
        return -1;
    return result;
}

} // namespace

CTcpClientSocket::~CTcpClientSocket() { Close(); }

bool CTcpClientSocket::Connect(const std::string& host, unsigned short port, bool* pending)
{
    *pending = false;
    Close();
    sockaddr_in address{};
    if (!Resolve(host, &address))
        return false;
    address.sin_port = htons(port);
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        m_socket = s;
        return true;
    }
    if (errno == EINPROGRESS || errno == EAGAIN) {
        m_socket = s;
        *pending = true;
        return false;
    }
    close(s);
    return false;
}

bool CTcpClientSocket::WaitForConnection(long timeout_us, bool* timed_out)
{
    *timed_out = false;
    if (m_socket < 0)
        return false;
    const int ready = PollFor(m_socket, POLLOUT, timeout_us);
    if (ready == 0) {
        *timed_out = true;
        return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (ready < 0 || getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        Close();
        return false;
    }
    return true;
}

int CTcpClientSocket::Send(const char* bytes, int length)
{
    if (!bytes)
        return -1;
    if (length <= 0)
        return 0;
    std::lock_guard guard(m_lock);
    if (m_socket < 0)
        return 0;
    return static_cast<int>(send(m_socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL));
}

int CTcpClientSocket::Receive(char* buffer, int size)
{
    if (!buffer || size <= 0 || m_socket < 0)
        return 0;
    return static_cast<int>(recv(m_socket, buffer, static_cast<size_t>(size), 0));
}

bool CTcpClientSocket::WaitForData(long timeout_us)
{
    return m_socket >= 0 && PollFor(m_socket, POLLIN, timeout_us) > 0;
}

void CTcpClientSocket::Close()
{
    std::lock_guard guard(m_lock);
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
}

} // namespace zunt
