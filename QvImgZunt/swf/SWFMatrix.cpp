#include <QvImgZunt/swf/SWFBitWriter.h>
#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFMatrix.h>

using namespace win;

namespace {

constexpr int kCountBits = 5;

void WritePair(SWFBitWriter& bits, LONG a, LONG b)
{
    bits.WriteBits(swf::kMatrixBits, kCountBits);
    bits.WriteBits(static_cast<DWORD>(a), swf::kMatrixBits);
    bits.WriteBits(static_cast<DWORD>(b), swf::kMatrixBits);
}

} // namespace

SWFMatrix::SWFMatrix() = default;

void SWFMatrix::SetScale(LONG scaleX, LONG scaleY)
{
    m_hasScale = true;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
}

void SWFMatrix::SetRotate(LONG rotateSkew0, LONG rotateSkew1)
{
    m_hasRotate = true;
    m_rotateSkew0 = rotateSkew0;
    m_rotateSkew1 = rotateSkew1;
}

void SWFMatrix::SetTranslate(LONG x, LONG y)
{
    m_translateX = x;
    m_translateY = y;
}

void SWFMatrix::Write()
{
    SWFBitWriter bits;
    bits.WriteBits(m_hasScale, 1);
    if (m_hasScale)
        WritePair(bits, m_scaleX, m_scaleY);
    bits.WriteBits(m_hasRotate, 1);
    if (m_hasRotate)
        WritePair(bits, m_rotateSkew0, m_rotateSkew1);
    WritePair(bits, m_translateX, m_translateY);
    bits.Flush();
    PutBits(bits);
}
