#include <QvImgZunt/codec/GifDecoder.h>
#include <QvImgZunt/codec/ImgFile.h>

#include <algorithm>
#include <cstring>
#include <memory>

using imgcodec::ReadLe16;
using imgcodec::ReadLe32;
using win::BYTE;
using win::DWORD;

namespace {

constexpr std::size_t kHeaderBytes = 13;
constexpr std::size_t kDescriptorBytes = 10;
constexpr std::size_t kControlBytes = 4;
constexpr std::size_t kApplicationBlockBytes = 11;
constexpr BYTE kExtensionIntroducer = 0x21;
constexpr BYTE kImageSeparator = 0x2C;
constexpr BYTE kLabelControl = 0xF9;
constexpr BYTE kLabelApplication = 0xFF;
constexpr BYTE kTableFlag = 0x80;
constexpr BYTE kInterlaceFlag = 0x40;
constexpr BYTE kTableSizeMask = 0x07;
constexpr int kDisposalBackground = 2;
constexpr int kDisposalPrevious = 3;
constexpr BYTE kClearColour[3] = {0, 0, 0};

constexpr char kAlphaIdTr00[] = "VRN2TR00";
constexpr char kAlphaIdAlpa[] = "VRN2ALPA";
constexpr std::size_t kAlphaIdBytes = 8;
constexpr std::size_t kPayloadCountBytes = 4;
constexpr std::size_t kPayloadLengthBytes = 4;

} // namespace

int GifInterlacedRow(int i, int height)
{
    const int g = height - 1;
    if (i <= g / 8)
        return 8 * i;
    if (i <= g / 4)
        return 8 * (i - g / 8) - 4;
    if (i <= g / 2)
        return 4 * (i - g / 4) - 2;
    return 2 * i - 2 * (g / 2) - 1;
}

GifDecoder::GifDecoder(const BYTE* data, std::size_t length, DWORD flags, ImgConvertProc convert)
    : m_data(data), m_length(length), m_flags(flags), m_convert(convert)
{
}

win::BOOL GifDecoder::ReadHeader()
{
    if (!m_data || m_length < kHeaderBytes)
        return win::FALSE;
    m_width = static_cast<int>(ReadLe16(m_data + 6));
    m_height = static_cast<int>(ReadLe16(m_data + 8));
    if (m_width > imgcodec::kMaxDimension || m_height > imgcodec::kMaxDimension || !win::PictureFits(m_width, m_height))
        return win::FALSE;
    m_pos = kHeaderBytes;
    const BYTE packed = m_data[10];
    m_hasGlobal = (packed & kTableFlag) != 0;
    if (m_hasGlobal && !ReadTable(m_pos, packed & kTableSizeMask, m_global))
        return win::FALSE;
    return win::TRUE;
}

// Copies a colour table of 2^(n+1) entries into a full 256-entry table; entries the file does
// not give stay black, so an index beyond the table's size cannot read past it.
win::BOOL GifDecoder::ReadTable(std::size_t& pos, int sizeBits, BYTE* table)
{
    const std::size_t bytes = static_cast<std::size_t>(imgcodec::kGifPaletteEntryBytes) << (sizeBits + 1);
    if (m_length - pos < bytes)
        return win::FALSE;
    std::memset(table, 0, imgcodec::kPaletteEntries * imgcodec::kGifPaletteEntryBytes);
    std::memcpy(table, m_data + pos, bytes);
    pos += bytes;
    return win::TRUE;
}

// The position after the sub-blocks starting at `pos`; the data's length when they run past it.
std::size_t GifDecoder::SkipBlocks(std::size_t pos) const
{
    while (pos < m_length) {
        const std::size_t size = m_data[pos];
        if (size == 0)
            return pos + 1;
        if (m_length - pos - 1 < size)
            return m_length;
        pos += size + 1;
    }
    return m_length;
}

void GifDecoder::ReadControl(std::size_t pos, Frame& frame)
{
    if (pos >= m_length || m_data[pos] < kControlBytes || m_length - pos - 1 < kControlBytes)
        return;
    const BYTE* block = m_data + pos + 1;
    frame.hasControl = true;
    frame.disposal = (block[0] >> 2) & 0x07;
    frame.transparent = (block[0] & 0x01) != 0;
    frame.delay = static_cast<int>(ReadLe16(block + 1));
    frame.transparentIndex = block[3];
}

// Walks to the next image descriptor, taking the graphic control extension met on the way.
// The trailer, or any other byte, ends the walk.
win::BOOL GifDecoder::FindBlock(Frame& frame)
{
    frame = Frame{};
    while (m_pos < m_length) {
        const BYTE kind = m_data[m_pos];
        if (kind == kImageSeparator)
            return ReadDescriptor(frame);
        if (kind != kExtensionIntroducer || m_length - m_pos < 2)
            return win::FALSE;
        if (m_data[m_pos + 1] == kLabelControl)
            ReadControl(m_pos + 2, frame);
        m_pos = SkipBlocks(m_pos + 2);
    }
    return win::FALSE;
}

