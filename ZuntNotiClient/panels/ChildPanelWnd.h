#pragma once

// A panel that sits on the main window's skin: its background is whatever the parent paints
// behind it, and its own drawing (Paint) goes over that. A class derived from it hands the
// messages it does not handle to ChildPanelWnd::WindowProc.

#include <platform/framework/Wnd.h>

namespace panels {

class ChildPanelWnd : public fw::Wnd {
protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    // Draws the panel's own parts over the parent's background; the default draws nothing.
    virtual void Paint(win::HDC) {}
};

} // namespace panels
