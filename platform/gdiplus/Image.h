#pragma once

// A decoded picture. Pictures are decoded when they are opened (not on first use as on
// Windows), so a stream or a file can go away as soon as the constructor returns.
//
// Paths: a file name is a Linux path for now (UTF-8, or UTF-16 converted to UTF-8); Windows
// paths are mapped once the file layer of the kernel component exists.

#include <platform/gdiplus/GdiplusTypes.h>
#include <platform/gdiplus/ImageCodecs.h>
#include <platform/gdiplus/Stream.h>

namespace win::Gdiplus {

class Graphics;

class Image {
public:
    explicit Image(const WCHAR* filename, BOOL use_icm = FALSE);
    explicit Image(const char* filename, BOOL use_icm = FALSE);
    explicit Image(IStream* stream, BOOL use_icm = FALSE);
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    static Image* FromFile(const WCHAR* filename, BOOL use_icm = FALSE);
    static Image* FromStream(IStream* stream, BOOL use_icm = FALSE);

    UINT GetWidth();
    UINT GetHeight();
    PixelFormat GetPixelFormat();
    Status GetRawFormat(GUID* format);
    // The status of the last call, or of construction; reading it resets it to Ok.
    Status GetLastStatus();

    // Encoders are found with GetImageEncoders; the JPEG encoder takes EncoderQuality (0-100).
    Status Save(const WCHAR* filename, const CLSID* encoder, const EncoderParameters* params = nullptr);
    Status Save(const char* filename, const CLSID* encoder, const EncoderParameters* params = nullptr);
    Status Save(IStream* stream, const CLSID* encoder, const EncoderParameters* params = nullptr);

protected:
    Image() = default;
    Status SetStatus(Status s)
    {
        if (s != Ok)
            last_ = s;
        return s;
    }
    bool Valid() const { return !picture_.pixels.empty(); }
    void Load(std::span<const BYTE> bytes);
    void LoadFile(const char* path);
    void LoadStream(IStream* stream);
    Status Encode(const CLSID* encoder, const EncoderParameters* params, std::vector<BYTE>& out);

    codec::Picture picture_;
    Status last_ = Ok;
    int locks_ = 0;

    friend class Graphics;
};

} // namespace win::Gdiplus
