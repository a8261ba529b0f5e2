#pragma once

// A one-line edit field of the login panel that also hands Tab and Enter to its parent, which
// moves the focus or signs in; the field itself reacts to every key as an edit does.

#include <platform/framework/Wnd.h>

class CMyEdit : public fw::Wnd {
protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
};
