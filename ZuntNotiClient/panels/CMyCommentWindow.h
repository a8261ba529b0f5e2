#pragma once

// The comment panel of the main window: the service's list of comments on the member's posts,
// shown by a kind-5 HTML dialog below a 26-pixel header with a refresh button. The page loads on
// first showing and on the button, and keeps its content otherwise. UI thread only.

#include "ChildPanelWnd.h"
#include "PanelDrawing.h"

#include <ZuntNotiClient/window/NotiPanels.h>
#include <platform/framework/Wnd.h>
#include <shared/skin/CPngButton.h>

#include <memory>

class CMyCommentWindow : public panels::ChildPanelWnd, public ICommentPanel {
public:
    static constexpr const char* kClassName = "MyCommentWindow";
    static constexpr win::UINT kRefresh = 2026;
    static constexpr win::UINT kLinePng = 3120;
    static constexpr int kHeaderHeight = 26;
    static constexpr win::POINT kRefreshPlace{190, 5};
    static constexpr win::POINT kLinePlace{6, 22};
    static constexpr int kInsetLeft = 12, kInsetTop = 156, kInsetRight = 12, kInsetBottom = 18;
    static constexpr int kRefreshUsage = 42;

    // The dialog comes from the panel factory's html member (a stand-in without one).
    CMyCommentWindow();
    explicit CMyCommentWindow(std::unique_ptr<IHtmlDialog> dialog);
    ~CMyCommentWindow() override;

    // ICommentPanel.
    bool Create(win::HWND parent) override;
    void Show(bool visible) override;
    void NavigateOnce() override;
    void SetSize(int width, int height) override;
    IHtmlDialog& Dialog() override { return *m_dialog; }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    void Paint(win::HDC hdc) override;

private:
    void PlaceDialog(int width, int height);

    std::unique_ptr<IHtmlDialog> m_dialog;
    CPngButton m_refresh{kRefresh, 3107};
    win::HWND m_main = nullptr;
    panels::Picture m_line;
};
