#include <QvImgZunt/swf/SWFRemoveObject2.h>

using namespace win;

SWFRemoveObject2::SWFRemoveObject2(WORD depth) : SWFTag(kCode), m_depth(depth) {}

void SWFRemoveObject2::Write() { PutUI16(m_depth); }
