#pragma once

// The variable-length-code LZW of GIF89a over an image's data sub-blocks. Codes are read least
// significant bit first; the table holds 4096 entries. Damaged streams are read safely: a code
// beyond the table is taken as the next free one, a stream that does not start with a clear code
// starts as if it had, and the end of the data ends the image.

#include <QvImgZunt/codec/ImgLimits.h>
#include <platform/base/Types.h>

#include <cstddef>
#include <cstdint>

class LzwDecoder {
public:
    // `pos` is the offset of the first sub-block's length byte. FALSE for a minimum code size
    // the table cannot take (0, or above 11).
    win::BOOL Start(const win::BYTE* data, std::size_t length, std::size_t pos, int minCodeSize);

    // Writes up to `count` indexes; fewer only when the image's codes have ended. The rest of a
    // string is kept for the next call.
    int Decode(win::BYTE* out, int count);

private:
    int ReadCode();
    bool NextByte(win::BYTE& b);
    void Reset();
    void PushString(int code);

    const win::BYTE* m_data = nullptr;
    std::size_t m_length = 0;
    std::size_t m_pos = 0;
    std::size_t m_blockLeft = 0;
    bool m_dataEnded = false;
    bool m_done = false;

    std::uint32_t m_bits = 0;
    int m_bitCount = 0;

    int m_minCodeSize = 0;
    int m_width = 0;
    int m_clear = 0;
    int m_end = 0;
    int m_next = 0;
    int m_prev = -1;
    win::BYTE m_firstByte = 0;

    std::uint16_t m_prefix[imgcodec::kLzwTableSize] = {};
    win::BYTE m_suffix[imgcodec::kLzwTableSize] = {};
    win::BYTE m_stack[imgcodec::kLzwTableSize + 1] = {};
    int m_stackTop = 0;
};
