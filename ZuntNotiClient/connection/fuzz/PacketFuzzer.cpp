// The packet reader and parser over any byte stream: every packet it delivers must have the
// fields of its type and the items its count announced.

#include <ZuntNotiClient/connection/CPacketReader.h>
#include <ZuntNotiClient/connection/MemoryPacketSource.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MemoryPacketSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    CPacketReader reader(&source);
    for (;;) {
        CPacketReader::Result result = reader.ReadPacket(nullptr);
        if (result.outcome == CPacketReader::Outcome::Stopped)
            break;
        if (!result.packet)
            continue;
        const CRecvPacket& packet = *result.packet;
        for (const CRecvPacket::Item& item : packet.Items())
            if (item.size() != packet.SubfieldCount())
                std::abort();
        if (packet.SubfieldCount() == 0)
            continue;
        const long announced = CRecvPacket::Number(packet.Fields()[packet.Fields().size() - 2]);
        if (static_cast<long>(packet.Items().size()) != (announced > 0 ? announced : 0))
            std::abort();
    }
    return 0;
}
