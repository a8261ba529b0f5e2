#include <platform/gdiplus/Gdiplus.h>

#include <platform/base/Text.h>

#include <cstdio>
#include <memory>

namespace win::Gdiplus {

namespace {

constexpr ULONG kStreamChunk = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string PathOf(const WCHAR* name)
{
    if (!name)
        return {};
    return FromUtf16Lossy(std::u16string_view(name));
}

int QualityOf(const EncoderParameters* params)
{
    if (!params)
        return codec::kDefaultJpegQuality;
    for (UINT i = 0; i < params->Count; ++i) {
        const EncoderParameter& p = params->Parameter[i];
        if (p.Guid == EncoderQuality && p.Type == EncoderParameterValueTypeLong && p.NumberOfValues >= 1 && p.Value)
            return static_cast<int>(std::min<ULONG>(100, *static_cast<const ULONG*>(p.Value)));
    }
    return codec::kDefaultJpegQuality;
}

} // namespace

Image::Image(const WCHAR* filename, BOOL) { LoadFile(filename ? PathOf(filename).c_str() : nullptr); }
Image::Image(const char* filename, BOOL) { LoadFile(filename); }
Image::Image(IStream* stream, BOOL) { LoadStream(stream); }

Image* Image::FromFile(const WCHAR* filename, BOOL use_icm) { return new Image(filename, use_icm); }
Image* Image::FromStream(IStream* stream, BOOL use_icm) { return new Image(stream, use_icm); }

void Image::Load(std::span<const BYTE> bytes)
{
    codec::Picture picture;
    const Status s = codec::Decode(bytes, picture);
    if (s != Ok) {
        SetStatus(s);
        return;
    }
    picture_ = std::move(picture);
}

void Image::LoadFile(const char* path)
{
    if (!GdiplusStarted()) {
        SetStatus(GdiplusNotInitialized);
        return;
    }
    if (!path || !*path) {
        SetStatus(InvalidParameter);
        return;
    }
    File f(std::fopen(path, "rb"));
    if (!f) {
        SetStatus(FileNotFound);
        return;
    }
    std::vector<BYTE> bytes;
    BYTE chunk[kStreamChunk];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0;) {
        if (bytes.size() + n > codec::kMaxEncodedBytes) {
            SetStatus(OutOfMemory);
            return;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    Load(bytes);
}

void Image::LoadStream(IStream* stream)
{
    if (!GdiplusStarted()) {
        SetStatus(GdiplusNotInitialized);
        return;
    }
    if (!stream) {
        SetStatus(InvalidParameter);
        return;
    }
    std::vector<BYTE> bytes;
    for (;;) {
        const std::size_t old = bytes.size();
        if (old + kStreamChunk > codec::kMaxEncodedBytes) {
            SetStatus(OutOfMemory);
            return;
        }
        bytes.resize(old + kStreamChunk);
        ULONG read = 0;
        const HRESULT hr = stream->Read(bytes.data() + old, kStreamChunk, &read);
        bytes.resize(old + read);
        if (FAILED(hr)) {
            SetStatus(Win32Error);
            return;
        }
        if (read < kStreamChunk)
            break;
    }
    Load(bytes);
}

UINT Image::GetWidth() { return picture_.width; }
UINT Image::GetHeight() { return picture_.height; }

PixelFormat Image::GetPixelFormat() { return picture_.format; }

Status Image::GetRawFormat(GUID* format)
{
    if (!format)
        return SetStatus(InvalidParameter);
    *format = picture_.raw_format;
    return Ok;
}

Status Image::GetLastStatus()
{
    const Status s = last_;
    last_ = Ok;
    return s;
}

Status Image::Encode(const CLSID* encoder, const EncoderParameters* params, std::vector<BYTE>& out)
{
    if (!encoder)
        return InvalidParameter;
    if (!Valid())
        return InvalidParameter;
    for (const ImageCodecInfo& info : codec::Encoders()) {
        if (!(info.Clsid == *encoder))
            continue;
        if (info.FormatID == ImageFormatJPEG)
            return codec::EncodeJpeg(picture_, QualityOf(params), out);
        return codec::EncodePng(picture_, out);
    }
    return FileNotFound; // no such encoder
}

Status Image::Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters* params)
{
    return Save(filename ? PathOf(filename).c_str() : nullptr, encoder, params);
}

Status Image::Save(const char* filename, const CLSID* encoder, const EncoderParameters* params)
{
    if (!filename || !*filename)
        return SetStatus(InvalidParameter);
    std::vector<BYTE> bytes;
    if (const Status s = Encode(encoder, params, bytes); s != Ok)
        return SetStatus(s);
    File f(std::fopen(filename, "wb"));
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return SetStatus(Win32Error);
    if (std::fclose(f.release()) != 0)
        return SetStatus(Win32Error);
    return Ok;
}

Status Image::Save(IStream* stream, const CLSID* encoder, const EncoderParameters* params)
{
    if (!stream)
        return SetStatus(InvalidParameter);
    std::vector<BYTE> bytes;
    if (const Status s = Encode(encoder, params, bytes); s != Ok)
        return SetStatus(s);
    ULONG written = 0;
    if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size())
        return SetStatus(Win32Error);
    return Ok;
}

} // namespace win::Gdiplus
