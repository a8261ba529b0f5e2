#include <QvImgZunt/swf/SWFDoAction.h>

using namespace win;

namespace {
constexpr BYTE kEndOfActions = 0;
}

SWFDoAction::SWFDoAction() : SWFTag(kCode) {}

void SWFDoAction::AddAction(SWFAction* action) { m_actions.push_back(action); }

void SWFDoAction::Write()
{
    for (SWFAction* action : m_actions)
        action->AppendTo(m_body);
    PutUI8(kEndOfActions);
}
