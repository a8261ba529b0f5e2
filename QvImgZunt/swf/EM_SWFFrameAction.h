#pragma once

// The actions run when one frame is shown, written as one DoAction tag.

#include <QvImgZunt/swf/SWFDoAction.h>

#include <memory>

class SWFFile;

class EM_SWFFrameAction {
public:
    EM_SWFFrameAction();

    // frame is 0-based; the action is not owned.
    void Init(int frame, SWFAction* action);
    // Appends the other frame action's actions to this one's.
    void Merge(const EM_SWFFrameAction& other);
    void Write(SWFFile& file);

    int GetFrame() const { return m_frame; }

private:
    int m_frame = 0;
    std::unique_ptr<SWFDoAction> m_doAction;
};
