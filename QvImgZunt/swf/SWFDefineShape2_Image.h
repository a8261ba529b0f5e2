#pragma once

// DefineShape2 (22) for a picture: a rectangle filled with a clipped bitmap.

#include <QvImgZunt/swf/SWFTag.h>

class SWFDefineShape2_Image : public SWFTag {
public:
    static constexpr win::WORD kCode = 22;

    SWFDefineShape2_Image();

    void Set(win::WORD shapeId, win::WORD bitmapId, win::LONG widthTwips, win::LONG heightTwips);
    void SetIds(win::WORD shapeId, win::WORD bitmapId);

    void Write() override;

private:
    win::WORD m_shapeId = 0;
    win::WORD m_bitmapId = 0;
    win::LONG m_width = 0;
    win::LONG m_height = 0;
};
