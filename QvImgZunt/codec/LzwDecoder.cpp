#include <QvImgZunt/codec/LzwDecoder.h>

using win::BYTE;

win::BOOL LzwDecoder::Start(const BYTE* data, std::size_t length, std::size_t pos, int minCodeSize)
{
    if (minCodeSize < imgcodec::kLzwMinCodeSizeLow || minCodeSize > imgcodec::kLzwMinCodeSizeHigh)
        return win::FALSE;
    m_data = data;
    m_length = length;
    m_pos = pos;
    m_blockLeft = 0;
    m_dataEnded = false;
    m_done = false;
    m_bits = 0;
    m_bitCount = 0;
    m_minCodeSize = minCodeSize;
    m_clear = 1 << minCodeSize;
    m_end = m_clear + 1;
    m_stackTop = 0;
    Reset();
    return win::TRUE;
}

void LzwDecoder::Reset()
{
    m_width = m_minCodeSize + 1;
    m_next = m_clear + 2;
    m_prev = -1;
}

bool LzwDecoder::NextByte(BYTE& b)
{
    if (m_blockLeft == 0) {
        if (m_dataEnded || m_pos >= m_length || m_data[m_pos] == 0) {
            m_dataEnded = true;
            return false;
        }
        m_blockLeft = m_data[m_pos++];
    }
    if (m_pos >= m_length) {
        m_dataEnded = true;
        return false;
    }
    b = m_data[m_pos++];
    --m_blockLeft;
    return true;
}

int LzwDecoder::ReadCode()
{
    while (m_bitCount < m_width) {
        BYTE b = 0;
        if (!NextByte(b))
            return -1;
        m_bits |= static_cast<std::uint32_t>(b) << m_bitCount;
        m_bitCount += 8;
    }
    const int code = static_cast<int>(m_bits & ((1u << m_width) - 1));
    m_bits >>= m_width;
    m_bitCount -= m_width;
    return code;
}

// Pushes the string of `code` in reverse onto the stack; prefixes always point to lower codes,
// so the walk ends at a root.
void LzwDecoder::PushString(int code)
{
    while (code >= m_clear && m_stackTop < imgcodec::kLzwTableSize) {
        m_stack[m_stackTop++] = m_suffix[code];
        code = m_prefix[code];
    }
    m_firstByte = static_cast<BYTE>(code);
    m_stack[m_stackTop++] = m_firstByte;
}

int LzwDecoder::Decode(BYTE* out, int count)
{
    int n = 0;
    while (n < count) {
        while (m_stackTop > 0 && n < count)
            out[n++] = m_stack[--m_stackTop];
        if (n == count || m_done)
            break;
        int code = ReadCode();
        if (code < 0 || code == m_end) {
            m_done = true;
            break;
        }
        if (code == m_clear) {
            Reset();
            continue;
        }
        if (m_prev < 0) {
            code = code < m_clear ? code : 0;
            out[n++] = static_cast<BYTE>(code);
            m_prev = code;
            m_firstByte = static_cast<BYTE>(code);
            continue;
        }
        if (code >= m_next) {
            code = m_next;
            const BYTE first = m_firstByte;
            m_stack[m_stackTop++] = first;
            PushString(m_prev);
        } else {
            PushString(code);
        }
        if (m_next < imgcodec::kLzwTableSize) {
            m_prefix[m_next] = static_cast<std::uint16_t>(m_prev);
            m_suffix[m_next] = m_firstByte;
            ++m_next;
            if (m_next == (1 << m_width) && m_width < imgcodec::kLzwMaxBits)
                ++m_width;
        }
        m_prev = code;
    }
    return n;
}
