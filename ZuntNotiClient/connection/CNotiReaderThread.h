#pragma once

// The reader thread of a notification connection: it cuts packets out of the ring buffer and
// hands each to the poster, which stands for the post of WMZ_PACKET_RECEIVED to the main window
// and takes ownership of the packet. It only ever posts, so a join from the window's thread
// cannot wait on that thread.

#include <ZuntNotiClient/connection/CRecvPacket.h>
#include <ZuntNotiClient/connection/IPacketSource.h>

#include <atomic>
#include <functional>
#include <memory>

using PacketPoster = std::function<void(std::unique_ptr<CRecvPacket>)>;

class CNotiReaderThread {
public:
    CNotiReaderThread(IPacketSource& source, PacketPoster poster);
    ~CNotiReaderThread();

    CNotiReaderThread(const CNotiReaderThread&) = delete;
    CNotiReaderThread& operator=(const CNotiReaderThread&) = delete;

    // Starts the thread unless it runs; FALSE with the last error when it cannot be made.
    win::BOOL Start();
    // Sets the stop event and waits, without a time limit, for the thread to end. A read in the
    // middle of a packet gives up at once; the half-read packet is dropped.
    void Stop();
    bool IsRunning() const { return m_running; }

private:
    static win::DWORD ThreadProc(win::LPVOID parameter);
    void Run();

    IPacketSource& m_source;
    PacketPoster m_poster;
    win::HANDLE m_stopEvent;
    win::HANDLE m_thread = nullptr;
    std::atomic<bool> m_running{false};
};
