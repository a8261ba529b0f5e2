#include <QvImgZunt/swf/SWFAction.h>

using namespace win;

namespace {
constexpr WORD kGotoFrameLength = 2; // the frame index
}

SWFAction::SWFAction(WORD code) : SWFBase(code) {}

void SWFAction::AppendTo(std::vector<BYTE>& stream) { WriteTo(stream, m_body.empty()); }

SWFActionStop::SWFActionStop() : SWFAction(kCode) {}

void SWFActionStop::Write() { PutUI8(static_cast<BYTE>(m_code)); }

SWFActionGotoFrame::SWFActionGotoFrame(WORD frame) : SWFAction(kCode), m_frame(frame) {}

void SWFActionGotoFrame::Write()
{
    PutUI8(static_cast<BYTE>(m_code));
    PutUI16(kGotoFrameLength);
    PutUI16(m_frame);
}
