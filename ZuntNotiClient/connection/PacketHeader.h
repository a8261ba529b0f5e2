/*
 * Reads and writes the 12-byte little-endian packet header. A reader checks the first four bytes
 * with HasMagic and then decodes the other eight with FromRest. AppendTo writes the magic followed
 * by the same eight bytes in the same order.
 */
#pragma once

// The 12-byte header in front of every packet, both ways.

#include <ZuntNotiClient/connection/NotiProtocol.h>

#include <cstring>
#include <string>

struct PacketHeader {
    win::LONG type = 0;
    win::WORD length = 0;
    win::WORD flags = 0;

    static bool HasMagic(const unsigned char* four) { return std::memcmp(four, noti::kMagic.data(), 4) == 0; }

    // Reads the eight bytes that follow the magic.
    static PacketHeader FromRest(const unsigned char* eight)
    {
        PacketHeader h;
        // The top byte is widened to DWORD before its 24-bit shift, so a byte of 0x80 or more
        // never shifts into the sign bit of an int. Bytes FE FF FF FF give 0xFFFFFFFE, which is
        // type -2.
        h.type = static_cast<win::LONG>(eight[0] | (eight[1] << 8) | (eight[2] << 16) |
                                        (static_cast<win::DWORD>(eight[3]) << 24));
        h.length = static_cast<win::WORD>(eight[4] | (eight[5] << 8));
        h.flags = static_cast<win::WORD>(eight[6] | (eight[7] << 8));
        return h;
    }

    void AppendTo(std::string* out) const
    {
        out->append(noti::kMagic.data(), noti::kMagic.size());
        const auto t = static_cast<win::DWORD>(type);
        const char bytes[8] = {static_cast<char>(t), static_cast<char>(t >> 8), static_cast<char>(t >> 16),
                               static_cast<char>(t >> 24), static_cast<char>(length), static_cast<char>(length >> 8),
                               static_cast<char>(flags), static_cast<char>(flags >> 8)};
        out->append(bytes, sizeof bytes);
    }
};
