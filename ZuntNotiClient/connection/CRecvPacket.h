#pragma once

// A packet from the notification server, cut into its fields and, for the types that have them,
// the items of its last field. Made on the reader thread; handed to the main window, which owns
// it from then on. Texts are UTF-8 (the wire carries CP949).

#include <ZuntNotiClient/connection/NotiProtocol.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CRecvPacket {
public:
    using Item = std::vector<std::string>;

    // A packet of a type the notifier reads, with its fields empty; null for any other type.
    static std::unique_ptr<CRecvPacket> ForType(win::LONG type);

    CRecvPacket(win::LONG type, std::size_t fieldCount, std::size_t subfieldCount);
    virtual ~CRecvPacket() = default;

    // Fills the fields and items from a body (taken up to its first zero byte). FALSE when the
    // item list holds fewer items than its count announces: the packet is then to be dropped.
    //
    // A run of separators counts as one, so an empty field between two others cannot be
    // expressed; the server's packets are written for that reading and rely on it.
    win::BOOL Parse(const char* body, std::size_t length);

    win::LONG Type() const { return m_type; }
    std::size_t SubfieldCount() const { return m_subfieldCount; }
    const std::vector<std::string>& Fields() const { return m_fields; }
    const std::string& Field(std::size_t i) const { return m_fields.at(i); }
    const std::vector<Item>& Items() const { return m_items; }

    // A field read as the server writes numbers: leading blanks and a sign, then digits; 0 when
    // there are none.
    static win::LONG Number(std::string_view text);

private:
    win::BOOL ParseItems(std::string_view list);

    win::LONG m_type;
    std::size_t m_subfieldCount;
    std::vector<std::string> m_fields;
    std::vector<Item> m_items;
};
