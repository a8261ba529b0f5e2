#pragma once

// The shape records of a DefineShape2 after its style arrays: an outline of moves, straight edges
// and curves in absolute twips, written as one bit stream of deltas from the pen.
//
// Moves take 16 bits and edges 16 bits per delta when the values fit; larger values widen the
// record to the bits it needs (an edge to at most 17 bits, the widest its count field can say),
// and a straight edge longer than that is written as several edges, so that a picture of any
// size keeps a sound outline. A curve too large for one record is drawn as two straight edges
// through its control point.

#include <QvImgZunt/swf/SWFBase.h>

class SWFBitWriter;

class SWFShape : public SWFBase {
public:
    enum RecordKind : int { kMoveTo = 0, kLineTo = 1, kLineToY = 2, kLineToX = 3, kCurveTo = 4 };

    struct Record {
        RecordKind kind;
        win::LONG x, y;   // the record's point, or a curve's control point
        win::LONG x2, y2; // a curve's anchor
    };

    // Style indices given with every move-to (2 bits each: the tags announce 2 fill and 2 line bits).
    explicit SWFShape(int fillStyle1 = 1, int lineStyle = 0);

    void MoveTo(win::LONG x, win::LONG y);
    void LineTo(win::LONG x, win::LONG y);
    void LineToY(win::LONG y);
    void LineToX(win::LONG x);
    void CurveTo(win::LONG cx, win::LONG cy, win::LONG x, win::LONG y);

    // The outline every shape of ours has: from (width, 0) down, left, up and right again, with
    // fill style 1 = 1 and no line.
    static SWFShape Rectangle(win::LONG width, win::LONG height);

    void Write() override;

private:
    void WriteMove(SWFBitWriter& bits, const Record& r);
    void WriteStraight(SWFBitWriter& bits, RecordKind kind, win::LONG toX, win::LONG toY);
    void WriteCurve(SWFBitWriter& bits, const Record& r);

    int m_fillStyle1;
    int m_lineStyle;
    std::vector<Record> m_records;
    win::LONG m_penX = 0, m_penY = 0; // while writing
};
