#include <QvImgZunt/swf/SWFColor.h>
#include <QvImgZunt/swf/SWFSetBackGroundColor.h>

using namespace win;

SWFSetBackGroundColor::SWFSetBackGroundColor(BYTE red, BYTE green, BYTE blue)
    : SWFTag(kCode), m_red(red), m_green(green), m_blue(blue)
{
}

void SWFSetBackGroundColor::Write()
{
    SWFColor color(m_red, m_green, m_blue);
    PutRecord(color);
}
