#pragma once

// The guide tip: a shaped, alpha-blended balloon with a picture of the guide text that the mini
// bar shows for two seconds when the member asks it to expand while no browser is open. Always
// on top, never activated. The band sends it WM_CLOSE when a capture starts or ends; it ignores
// that. UI thread only.

#include "PanelDrawing.h"

#include <platform/framework/Wnd.h>

class CZuntToolTipWnd : public fw::Wnd {
public:
    static constexpr const char* kClassName = "CZuntToolTipWnd_Class";
    static constexpr const char* kTitle = "준트툴팁";
    static constexpr int kGuideKind = 3;
    static constexpr win::UINT kAbovePng = 3141;
    static constexpr win::UINT kBelowPng = 3140;
    static constexpr win::UINT kTextPng = 3157;
    // The balloon's tail sits this far right of its left edge's centre, and this far from the
    // anchor above it, or below it.
    static constexpr int kTailShift = 15;
    static constexpr int kGapAbove = 3;
    static constexpr int kGapBelow = 23;
    static constexpr win::POINT kTextAbove{6, 6};
    static constexpr win::POINT kTextBelow{6, 16};

    ~CZuntToolTipWnd() override;
    // Creates the tip for an anchor point and shows it; kind 3 is the only one there is. FALSE
    // when the window could not be made.
    win::BOOL Show(int x, int y, int kind);
    // Places the tip for a new anchor by the same rule, without showing or hiding it.
    void PlaceAt(int x, int y);
    bool Above() const { return m_above; }

    // The rule: above the anchor when the balloon fits there inside the work area, else below;
    // then moved into the work area. Public for its tests.
    static win::RECT Placement(int x, int y, win::SIZE balloon, const win::RECT& work, bool* above);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void LoadPictures();
    void OnPaint();
    void FreeBitmaps();

    win::HBITMAP m_balloon = nullptr;
    win::HBITMAP m_text = nullptr;
    win::SIZE m_balloon_size{};
    win::SIZE m_text_size{};
    bool m_above = true;
};
