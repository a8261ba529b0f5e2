#include <platform/net/Winsock.h>

#include <platform/base/Errors.h>
#include <platform/net/SocketTable.h>

namespace {
// The system headers below define FIONBIO and FIONREAD as macros with Linux's numbers; ours are
// taken before they can be replaced.
constexpr long kWinFionbio = win::FIONBIO;
constexpr long kWinFionread = win::FIONREAD;
} // namespace

#include <arpa/inet.h>
#include <bit>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace win {

namespace {

std::atomic<int> g_startups{0};

constexpr WORD kWinsockVersion = MAKEWORD(2, 2);
constexpr USHORT kMaxSockets = 32767;

int Fail(DWORD error)
{
    SetLastError(error);
    return SOCKET_ERROR;
}

int FailFromErrno()
{
    return Fail(WsaErrorFromErrno(errno));
}

// Our sockaddr_in and the system's carry the same fields; the copy spares a cast between them.
bool ToSystem(const sockaddr* address, int length, ::sockaddr_in& out)
{
    if (!address || length < static_cast<int>(sizeof(sockaddr_in)))
        return false;
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    if (in.sin_family != AF_INET)
        return false;
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr = in.sin_addr.s_addr;
    return true;
}

bool SetBlocking(int fd, bool blocking)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

} // namespace

namespace {

// The C library's errors and the Winsock codes that Windows gives in their place.
struct ErrnoCode {
    int err;
    DWORD code;
};
constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

} // namespace

DWORD WsaErrorFromErrno(int err)
{
    for (const ErrnoCode& entry : kErrnoCodes)
        if (entry.err == err)
            return entry.code;
    return WSAEINVAL;
}

int WSAStartup(WORD version, WSADATA* data)
{
    if (!data)
        return static_cast<int>(WSAEFAULT);
    *data = {};
    data->wVersion = version < kWinsockVersion ? version : kWinsockVersion;
    data->wHighVersion = kWinsockVersion;
    std::strcpy(data->szDescription, "Sockets on the message loop");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = kMaxSockets;
    ++g_startups;
    return 0;
}

int WSACleanup()
{
    if (g_startups.load() <= 0)
        return Fail(WSANOTINITIALISED);
    --g_startups;
    return 0;
}

int WSAGetLastError()
{
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int error)
{
    SetLastError(static_cast<DWORD>(error));
}

SOCKET socket(int af, int type, int protocol)
{
    if (af != AF_INET) {
        SetLastError(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
        SetLastError(WSAEPROTONOSUPPORT);
        return INVALID_SOCKET;
    }
    const int fd = ::socket(PF_INET, ::SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        FailFromErrno();
        return INVALID_SOCKET;
    }
    return net::SocketTable::Instance().Add(fd);
}

int bind(SOCKET s, const sockaddr* address, int length)
{
    const int fd = net::SocketTable::Instance().Descriptor(s);
    if (fd < 0)
        return Fail(WSAENOTSOCK);
    ::sockaddr_in local;
    if (!ToSystem(address, length, local))
        return Fail(WSAEFAULT);
    return ::bind(fd, reinterpret_cast<::sockaddr*>(&local), sizeof local) == 0 ? 0 : FailFromErrno();
}

int connect(SOCKET s, const sockaddr* address, int length)
{
    auto& table = net::SocketTable::Instance();
    const int fd = table.Descriptor(s);
    if (fd < 0)
        return Fail(WSAENOTSOCK);
    ::sockaddr_in peer;
    if (!ToSystem(address, length, peer))
        return Fail(WSAEFAULT);
    const bool blocking = (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<::sockaddr*>(&peer), sizeof peer);
    while (rc != 0 && errno == EINTR && blocking);
    if (rc == 0 || errno == EINPROGRESS)
        table.ConnectStarted(s, blocking);
    return rc == 0 ? 0 : FailFromErrno();
}

int send(SOCKET s, const char* bytes, int length, int flags)
{
    auto& table = net::SocketTable::Instance();
    const int fd = table.Descriptor(s);
    if (fd < 0)
        return Fail(WSAENOTSOCK);
    if (length < 0 || (!bytes && length > 0))
        return Fail(WSAEFAULT);
    ssize_t sent;
    do
        sent = ::send(fd, bytes, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        table.WriteBlocked(s);
    return sent < 0 ? FailFromErrno() : static_cast<int>(sent);
}

int recv(SOCKET s, char* bytes, int length, int flags)
{
    auto& table = net::SocketTable::Instance();
    const int fd = table.Descriptor(s);
    if (fd < 0)
        return Fail(WSAENOTSOCK);
    if (length < 0 || (!bytes && length > 0))
        return Fail(WSAEFAULT);
    ssize_t got;
    do
        got = ::recv(fd, bytes, static_cast<std::size_t>(length), flags);
    while (got < 0 && errno == EINTR);
    const int err = errno;
    // Any recv lets FD_READ come again, as on Windows, whatever it returned.
    table.ReadTaken(s);
    if (got < 0)
        return Fail(WsaErrorFromErrno(err));
    return static_cast<int>(got);
}

int closesocket(SOCKET s)
{
    return net::SocketTable::Instance().Remove(s) ? 0 : Fail(WSAENOTSOCK);
}

int ioctlsocket(SOCKET s, long command, ULONG* argument)
{
    const int fd = net::SocketTable::Instance().Descriptor(s);
    if (fd < 0)
        return Fail(WSAENOTSOCK);
    if (!argument)
        return Fail(WSAEFAULT);
    if (command == kWinFionbio)
        return SetBlocking(fd, *argument == 0) ? 0 : FailFromErrno();
    if (command == kWinFionread) {
        int pending = 0;
        if (ioctl(fd, FIONREAD, &pending) != 0)
            return FailFromErrno();
        *argument = static_cast<ULONG>(pending);
        return 0;
    }
    return Fail(WSAEINVAL);
}

int getsockname(SOCKET s, sockaddr* address, int* length)
{
    const int fd = net::SocketTable::Instance().Descriptor(s);
    if (fd < 0)
        return Fail(WSAENOTSOCK);
    if (!address || !length || *length < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    ::sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<::sockaddr*>(&local), &size) != 0)
        return FailFromErrno();
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = local.sin_port;
    out.sin_addr.s_addr = local.sin_addr.s_addr;
    std::memcpy(address, &out, sizeof out);
    *length = sizeof out;
    return 0;
}

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events)
{
    auto& table = net::SocketTable::Instance();
    const int fd = table.Descriptor(s);
    if (fd < 0)
        return Fail(WSAENOTSOCK);
    if (!SetBlocking(fd, false))
        return FailFromErrno();
    return table.Select(s, hwnd, message, events) ? 0 : Fail(WSAENOTSOCK);
}

ULONG inet_addr(const char* dotted)
{
    ::in_addr parsed{};
    if (!dotted || inet_pton(PF_INET, dotted, &parsed) != 1)
        return INADDR_NONE;
    return parsed.s_addr;
}

// The C library may define these as macros; the parentheses keep its macros out.
static_assert(std::endian::native == std::endian::little);
USHORT(htons)(USHORT value)
{
    return __builtin_bswap16(value);
}
USHORT(ntohs)(USHORT value)
{
    return __builtin_bswap16(value);
}
ULONG(htonl)(ULONG value)
{
    return __builtin_bswap32(value);
}
ULONG(ntohl)(ULONG value)
{
    return __builtin_bswap32(value);
}

} // namespace win
