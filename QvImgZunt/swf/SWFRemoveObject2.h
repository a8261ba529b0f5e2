#pragma once

// RemoveObject2 (28): takes whatever is on a depth off the stage.

#include <QvImgZunt/swf/SWFTag.h>

class SWFRemoveObject2 : public SWFTag {
public:
    static constexpr win::WORD kCode = 28;

    explicit SWFRemoveObject2(win::WORD depth);
    void Write() override;

private:
    win::WORD m_depth;
};
