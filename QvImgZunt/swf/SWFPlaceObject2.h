#pragma once

// PlaceObject2 (26): puts a character on a depth, moves what is there, or replaces it.

#include <QvImgZunt/swf/SWFCXFormA.h>
#include <QvImgZunt/swf/SWFMatrix.h>
#include <QvImgZunt/swf/SWFTag.h>

class SWFPlaceObject2 : public SWFTag {
public:
    static constexpr win::WORD kCode = 26;
    enum Mode : int { kNew = 0, kMove = 1, kReplace = 2 };

    // A new placement without matrix or colour transform.
    SWFPlaceObject2();

    void SetMode(Mode mode) { m_mode = mode; }
    void SetCharacterId(win::WORD characterId) { m_characterId = characterId; }
    void SetDepth(win::WORD depth) { m_depth = depth; }
    void SetMatrix(const SWFMatrix& matrix);
    void SetColorTransform(const SWFCXFormA& colorTransform);

    void Write() override;

private:
    Mode m_mode = kNew;
    win::WORD m_characterId = 0;
    win::WORD m_depth = 0;
    bool m_hasMatrix = false;
    SWFMatrix m_matrix;
    bool m_hasColorTransform = false;
    SWFCXFormA m_colorTransform;
};
