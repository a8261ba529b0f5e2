#pragma once

// Hand-built packets for the tests: the header field by field, then the body as given.

#include <platform/base/Types.h>

#include <cstdint>
#include <string>
#include <utility>

namespace noticonn_test {

inline std::string Packet(std::int32_t type, const std::string& body, bool terminate = true,
                          std::uint16_t flags = 0)
{
    const std::string payload = terminate ? body + '\0' : body;
    const auto t = static_cast<std::uint32_t>(type);
    const auto length = static_cast<std::uint16_t>(payload.size());
    std::string out = "ZUNT";                                         // magic
    for (int i = 0; i < 4; ++i)                                       // type, little-endian
        out += static_cast<char>((t >> (8 * i)) & 0xFF);
    out += static_cast<char>(length & 0xFF);                          // body length
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(flags & 0xFF);                           // flags
    out += static_cast<char>(flags >> 8);
    return out + payload;
}

// A header that announces length bytes, whatever follows.
inline std::string Header(std::int32_t type, std::uint16_t length)
{
    std::string h = Packet(type, "", false);
    h[8] = static_cast<char>(length & 0xFF);
    h[9] = static_cast<char>(length >> 8);
    return h;
}

// One body of each type the notifier reads, as the server writes them.
inline const std::pair<win::LONG, std::string> kEveryType[] = {
    {1, "0\n1001;home\n1\n0\x1B" "3\n"},
    {3, "-\n1\n10\x1Bowner\x1B" "20\x1Btitle\x1B" "0\n"},
    {4, "-\n1\n2\x1Bp\x1B" "1\n"},
    {5, "1\ntext\n20\ntitle\n3\na\nb\nc"},
    {6, "1001\n-\n20"},
    {7, "1\ntext\n2\nwho\n-\na\nb"},
    {8, "1\nG1\x1Bgroup\n"},
    {9, "-\n21\nnew box"},
    {10, "-\n21"},
    {11, "1001\n21\nrenamed"},
    {13, "2002\n30\n1001\n20\ntitle"},
    {14, "2002\n30\n-\n20"},
    {15, "2002\n30\n31\n20"},
    {21, "1\n20\x1B" "1001\x1Btitle\n"},
    {22, "-\n20\n-\n1001"},
    {24, "-\n1"},
    {28, "-\n1\n0\x1B" "0\n"},
    {29, "-\n1\nupdate"},
};

} // namespace noticonn_test
