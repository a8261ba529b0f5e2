#pragma once

// BUTTONRECORD: which states of a button show a character, at which depth inside the button, with
// a matrix of at most a translation and no colour terms.

#include <QvImgZunt/swf/SWFCXFormA.h>
#include <QvImgZunt/swf/SWFMatrix.h>

class SWFButton : public SWFBase {
public:
    // State flags, low bits first: up 1, over 2, down 4, hit test 8.
    static constexpr win::BYTE kStateUp = 0x01, kStateOver = 0x02, kStateDown = 0x04, kStateHitTest = 0x08;

    SWFButton();

    void Set(win::WORD characterId, win::WORD depth, win::BYTE stateFlags);
    // Where the character sits inside the button, in twips; (0,0) unless set.
    void SetTranslate(win::LONG x, win::LONG y) { m_matrix.SetTranslate(x, y); }
    void Write() override;

private:
    win::BYTE m_stateFlags = 0;
    win::WORD m_characterId = 0;
    win::WORD m_depth = 0;
    SWFMatrix m_matrix;
    SWFCXFormA m_colorTransform;
};
