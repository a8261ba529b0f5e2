#pragma once

// DefineButton2 (34): a button made of character records per state and actions per condition.

#include <QvImgZunt/swf/SWFButton.h>
#include <QvImgZunt/swf/SWFButtonCondAction.h>
#include <QvImgZunt/swf/SWFTag.h>

class SWFDefineButton2 : public SWFTag {
public:
    static constexpr win::WORD kCode = 34;

    SWFDefineButton2();

    void SetId(win::WORD buttonId) { m_id = buttonId; }
    win::WORD GetId() const { return m_id; }

    // The translation is in twips.
    void AddRecord(win::WORD characterId, win::WORD depth, win::BYTE stateFlags, win::LONG x = 0, win::LONG y = 0);
    // Appends the action to the condition's list, or starts a new list at the end for a condition
    // not seen before. The button does not own the action.
    void AddCondAction(win::WORD condition, SWFAction* action);
    size_t GetCondActionCount() const { return m_condActions.size(); }

    void Write() override;

private:
    win::WORD m_id = 0;
    std::vector<SWFButton> m_records;
    std::vector<SWFButtonCondAction> m_condActions;
};
