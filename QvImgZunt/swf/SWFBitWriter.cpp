#include <QvImgZunt/swf/SWFBitWriter.h>

using namespace win;

SWFBitWriter::SWFBitWriter() { Reset(); }

void SWFBitWriter::Reset()
{
    m_bytes.assign(1, 0);
    m_used = 0;
}

void SWFBitWriter::WriteBits(DWORD value, int n)
{
    for (int bit = n - 1; bit >= 0; --bit) {
        if (m_used == kBitsPerByte) {
            m_bytes.push_back(0);
            m_used = 0;
        }
        if ((value >> bit) & 1u)
            m_bytes.back() |= static_cast<BYTE>(0x80u >> m_used);
        ++m_used;
    }
}

void SWFBitWriter::Flush() { m_used = kBitsPerByte; }

void SWFBitWriter::WriteTo(std::vector<BYTE>& stream) const
{
    stream.insert(stream.end(), m_bytes.begin(), m_bytes.end());
}

int SWFBitWriter::SignedBits(LONG value)
{
    // One sign bit plus the magnitude bits of the value (or of its complement when negative).
    DWORD magnitude = value < 0 ? ~static_cast<DWORD>(value) : static_cast<DWORD>(value);
    int bits = 1;
    while (magnitude) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}
