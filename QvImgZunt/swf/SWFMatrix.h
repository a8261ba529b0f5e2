#pragma once

// MATRIX: optional scale and rotate-skew terms in 16.16 fixed point and a translation in twips,
// every field 31 bits wide whatever its value.

#include <QvImgZunt/swf/SWFBase.h>

class SWFMatrix : public SWFBase {
public:
    // No scale, no rotation, translation (0,0).
    SWFMatrix();

    void SetScale(win::LONG scaleX, win::LONG scaleY);
    void SetRotate(win::LONG rotateSkew0, win::LONG rotateSkew1);
    void SetTranslate(win::LONG x, win::LONG y);

    void Write() override;

private:
    bool m_hasScale = false;
    bool m_hasRotate = false;
    win::LONG m_scaleX = 0, m_scaleY = 0;
    win::LONG m_rotateSkew0 = 0, m_rotateSkew1 = 0;
    win::LONG m_translateX = 0, m_translateY = 0;
};
