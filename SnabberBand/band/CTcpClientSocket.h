#pragma once

// The small client socket of the statistics ping: connect without blocking, wait for the
// connection, one send, receives with waits. It stands on the system's sockets directly: the
// ping is synchronous on the caller's thread and needs none of the message-loop notifications
// of the platform's sockets.
//
// Sound forms kept here: the connection's outcome is read with SO_ERROR once the socket is
// writable (writable alone also means refused); sends never raise SIGPIPE; names resolve to IPv4.
// A close from another thread shuts the connection down first, which ends a send or a wait in
// progress, and closes the socket once no call uses it.

#include <condition_variable>
#include <mutex>
#include <string>

namespace zunt {

class CTcpClientSocket {
public:
    CTcpClientSocket() = default;
    virtual ~CTcpClientSocket();
    CTcpClientSocket(const CTcpClientSocket&) = delete;
    CTcpClientSocket& operator=(const CTcpClientSocket&) = delete;

    // True when connected at once; *pending when the connection is under way.
    bool Connect(const std::string& host, unsigned short port, bool* pending);
    // True once connected within the time; *timed_out when the time ran out first.
    bool WaitForConnection(long timeout_us, bool* timed_out);
    // -1 for null bytes, 0 for nothing to send or no socket, else what send returns.
    int Send(const char* bytes, int length);
    int Receive(char* buffer, int size);
    bool WaitForData(long timeout_us);
    void Close();

private:
    // The socket for one call, or -1: counted in use until Done, so that Close never closes it
    // under a call of another thread (the number could be a new file's by then).
    int Use();
    void Done();

    // Guards the socket and its count of calls in flight; no call on the socket is made under it.
    std::mutex m_lock;
    std::condition_variable m_idle;
    int m_socket = -1;
    int m_users = 0;
};

} // namespace zunt
