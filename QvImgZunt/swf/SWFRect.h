#pragma once

// RECT: four signed coordinates in twips. They take 15 bits each when they fit, which every movie
// the control makes does; a larger value widens all four fields to the bits it needs, so that a
// picture wider than 819 pixels still gives a sound frame or shape bound.

#include <QvImgZunt/swf/SWFBase.h>

class SWFRect : public SWFBase {
public:
    SWFRect(win::LONG xmin, win::LONG xmax, win::LONG ymin, win::LONG ymax);

    void Write() override;

    // The field width Write uses: 15, or more when a value needs it.
    int FieldBits() const;

private:
    win::LONG m_xmin, m_xmax, m_ymin, m_ymax;
};
