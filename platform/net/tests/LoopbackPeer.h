#pragma once

// The far end of a test's socket, in plain POSIX calls: a listener on 127.0.0.1 and the
// connection it accepted. Kept apart from the Winsock names, which share the system's spelling.

#include <cstddef>
#include <string>

namespace net_test {

class LoopbackPeer {
public:
    // Listens on a free port of 127.0.0.1 with the given backlog.
    explicit LoopbackPeer(int backlog = 4);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return m_port; }
    // Waits for the next connection; false when none came within a few seconds.
    bool Accept();
    bool SendBytes(const std::string& bytes);
    // Reads what has arrived, waiting at most timeout_ms for the first byte.
    std::string ReceiveSome(int timeout_ms);
    // Closes the accepted connection, with a reset when asked.
    void CloseConnection(bool reset = false);
    void StopListening();
    // Fills the listener's queue, so that a further connect is never answered.
    void FillBacklog();

private:
    int m_listener = -1;
    int m_connection = -1;
    int m_port = 0;
    int m_fillers[2] = {-1, -1};
};

} // namespace net_test
