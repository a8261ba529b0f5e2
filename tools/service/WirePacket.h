#pragma once

// The notification server's side of the packet format, written apart from the notifier's own
// reader so that the two check each other: packets out, and the notifier's packets cut from a
// received stream.

#include <cstdint>
#include <string>
#include <vector>

namespace service {

struct WirePacket {
    std::int32_t type = 0;
    std::string body; // without the terminator
};

// A text of the stand-in's own (UTF-8: options, control requests) as the wire carries it, in
// CP949; a character CP949 lacks is lost.
std::string ToWireText(const std::string& utf8);

// Header and body with its terminator; flags 0, as the server's flags are not read.
std::string EncodePacket(std::int32_t type, const std::string& body);

// A body from fields (joined by line feeds) and, when items are given, an item list as the last
// field: each item its subfields joined by ESC and ended by a line feed.
std::string JoinBody(const std::vector<std::string>& fields, const std::vector<std::vector<std::string>>& items);

// Cuts whole packets out of the bytes received so far; a bad magic skips one byte.
class WireDecoder {
public:
    static constexpr std::size_t kMaxBody = 65535;
    void Feed(const char* bytes, std::size_t n);
    bool Next(WirePacket* packet);

private:
    std::string m_pending;
};

std::vector<std::string> SplitLines(const std::string& body);

} // namespace service
