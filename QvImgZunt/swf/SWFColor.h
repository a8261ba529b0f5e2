#pragma once

// RGB: three bytes. The shapes take their colours as 0xAARRGGBB and drop the alpha byte.

#include <QvImgZunt/swf/SWFBase.h>

class SWFColor : public SWFBase {
public:
    SWFColor(win::BYTE red, win::BYTE green, win::BYTE blue);
    static SWFColor FromARGB(win::DWORD argb);

    void Write() override;

private:
    win::BYTE m_red, m_green, m_blue;
};
