#include <QvImgZunt/swf/SWFBitWriter.h>
#include <QvImgZunt/swf/SWFCXFormA.h>
#include <QvImgZunt/swf/SWFLimits.h>

using namespace win;

namespace {

constexpr int kCountBits = 4;

void WriteTerms(SWFBitWriter& bits, const LONG (&terms)[4])
{
    for (LONG term : terms)
        bits.WriteBits(static_cast<DWORD>(term), swf::kColorTermBits);
}

} // namespace

SWFCXFormA::SWFCXFormA() = default;

void SWFCXFormA::SetAddTerms(LONG r, LONG g, LONG b, LONG a)
{
    m_hasAdd = true;
    m_add[0] = r, m_add[1] = g, m_add[2] = b, m_add[3] = a;
}

void SWFCXFormA::SetMultTerms(LONG r, LONG g, LONG b, LONG a)
{
    m_hasMult = true;
    m_mult[0] = r, m_mult[1] = g, m_mult[2] = b, m_mult[3] = a;
}

void SWFCXFormA::Write()
{
    SWFBitWriter bits;
    bits.WriteBits(m_hasAdd, 1);
    bits.WriteBits(m_hasMult, 1);
    bits.WriteBits(swf::kColorTermBits, kCountBits);
    if (m_hasMult)
        WriteTerms(bits, m_mult);
    if (m_hasAdd)
        WriteTerms(bits, m_add);
    bits.Flush();
    PutBits(bits);
}
