#pragma once

// The image editor's codec layer: JPEG, BMP and GIF decoded from a file or a block of memory into
// 32-bit pixels (bytes blue, green, red, alpha; rows from the top down), and JPEG written from
// 24- or 32-bit rows. The decoders keep no state; pixels reach the caller through three callbacks
// that the caller supplies: one allocates the buffer, one converts a decoded row by a numbered
// source kind, one applies the alpha stream of the built-in pictures' alpha extension.
//
// Every decoder reads outside input: each size, index, count and offset is checked, and a bad
// file gives none (nullptr), never a read past the data or an allocation beyond the limits in
// ImgLimits.h.

#include <platform/base/Types.h>

#include <cstddef>
#include <vector>

// Flags word the control passes: 4 bytes per pixel, stride width x 4. Decoders hand it on unchanged.
inline constexpr win::DWORD IMG_FLAGS_32BPP = 0x1000;
// With this flag the allocation callback hands out memory it keeps owning (a surface's own pixels,
// so that a picture is decoded where it is to stay): a decoder that fails leaves it alone instead
// of freeing it, and the caller tells success by the result.
inline constexpr win::DWORD IMG_FLAGS_CALLER_BUFFER = 0x2000;

// Source kinds of the row converter.
enum ImgRowKind : int {
    IMG_ROW_GREY8 = 0,         // 8-bit grey values
    IMG_ROW_RGB24 = 1,         // 3 bytes red, green, blue
    IMG_ROW_BGR24 = 2,         // 3 bytes blue, green, red
    IMG_ROW_INDEX8_BGRX = 3,   // 8-bit indexes, palette of 4-byte entries (b, g, r, reserved)
    IMG_ROW_INDEX8_RGB = 4,    // 8-bit indexes, palette of 3-byte entries (r, g, b)
    IMG_ROW_INDEX8_RGB_KEY = 5, // as 4, pixels whose index equals the transparent index are left alone
    IMG_ROW_FILL_RGB = 6,      // source unread: palette's 3 bytes at the offset, as b, g, r, alpha 0
    IMG_ROW_BGRX32 = 7,        // 4 bytes blue, green, red, reserved
    IMG_ROW_RGB555 = 8,        // 16-bit little-endian 5-5-5, blue in the low bits
    IMG_ROW_INDEX4_BGRX = 9,   // 4-bit indexes, high nibble first, 4-byte palette entries
    IMG_ROW_INDEX1_BGRX = 10,  // 1-bit indexes, most significant bit first, 4-byte palette entries
};

// Allocation: a buffer of height x *stride bytes for a width x height picture, or nullptr. The
// buffer must come from std::malloc: decoders that fail after allocating release it with
// ImgFreePixels, and so does the caller when it is done with the pixels (unless the flags carry
// IMG_FLAGS_CALLER_BUFFER).
using ImgAllocProc = win::BYTE* (*)(int width, int height, win::DWORD flags, int* stride);

// Conversion of one decoded row of `count` pixels into 32-bit pixels at `dst`. For the indexed
// kinds the decoders always hand a full table (256 entries, unused ones zero), so any 8-bit index
// stays inside it. `indexOrOffset` is the transparent index for kind 5 and the byte offset into
// the palette for kind 6.
using ImgConvertProc = void (*)(win::BYTE* dst, const win::BYTE* src, int kind, int count, win::DWORD flags,
                                const win::BYTE* palette, int indexOrOffset);

// Alpha: applies a run-length alpha stream of `length` bytes to the picture's alpha bytes.
// `reserved` is always 0.
using ImgAlphaProc = void (*)(win::BYTE* pixels, int width, int height, int stride, const win::BYTE* stream,
                              int reserved, std::size_t length);

// Sniffing results in the error output.
inline constexpr int IMG_DETECT_OK = 0;
inline constexpr int IMG_DETECT_UNKNOWN = 1;
inline constexpr int IMG_DETECT_CANNOT_OPEN = 2;

// Bytes per stored row of an uncompressed BMP, rounded up to a multiple of 4; 0 for a bit depth
// BMP does not have or a row that would not fit 32 bits.
int ImgRowBytes(int width, int bitsPerPixel);

