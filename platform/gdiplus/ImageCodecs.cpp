#include <platform/gdiplus/ImageCodecs.h>

#include <cstring>
#include <limits>

namespace win::Gdiplus::codec {

namespace {

// Decoders register a sniff of their signature and a decode function.
struct Decoder {
    bool (*sniff)(std::span<const BYTE>);
    Status (*decode)(std::span<const BYTE>, Picture&);
};

bool StartsWith(std::span<const BYTE> d, const char* sig, std::size_t n)
{
    return d.size() >= n && std::memcmp(d.data(), sig, n) == 0;
}

constexpr Decoder kDecoders[] = {
    {[](std::span<const BYTE> d) { return StartsWith(d, "\x89PNG\r\n\x1a\n", 8); }, DecodePng},
    {[](std::span<const BYTE> d) { return StartsWith(d, "\xFF\xD8\xFF", 3); }, DecodeJpeg},
    {[](std::span<const BYTE> d) { return StartsWith(d, "GIF87a", 6) || StartsWith(d, "GIF89a", 6); }, DecodeGif},
    {[](std::span<const BYTE> d) { return StartsWith(d, "BM", 2); }, DecodeBmp},
};

constexpr CLSID kJpegEncoder = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

const ImageCodecInfo kEncoders[] = {
    {kJpegEncoder, ImageFormatJPEG, u"Built-in JPEG Codec", nullptr, u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF",
     u"image/jpeg", 0x00010007, 1, 0, 0, nullptr, nullptr},
    {kPngEncoder, ImageFormatPNG, u"Built-in PNG Codec", nullptr, u"PNG", u"*.PNG", u"image/png", 0x00010007, 1, 0,
     0, nullptr, nullptr},
};

} // namespace

Status Allocate(Picture& p, UINT width, UINT height)
{
    if (width == 0 || height == 0)
        return InvalidParameter;
    if (width > kMaxImageSide || height > kMaxImageSide)
        return OutOfMemory;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    if (count > kMaxImagePixels)
        return OutOfMemory;
    p.width = width;
    p.height = height;
    p.pixels.assign(count, 0);
    return Ok;
}

Status Decode(std::span<const BYTE> data, Picture& out)
{
    for (const Decoder& d : kDecoders) {
        if (d.sniff(data))
            return d.decode(data, out);
    }
    return UnknownImageFormat;
}

std::span<const ImageCodecInfo> Encoders() { return kEncoders; }

} // namespace win::Gdiplus::codec