win::BOOL GifDecoder::ReadDescriptor(Frame& frame)
{
    if (m_length - m_pos < kDescriptorBytes)
        return win::FALSE;
    const BYTE* d = m_data + m_pos;
    frame.left = static_cast<int>(ReadLe16(d + 1));
    frame.top = static_cast<int>(ReadLe16(d + 3));
    frame.width = static_cast<int>(ReadLe16(d + 5));
    frame.height = static_cast<int>(ReadLe16(d + 7));
    frame.interlaced = (d[9] & kInterlaceFlag) != 0;
    m_pos += kDescriptorBytes;
    if (d[9] & kTableFlag) {
        if (!ReadTable(m_pos, d[9] & kTableSizeMask, m_local))
            return win::FALSE;
        frame.table = m_local;
    } else if (m_hasGlobal) {
        frame.table = m_global;
    }
    frame.dataPos = m_pos;
    // The walk goes on after the minimum code size byte and the data sub-blocks.
    m_pos = m_pos < m_length ? SkipBlocks(m_pos + 1) : m_length;
    return win::TRUE;
}

// Frames are clipped to the logical screen before anything is decoded into the row buffer.
bool GifDecoder::ClipFrame(const Frame& frame, int& visibleWidth, int& visibleHeight) const
{
    visibleWidth = frame.left < m_width ? std::min(frame.width, m_width - frame.left) : 0;
    visibleHeight = frame.top < m_height ? std::min(frame.height, m_height - frame.top) : 0;
    return visibleWidth > 0 && visibleHeight > 0;
}

void GifDecoder::ClearFrame(const Frame& frame, BYTE* pixels, int stride)
{
    int w = 0, h = 0;
    if (!ClipFrame(frame, w, h))
        return;
    for (int y = 0; y < h; ++y) {
        BYTE* dst = pixels + static_cast<std::size_t>(frame.top + y) * stride + 4 * frame.left;
        m_convert(dst, nullptr, IMG_ROW_FILL_RGB, w, m_flags, kClearColour, 0);
    }
}

win::BOOL GifDecoder::DecodeFrame(const Frame& frame, BYTE* pixels, int stride)
{
    // A frame without any colour table, or with a code size the table cannot take, is refused.
    if (!frame.table || frame.dataPos >= m_length ||
        !m_lzw.Start(m_data, m_length, frame.dataPos + 1, m_data[frame.dataPos]))
        return win::FALSE;
    int visibleWidth = 0, visibleHeight = 0;
    if (!ClipFrame(frame, visibleWidth, visibleHeight))
        return win::TRUE;
    const int kind = frame.transparent ? IMG_ROW_INDEX8_RGB_KEY : IMG_ROW_INDEX8_RGB;
    m_row.resize(static_cast<std::size_t>(frame.width));
    for (int i = 0; i < frame.height; ++i) {
        const int r = frame.interlaced ? GifInterlacedRow(i, frame.height) : i;
        if (!frame.interlaced && r >= visibleHeight)
            break;
        const int got = m_lzw.Decode(m_row.data(), frame.width);
        if (r < visibleHeight && got > 0) {
            BYTE* dst = pixels + static_cast<std::size_t>(frame.top + r) * stride + 4 * frame.left;
            m_convert(dst, m_row.data(), kind, std::min(got, visibleWidth), m_flags, frame.table,
                      frame.transparentIndex);
        }
        if (got < frame.width)
            break;
    }
    return win::TRUE;
}

win::BOOL GifDecoder::DecodeInto(int frame, BYTE* pixels, int stride, int* delay)
{
    Frame current;
    for (int k = 0; k < frame; ++k) {
        if (!FindBlock(current))
            return win::FALSE;
        if (!current.hasControl || current.disposal == kDisposalPrevious)
            continue;
        if (current.disposal == kDisposalBackground)
            ClearFrame(current, pixels, stride);
        else if (!DecodeFrame(current, pixels, stride))
            return win::FALSE;
    }
    if (!FindBlock(current) || !DecodeFrame(current, pixels, stride))
        return win::FALSE;
    if (delay)
        *delay = current.hasControl ? current.delay : 0;
    return win::TRUE;
}

// From the end of the decoded frame's data: the first application extension, passing over
// later frames and other extensions.
bool GifDecoder::FindApplicationExtension(std::size_t& pos) const
{
    pos = m_pos;
    while (pos < m_length) {
        const BYTE kind = m_data[pos];
        if (kind == kImageSeparator) {
            if (m_length - pos < kDescriptorBytes)
                return false;
            const BYTE packed = m_data[pos + 9];
            std::size_t next = pos + kDescriptorBytes;
            if (packed & kTableFlag)
                next += static_cast<std::size_t>(imgcodec::kGifPaletteEntryBytes) << ((packed & kTableSizeMask) + 1);
            pos = next < m_length ? SkipBlocks(next + 1) : m_length;
            continue;
        }
        if (kind != kExtensionIntroducer || m_length - pos < 2)
            return false;
        if (m_data[pos + 1] == kLabelApplication)
            return true;
        pos = SkipBlocks(pos + 2);
    }
    return false;
}

