// Loading and saving of surfaces, through the codec layer.

#include <QvImgZunt/imaging/BMPSurface.h>

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/imaging/ImageSurface.h>
#include <QvImgZunt/imaging/ImagingLimits.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

using namespace win;
using namespace imaging;

namespace {

constexpr std::string_view kColorScheme = "color://";
constexpr int kColorFields = 5;

// One "%d" field: leading white space, an optional sign, digits. A value that does not fit an
// int is refused instead of wrapping.
bool ReadInt(const char*& p, int& out)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        p++;
    const char* start = p;
    if (*p == '+')
        start = ++p;
    const char* end = start + std::strlen(start);
    const auto [next, ec] = std::from_chars(start, end, out);
    if (ec != std::errc{})
        return false;
    p = next;
    return true;
}

// Red, green and blue 0..255, width and height 1..kMaxSurfaceSide; anything else is refused.
bool ParseColorText(const char* text, int (&fields)[kColorFields])
{
    const char* p = text + kColorScheme.size();
    for (int& field : fields)
        if (!ReadInt(p, field))
            return false;
    for (int c = 0; c < 3; c++)
        if (fields[c] < 0 || fields[c] > 255)
            return false;
    return fields[3] > 0 && fields[4] > 0 && fields[3] <= kMaxSurfaceSide && fields[4] <= kMaxSurfaceSide;
}

enum class Format { Jpeg, Bmp, Gif, Other };

Format FormatOf(const char* kind)
{
    if (!kind)
        return Format::Other;
    const std::string_view k(kind);
    return k == "jpg" ? Format::Jpeg : k == "bmp" ? Format::Bmp : k == "gif" ? Format::Gif : Format::Other;
}

BYTE* DecodeFile(const char* path, Format format, int& width, int& height, int& stride)
{
    int delay = 0;
    switch (format) {
    case Format::Jpeg: return JpegLoadFile(path, &width, &height, &stride, kDecodeFlags32, ImgAllocPixels, ImgConvertRow, nullptr);
    case Format::Bmp: return BmpLoadFile(path, &width, &height, &stride, kDecodeFlags32, ImgAllocPixels, ImgConvertRow);
    case Format::Gif:
        return GifLoadFile(path, 0, &delay, &width, &height, &stride, kDecodeFlags32, ImgAllocPixels, ImgConvertRow, nullptr);
    case Format::Other: break;
    }
    return nullptr;
}

BYTE* DecodeFileAtLeast(const char* path, Format format, int min_width, int min_height, int& width, int& height,
                        int& stride)
{
    if (format == Format::Jpeg)
        return JpegLoadFileAtLeast(path, min_width, min_height, &width, &height, &stride, kDecodeFlags32, ImgAllocPixels,
                                   ImgConvertRow, nullptr);
    return DecodeFile(path, format, width, height, stride);
}

BYTE* DecodeMemory(const BYTE* data, std::size_t length, Format format, int& width, int& height, int& stride)
{
    int delay = 0;
    switch (format) {
    case Format::Jpeg:
        return JpegDecode(data, length, &width, &height, &stride, kDecodeFlags32, ImgAllocPixels, ImgConvertRow, ImgApplyAlpha);
    case Format::Bmp: return BmpDecode(data, length, &width, &height, &stride, kDecodeFlags32, ImgAllocPixels, ImgConvertRow);
    case Format::Gif:
        return GifDecode(data, length, 0, &delay, &width, &height, &stride, kDecodeFlags32, ImgAllocPixels, ImgConvertRow,
                         ImgApplyAlpha);
    case Format::Other: break;
    }
    return nullptr;
}

} // namespace

const char* SurfaceDetectFileType(const char* path, int* sub_kind, int* error)
{
    return ImgDetectFileType(path, sub_kind, error);
}

int BMPSurface::LoadColorText(const char* text)
{
    int f[kColorFields] = {};
    if (!ParseColorText(text, f)) {
        Release();
        return kLoadFailed;
    }
    const DWORD colour = 0xFF000000u | static_cast<DWORD>(f[0]) << 16 | static_cast<DWORD>(f[1]) << 8 | static_cast<DWORD>(f[2]);
    return CreateFilled(colour, f[3], f[4]);
}

int BMPSurface::LoadFile(const char* text, const char** format) { return LoadFileAtLeast(text, 0, 0, format); }

int BMPSurface::LoadFileAtLeast(const char* text, int min_width, int min_height, const char** format)
{
    if (!text)
        return kLoadCannotOpen;
    if (std::strncmp(text, kColorScheme.data(), kColorScheme.size()) == 0)
        return LoadColorText(text);
    int sub_kind = 0, error = 0;
    const char* kind = ImgDetectFileType(text, &sub_kind, &error);
    if (!kind) {
        Release();
        return error != 0 ? error : kLoadUnknownFormat;
    }
    int width = 0, height = 0, stride = 0;
    BYTE* pixels = DecodeFileAtLeast(text, FormatOf(kind), min_width, min_height, width, height, stride);
    if (!pixels || !Create(pixels, width, height, stride)) {
        Release();
        return kLoadFailed;
    }
    if (format)
        *format = kind;
    return kLoadOk;
}

int BMPSurface::LoadMemory(const BYTE* data, std::size_t length, const char** format)
{
    int sub_kind = 0, error = 0;
    const char* kind = data ? ImgDetectType(data, length, &sub_kind, &error) : nullptr;
    if (!kind) {
        Release();
        return kLoadUnknownFormat;
    }
    int width = 0, height = 0, stride = 0;
    BYTE* pixels = DecodeMemory(data, length, FormatOf(kind), width, height, stride);
    if (!pixels || !Create(pixels, width, height, stride)) {
        Release();
        return kLoadFailed;
    }
    if (format)
        *format = kind;
    return kLoadOk;
}

bool BMPSurface::SaveJpeg(const char* path, int quality) const
{
    if (IsEmpty() || !path)
        return false;
    // A copy turned upside down holds the rows top-down in its stored buffer, as the writer
    // wants them.
    ImageSurface temporary(owner_);
    if (!temporary.CopyFrom(*this))
        return false;
    temporary.Flip(true);
    return JpegSaveFile(path, quality, temporary.Bits(), desc_.width, desc_.height, desc_.stride, kBytesPerPixel,
                        nullptr, 0, 0) != FALSE;
}
