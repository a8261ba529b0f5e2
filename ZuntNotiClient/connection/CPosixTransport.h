#pragma once

// The notification connection over a plain TCP socket: a connect that polls with a time-out, a
// send that sends everything, a receive that waits with a time-out.

#include <ZuntNotiClient/connection/INotiTransport.h>

class CPosixTransport final : public INotiTransport {
public:
    CPosixTransport() = default;
    ~CPosixTransport() override;

    CPosixTransport(const CPosixTransport&) = delete;
    CPosixTransport& operator=(const CPosixTransport&) = delete;

    win::BOOL Connect(const std::string& address, win::WORD port, win::DWORD timeout_ms) override;
    win::BOOL SendAll(const void* bytes, std::size_t n) override;
    int Receive(void* destination, std::size_t capacity, win::DWORD timeout_ms) override;
    void Close() override;
    bool IsOpen() const override { return m_socket >= 0; }

private:
    win::BOOL FinishConnect(win::DWORD timeout_ms);

    int m_socket = -1;
};
