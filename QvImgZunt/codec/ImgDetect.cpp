// Format sniffing on the first bytes of a picture, and the stored row size of BMP rows.

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/codec/ImgFile.h>
#include <QvImgZunt/codec/ImgLimits.h>

#include <cstdio>
#include <cstring>

using win::BYTE;

namespace {

constexpr std::size_t kBmpCompressionOffset = 30;
constexpr std::size_t kEmfSignatureOffset = 41;

bool HasBytes(const BYTE* data, std::size_t length, std::size_t offset, const char* text)
{
    const std::size_t n = std::strlen(text);
    return length >= offset + n && std::memcmp(data + offset, text, n) == 0;
}

} // namespace

int ImgRowBytes(int width, int bitsPerPixel)
{
    if (width < 0)
        return 0;
    long long bytes = 0;
    switch (bitsPerPixel) {
    case 1: bytes = (width + 7LL) / 8; break;
    case 4: bytes = (width + 1LL) / 2; break;
    case 8: bytes = width; break;
    case 16: bytes = width * 2LL; break;
    case 24: bytes = width * 3LL; break;
    case 32: bytes = width * 4LL; break;
    default: return 0;
    }
    bytes = (bytes + 3) & ~3LL;
    return bytes > 0x7FFFFFFF ? 0 : static_cast<int>(bytes);
}

const char* ImgDetectType(const BYTE* data, std::size_t length, int* subKind, int* error)
{
    auto found = [&](const char* kind, int sub) {
        if (subKind)
            *subKind = sub;
        if (error)
            *error = IMG_DETECT_OK;
        return kind;
    };
    if (data) {
        if (length >= 2 && data[0] == 0xFF && data[1] == 0xD8)
            return found("jpg", 0);
        if (HasBytes(data, length, 0, "BM") && length >= kBmpCompressionOffset + 4) {
            const win::DWORD compression = imgcodec::ReadLe32(data + kBmpCompressionOffset);
            if (compression <= 2)
                return found("bmp", static_cast<int>(compression));
        }
        if (HasBytes(data, length, 0, "GIF87a"))
            return found("gif", 0);
        if (HasBytes(data, length, 0, "GIF89a"))
            return found("gif", 1);
        if (HasBytes(data, length, kEmfSignatureOffset, "EMF"))
            return found("emf", 0);
    }
    if (error)
        *error = IMG_DETECT_UNKNOWN;
    return nullptr;
}

const char* ImgDetectFileType(const char* path, int* subKind, int* error)
{
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        if (error)
            *error = IMG_DETECT_CANNOT_OPEN;
        return nullptr;
    }
    BYTE head[imgcodec::kSniffBytes] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    (void)got; // missing bytes stay 0
    return ImgDetectType(head, sizeof head, subKind, error);
}
