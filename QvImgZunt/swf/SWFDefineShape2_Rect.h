#pragma once

// DefineShape2 (22) for a plain rectangle with an optional solid fill and an optional line.

#include <QvImgZunt/swf/SWFTag.h>

class SWFDefineShape2_Rect : public SWFTag {
public:
    static constexpr win::WORD kCode = 22;

    SWFDefineShape2_Rect();

    // Sizes in twips; colours 0xAARRGGBB, whose alpha byte the shape does not use.
    void Set(win::LONG widthTwips, win::LONG heightTwips, bool hasFill, win::DWORD fillColor, bool hasLine,
             win::DWORD lineColor);
    void SetId(win::WORD shapeId) { m_shapeId = shapeId; }
    win::WORD GetId() const { return m_shapeId; }

    void Write() override;

private:
    win::WORD m_shapeId = 0;
    win::LONG m_width = 0;
    win::LONG m_height = 0;
    bool m_hasFill = false;
    win::DWORD m_fillColor = 0;
    bool m_hasLine = false;
    win::DWORD m_lineColor = 0;
};
