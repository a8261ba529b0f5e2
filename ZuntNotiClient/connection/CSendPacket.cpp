/*
 * Builds outgoing packets as a text body of fields joined by separators, and frames them with a
 * PacketHeader whose length counts the body plus its zero terminator. Send builds the whole wire
 * image first, so a size failure sends nothing.
 */
#include <ZuntNotiClient/connection/CSendPacket.h>

#include <ZuntNotiClient/connection/INotiTransport.h>
#include <ZuntNotiClient/connection/PacketHeader.h>
#include <platform/base/Errors.h>
#include <platform/base/Text.h>

using namespace win;

void CSendPacket::InitType21(LONG serviceNumber)
{
    m_type = noti::NP_UNREAD_LIST;
    m_body.clear();
    // The service number becomes the first field of a fresh body.
    AddNumber(serviceNumber);
}

void CSendPacket::InitType28(LONG serviceNumber)
{
    m_type = noti::NP_DAY_CHANGE;
    m_body.clear();
    AddNumber(serviceNumber);
}

void CSendPacket::AddString(std::string_view text)
{
    // UTF-8 goes through UTF-16 to CP949 with a lossy conversion, so adding a field never fails on
    // its text.
    AppendField(FromUtf16Lossy(ToUtf16Lossy(text), CP_949));
}

void CSendPacket::AddNumber(LONG number)
{
    AppendField(std::to_string(number));
}

void CSendPacket::AppendField(std::string_view wireText)
{
    if (!m_body.empty())
        m_body += noti::kFieldSeparator;
    m_body += wireText;
}

BOOL CSendPacket::Build(std::string* wire) const
{
    // Example: a 10-byte body gives length 11, the header declares 11, and the wire holds
    // kHeaderSize + 11 bytes. The size check comes before the cast to WORD.
    const std::size_t length = m_body.size() + 1;
    if (length > noti::kMaxSendBody) {
        SetLastError(noti::WSAEMSGSIZE);
        return FALSE;
    }
    PacketHeader header{m_type, static_cast<WORD>(length), noti::kSendFlags};
    wire->clear();
    wire->reserve(noti::kHeaderSize + length);
    header.AppendTo(wire);
    *wire += m_body;
    *wire += '\0';
    return TRUE;
}

BOOL CSendPacket::Send(INotiTransport& transport) const
{
    std::string wire;
    if (!Build(&wire))
        return FALSE;
    return transport.SendAll(wire.data(), wire.size());
}
