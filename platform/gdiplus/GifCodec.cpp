// GIF (GIF87a and GIF89a): the first frame, composed on the logical screen, which gives the
// picture its size. Pixels outside the frame and of the frame's transparent index are clear.

#include <platform/gdiplus/ByteReader.h>
#include <platform/gdiplus/ImageCodecs.h>

#include <array>

namespace win::Gdiplus::codec {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;
constexpr BYTE kExtension = 0x21;
constexpr BYTE kImage = 0x2C;
constexpr BYTE kTrailer = 0x3B;
constexpr BYTE kGraphicControl = 0xF9;

using Palette = std::array<DWORD, 256>;

bool ReadPalette(ByteReader& r, int size, Palette& out)
{
    for (int i = 0; i < size; ++i) {
        const BYTE red = r.U8(), green = r.U8(), blue = r.U8();
        out[static_cast<std::size_t>(i)] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
    return r.ok();
}

// The data sub-blocks of an image joined into one run of bytes.
bool ReadSubBlocks(ByteReader& r, std::vector<BYTE>& out)
{
    for (;;) {
        const BYTE n = r.U8();
        if (!r.ok())
            return false;
        if (n == 0)
            return true;
        auto bytes = r.Bytes(n);
        if (!r.ok())
            return false;
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
}

// Variable-length LZW as GIF uses it, least significant bit first. Produces at most
// `count` indices; a stream that ends early leaves the rest at 0, as viewers do.
bool Lzw(const std::vector<BYTE>& data, int min_bits, std::size_t count, std::vector<BYTE>& out)
{
    if (min_bits < 2 || min_bits > 8)
        return false;
    const int clear = 1 << min_bits, end = clear + 1;
    std::array<WORD, kMaxCodes> prefix{};
    std::array<BYTE, kMaxCodes> suffix{}, first{};
    std::array<BYTE, kMaxCodes + 1> stack{};
    for (int i = 0; i < clear; ++i) {
        suffix[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
        first[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
    }
    int bits = min_bits + 1, next = end + 1, previous = -1;
    std::size_t bitpos = 0;
    out.clear();
    out.reserve(count);
    while (out.size() < count && bitpos + static_cast<std::size_t>(bits) <= data.size() * 8) {
        int code = 0;
        for (int b = 0; b < bits; ++b, ++bitpos)
            code |= ((data[bitpos >> 3] >> (bitpos & 7)) & 1) << b;
        if (code == clear) {
            bits = min_bits + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        if (code > next || (code == next && previous < 0))
            return false;
        if (previous >= 0 && next < kMaxCodes) {
            prefix[static_cast<std::size_t>(next)] = static_cast<WORD>(previous);
            first[static_cast<std::size_t>(next)] = first[static_cast<std::size_t>(previous)];
            suffix[static_cast<std::size_t>(next)] = first[static_cast<std::size_t>(code == next ? previous : code)];
            ++next;
            if (next == (1 << bits) && bits < kMaxCodeBits)
                ++bits;
        }
        std::size_t depth = 0;
        for (int c = code; ; c = prefix[static_cast<std::size_t>(c)]) {
            stack[depth++] = suffix[static_cast<std::size_t>(c)];
            if (c < clear || depth > kMaxCodes)
                break;
        }
        while (depth > 0 && out.size() < count)
            out.push_back(stack[--depth]);
        previous = code;
    }
    out.resize(count, 0);
    return true;
}

// The stored row of display row y in an interlaced frame: passes of every 8th row from 0,
// every 8th from 4, every 4th from 2 and every 2nd from 1.
UINT InterlacedRow(UINT y, UINT height)
{
    const UINT pass1 = (height + 7) / 8, pass2 = (height + 3) / 8, pass3 = (height + 1) / 4;
    if (y % 8 == 0)
        return y / 8;
    if (y % 8 == 4)
        return pass1 + y / 8;
    if (y % 4 == 2)
        return pass1 + pass2 + y / 4;
    return pass1 + pass2 + pass3 + y / 2;
}

struct Frame {
    UINT left, top, width, height;
    bool interlaced;
    int transparent = -1;
};

Status Compose(const Frame& f, const std::vector<BYTE>& indices, const Palette& palette, Picture& out)
{
    for (UINT y = 0; y < f.height; ++y) {
        const UINT row = f.interlaced ? InterlacedRow(y, f.height) : y;
        if (f.top + y >= out.height)
            break;
        for (UINT x = 0; x < f.width && f.left + x < out.width; ++x) {
            const BYTE index = indices[static_cast<std::size_t>(row) * f.width + x];
            if (index == f.transparent)
                continue;
            out.pixels[static_cast<std::size_t>(f.top + y) * out.width + f.left + x] = palette[index];
        }
    }
    return Ok;
}

Status ReadFrame(ByteReader& r, const Palette& global, bool has_global, int transparent, Picture& out)
{
    Frame f{r.U16(), r.U16(), r.U16(), r.U16(), false, transparent};
    const BYTE flags = r.U8();
    if (!r.ok() || f.width == 0 || f.height == 0)
        return InvalidParameter;
    f.interlaced = (flags & 0x40) != 0;
    Palette palette = global;
    if (flags & 0x80) {
        if (!ReadPalette(r, 2 << (flags & 7), palette))
            return InvalidParameter;
    } else if (!has_global) {
        return InvalidParameter;
    }
    const int min_bits = r.U8();
    std::vector<BYTE> data, indices;
    if (!r.ok() || !ReadSubBlocks(r, data))
        return InvalidParameter;
    if (!Lzw(data, min_bits, static_cast<std::size_t>(f.width) * f.height, indices))
        return InvalidParameter;
    return Compose(f, indices, palette, out);
}

} // namespace

Status DecodeGif(std::span<const BYTE> data, Picture& out)
{
    ByteReader r(data);
    r.Skip(6); // signature and version, checked by the sniff
    const UINT width = r.U16(), height = r.U16();
    const BYTE flags = r.U8();
    r.Skip(2); // background index, aspect ratio
    if (!r.ok())
        return InvalidParameter;
    Palette global{};
    const bool has_global = (flags & 0x80) != 0;
    if (has_global && !ReadPalette(r, 2 << (flags & 7), global))
        return InvalidParameter;
    if (const Status s = Allocate(out, width, height); s != Ok)
        return s;
    int transparent = -1;
    for (;;) {
        const BYTE block = r.U8();
        if (!r.ok() || block == kTrailer)
            break;
        if (block == kImage) {
            const Status s = ReadFrame(r, global, has_global, transparent, out);
            if (s != Ok)
                break;
            out.format = PixelFormat8bppIndexed;
            out.raw_format = ImageFormatGIF;
            return Ok;
        }
        if (block != kExtension)
            break;
        const BYTE label = r.U8();
        std::vector<BYTE> body;
        if (!ReadSubBlocks(r, body))
            break;
        // Graphic control: packed flags, delay, transparent index.
        if (label == kGraphicControl && body.size() >= 4 && (body[0] & 1))
            transparent = body[3];
    }
    out.pixels.clear();
    return InvalidParameter;
}

} // namespace win::Gdiplus::codec
