/*
 * Builds and parses the notification packets, each a 12-byte header followed by a body. The header
 * holds the magic "ZUNT", a 4-byte little-endian type, a 2-byte length that counts the body plus
 * its terminating zero, and 2 flag bytes. EncodePacket and JoinBody make outgoing bytes, and
 * SplitLines breaks a body back into fields. WireDecoder collects received bytes through Feed and
 * hands out whole packets from Next, keeping any partial tail buffered until a later Feed
 * completes it.
 */
#include <tools/service/WirePacket.h>

#include <platform/base/Text.h>

namespace service {

namespace {

constexpr std::size_t kHeader = 12;

void PutLe(std::string* out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetLe(const std::string& in, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    // Reads from the highest byte down so each shift moves the earlier bytes up: bytes 03 00 at
    // offset 8 give length 3.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return value;
}

} // namespace

std::string ToWireText(const std::string& utf8)
{
    return win::FromUtf16Lossy(win::ToUtf16Lossy(utf8), win::CP_949);
}

std::string EncodePacket(std::int32_t type, const std::string& body)
{
    std::string out = "ZUNT";
    PutLe(&out, static_cast<std::uint32_t>(type), 4);
    // The length counts the terminator, so body "42" is written as 3, bytes 03 00.
    PutLe(&out, static_cast<std::uint32_t>(body.size() + 1), 2);
    PutLe(&out, 0, 2);
    out += body;
    out.push_back('\0');
    return out;
}

std::string JoinBody(const std::vector<std::string>& fields, const std::vector<std::vector<std::string>>& items)
{
    std::string body;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            body += '\n';
        body += fields[i];
    }
    if (items.empty())
        return body;
    // Separates the item list from the last field; with no fields the list starts the body.
    if (!fields.empty())
        body += '\n';
    for (const auto& item : items) {
        for (std::size_t s = 0; s < item.size(); ++s) {
            if (s > 0)
                body += '\x1B';
            body += item[s];
        }
        body += '\n';
    }
    return body;
}

void WireDecoder::Feed(const char* bytes, std::size_t n) { m_pending.append(bytes, n); }

bool WireDecoder::Next(WirePacket* packet)
{
    for (;;) {
        if (m_pending.size() < kHeader)
            return false;
        // Without the magic, drops one byte and looks again, so leading garbage such as "xx" is
        // passed over one byte per turn.
        if (m_pending.compare(0, 4, "ZUNT") != 0) {
            m_pending.erase(0, 1);
            continue;
        }
        const std::size_t length = GetLe(m_pending, 8, 2);
        // Waits for the whole body, terminator included; the header stays buffered, so the next
        // call reads it again.
        if (m_pending.size() < kHeader + length)
            return false;
        packet->type = static_cast<std::int32_t>(GetLe(m_pending, 4, 4));
        packet->body = m_pending.substr(kHeader, length);
        // Cuts at the first zero, which drops the terminator and anything a zero inside the body
        // hides.
        const std::size_t zero = packet->body.find('\0');
        if (zero != std::string::npos)
            packet->body.resize(zero);
        m_pending.erase(0, kHeader + length);
        return true;
    }
}

// Always returns at least one element: an empty body gives one empty line, and a trailing line
// feed gives a trailing empty line.
std::vector<std::string> SplitLines(const std::string& body)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = body.find('\n', start);
        lines.push_back(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace service
