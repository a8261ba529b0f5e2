#include <QvImgZunt/swf/SWFButtonCondAction.h>

using namespace win;

namespace {
constexpr BYTE kEndOfActions = 0;
}

SWFButtonCondAction::SWFButtonCondAction() = default;

void SWFButtonCondAction::Set(WORD condition, SWFAction* firstAction)
{
    m_condition = condition;
    m_actions.assign(1, firstAction);
}

void SWFButtonCondAction::AddAction(SWFAction* action) { m_actions.push_back(action); }

void SWFButtonCondAction::Write()
{
    PutUI16(m_condition);
    for (SWFAction* action : m_actions)
        action->AppendTo(m_body);
    PutUI8(kEndOfActions);
}
