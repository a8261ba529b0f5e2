#include <QvImgZunt/codec/BmpDecoder.h>
#include <QvImgZunt/codec/ImgFile.h>

#include <algorithm>
#include <cstring>

using imgcodec::ReadLe16;
using imgcodec::ReadLe32;
using win::BYTE;
using win::DWORD;

namespace {

constexpr std::size_t kFileSizeField = 2;
constexpr std::size_t kDataOffsetField = 10;
constexpr std::size_t kInfoSizeField = 14;
constexpr std::size_t kWidthField = 18;
constexpr std::size_t kHeightField = 22;
constexpr std::size_t kBitsField = 28;
constexpr std::size_t kCompressionField = 30;
constexpr std::size_t kColorsUsedField = 46;

constexpr DWORD kCompressionNone = 0;
constexpr DWORD kCompressionRle8 = 1;
constexpr DWORD kCompressionRle4 = 2;

int KindForBits(int bits)
{
    switch (bits) {
    case 1: return IMG_ROW_INDEX1_BGRX;
    case 4: return IMG_ROW_INDEX4_BGRX;
    case 8: return IMG_ROW_INDEX8_BGRX;
    case 16: return IMG_ROW_RGB555;
    case 24: return IMG_ROW_BGR24;
    case 32: return IMG_ROW_BGRX32;
    default: return -1;
    }
}

bool BitsFitCompression(int bits, DWORD compression)
{
    if (compression == kCompressionRle8)
        return bits == 8;
    if (compression == kCompressionRle4)
        return bits == 4;
    return compression == kCompressionNone && KindForBits(bits) >= 0;
}

} // namespace

BmpDecoder::BmpDecoder(const BYTE* data, std::size_t length, DWORD flags, ImgConvertProc convert)
    : m_data(data), m_length(length), m_flags(flags), m_convert(convert)
{
}

win::BOOL BmpDecoder::ReadHeaders()
{
    const std::size_t headers = imgcodec::kBmpFileHeaderBytes + imgcodec::kBmpInfoHeaderBytes;
    if (!m_data || m_length < headers || m_data[0] != 'B' || m_data[1] != 'M')
        return win::FALSE;
    // The file size field bounds every later read; a file that claims more than it holds is refused.
    const DWORD fileSize = ReadLe32(m_data + kFileSizeField);
    if (fileSize < headers || fileSize > m_length)
        return win::FALSE;
    m_length = fileSize;
    const DWORD infoSize = ReadLe32(m_data + kInfoSizeField);
    const auto width = static_cast<win::LONG>(ReadLe32(m_data + kWidthField));
    const auto height = static_cast<win::LONG>(ReadLe32(m_data + kHeightField));
    m_bits = static_cast<int>(ReadLe16(m_data + kBitsField));
    m_compression = ReadLe32(m_data + kCompressionField);
    m_pixelOffset = ReadLe32(m_data + kDataOffsetField);
    const std::size_t paletteStart = imgcodec::kBmpFileHeaderBytes + infoSize;
    if (infoSize < imgcodec::kBmpInfoHeaderBytes || paletteStart > m_length || m_pixelOffset < paletteStart ||
        m_pixelOffset > m_length)
        return win::FALSE;
    if (width > imgcodec::kMaxDimension || height > imgcodec::kMaxDimension || !win::PictureFits(width, height) ||
        !BitsFitCompression(m_bits, m_compression))
        return win::FALSE;
    m_width = width;
    m_height = height;
    if (m_compression == kCompressionNone &&
        static_cast<unsigned long long>(ImgRowBytes(m_width, m_bits)) * m_height > m_length - m_pixelOffset)
        return win::FALSE;
    ReadPalette(paletteStart, m_pixelOffset, ReadLe32(m_data + kColorsUsedField));
    return win::TRUE;
}

// The table handed to the converter always has 256 entries; entries the file does not give stay
// black, so an index beyond the stored palette cannot read past it.
void BmpDecoder::ReadPalette(std::size_t start, std::size_t end, DWORD used)
{
    if (m_bits > 8)
        return;
    DWORD count = used != 0 ? used : (1u << m_bits);
    count = std::min<DWORD>(count, imgcodec::kPaletteEntries);
    count = std::min<DWORD>(count, static_cast<DWORD>((end - start) / imgcodec::kBmpPaletteEntryBytes));
    std::memcpy(m_palette, m_data + start, count * imgcodec::kBmpPaletteEntryBytes);
}

void BmpDecoder::DecodeInto(BYTE* pixels, int stride)
{
    if (m_compression == kCompressionNone)
        DecodeRows(pixels, stride);
    else
        DecodeRunLength(pixels, stride);
}

