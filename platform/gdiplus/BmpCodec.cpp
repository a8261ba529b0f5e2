// Windows bitmap files: a 14-byte file header, an info header of at least 40 bytes, an optional
// colour table and uncompressed rows of 1, 4, 8, 24 or 32 bits, bottom-up unless the height is
// negative. 32-bit files are taken as having no alpha, as Windows takes them.

#include <platform/gdiplus/ByteReader.h>
#include <platform/gdiplus/ImageCodecs.h>

#include <array>
#include <limits>

namespace win::Gdiplus::codec {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kRgb = 0;
constexpr DWORD kBitfields = 3;

struct Header {
    DWORD offset;
    LONG width;
    LONG height;
    WORD bpp;
    DWORD compression;
    DWORD colours;
    DWORD header_size;
};

bool ReadHeader(ByteReader& r, Header& h)
{
    r.Skip(10); // "BM", file size, reserved
    h.offset = r.U32();
    h.header_size = r.U32();
    h.width = r.S32();
    h.height = r.S32();
    const WORD planes = r.U16();
    h.bpp = r.U16();
    h.compression = r.U32();
    r.Skip(12); // image size, resolution
    h.colours = r.U32();
    r.Skip(4); // important colours
    return r.ok() && h.header_size >= kInfoHeaderSize && planes == 1;
}

PixelFormat FormatOf(WORD bpp)
{
    switch (bpp) {
    case 1: return PixelFormat1bppIndexed;
    case 4: return PixelFormat4bppIndexed;
    case 8: return PixelFormat8bppIndexed;
    case 24: return PixelFormat24bppRGB;
    default: return PixelFormat32bppRGB;
    }
}

DWORD Index(std::span<const BYTE> row, UINT x, WORD bpp)
{
    const std::size_t bit = static_cast<std::size_t>(x) * bpp;
    const BYTE b = row[bit / 8];
    return (b >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
}

DWORD PixelAt(std::span<const BYTE> row, UINT x, WORD bpp, const std::array<DWORD, 256>& palette)
{
    if (bpp <= 8)
        return palette[Index(row, x, bpp)];
    const std::size_t at = static_cast<std::size_t>(x) * (bpp / 8);
    return 0xFF000000u | (row[at + 2] << 16) | (row[at + 1] << 8) | row[at];
}

} // namespace

Status DecodeBmp(std::span<const BYTE> data, Picture& out)
{
    ByteReader r(data);
    Header h{};
    if (!ReadHeader(r, h))
        return InvalidParameter;
    const bool supported = h.bpp == 1 || h.bpp == 4 || h.bpp == 8 || h.bpp == 24 || h.bpp == 32;
    if (!supported || (h.compression != kRgb && !(h.compression == kBitfields && h.bpp == 32)))
        return InvalidParameter;
    if (h.width <= 0 || h.height == 0 || h.height == std::numeric_limits<LONG>::min())
        return InvalidParameter;
    const UINT width = static_cast<UINT>(h.width);
    const UINT height = static_cast<UINT>(h.height < 0 ? -h.height : h.height);
    if (const Status s = Allocate(out, width, height); s != Ok)
        return s;

    std::array<DWORD, 256> palette{};
    if (h.bpp <= 8) {
        const DWORD count = h.colours ? h.colours : (1u << h.bpp);
        if (count > 256)
            return InvalidParameter;
        r.Seek(kFileHeaderSize + h.header_size);
        for (DWORD i = 0; i < count; ++i) {
            const BYTE b = r.U8(), g = r.U8(), red = r.U8();
            r.Skip(1);
            palette[i] = 0xFF000000u | (red << 16) | (g << 8) | b;
        }
        if (!r.ok())
            return InvalidParameter;
    }
    const std::size_t stride = (static_cast<std::size_t>(width) * h.bpp + 31) / 32 * 4;
    r.Seek(h.offset);
    auto rows = r.Bytes(stride * height);
    if (!r.ok()) {
        out.pixels.clear();
        return InvalidParameter;
    }
    for (UINT y = 0; y < height; ++y) {
        const UINT stored = h.height < 0 ? y : height - 1 - y;
        const auto row = rows.subspan(static_cast<std::size_t>(stored) * stride, stride);
        for (UINT x = 0; x < width; ++x)
            out.pixels[static_cast<std::size_t>(y) * width + x] = PixelAt(row, x, h.bpp, palette);
    }
    out.format = FormatOf(h.bpp);
    out.raw_format = ImageFormatBMP;
    return Ok;
}

} // namespace win::Gdiplus::codec
