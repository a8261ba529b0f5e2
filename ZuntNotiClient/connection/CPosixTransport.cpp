/*
 * Carries the notification connection over an IPv4 TCP socket and reports failures as
 * Winsock-style last errors. Connect opens the socket non-blocking so that poll can bound the
 * handshake. FinishConnect then reads the outcome through SO_ERROR and switches the socket back to
 * blocking for SendAll. Receive polls first, so a wait can end with kNothing, and then reads once.
 * A failed connect leaves m_socket at -1, which IsOpen, SendAll and Receive all test.
 */
#include <ZuntNotiClient/connection/CPosixTransport.h>

#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <platform/base/Errors.h>
#include <platform/net/WinsockErrors.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace win;

namespace {

// Waits on one descriptor, with INFINITE mapped to poll's -1. An interrupted poll is retried with
// the whole time-out again, so signals can stretch the wait. The result is poll's own: above 0
// ready, 0 timed out, below 0 failed.
int PollFor(int socket, short events, DWORD timeout_ms)
{
    pollfd entry{socket, events, 0};
    const int wait = timeout_ms == INFINITE ? -1 : static_cast<int>(timeout_ms);
    int ready;
    do
        ready = poll(&entry, 1, wait);
    while (ready < 0 && errno == EINTR);
    return ready;
}

} // namespace

CPosixTransport::~CPosixTransport() { Close(); }

BOOL CPosixTransport::Connect(const std::string& address, WORD port, DWORD timeout_ms)
{
    // Drops any earlier socket so that a reconnect never keeps two.
    Close();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    // Only a dotted IPv4 address is accepted, with no name lookup; anything else fails with
    // ERROR_INVALID_PARAMETER before a socket exists.
    if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        SetLastError(noti::WSAENOTSOCK);
        return FALSE;
    }
    // A connect that completes at once still goes through FinishConnect, with 0 so that it skips
    // the poll and only reads SO_ERROR and restores blocking mode.
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0)
        return FinishConnect(0);
    if (errno != EINPROGRESS) {
        SetLastError(WsaErrorFromErrno(errno));
        Close();
        return FALSE;
    }
    return FinishConnect(timeout_ms);
}

// Waits for the connect to end and makes the socket blocking again for the sends.
BOOL CPosixTransport::FinishConnect(DWORD timeout_ms)
{
    int err = 0;
    socklen_t length = sizeof err;
    // Once the socket is writable, SO_ERROR holds the result of the background connect; a poll
    // that times out or fails is reported as ETIMEDOUT instead.
    if (timeout_ms > 0 && PollFor(m_socket, POLLOUT, timeout_ms) <= 0)
        err = ETIMEDOUT;
    else if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
        err = errno;
    if (err != 0) {
        SetLastError(WsaErrorFromErrno(err));
        Close();
        return FALSE;
    }
    // SendAll relies on blocking sends; with O_NONBLOCK left set, a full send buffer would give
    // EAGAIN and the send would fail.
    fcntl(m_socket, F_SETFL, fcntl(m_socket, F_GETFL) & ~O_NONBLOCK);
    return TRUE;
}

BOOL CPosixTransport::SendAll(const void* bytes, std::size_t n)
{
    if (m_socket < 0) {
        SetLastError(noti::WSAENOTCONN);
        return FALSE;
    }
    const char* next = static_cast<const char*>(bytes);
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE. A
        // short send only advances the cursor, and the loop runs until every byte is out.
        const ssize_t sent = send(m_socket, next, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            SetLastError(WsaErrorFromErrno(errno));
            return FALSE;
        }
        next += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return TRUE;
}

int CPosixTransport::Receive(void* destination, std::size_t capacity, DWORD timeout_ms)
{
    if (m_socket < 0) {
        SetLastError(noti::WSAENOTCONN);
        return kError;
    }
    const int ready = PollFor(m_socket, POLLIN, timeout_ms);
    if (ready == 0)
        return kNothing;
    // When poll itself fails, got stays -1 and the poll's errno is what gets reported.
    ssize_t got = -1;
    if (ready > 0) {
        do
            got = recv(m_socket, destination, capacity, 0);
        while (got < 0 && errno == EINTR);
    }
    if (got < 0) {
        const int err = errno;
        SetLastError(WsaErrorFromErrno(err));
        // A reset is the peer going away, as a close is.
        return err == ECONNRESET ? kClosed : kError;
    }
    // 0 here means the peer closed in order; a positive count may be less than capacity.
    return static_cast<int>(got);
}

void CPosixTransport::Close()
{
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
}
