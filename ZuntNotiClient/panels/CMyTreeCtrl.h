#pragma once

// The box panel's tree: the window layer's tree view, painted over the main window's skin. Its
// own background is drawn in the colour key and taken out by a transparent blit, so that only
// the items, lines and pictures reach the screen.

#include <platform/framework/Wnd.h>
#include <platform/user/Controls.h>

class CMyTreeCtrl : public fw::Wnd {
public:
    static constexpr int kItemHeight = 18;
    static constexpr int kImageWidth = 14;
    static constexpr int kImageHeight = 12;
    static constexpr int kWidthTrim = 7;
    // The panel under the tree is plain white, so the key is white: anti-aliased text and
    // picture edges are then mixed with the colour that really lies behind them.
    static constexpr win::COLORREF kColourKey = win::RGB(255, 255, 255);
    // Images 0 to 3: box entry, linked box, linked box with new posts, the placeholder.
    static constexpr win::UINT kImagePngs[4] = {329, 3118, 3119, 3123};

    ~CMyTreeCtrl() override;
    // The tree as a child of parent at rect; TRUE when it exists.
    win::BOOL CreateTree(win::DWORD style, const win::RECT& rect, win::HWND parent, win::UINT id);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void SetUpLook();
    void OnPaint();
    void OnButtonDown(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

    win::HTREEIMAGES m_images = nullptr;
};
