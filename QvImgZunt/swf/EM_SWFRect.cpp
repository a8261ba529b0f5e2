#include <QvImgZunt/swf/EM_SWFRect.h>
#include <QvImgZunt/swf/SWFFile.h>
#include <QvImgZunt/swf/SWFMovie.h>

using namespace win;

EM_SWFRect::EM_SWFRect() = default;

void EM_SWFRect::Set(int layer, LONG x, LONG y, LONG widthTwips, LONG heightTwips, bool hasFill, DWORD fillColor,
                     bool hasLine, DWORD lineColor)
{
    SetLayer(layer);
    m_x = x;
    m_y = y;
    m_shape.Set(widthTwips, heightTwips, hasFill, fillColor, hasLine, lineColor);
}

void EM_SWFRect::Place(SWFFile& file, SWFMovie& movie)
{
    WORD shapeId = movie.NextCharacterId();
    m_shape.SetId(shapeId);
    file.WriteTag(m_shape);
    WORD depth = movie.NextDepth(GetLayer());
    PlaceCharacter(file, shapeId, depth, m_x, m_y);
}
