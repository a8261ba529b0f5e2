#include <QvImgZunt/swf/SWFColor.h>

using namespace win;

SWFColor::SWFColor(BYTE red, BYTE green, BYTE blue) : m_red(red), m_green(green), m_blue(blue) {}

SWFColor SWFColor::FromARGB(DWORD argb)
{
    return SWFColor(static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb));
}

void SWFColor::Write()
{
    PutUI8(m_red);
    PutUI8(m_green);
    PutUI8(m_blue);
}
