#pragma once

// Stream sockets whose read, write, connect and close notifications arrive as window messages
// on the thread that owns the window (WSAAsyncSelect), over Linux sockets watched by one poller
// thread of the process.
//
// Linux-sound choices:
// - A SOCKET is a number of our own, never reused within a process, not the descriptor: a
//   notification still queued for a closed socket names no socket that exists, so the receiver
//   can tell it apart from one for a newer socket.
// - FD_CLOSE follows the last FD_READ: after the peer's close, FD_READ keeps coming while
//   received bytes are unread, and FD_CLOSE is posted once recv has taken them all. A handler
//   that reads in its FD_READ therefore sees every byte before the close.
// - Addresses are IPv4 only; connect takes a dotted address, names are not resolved here.
// - WSAStartup is counted but not required: sockets work without it.

#include <platform/base/Types.h>
#include <platform/net/WinsockErrors.h>

namespace win {

using SOCKET = UINT_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_INET = 2;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr ULONG INADDR_ANY = 0;
inline constexpr ULONG INADDR_NONE = 0xFFFFFFFF;

// The events of WSAAsyncSelect.
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

inline constexpr long FIONBIO = static_cast<long>(0x8004667Eu);
inline constexpr long FIONREAD = 0x4004667F;

constexpr LPARAM WSAMAKESELECTREPLY(long event, DWORD error)
{
    return static_cast<LPARAM>((static_cast<DWORD>(event) & 0xFFFF) | ((error & 0xFFFF) << 16));
}
constexpr WORD WSAGETSELECTEVENT(LPARAM lparam)
{
    return static_cast<WORD>(lparam & 0xFFFF);
}
constexpr WORD WSAGETSELECTERROR(LPARAM lparam)
{
    return static_cast<WORD>((lparam >> 16) & 0xFFFF);
}

struct in_addr {
    ULONG s_addr; // network byte order
};

struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    SHORT sin_family;
    USHORT sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

inline constexpr int kWsaDescriptionLength = 256;
inline constexpr int kWsaSystemStatusLength = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[kWsaDescriptionLength + 1];
    char szSystemStatus[kWsaSystemStatusLength + 1];
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char* lpVendorInfo;
};

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr* address, int length);
int connect(SOCKET s, const sockaddr* address, int length);
int send(SOCKET s, const char* bytes, int length, int flags);
int recv(SOCKET s, char* bytes, int length, int flags);
int closesocket(SOCKET s);
int ioctlsocket(SOCKET s, long command, ULONG* argument);
int getsockname(SOCKET s, sockaddr* address, int* length);

// Posts message to hwnd with wParam = s and lParam = WSAMAKESELECTREPLY(event, error) for each
// event of the set that occurs; the socket becomes non-blocking. An empty set or a null window
// stops the notifications (the socket stays non-blocking, as on Windows).
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);

ULONG inet_addr(const char* dotted);
USHORT htons(USHORT value);
USHORT ntohs(USHORT value);
ULONG htonl(ULONG value);
ULONG ntohl(ULONG value);

} // namespace win
