#pragma once

// A packet the notifier sends: fields joined by line feeds, sent in CP949 behind the 12-byte
// header. Built, sent and dropped on the connection's thread.

#include <ZuntNotiClient/connection/NotiProtocol.h>

#include <string>
#include <string_view>

class INotiTransport;

class CSendPacket {
public:
    CSendPacket() = default;
    explicit CSendPacket(win::LONG type) : m_type(type) {}

    void SetType(win::LONG type) { m_type = type; }
    win::LONG Type() const { return m_type; }

    // The two timer packets: unread boxes and the day change, each for a service number.
    void InitType21(win::LONG serviceNumber);
    void InitType28(win::LONG serviceNumber);

    // Appends a field. The first field gets no line feed before it, so an empty first field is
    // lost: the server reads the body that way. Text is UTF-8 and goes out in CP949.
    void AddString(std::string_view text);
    void AddNumber(win::LONG number);

    const std::string& Body() const { return m_body; }

    // The header and the body with its terminator. FALSE with WSAEMSGSIZE when the body would
    // not fit the send block: a packet is never sent cut short.
    win::BOOL Build(std::string* wire) const;
    // Builds and sends the whole packet; FALSE with the last error when either fails.
    win::BOOL Send(INotiTransport& transport) const;

private:
    void AppendField(std::string_view wireText);

    win::LONG m_type = 0;
    std::string m_body;
};
