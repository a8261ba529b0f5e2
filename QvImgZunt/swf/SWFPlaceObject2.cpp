#include <QvImgZunt/swf/SWFPlaceObject2.h>

using namespace win;

namespace {

constexpr BYTE kFlagMove = 0x01;
constexpr BYTE kFlagHasCharacter = 0x02;
constexpr BYTE kFlagHasMatrix = 0x04;
constexpr BYTE kFlagHasColorTransform = 0x08;

constexpr BYTE kModeFlags[] = {kFlagHasCharacter, kFlagMove, kFlagMove | kFlagHasCharacter};

} // namespace

SWFPlaceObject2::SWFPlaceObject2() : SWFTag(kCode) {}

void SWFPlaceObject2::SetMatrix(const SWFMatrix& matrix)
{
    m_hasMatrix = true;
    m_matrix = matrix;
}

void SWFPlaceObject2::SetColorTransform(const SWFCXFormA& colorTransform)
{
    m_hasColorTransform = true;
    m_colorTransform = colorTransform;
}

void SWFPlaceObject2::Write()
{
    BYTE flags = kModeFlags[m_mode];
    if (m_hasMatrix)
        flags |= kFlagHasMatrix;
    if (m_hasColorTransform)
        flags |= kFlagHasColorTransform;
    PutUI8(flags);
    PutUI16(m_depth);
    if (flags & kFlagHasCharacter)
        PutUI16(m_characterId);
    if (m_hasMatrix)
        PutRecord(m_matrix);
    if (m_hasColorTransform)
        PutRecord(m_colorTransform);
}
