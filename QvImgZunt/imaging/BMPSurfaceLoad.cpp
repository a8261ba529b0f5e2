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

// A picture is decoded into the section of the surface it is loaded into, so that it is never
// held twice: a camera photo of 48 megapixels is 192 MB once. The decoders allocate through a
// plain callback, so the surface being loaded on this thread is found here.
thread_local BMPSurface* t_loading = nullptr;

constexpr DWORD kIntoSection = kDecodeFlags32 | IMG_FLAGS_CALLER_BUFFER;

// The section keeps its rows bottom up and the decoders write them top first, at one stride: the
// loader turns the rows over in place once the decode is through.
BYTE* AllocSection(int width, int height, DWORD, int* stride)
{
    BMPSurface* target = t_loading;
    if (!target || !target->Create(nullptr, width, height, 0))
        return nullptr;
    *stride = target->Desc().stride;
    return target->Bits();
}

class LoadingInto {
public:
    explicit LoadingInto(BMPSurface* target) : previous_(t_loading) { t_loading = target; }
    ~LoadingInto() { t_loading = previous_; }
    LoadingInto(const LoadingInto&) = delete;
    LoadingInto& operator=(const LoadingInto&) = delete;

private:
    BMPSurface* previous_;
};

BYTE* DecodeFile(const char* path, Format format, int min_width, int min_height)
{
    int width = 0, height = 0, stride = 0, delay = 0;
    switch (format) {
    case Format::Jpeg:
        return JpegLoadFileAtLeast(path, min_width, min_height, &width, &height, &stride, kIntoSection, AllocSection,
                                   ImgConvertRow, nullptr);
    case Format::Bmp: return BmpLoadFile(path, &width, &height, &stride, kIntoSection, AllocSection, ImgConvertRow);
    case Format::Gif:
        return GifLoadFile(path, 0, &delay, &width, &height, &stride, kIntoSection, AllocSection, ImgConvertRow, nullptr);
    case Format::Other: break;
    }
    return nullptr;
}

BYTE* DecodeMemory(const BYTE* data, std::size_t length, Format format)
{
    int width = 0, height = 0, stride = 0, delay = 0;
    switch (format) {
    case Format::Jpeg:
        return JpegDecode(data, length, &width, &height, &stride, kIntoSection, AllocSection, ImgConvertRow, ImgApplyAlpha);
    case Format::Bmp: return BmpDecode(data, length, &width, &height, &stride, kIntoSection, AllocSection, ImgConvertRow);
    case Format::Gif:
        return GifDecode(data, length, 0, &delay, &width, &height, &stride, kIntoSection, AllocSection, ImgConvertRow,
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
    return LoadDecoded(text, min_width, min_height, format);
}

int BMPSurface::LoadDecoded(const char* text, int min_width, int min_height, const char** format)
{
    int sub_kind = 0, error = 0;
    const char* kind = ImgDetectFileType(text, &sub_kind, &error);
    if (!kind) {
        Release();
        return error != 0 ? error : kLoadUnknownFormat;
    }
    bool decoded = false;
    {
        const LoadingInto into(this);
        decoded = DecodeFile(text, FormatOf(kind), min_width, min_height) != nullptr;
    }
    if (!decoded) {
        Release();
        return kLoadFailed;
    }
    Flip(true);
    if (format)
        *format = kind;
    return kLoadOk;
}

int BMPSurface::LoadFileShorterSide(const char* text, int shorter_side, SIZE* original, const char** format)
{
    if (!text)
        return kLoadCannotOpen;
    SIZE full{};
    SIZE kept{};
    int result = kLoadOk;
    if (std::strncmp(text, kColorScheme.data(), kColorScheme.size()) == 0) {
        result = LoadColorText(text);
        full = {desc_.width, desc_.height};
    } else {
        int width = 0, height = 0;
        const bool header = JpegReadFileSize(text, &width, &height) != FALSE;
        if (header)
            kept = ShorterSideKept(width, height, shorter_side);
        result = LoadDecoded(text, kept.cx, kept.cy, format);
        full = header ? SIZE{width, height} : SIZE{desc_.width, desc_.height};
    }
    if (result != kLoadOk)
        return result;
    kept = ShorterSideKept(full.cx, full.cy, shorter_side);
    // A size the scaling cannot make leaves a whole picture as it is, as the scaling rules do; a
    // reduced one has no such fallback.
    const bool whole = desc_.width == full.cx && desc_.height == full.cy;
    if (!Resize(kept.cx, kept.cy) && !whole) {
        Release();
        return kLoadFailed;
    }
    if (original)
        *original = full;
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
    bool decoded = false;
    {
        const LoadingInto into(this);
        decoded = DecodeMemory(data, length, FormatOf(kind)) != nullptr;
    }
    if (!decoded) {
        Release();
        return kLoadFailed;
    }
    Flip(true);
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
