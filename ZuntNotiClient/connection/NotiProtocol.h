#pragma once

// The notification server's wire format and the limits of the connection, in one place.

#include <platform/base/Types.h>
#include <platform/net/WinsockErrors.h>

#include <array>
#include <cstddef>

namespace noti {

// Header: magic "ZUNT", signed 32-bit type, unsigned 16-bit body length (terminator included),
// unsigned 16-bit flags; little-endian, 12 bytes.
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::array<char, 4> kMagic = {'Z', 'U', 'N', 'T'};
inline constexpr win::WORD kSendFlags = 2;

// A sent packet is assembled in one block of this size, so its body (terminator included) is at
// most kMaxSendBody bytes; anything longer is refused, never cut.
inline constexpr std::size_t kSendBlockSize = 1028;
inline constexpr std::size_t kMaxSendBody = kSendBlockSize - kHeaderSize;

// A received body is read into one block of this many bytes plus a terminator of our own; a
// header that announces more has its body read in pieces and dropped.
inline constexpr std::size_t kMaxRecvBody = 10240;

// Separators of a body: fields end with a line feed, the subfields of an item with ESC.
inline constexpr char kFieldSeparator = '\n';
inline constexpr char kItemSeparator = '\x1B';

// The transport.
inline constexpr std::size_t kRingCapacity = 65536;
inline constexpr std::size_t kReceiveChunk = 40960;
inline constexpr std::array<win::WORD, 3> kServerPorts = {10288, 1863, 80};
// The connect attempt on each port gives up after this long; a silent firewall would otherwise
// hold the sign-in for the system's TCP time-out, minutes per port.
inline constexpr win::DWORD kConnectTimeoutMs = 10000;
// After the server closes, the reader gets this long to deliver what is still in the ring
// buffer (a disconnect notice usually is) before it is stopped.
inline constexpr win::DWORD kCloseGraceMs = 1000;

// The Winsock error codes the connection reports, from the one table of the socket layer.
using win::WSAEALREADY;
using win::WSAECONNREFUSED;
using win::WSAECONNRESET;
using win::WSAEINTR;
using win::WSAEMSGSIZE;
using win::WSAENOTCONN;
using win::WSAENOTSOCK;
using win::WSAETIMEDOUT;

// Packet types. The notifier sends 1, 8, 21, 22, 23, 25 and 28; it reads the types that
// CRecvPacket::ForType knows.
enum PacketType : win::LONG {
    NP_LOGIN = 1,
    NP_BOX_LIST = 3,
    NP_COUNTER_DELTA = 4,
    NP_NEW_POST = 5,
    NP_BOX_READ = 6,
    NP_GUESTBOOK_POST = 7,
    NP_BOX_TREE = 8,
    NP_BOX_ADDED = 9,
    NP_BOX_REMOVED = 10,
    NP_BOX_RENAMED = 11,
    NP_LINK_ADDED = 13,
    NP_LINK_REMOVED = 14,
    NP_LINK_MOVED = 15,
    NP_UNREAD_LIST = 21,
    NP_BOX_POST = 22,
    NP_BOX_OPENED = 23,
    NP_DISCONNECT = 24,
    NP_KEEPALIVE = 25,
    NP_DAY_CHANGE = 28,
    NP_UPDATE_NOTICE = 29,
};

} // namespace noti