void BmpDecoder::DecodeRows(BYTE* pixels, int stride)
{
    const int rowBytes = ImgRowBytes(m_width, m_bits);
    const int kind = KindForBits(m_bits);
    for (int i = 0; i < m_height; ++i) {
        const BYTE* src = m_data + m_pixelOffset + static_cast<std::size_t>(i) * rowBytes;
        BYTE* dst = pixels + static_cast<std::size_t>(m_height - 1 - i) * stride;
        m_convert(dst, src, kind, m_width, m_flags, m_palette, 0);
    }
}

void BmpDecoder::DecodeRunLength(BYTE* pixels, int stride)
{
    std::vector<BYTE> row(static_cast<std::size_t>(m_width));
    m_pos = m_pixelOffset;
    m_inputRow = 0;
    m_x = 0;
    for (int i = 0; i < m_height; ++i) {
        std::fill(row.begin(), row.end(), BYTE{0});
        if (m_inputRow == i)
            DecodeRunRow(row);
        BYTE* dst = pixels + static_cast<std::size_t>(m_height - 1 - i) * stride;
        m_convert(dst, row.data(), IMG_ROW_INDEX8_BGRX, m_width, m_flags, m_palette, 0);
    }
}

// Reads pairs until the input position leaves the current row. The end of the data counts as an
// end of bitmap, so the rows after it stay index 0.
void BmpDecoder::DecodeRunRow(std::vector<BYTE>& row)
{
    const int current = m_inputRow;
    while (m_inputRow == current) {
        if (m_length - m_pos < 2) {
            m_inputRow = m_height;
            return;
        }
        const BYTE first = m_data[m_pos];
        const BYTE second = m_data[m_pos + 1];
        m_pos += 2;
        if (first > 0) {
            PutRun(row, first, second);
        } else if (second == 0) {
            m_x = 0;
            ++m_inputRow;
        } else if (second == 1) {
            m_x = 0;
            m_inputRow = m_height;
        } else if (second == 2) {
            if (m_length - m_pos < 2) {
                m_inputRow = m_height;
                return;
            }
            // Deltas are bounded by the picture, so the position can never run away.
            m_x = std::min(m_x + m_data[m_pos], m_width);
            m_inputRow = std::min(m_inputRow + m_data[m_pos + 1], m_height);
            m_pos += 2;
        } else {
            PutAbsolute(row, second);
        }
    }
}

void BmpDecoder::PutRun(std::vector<BYTE>& row, int count, BYTE value)
{
    for (int i = 0; i < count && m_x < m_width; ++i, ++m_x) {
        if (m_compression == kCompressionRle8)
            row[m_x] = value;
        else
            row[m_x] = (i % 2 == 0) ? (value >> 4) : (value & 0x0F);
    }
    m_x = std::min(m_x, m_width);
}

// Literal pixels, padded to a 16-bit boundary of the bytes they take; a run cut short by the end
// of the data takes what is there.
void BmpDecoder::PutAbsolute(std::vector<BYTE>& row, int count)
{
    const std::size_t bytes = m_compression == kCompressionRle8 ? count : (count + 1) / 2;
    const std::size_t padded = (bytes + 1) & ~std::size_t{1};
    const std::size_t have = std::min(bytes, m_length - m_pos);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = m_compression == kCompressionRle8 ? i : i / 2;
        if (at >= have)
            break;
        const BYTE b = m_data[m_pos + at];
        const BYTE v = m_compression == kCompressionRle8 ? b : (i % 2 == 0 ? b >> 4 : b & 0x0F);
        if (m_x < m_width)
            row[m_x++] = v;
    }
    m_pos += std::min(padded, m_length - m_pos);
}

BYTE* BmpDecode(const BYTE* data, std::size_t length, int* width, int* height, int* stride, DWORD flags,
                ImgAllocProc alloc, ImgConvertProc convert)
{
    if (!data || !alloc || !convert)
        return nullptr;
    BmpDecoder decoder(data, length, flags, convert);
    if (!decoder.ReadHeaders())
        return nullptr;
    int chosen = 0;
    BYTE* pixels = imgcodec::AllocOutput(alloc, decoder.GetWidth(), decoder.GetHeight(), flags, &chosen);
    if (!pixels)
        return nullptr;
    decoder.DecodeInto(pixels, chosen);
    if (width)
        *width = decoder.GetWidth();
    if (height)
        *height = decoder.GetHeight();
    if (stride)
        *stride = chosen;
    return pixels;
}

BYTE* BmpLoadFile(const char* path, int* width, int* height, int* stride, DWORD flags, ImgAllocProc alloc,
                  ImgConvertProc convert)
{
    std::vector<BYTE> file;
    if (!imgcodec::ReadWholeFile(path, imgcodec::kMaxFileBytes, file))
        return nullptr;
    return BmpDecode(file.data(), file.size(), width, height, stride, flags, alloc, convert);
}
