#include <QvImgZunt/swf/SWFBitWriter.h>
#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFShape.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

using namespace win;

namespace {

constexpr int kFlagBits = 6;
constexpr DWORD kMoveFlags = 0b001101; // style change: line style, fill style 1 and move-to present
constexpr int kCountBits = 5;          // MoveBits
constexpr int kEdgeCountBits = 4;      // NumBits - 2
constexpr int kEdgeCountBias = 2;
constexpr int kStyleBits = 2;

int FieldBits(int minimum, std::initializer_list<LONG> values)
{
    int bits = minimum;
    for (LONG v : values)
        bits = std::max(bits, SWFBitWriter::SignedBits(v));
    return bits;
}

void WriteEdgeStart(SWFBitWriter& bits, bool straight, int fieldBits)
{
    bits.WriteBits(1, 1); // edge
    bits.WriteBits(straight, 1);
    bits.WriteBits(static_cast<DWORD>(fieldBits - kEdgeCountBias), kEdgeCountBits);
}

bool FitsEdge(LONG v) { return std::labs(v) <= swf::kMaxEdgeDelta; }

} // namespace

SWFShape::SWFShape(int fillStyle1, int lineStyle) : m_fillStyle1(fillStyle1), m_lineStyle(lineStyle) {}

void SWFShape::MoveTo(LONG x, LONG y) { m_records.push_back({kMoveTo, x, y, 0, 0}); }
void SWFShape::LineTo(LONG x, LONG y) { m_records.push_back({kLineTo, x, y, 0, 0}); }
void SWFShape::LineToY(LONG y) { m_records.push_back({kLineToY, 0, y, 0, 0}); }
void SWFShape::LineToX(LONG x) { m_records.push_back({kLineToX, x, 0, 0, 0}); }
void SWFShape::CurveTo(LONG cx, LONG cy, LONG x, LONG y) { m_records.push_back({kCurveTo, cx, cy, x, y}); }

SWFShape SWFShape::Rectangle(LONG width, LONG height)
{
    SWFShape shape(1, 0);
    shape.MoveTo(width, 0);
    shape.LineToY(height);
    shape.LineToX(0);
    shape.LineToY(0);
    shape.LineToX(width);
    return shape;
}

void SWFShape::Write()
{
    SWFBitWriter bits;
    m_penX = m_penY = 0;
    for (const Record& r : m_records) {
        switch (r.kind) {
        case kMoveTo: WriteMove(bits, r); break;
        case kLineTo: WriteStraight(bits, kLineTo, r.x, r.y); break;
        case kLineToY: WriteStraight(bits, kLineToY, m_penX, r.y); break;
        case kLineToX: WriteStraight(bits, kLineToX, r.x, m_penY); break;
        case kCurveTo: WriteCurve(bits, r); break;
        }
    }
    bits.WriteBits(0, kFlagBits); // end of shape
    bits.Flush();
    PutBits(bits);
}

void SWFShape::WriteMove(SWFBitWriter& bits, const Record& r)
{
    int n = std::min(FieldBits(swf::kShapeMoveBits, {r.x, r.y}), swf::kMaxFieldBits);
    bits.WriteBits(kMoveFlags, kFlagBits);
    bits.WriteBits(static_cast<DWORD>(n), kCountBits);
    bits.WriteBits(static_cast<DWORD>(r.x), n);
    bits.WriteBits(static_cast<DWORD>(r.y), n);
    bits.WriteBits(static_cast<DWORD>(m_fillStyle1), kStyleBits);
    bits.WriteBits(static_cast<DWORD>(m_lineStyle), kStyleBits);
    m_penX = r.x;
    m_penY = r.y;
}

// Writes the edge from the pen to (toX, toY) as one record, or as equal pieces when a delta is
// too large for the widest edge.
void SWFShape::WriteStraight(SWFBitWriter& bits, RecordKind kind, LONG toX, LONG toY)
{
    long long dx = static_cast<long long>(toX) - m_penX, dy = static_cast<long long>(toY) - m_penY;
    long long longest = std::max(std::llabs(dx), std::llabs(dy));
    long long pieces = std::max(1LL, (longest + swf::kMaxEdgeDelta - 1) / swf::kMaxEdgeDelta);
    LONG startX = m_penX, startY = m_penY;
    for (long long i = 1; i <= pieces; ++i) {
        LONG x = static_cast<LONG>(startX + dx * i / pieces), y = static_cast<LONG>(startY + dy * i / pieces);
        LONG px = x - m_penX, py = y - m_penY;
        int n = FieldBits(swf::kShapeEdgeBits, {px, py});
        WriteEdgeStart(bits, true, n);
        bits.WriteBits(kind == kLineTo, 1); // general line
        if (kind != kLineTo)
            bits.WriteBits(kind == kLineToY, 1); // vertical
        if (kind != kLineToY)
            bits.WriteBits(static_cast<DWORD>(px), n);
        if (kind != kLineToX)
            bits.WriteBits(static_cast<DWORD>(py), n);
        m_penX = x;
        m_penY = y;
    }
}

void SWFShape::WriteCurve(SWFBitWriter& bits, const Record& r)
{
    LONG cdx = r.x - m_penX, cdy = r.y - m_penY, adx = r.x2 - r.x, ady = r.y2 - r.y;
    if (!FitsEdge(cdx) || !FitsEdge(cdy) || !FitsEdge(adx) || !FitsEdge(ady)) {
        WriteStraight(bits, kLineTo, r.x, r.y);
        WriteStraight(bits, kLineTo, r.x2, r.y2);
        return;
    }
    int n = FieldBits(swf::kShapeEdgeBits, {cdx, cdy, adx, ady});
    WriteEdgeStart(bits, false, n);
    for (LONG d : {cdx, cdy, adx, ady})
        bits.WriteBits(static_cast<DWORD>(d), n);
    m_penX = r.x2;
    m_penY = r.y2;
}
