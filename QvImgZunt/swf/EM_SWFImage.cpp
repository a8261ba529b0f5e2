#include <QvImgZunt/swf/EM_SWFImage.h>
#include <QvImgZunt/swf/SWFFile.h>
#include <QvImgZunt/swf/SWFLimits.h>
#include <QvImgZunt/swf/SWFMovie.h>

using namespace win;

EM_SWFImage::EM_SWFImage() = default;

BOOL EM_SWFImage::Set(int layer, const std::string& jpegPath, LONG x, LONG y, LONG width, LONG height)
{
    SetLayer(layer);
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    return m_bitmap.LoadFile(jpegPath);
}

void EM_SWFImage::Place(SWFFile& file, SWFMovie& movie)
{
    WORD bitmapId = movie.NextCharacterId();
    m_bitmap.SetId(bitmapId);
    file.WriteTag(m_bitmap);
    WORD shapeId = movie.NextCharacterId();
    m_shape.Set(shapeId, bitmapId, swf::PixelsToTwips(m_width), swf::PixelsToTwips(m_height));
    file.WriteTag(m_shape);
    WORD depth = movie.NextDepth(GetLayer());
    PlaceCharacter(file, shapeId, depth, m_x, m_y);
}
