#pragma once

// The actions our movies run: Stop and GotoFrame. Action objects are shared by pointer between
// the lists that run them (a frame's DoAction, a button condition), which do not own them; an
// action is serialised the first time a list writes it and its bytes are reused after that.

#include <QvImgZunt/swf/SWFBase.h>

class SWFAction : public SWFBase {
public:
    explicit SWFAction(win::WORD code);

    // Appends the action's bytes to a list's stream, serialising it on first use.
    void AppendTo(std::vector<win::BYTE>& stream);
};

class SWFActionStop : public SWFAction {
public:
    static constexpr win::WORD kCode = 0x07;

    SWFActionStop();
    void Write() override;
};

class SWFActionGotoFrame : public SWFAction {
public:
    static constexpr win::WORD kCode = 0x81;

    // frame is 0-based.
    explicit SWFActionGotoFrame(win::WORD frame);
    void Write() override;

    win::WORD GetFrame() const { return m_frame; }

private:
    win::WORD m_frame;
};
