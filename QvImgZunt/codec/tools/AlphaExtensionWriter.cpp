#include <QvImgZunt/codec/tools/AlphaExtensionWriter.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace qvalpha {

namespace {

constexpr std::size_t kMaxRun = 255;
constexpr std::size_t kMaxGifPayload = 0xFFFFFF;
constexpr std::size_t kMaxJpegMarkerData = 65533;
constexpr std::size_t kGifHeaderBytes = 13;
constexpr std::size_t kDescriptorBytes = 10;

void PutLe32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::size_t TableBytes(std::uint8_t packed)
{
    return (packed & 0x80) ? std::size_t{3} << ((packed & 7) + 1) : 0;
}

// Position after the sub-blocks at `pos`, or 0 when they run past the data.
std::size_t SkipBlocks(const Bytes& gif, std::size_t pos)
{
    while (pos < gif.size()) {
        if (gif[pos] == 0)
            return pos + 1;
        pos += gif[pos] + 1u;
    }
    return 0;
}

// Position of the trailer, or 0.
std::size_t FindTrailer(const Bytes& gif)
{
    if (gif.size() < kGifHeaderBytes || std::memcmp(gif.data(), "GIF8", 4) != 0)
        return 0;
    std::size_t pos = kGifHeaderBytes + TableBytes(gif[10]);
    while (pos != 0 && pos < gif.size()) {
        if (gif[pos] == 0x3B)
            return pos;
        if (gif[pos] == 0x21 && pos + 2 < gif.size())
            pos = SkipBlocks(gif, pos + 2);
        else if (gif[pos] == 0x2C && pos + kDescriptorBytes < gif.size())
            pos = SkipBlocks(gif, pos + kDescriptorBytes + TableBytes(gif[pos + 9]) + 1);
        else
            return 0;
    }
    return 0;
}

bool ReadNumber(std::FILE* f, int& value)
{
    int c = std::fgetc(f);
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = std::fgetc(f);
        c = std::fgetc(f);
    }
    value = 0;
    if (!std::isdigit(c))
        return false;
    for (; std::isdigit(c); c = std::fgetc(f))
        value = value * 10 + (c - '0');
    return true;
}

} // namespace

Bytes EncodeAlphaStream(const Bytes& alpha, int width, int height)
{
    Bytes out;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = alpha.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width;) {
            const std::uint8_t v = row[x];
            if (v != 0 && v != 255) {
                out.push_back(v);
                ++x;
                continue;
            }
            std::size_t n = 0;
            while (x < width && row[x] == v && n < kMaxRun)
                ++x, ++n;
            out.push_back(v);
            out.push_back(static_cast<std::uint8_t>(n));
        }
    }
    return out;
}

bool AddGifAlpha(const Bytes& gif, const std::vector<Bytes>& streams, Bytes& out)
{
    const std::size_t trailer = FindTrailer(gif);
    if (trailer == 0)
        return false;
    Bytes payload;
    PutLe32(payload, static_cast<std::uint32_t>(streams.size()));
    for (const Bytes& s : streams)
        PutLe32(payload, static_cast<std::uint32_t>(s.size()));
    for (const Bytes& s : streams)
        payload.insert(payload.end(), s.begin(), s.end());
    if (payload.size() > kMaxGifPayload)
        return false;
    out.assign(gif.begin(), gif.begin() + static_cast<long>(trailer));
    const char id[] = "VRN2TR00";
    out.insert(out.end(), {0x21, 0xFF, 11});
    out.insert(out.end(), id, id + 8);
    // The authentication code holds the payload size, 24-bit big-endian.
    out.push_back(static_cast<std::uint8_t>(payload.size() >> 16));
    out.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(payload.size()));
    for (std::size_t i = 0; i < payload.size(); i += kMaxRun) {
        const std::size_t n = std::min(kMaxRun, payload.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), payload.begin() + static_cast<long>(i), payload.begin() + static_cast<long>(i + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return true;
}

bool AddJpegAlpha(const Bytes& jpeg, const Bytes& stream, Bytes& out)
{
    const std::size_t data = 10 + stream.size();
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || data > kMaxJpegMarkerData)
        return false;
    out.assign({0xFF, 0xD8, 0xFF, 0xEF, static_cast<std::uint8_t>((data + 2) >> 8),
                static_cast<std::uint8_t>(data + 2)});
    const char id[] = "VRN2ALPA";
    out.insert(out.end(), id, id + 8);
    out.push_back(static_cast<std::uint8_t>(stream.size()));
    out.push_back(static_cast<std::uint8_t>(stream.size() >> 8));
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return true;
}

bool ReadPgm(const std::string& path, Bytes& alpha, int& width, int& height)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char magic[2] = {};
    int maxval = 0;
    bool ok = std::fread(magic, 1, 2, f) == 2 && magic[0] == 'P' && magic[1] == '5' && ReadNumber(f, width) &&
              ReadNumber(f, height) && ReadNumber(f, maxval) && maxval == 255 && width > 0 && height > 0 &&
              width <= 16384 && height <= 16384;
    if (ok) {
        alpha.resize(static_cast<std::size_t>(width) * height);
        ok = std::fread(alpha.data(), 1, alpha.size(), f) == alpha.size();
    }
    std::fclose(f);
    return ok;
}

} // namespace qvalpha
