#pragma once

// DoAction (12): actions run when the frame that holds the tag is shown.

#include <QvImgZunt/swf/SWFAction.h>
#include <QvImgZunt/swf/SWFTag.h>

class SWFDoAction : public SWFTag {
public:
    static constexpr win::WORD kCode = 12;

    SWFDoAction();

    // The list does not own the action.
    void AddAction(SWFAction* action);
    const std::vector<SWFAction*>& GetActions() const { return m_actions; }

    void Write() override;

private:
    std::vector<SWFAction*> m_actions;
};
