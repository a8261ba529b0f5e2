#pragma once

// Cuts packets out of a byte stream on the reader thread. Each call reads one packet's worth:
// it looks for the magic in steps of four bytes (a stream that lost bytes finds its way back at
// the next magic so aligned), reads the header and the body, and makes the packet object.

#include <ZuntNotiClient/connection/CRecvPacket.h>
#include <ZuntNotiClient/connection/IPacketSource.h>

#include <array>
#include <memory>

class CPacketReader {
public:
    enum class Outcome {
        Stopped, // the stop event was set (or the source failed); the reader is to end
        Nothing, // a packet was consumed that delivers nothing: unknown type, oversize, malformed
        Packet,  // a packet object is ready
    };
    struct Result {
        Outcome outcome;
        std::unique_ptr<CRecvPacket> packet;
    };

    CPacketReader() = default;
    explicit CPacketReader(IPacketSource* source) : m_source(source) {}

    // A new source starts with nothing read ahead.
    void SetBuffer(IPacketSource* source)
    {
        m_source = source;
        m_aheadPos = m_aheadEnd = 0;
    }

    // Every read waits without a time limit for its bytes and gives up at once when stop_event
    // is set. Once it is set, the bytes already read ahead are still cut into packets, but
    // nothing more is taken from the source.
    Result ReadPacket(win::HANDLE stop_event);

private:
    static bool Stopped(win::HANDLE stop_event);
    bool ReadExactly(void* destination, std::size_t n, win::HANDLE stop_event);
    bool FindMagic(win::HANDLE stop_event);
    bool SkipBody(std::size_t length, win::HANDLE stop_event);

    // Bytes taken from the source ahead of the packet being read; the source is asked for
    // whatever it holds, up to this much, so that small packets cost one lock each chunk.
    static constexpr std::size_t kReadAhead = 16 * 1024;

    IPacketSource* m_source = nullptr;
    std::unique_ptr<char[]> m_ahead{new char[kReadAhead]};
    std::size_t m_aheadPos = 0;
    std::size_t m_aheadEnd = 0;
    // One more byte than the largest body, so that a body without its terminator gets one.
    std::array<char, noti::kMaxRecvBody + 1> m_body{};
};
