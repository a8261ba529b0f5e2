#pragma once

// CXFORMWITHALPHA: optional multiply and add terms for red, green, blue and alpha, 12 bits each.

#include <QvImgZunt/swf/SWFBase.h>

class SWFCXFormA : public SWFBase {
public:
    // Neither multiply nor add terms.
    SWFCXFormA();

    void SetAddTerms(win::LONG r, win::LONG g, win::LONG b, win::LONG a);
    void SetMultTerms(win::LONG r, win::LONG g, win::LONG b, win::LONG a);

    void Write() override;

private:
    bool m_hasAdd = false;
    bool m_hasMult = false;
    win::LONG m_mult[4] = {};
    win::LONG m_add[4] = {};
};
