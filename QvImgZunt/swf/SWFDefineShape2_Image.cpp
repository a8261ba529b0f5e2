#include <QvImgZunt/swf/SWFDefineShape2_Image.h>
#include <QvImgZunt/swf/SWFMatrix.h>
#include <QvImgZunt/swf/SWFRect.h>
#include <QvImgZunt/swf/SWFShape.h>

using namespace win;

namespace {

constexpr BYTE kClippedBitmapFill = 0x41;
// A bitmap's pixel is one twip; scaling by just under 20 (19.998 in 16.16) rather than exactly
// 20.0 keeps players from sampling past the bitmap's last row and column at the shape's edge.
constexpr LONG kBitmapScale = 1310620;
constexpr BYTE kStyleBits = 0x22; // 2 fill bits, 2 line bits

} // namespace

SWFDefineShape2_Image::SWFDefineShape2_Image() : SWFTag(kCode) {}

void SWFDefineShape2_Image::Set(WORD shapeId, WORD bitmapId, LONG widthTwips, LONG heightTwips)
{
    SetIds(shapeId, bitmapId);
    m_width = widthTwips;
    m_height = heightTwips;
}

void SWFDefineShape2_Image::SetIds(WORD shapeId, WORD bitmapId)
{
    m_shapeId = shapeId;
    m_bitmapId = bitmapId;
}

void SWFDefineShape2_Image::Write()
{
    PutUI16(m_shapeId);
    SWFRect bounds(0, m_width, 0, m_height);
    PutRecord(bounds);
    PutUI8(1); // fill styles
    PutUI8(kClippedBitmapFill);
    PutUI16(m_bitmapId);
    SWFMatrix bitmapMatrix;
    bitmapMatrix.SetScale(kBitmapScale, kBitmapScale);
    PutRecord(bitmapMatrix);
    PutUI8(0); // line styles
    PutUI8(kStyleBits);
    SWFShape outline = SWFShape::Rectangle(m_width, m_height);
    PutRecord(outline);
}
