#include <QvImgZunt/swf/EM_SWFFrameAction.h>
#include <QvImgZunt/swf/SWFFile.h>

EM_SWFFrameAction::EM_SWFFrameAction() : m_doAction(std::make_unique<SWFDoAction>()) {}

void EM_SWFFrameAction::Init(int frame, SWFAction* action)
{
    m_frame = frame;
    m_doAction = std::make_unique<SWFDoAction>();
    m_doAction->AddAction(action);
}

void EM_SWFFrameAction::Merge(const EM_SWFFrameAction& other)
{
    for (SWFAction* action : other.m_doAction->GetActions())
        m_doAction->AddAction(action);
}

void EM_SWFFrameAction::Write(SWFFile& file) { file.WriteTag(*m_doAction); }
