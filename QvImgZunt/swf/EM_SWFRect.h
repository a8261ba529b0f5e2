#pragma once

// A plain rectangle, such as the full-stage colour that a colour-over effect fades in and out.

#include <QvImgZunt/swf/EM_SWFObject.h>
#include <QvImgZunt/swf/SWFDefineShape2_Rect.h>

class EM_SWFRect : public EM_SWFObject {
public:
    EM_SWFRect();

    // Position in pixels, size in twips, colours 0xAARRGGBB.
    void Set(int layer, win::LONG x, win::LONG y, win::LONG widthTwips, win::LONG heightTwips, bool hasFill,
             win::DWORD fillColor, bool hasLine, win::DWORD lineColor);

    void Place(SWFFile& file, SWFMovie& movie) override;

private:
    SWFDefineShape2_Rect m_shape;
    win::LONG m_x = 0, m_y = 0;
};
