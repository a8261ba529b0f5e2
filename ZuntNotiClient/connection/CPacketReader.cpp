#include <ZuntNotiClient/connection/CPacketReader.h>

#include <ZuntNotiClient/connection/PacketHeader.h>
#include <platform/base/Types.h>
#include <platform/kernel/Sync.h>

#include <algorithm>
#include <cstring>

using namespace win;

// A stopped reader finishes what it has already taken, but takes nothing more from its source,
// even bytes that are there: they belong to a connection that is over. Whoever stops it and
// wants the last packets delivered lets it empty the source first.
bool CPacketReader::Stopped(HANDLE stop_event)
{
    return stop_event && WaitForSingleObject(stop_event, 0) == WAIT_OBJECT_0;
}

bool CPacketReader::ReadExactly(void* destination, std::size_t n, HANDLE stop_event)
{
    char* out = static_cast<char*>(destination);
    while (n > 0) {
        if (m_aheadPos == m_aheadEnd) {
            if (Stopped(stop_event))
                return false;
            const int got = m_source->ReadSome(m_ahead.get(), kReadAhead, INFINITE, stop_event);
            if (got <= 0)
                return false;
            m_aheadPos = 0;
            m_aheadEnd = static_cast<std::size_t>(got);
        }
        const std::size_t piece = std::min(n, m_aheadEnd - m_aheadPos);
        std::memcpy(out, m_ahead.get() + m_aheadPos, piece);
        m_aheadPos += piece;
        out += piece;
        n -= piece;
    }
    return true;
}

bool CPacketReader::FindMagic(HANDLE stop_event)
{
    unsigned char four[4];
    do {
        if (!ReadExactly(four, sizeof four, stop_event))
            return false;
    } while (!PacketHeader::HasMagic(four));
    return true;
}

// A body larger than the block is read in pieces and dropped: its length is the server's own
// framing, so the next header follows it directly.
bool CPacketReader::SkipBody(std::size_t length, HANDLE stop_event)
{
    while (length > 0) {
        const std::size_t piece = std::min(length, noti::kMaxRecvBody);
        if (!ReadExactly(m_body.data(), piece, stop_event))
            return false;
        length -= piece;
    }
    return true;
}

CPacketReader::Result CPacketReader::ReadPacket(HANDLE stop_event)
{
    unsigned char rest[noti::kHeaderSize - 4];
    if (!FindMagic(stop_event) || !ReadExactly(rest, sizeof rest, stop_event))
        return {Outcome::Stopped, nullptr};
    const PacketHeader header = PacketHeader::FromRest(rest);
    if (header.length > noti::kMaxRecvBody)
        return {SkipBody(header.length, stop_event) ? Outcome::Nothing : Outcome::Stopped, nullptr};
    if (!ReadExactly(m_body.data(), header.length, stop_event))
        return {Outcome::Stopped, nullptr};
    m_body[header.length] = '\0';
    std::unique_ptr<CRecvPacket> packet = CRecvPacket::ForType(header.type);
    if (!packet || !packet->Parse(m_body.data(), header.length))
        return {Outcome::Nothing, nullptr};
    return {Outcome::Packet, std::move(packet)};
}
