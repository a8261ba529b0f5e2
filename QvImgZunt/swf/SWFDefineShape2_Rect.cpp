#include <QvImgZunt/swf/SWFColor.h>
#include <QvImgZunt/swf/SWFDefineShape2_Rect.h>
#include <QvImgZunt/swf/SWFRect.h>
#include <QvImgZunt/swf/SWFShape.h>

using namespace win;

namespace {

constexpr BYTE kSolidFill = 0x00;
constexpr WORD kLineWidthTwips = 20;
constexpr BYTE kStyleBits = 0x22; // 2 fill bits, 2 line bits

} // namespace

SWFDefineShape2_Rect::SWFDefineShape2_Rect() : SWFTag(kCode) {}

void SWFDefineShape2_Rect::Set(LONG widthTwips, LONG heightTwips, bool hasFill, DWORD fillColor, bool hasLine,
                               DWORD lineColor)
{
    m_width = widthTwips;
    m_height = heightTwips;
    m_hasFill = hasFill;
    m_fillColor = fillColor;
    m_hasLine = hasLine;
    m_lineColor = lineColor;
}

void SWFDefineShape2_Rect::Write()
{
    PutUI16(m_shapeId);
    SWFRect bounds(0, m_width, 0, m_height);
    PutRecord(bounds);
    PutUI8(m_hasFill ? 1 : 0);
    if (m_hasFill) {
        PutUI8(kSolidFill);
        SWFColor fill = SWFColor::FromARGB(m_fillColor);
        PutRecord(fill);
    }
    PutUI8(m_hasLine ? 1 : 0);
    if (m_hasLine) {
        PutUI16(kLineWidthTwips);
        SWFColor line = SWFColor::FromARGB(m_lineColor);
        PutRecord(line);
    }
    PutUI8(kStyleBits);
    SWFShape outline = SWFShape::Rectangle(m_width, m_height);
    PutRecord(outline);
}
