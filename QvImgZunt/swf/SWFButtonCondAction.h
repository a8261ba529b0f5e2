#pragma once

// BUTTONCONDACTION body: the 16-bit condition word and the actions run when it holds.

#include <QvImgZunt/swf/SWFAction.h>

class SWFButtonCondAction : public SWFBase {
public:
    // Condition bits, low bit first: the pointer enters (idle to over-up) 1, leaves (over-up to idle) 2.
    static constexpr win::WORD kIdleToOverUp = 0x0001, kOverUpToIdle = 0x0002;

    SWFButtonCondAction();

    void Set(win::WORD condition, SWFAction* firstAction);
    void AddAction(SWFAction* action);
    win::WORD GetCondition() const { return m_condition; }

    void Write() override;

private:
    win::WORD m_condition = 0;
    std::vector<SWFAction*> m_actions;
};