// "jpg", "bmp", "gif", "emf" or nullptr; tests JPEG, BMP, GIF, EMF in that order.
const char* ImgDetectType(const win::BYTE* data, std::size_t length, int* subKind, int* error);
// Sniffs the first 256 bytes of the file (missing bytes count as 0).
const char* ImgDetectFileType(const char* path, int* subKind, int* error);

win::BYTE* JpegDecode(const win::BYTE* data, std::size_t length, int* width, int* height, int* stride,
                      win::DWORD flags, ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha);
win::BYTE* JpegLoadFile(const char* path, int* width, int* height, int* stride, win::DWORD flags,
                        ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha);
// As JpegLoadFile, at the smallest of libjpeg's scales 1/8, 2/8 .. 7/8 that still covers
// minWidth x minHeight (whole when none does), without alpha when reduced: what a thumbnail or a
// picture kept smaller than it is needs, at a fraction of the decoding and memory.
win::BYTE* JpegLoadFileAtLeast(const char* path, int minWidth, int minHeight, int* width, int* height, int* stride,
                               win::DWORD flags, ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha);
// The picture's size from its frame header alone, without decoding anything; FALSE when the file
// is no JPEG the decoder would take the size of.
win::BOOL JpegReadFileSize(const char* path, int* width, int* height);

// `data` is the whole file image from its 14-byte file header on.
win::BYTE* BmpDecode(const win::BYTE* data, std::size_t length, int* width, int* height, int* stride,
                     win::DWORD flags, ImgAllocProc alloc, ImgConvertProc convert);
win::BYTE* BmpLoadFile(const char* path, int* width, int* height, int* stride, win::DWORD flags,
                       ImgAllocProc alloc, ImgConvertProc convert);

// Frame `frame` (0 = first) composited over the frames before it, as the logical screen. `delay`
// gets the frame's graphic-control delay in hundredths of a second, 0 when it has none.
win::BYTE* GifDecode(const win::BYTE* data, std::size_t length, int frame, int* delay, int* width, int* height,
                     int* stride, win::DWORD flags, ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha);
win::BYTE* GifLoadFile(const char* path, int frame, int* delay, int* width, int* height, int* stride,
                       win::DWORD flags, ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha);

// Writes a JPEG of the rows (top first, `bytesPerPixel` 3 = red, green, blue or 4 = blue, green,
// red, unused). With marker data, an APPn marker (0xFFE0 + markerNumber) carries it. TRUE when written.
win::BOOL JpegSaveFile(const char* path, int quality, const win::BYTE* pixels, int width, int height, int stride,
                       int bytesPerPixel, const win::BYTE* markerData, std::size_t markerLength, int markerNumber);
// The same JPEG, without a marker, into memory: for size loops that try several qualities before
// one file is written. A negative stride walks up through memory (the top row of a bottom-up
// bitmap first). TRUE when encoded.
win::BOOL JpegEncodeMemory(std::vector<win::BYTE>& out, int quality, const win::BYTE* pixels, int width, int height,
                           int stride, int bytesPerPixel);
// The same, but given up once more than `limit` bytes are out and more are to come (FALSE with
// *over set), so that a size loop learns that a quality does not fit without paying for all of it.
// A JPEG that was finished is given whatever its size.
win::BOOL JpegEncodeMemoryWithin(std::vector<win::BYTE>& out, std::size_t limit, bool* over, int quality,
                                 const win::BYTE* pixels, int width, int height, int stride, int bytesPerPixel);

// The control's own callbacks.
win::BYTE* ImgAllocPixels(int width, int height, win::DWORD flags, int* stride);
void ImgConvertRow(win::BYTE* dst, const win::BYTE* src, int kind, int count, win::DWORD flags,
                   const win::BYTE* palette, int indexOrOffset);
void ImgApplyAlpha(win::BYTE* pixels, int width, int height, int stride, const win::BYTE* stream, int reserved,
                   std::size_t length);
// Releases a buffer that ImgAllocPixels (or any malloc-based allocation callback) made.
void ImgFreePixels(win::BYTE* pixels);
