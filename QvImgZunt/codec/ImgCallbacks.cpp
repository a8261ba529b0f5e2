// The control's own pixel callbacks: allocation, row conversion by source kind, and the alpha
// stream of the alpha extension.

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/codec/ImgLimits.h>

#include <cstdlib>
#include <cstring>

using win::BYTE;
using win::DWORD;

namespace {

inline void Put(BYTE* dst, BYTE b, BYTE g, BYTE r, BYTE a)
{
    dst[0] = b;
    dst[1] = g;
    dst[2] = r;
    dst[3] = a;
}

inline void PutBgrx(BYTE* dst, const BYTE* palette, unsigned index)
{
    const BYTE* e = palette + index * imgcodec::kBmpPaletteEntryBytes;
    Put(dst, e[0], e[1], e[2], 255);
}

void ConvertRgbIndexes(BYTE* dst, const BYTE* src, int count, const BYTE* palette, int key)
{
    for (int i = 0; i < count; ++i, dst += 4) {
        const unsigned index = src[i];
        if (static_cast<int>(index) == key)
            continue;
        const BYTE* e = palette + index * imgcodec::kGifPaletteEntryBytes;
        Put(dst, e[2], e[1], e[0], 255);
    }
}

void ConvertRgb555(BYTE* dst, const BYTE* src, int count)
{
    for (int i = 0; i < count; ++i, dst += 4, src += 2) {
        const unsigned v = src[0] | (src[1] << 8);
        Put(dst, static_cast<BYTE>((v & 0x1F) << 3), static_cast<BYTE>(((v >> 5) & 0x1F) << 3),
            static_cast<BYTE>(((v >> 10) & 0x1F) << 3), 255);
    }
}

void ConvertPacked(BYTE* dst, const BYTE* src, int count, const BYTE* palette, int bits)
{
    const int perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int i = 0; i < count; ++i, dst += 4) {
        const int shift = 8 - bits * (i % perByte + 1);
        PutBgrx(dst, palette, (src[i / perByte] >> shift) & mask);
    }
}

} // namespace

BYTE* ImgAllocPixels(int width, int height, DWORD /*flags*/, int* stride)
{
    if (width > imgcodec::kMaxDimension || height > imgcodec::kMaxDimension || !win::PictureFits(width, height))
        return nullptr;
    const int rowBytes = width * imgcodec::kOutputBytesPerPixel;
    auto* pixels = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(rowBytes) * height));
    if (pixels && stride)
        *stride = rowBytes;
    return pixels;
}

void ImgFreePixels(BYTE* pixels)
{
    std::free(pixels);
}

void ImgConvertRow(BYTE* dst, const BYTE* src, int kind, int count, DWORD /*flags*/, const BYTE* palette,
                   int indexOrOffset)
{
    switch (kind) {
    case IMG_ROW_GREY8:
        for (int i = 0; i < count; ++i)
            Put(dst + 4 * i, src[i], src[i], src[i], 255);
        break;
    case IMG_ROW_RGB24:
        for (int i = 0; i < count; ++i)
            Put(dst + 4 * i, src[3 * i + 2], src[3 * i + 1], src[3 * i], 255);
        break;
    case IMG_ROW_BGR24:
        for (int i = 0; i < count; ++i)
            Put(dst + 4 * i, src[3 * i], src[3 * i + 1], src[3 * i + 2], 255);
        break;
    case IMG_ROW_INDEX8_BGRX:
        for (int i = 0; i < count; ++i)
            PutBgrx(dst + 4 * i, palette, src[i]);
        break;
    case IMG_ROW_INDEX8_RGB:
        ConvertRgbIndexes(dst, src, count, palette, -1);
        break;
    case IMG_ROW_INDEX8_RGB_KEY:
        ConvertRgbIndexes(dst, src, count, palette, indexOrOffset);
        break;
    case IMG_ROW_FILL_RGB: {
        const BYTE* c = palette + indexOrOffset;
        for (int i = 0; i < count; ++i)
            Put(dst + 4 * i, c[0], c[1], c[2], 0);
        break;
    }
    case IMG_ROW_BGRX32:
        for (int i = 0; i < count; ++i)
            Put(dst + 4 * i, src[4 * i], src[4 * i + 1], src[4 * i + 2], 255);
        break;
    case IMG_ROW_RGB555:
        ConvertRgb555(dst, src, count);
        break;
    case IMG_ROW_INDEX4_BGRX:
        ConvertPacked(dst, src, count, palette, 4);
        break;
    case IMG_ROW_INDEX1_BGRX:
        ConvertPacked(dst, src, count, palette, 1);
        break;
    default:
        break;
    }
}

// Each unit is one alpha byte, except 0 and 255, which are followed by a run length. A run does
// not carry into the next row; a stream that ends early leaves the rest as decoded.
void ImgApplyAlpha(BYTE* pixels, int width, int height, int stride, const BYTE* stream, int /*reserved*/,
                   std::size_t length)
{
    if (!pixels || !stream || width <= 0 || height <= 0)
        return;
    std::size_t pos = 0;
    for (int y = 0; y < height && pos < length; ++y) {
        BYTE* row = pixels + static_cast<std::size_t>(y) * stride;
        int x = 0;
        while (x < width && pos < length) {
            const BYTE v = stream[pos++];
            int run = 1;
            if (v == 0 || v == 255) {
                if (pos >= length)
                    return;
                run = stream[pos++];
            }
            for (; run > 0 && x < width; --run, ++x)
                row[4 * x + 3] = v;
        }
    }
}
