/*
 * Implements the ping's socket on POSIX calls. Connect opens a nonblocking IPv4 socket.
 * WaitForConnection polls it for writability and then reads SO_ERROR. Send, Receive and
 * WaitForData each borrow the descriptor through Use and hand it back through Done. Close is the
 * only place a descriptor is closed: it unpublishes the socket under the lock, shuts it down
 * outside the lock, then waits on m_idle until every borrowed use has ended. A call that got a
 * socket from Use must call Done before it calls Close, or Close would wait on itself.
 */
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

// Takes the first IPv4 address the resolver lists and leaves the port for the caller to set; false
// when the name does not resolve.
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

// Rounds microseconds up to whole milliseconds so that a short wait never becomes a zero-time
// check: 20'000 µs gives 20 ms, and 1 µs gives 1 ms. A wait cut short by a signal is retried.
// Returns poll's count, 0 on timeout, or -1 on an error or an invalid descriptor.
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

int CTcpClientSocket::Use()
{
    std::lock_guard guard(m_lock);
    if (m_socket >= 0)
        ++m_users;
    return m_socket;
}

void CTcpClientSocket::Done()
{
    std::lock_guard guard(m_lock);
    // The last call in flight wakes a Close that is waiting for the socket to go idle.
    if (--m_users == 0)
        m_idle.notify_all();
}

bool CTcpClientSocket::Connect(const std::string& host, unsigned short port, bool* pending)
{
    *pending = false;
    // Drops any earlier connection, so the object holds one socket at a time.
    Close();
    sockaddr_in address{};
    if (!Resolve(host, &address))
        return false;
    address.sin_port = htons(port);
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // A nonblocking connect normally reports EINPROGRESS; only other errors close the socket here.
    if (!connected && errno != EINPROGRESS && errno != EAGAIN) {
        close(s);
        return false;
    }
    {
        std::lock_guard guard(m_lock);
        m_socket = s;
    }
    *pending = !connected;
    return connected;
}

bool CTcpClientSocket::WaitForConnection(long timeout_us, bool* timed_out)
{
    *timed_out = false;
    const int s = Use();
    if (s < 0)
        return false;
    const int ready = PollFor(s, POLLOUT, timeout_us);
    int error = 0;
    socklen_t length = sizeof error;
    const bool failed = ready < 0 || (ready > 0 && (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0));
    // Done must come before the Close below, because Close waits for the count of uses to reach
    // zero.
    Done();
    // A timeout leaves the socket open, so the caller may wait again.
    if (ready == 0) {
        *timed_out = true;
        return false;
    }
    if (failed) {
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
    const int s = Use();
    if (s < 0)
        return 0;
    const int sent = static_cast<int>(send(s, bytes, static_cast<size_t>(length), MSG_NOSIGNAL));
    Done();
    return sent;
}

int CTcpClientSocket::Receive(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const int s = Use();
    if (s < 0)
        return 0;
    const int received = static_cast<int>(recv(s, buffer, static_cast<size_t>(size), 0));
    Done();
    return received;
}

bool CTcpClientSocket::WaitForData(long timeout_us)
{
    const int s = Use();
    if (s < 0)
        return false;
    const bool ready = PollFor(s, POLLIN, timeout_us) > 0;
    Done();
    return ready;
}

void CTcpClientSocket::Close()
{
    std::unique_lock guard(m_lock);
    const int s = m_socket;
    if (s < 0)
        return;
    m_socket = -1; // no call starts on it from now on
    guard.unlock();
    // Ends what another thread's call waits for (a send into a full buffer, a wait for data)
    // without the lock, so that call can finish and let the socket go.
    shutdown(s, SHUT_RDWR);
    guard.lock();
    // The wait releases the lock while it sleeps, so calls in flight can take it to run Done.
    m_idle.wait(guard, [&] { return m_users == 0; });
    close(s);
}

} // namespace zunt
