#pragma once

// The blocking socket on top of the asynchronous one: Connect, Send and Receive return when
// their work is done, and while they wait the thread's message loop keeps running (timers,
// posted and sent messages, input), so a window that connects stays alive.
//
// While a call waits, the notifications of this socket that it is not waiting for are held and
// queued again behind the thread's messages when it returns, so no handler of this socket runs
// inside its own blocking call. A WM_QUIT met during the wait ends the call with WSAEINTR and is
// posted again for the outer loop. The object must outlive its blocking calls.

#include <platform/framework/AsyncSocket.h>

#include <utility>
#include <vector>

namespace fw {

class Socket : public AsyncSocket {
public:
    // A connect that has not finished after this long fails with WSAETIMEDOUT; a silent
    // firewall would otherwise hold it for the system's TCP time-out.
    static constexpr win::DWORD kConnectTimeoutMs = 10000;

    void SetConnectTimeout(win::DWORD timeout_ms) { m_connectTimeoutMs = timeout_ms; }
    win::DWORD ConnectTimeout() const { return m_connectTimeoutMs; }

    // TRUE once connected; FALSE with the Winsock error when refused, failed or timed out. A
    // connect that timed out leaves the socket closed, so a late answer reaches nobody.
    win::BOOL Connect(const char* address, win::UINT port) override;
    // Sends all n bytes: n, or SOCKET_ERROR with the Winsock error.
    int Send(const void* bytes, int n, int flags = 0) override;
    // Waits for bytes: their count, 0 once the peer closed, or SOCKET_ERROR.
    int Receive(void* bytes, int n, int flags = 0) override;
    void Close() override;

    bool IsBlocking() const { return m_waitingFor != 0; }

protected:
    void OnNotification(long event, int error) override;

private:
    // Runs the message loop until one of events (or the close) comes for this socket, the socket
    // is closed, or timeout_ms pass: 0, or the Winsock error that ended the wait.
    win::DWORD WaitFor(long events, win::DWORD timeout_ms);
    // One round of the message loop; false when WM_QUIT was met.
    bool PumpMessages();
    void RepostHeld();

    win::DWORD m_connectTimeoutMs = kConnectTimeoutMs;
    long m_waitingFor = 0;
    bool m_waitDone = false;
    win::DWORD m_waitError = 0;
    std::vector<std::pair<long, int>> m_held;
};

} // namespace fw
