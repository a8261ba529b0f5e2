#pragma once

// Decoders and encoders of picture files. Every decoder reads bytes from outside: each read is
// checked against the size, dimensions are capped, and the pixel buffer size is checked before
// it is allocated. A bad file gives a status, never a crash.

#include <platform/base/PictureLimits.h>
#include <platform/gdiplus/GdiplusTypes.h>

#include <cstddef>
#include <span>
#include <vector>

namespace win::Gdiplus::codec {

// Pictures larger than this on either side are refused.
inline constexpr UINT kMaxImageSide = 16384;
// Pictures of more pixels are refused too (OutOfMemory): the system's one bound (PictureLimits.h),
// 512 MB of canvas. The fuzzing build
// lowers the bound so that every input it tries stays quick under the sanitizers.
#ifdef GDIPLUS_MAX_PIXELS
inline constexpr std::size_t kMaxImagePixels = GDIPLUS_MAX_PIXELS;
#else
inline constexpr std::size_t kMaxImagePixels = kMaxPicturePixels;
#endif
// Encoded files larger than this are refused before they are read.
inline constexpr std::size_t kMaxEncodedBytes = std::size_t{256} << 20;
inline constexpr int kDefaultJpegQuality = 75;
// A progressive JPEG is read scan by scan, each over the whole picture; encoders write ten or so
// and none more than a few hundred. A file repeating a scan thousands of times would hold the
// decoding thread for minutes, so a decode past this many scans fails.
inline constexpr int kMaxJpegScans = 500;

// Decoded pixels: 0xAARRGGBB, not premultiplied, top-down, rows packed.
struct Picture {
    UINT width = 0;
    UINT height = 0;
    PixelFormat format = PixelFormat32bppARGB;
    GUID raw_format{};
    std::vector<DWORD> pixels;
};

// Sizes a picture's buffer; OutOfMemory when it is over the caps or w * h * 4 would overflow.
Status Allocate(Picture& picture, UINT width, UINT height);

// Finds the decoder by the file's first bytes.
Status Decode(std::span<const BYTE> data, Picture& out);

Status DecodePng(std::span<const BYTE> data, Picture& out);
Status DecodeJpeg(std::span<const BYTE> data, Picture& out);
Status DecodeGif(std::span<const BYTE> data, Picture& out);
Status DecodeBmp(std::span<const BYTE> data, Picture& out);

Status EncodeJpeg(const Picture& picture, int quality, std::vector<BYTE>& out);
Status EncodePng(const Picture& picture, std::vector<BYTE>& out);

// The encoders callers can find by MIME type.
std::span<const ImageCodecInfo> Encoders();

} // namespace win::Gdiplus::codec
