#include <QvImgZunt/swf/SWFBitWriter.h>
#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFRect.h>

#include <algorithm>

using namespace win;

namespace {

constexpr int kCountBits = 5;

LONG Clamped(LONG v) { return std::clamp(v, -swf::kMaxTwips, swf::kMaxTwips); }

} // namespace

SWFRect::SWFRect(LONG xmin, LONG xmax, LONG ymin, LONG ymax)
    : m_xmin(Clamped(xmin)), m_xmax(Clamped(xmax)), m_ymin(Clamped(ymin)), m_ymax(Clamped(ymax))
{
}

int SWFRect::FieldBits() const
{
    int bits = swf::kRectBits;
    for (LONG v : {m_xmin, m_xmax, m_ymin, m_ymax})
        bits = std::max(bits, SWFBitWriter::SignedBits(v));
    return bits;
}

void SWFRect::Write()
{
    int n = FieldBits();
    SWFBitWriter bits;
    bits.WriteBits(static_cast<DWORD>(n), kCountBits);
    for (LONG v : {m_xmin, m_xmax, m_ymin, m_ymax})
        bits.WriteBits(static_cast<DWORD>(v), n);
    bits.Flush();
    PutBits(bits);
}
