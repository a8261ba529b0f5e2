#pragma once

// The capture guide tip (class CTooltipWnd_Class): a speech bubble next to the button that
// started a pick or an area capture, with the instruction for the mode. It deletes itself when
// its window goes; every tip on the desktop is closed when a pick begins or a capture ends.

#include <platform/framework/Wnd.h>

#include <memory>

namespace zunt {

inline constexpr const char* kCaptureTipClass = "CTooltipWnd_Class";

// The bubble goes below the anchor when the anchor is closer than this to the screen's top.
inline constexpr int kTipBelowLimit = 48;

enum CaptureTipPicture : int {
    kTipBubbleAbove = 10001,
    kTipBubbleBelow = 10002,
    kTipAreaBubbleAbove = 10003,
    kTipAreaBubbleBelow = 10004,
    kTipPictureText = 10005,
    kTipAreaText = 10006,
    kTipContentText = 10007,
};

class CCaptureTipWnd final : public fw::Wnd {
public:
    // Shows a tip for the mode (0 content pick, 1 picture pick, 2 area) anchored at the screen
    // point; false when its pictures or its window could not be made.
    static bool ShowTip(win::HWND owner, int x, int y, int mode);
    // Where a tip of the bubble's size goes for the anchor, and whether it is above it.
    static win::RECT Placement(int x, int y, int width, int height, bool* above);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    void PostNcDestroy() override { delete this; }

private:
    friend struct std::default_delete<CCaptureTipWnd>;
    CCaptureTipWnd() = default;
    ~CCaptureTipWnd() override;
    void OnPaint();

    win::HBITMAP m_bubble = nullptr;
    win::HBITMAP m_text = nullptr;
    win::SIZE m_bubbleSize{};
    win::SIZE m_textSize{};
    bool m_above = true;
};

// Sends WM_CLOSE to every capture guide tip, then to the notifier's first guide tip.
void CloseGuideTips();

} // namespace zunt