bool GifDecoder::ReadAlphaExtension(std::size_t pos, int frame, std::vector<BYTE>& payload, std::size_t& offset,
                                    std::size_t& length) const
{
    pos += 2;
    if (m_length - pos < kApplicationBlockBytes + 1 || m_data[pos] != kApplicationBlockBytes)
        return false;
    const BYTE* block = m_data + pos + 1;
    const BYTE* auth = block + kAlphaIdBytes;
    std::size_t size = 0;
    std::uint64_t count = 0;
    const bool tr00 = std::memcmp(block, kAlphaIdTr00, kAlphaIdBytes) == 0;
    if (tr00)
        size = (static_cast<std::size_t>(auth[0]) << 16) | (auth[1] << 8) | auth[2];
    else if (std::memcmp(block, kAlphaIdAlpa, kAlphaIdBytes) == 0)
        size = ReadLe16(auth), count = auth[2];
    else
        return false;
    pos += kApplicationBlockBytes + 1;
    if (tr00 && (pos >= m_length || m_data[pos] == 0))
        return false;
    // The payload is joined from the sub-blocks as far as they reach, never beyond its size.
    while (pos < m_length && m_data[pos] != 0 && payload.size() < size) {
        const std::size_t n = std::min<std::size_t>(m_data[pos], m_length - pos - 1);
        const std::size_t take = std::min(n, size - payload.size());
        payload.insert(payload.end(), m_data + pos + 1, m_data + pos + 1 + take);
        pos += n + 1;
    }
    if (tr00) {
        if (payload.size() < kPayloadCountBytes)
            return false;
        count = ReadLe32(payload.data());
    }
    const std::uint64_t tableEnd = kPayloadCountBytes + kPayloadLengthBytes * count;
    if (static_cast<std::uint64_t>(frame) >= count || tableEnd > payload.size())
        return false;
    std::uint64_t start = tableEnd;
    for (int k = 0; k < frame; ++k)
        start += ReadLe32(payload.data() + kPayloadCountBytes + kPayloadLengthBytes * k);
    const std::uint64_t size_k = ReadLe32(payload.data() + kPayloadCountBytes + kPayloadLengthBytes * frame);
    if (start > payload.size() || size_k > payload.size() - start)
        return false;
    offset = static_cast<std::size_t>(start);
    length = static_cast<std::size_t>(size_k);
    return true;
}

void GifDecoder::ApplyAlpha(int frame, BYTE* pixels, int stride, ImgAlphaProc alpha)
{
    std::size_t pos = 0;
    if (!alpha || !FindApplicationExtension(pos))
        return;
    std::vector<BYTE> payload;
    std::size_t offset = 0, length = 0;
    if (ReadAlphaExtension(pos, frame, payload, offset, length))
        alpha(pixels, m_width, m_height, stride, payload.data() + offset, 0, length);
}

BYTE* GifDecode(const BYTE* data, std::size_t length, int frame, int* delay, int* width, int* height, int* stride,
                DWORD flags, ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha)
{
    if (!data || !alloc || !convert || frame < 0)
        return nullptr;
    auto decoder = std::make_unique<GifDecoder>(data, length, flags, convert);
    if (!decoder->ReadHeader())
        return nullptr;
    int chosen = 0;
    BYTE* pixels = imgcodec::AllocOutput(alloc, decoder->GetWidth(), decoder->GetHeight(), flags, &chosen);
    if (!pixels)
        return nullptr;
    int frameDelay = 0;
    if (!decoder->DecodeInto(frame, pixels, chosen, &frameDelay)) {
        imgcodec::DropOutput(pixels, flags);
        return nullptr;
    }
    decoder->ApplyAlpha(frame, pixels, chosen, alpha);
    if (delay)
        *delay = frameDelay;
    if (width)
        *width = decoder->GetWidth();
    if (height)
        *height = decoder->GetHeight();
    if (stride)
        *stride = chosen;
    return pixels;
}

BYTE* GifLoadFile(const char* path, int frame, int* delay, int* width, int* height, int* stride, DWORD flags,
                  ImgAllocProc alloc, ImgConvertProc convert, ImgAlphaProc alpha)
{
    std::vector<BYTE> file;
    if (!imgcodec::ReadWholeFile(path, imgcodec::kMaxFileBytes, file))
        return nullptr;
    return GifDecode(file.data(), file.size(), frame, delay, width, height, stride, flags, alloc, convert, alpha);
}
