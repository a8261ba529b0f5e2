#include <QvImgZunt/swf/SWFButton.h>

using namespace win;

SWFButton::SWFButton() = default;

void SWFButton::Set(WORD characterId, WORD depth, BYTE stateFlags)
{
    m_characterId = characterId;
    m_depth = depth;
    m_stateFlags = stateFlags;
    m_matrix = SWFMatrix();
    m_colorTransform = SWFCXFormA();
}

void SWFButton::Write()
{
    PutUI8(m_stateFlags);
    PutUI16(m_characterId);
    PutUI16(m_depth);
    PutRecord(m_matrix);
    PutRecord(m_colorTransform);
}
