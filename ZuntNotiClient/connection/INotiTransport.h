#pragma once

// The stream under the notification connection. The connection uses it from one thread; the
// POSIX form is CPosixTransport; the notifier's CNotiSocket supplies one over its own socket.

#include <platform/base/Types.h>

#include <cstddef>
#include <string>

class INotiTransport {
public:
    // Receive results besides a byte count.
    static constexpr int kClosed = 0;
    static constexpr int kError = -1;
    static constexpr int kNothing = -2;

    virtual ~INotiTransport() = default;

    // Connects to address:port (IPv4, dotted form), giving up after timeout_ms. FALSE with the
    // last error (a Winsock code) when it fails; an open stream is closed first.
    virtual win::BOOL Connect(const std::string& address, win::WORD port, win::DWORD timeout_ms) = 0;
    // Sends every byte before it returns: TRUE, or FALSE with the last error.
    virtual win::BOOL SendAll(const void* bytes, std::size_t n) = 0;
    // Waits at most timeout_ms for bytes: their count, kClosed when the peer closed, kError with
    // the last error, kNothing when the wait ended without either.
    virtual int Receive(void* destination, std::size_t capacity, win::DWORD timeout_ms) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};
