#pragma once

// SetBackgroundColor (9): the stage colour behind every layer.

#include <QvImgZunt/swf/SWFTag.h>

class SWFSetBackGroundColor : public SWFTag {
public:
    static constexpr win::WORD kCode = 9;

    SWFSetBackGroundColor(win::BYTE red, win::BYTE green, win::BYTE blue);
    void Write() override;

private:
    win::BYTE m_red, m_green, m_blue;
};
