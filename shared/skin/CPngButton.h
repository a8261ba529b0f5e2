#pragma once

// A button drawn from a PNG strip of three equal parts side by side: normal, hover and pressed.
// A click (a press on the button, released over it) posts WM_COMMAND with the command identifier and
// the button's handle to the parent window. The button has no background of its own: the
// parent's pixels show through the picture's transparent parts.

#include <platform/framework/Wnd.h>
#include <platform/gdiplus/Gdiplus.h>

class CPngButton : public fw::Wnd {
public:
    enum State { kNormal = 0, kHover = 1, kPressed = 2 };
    static constexpr int kStripParts = 3;
    // While hovering, this timer checks that the cursor is still over the button.
    static constexpr win::UINT_PTR kHoverTimer = 1;
    static constexpr win::UINT kHoverPeriodMs = 100;
    static constexpr const char* kClassName = "PngButton";
    static constexpr const char* kWindowTitle = "PngButton";

    CPngButton(win::UINT command_id, win::UINT png_id);
    ~CPngButton() override;

    // A child of parent at top_left, one part wide and the picture's height. FALSE when the
    // window could not be made.
    win::BOOL CreateButton(win::HWND parent, win::POINT top_left);

    int GetState() const { return m_state; }
    win::UINT GetCommandId() const { return m_command_id; }
    bool IsTracking() const { return m_tracking; }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

    virtual void OnMouseMove(win::POINT point);
    virtual void OnLButtonDown(win::POINT point);
    virtual void OnLButtonUp(win::POINT point);
    virtual void OnCancelMode();
    void OnTimer(win::UINT_PTR id) override;
    virtual void OnPaint();

    // Draws the part of the current picture for `part` (0 to 2) at the top-left corner.
    void DrawPart(win::HDC hdc, int part);
    // The part OnPaint draws; a push button draws the pressed one while pushed.
    virtual int PartToDraw() const { return m_state; }

    void SetState(int state);
    void Redraw(bool erase);
    bool ClientContains(win::POINT point) const;
    bool CursorOverButton() const;
    void StartHoverTimer();
    void StopHoverTimer();
    void PostCommand(win::UINT command);

    win::Gdiplus::Bitmap* m_picture = nullptr;
    win::UINT m_command_id;
    int m_state = kNormal;
    bool m_tracking = false;

private:
    static void RegisterButtonClass();
};
