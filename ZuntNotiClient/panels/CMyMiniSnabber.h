#pragma once

// The mini bar: a small always-on-top tool window with the band's capture commands. It captures
// nothing itself: each command finds the browser window in front and its capture window, and
// sends that WMZ_CAPTURE with the capture kind. The member or the foreground watcher collapses it
// to a stub (see ForegroundWatch.h for the shared state). UI thread only.
//
// The bar's width always follows the state it goes to (expanded: the background's width,
// collapsed: the stub's), so a collapse crossing an expand cannot swap the two.

#include "CZuntToolTipWnd.h"
#include "PanelDrawing.h"

#include <ZuntNotiClient/window/NotiPanels.h>
#include <platform/framework/Wnd.h>
#include <shared/skin/CPngArrowButton.h>
#include <shared/skin/CPngButton.h>

#include <array>

class CMyMainWindow;

class CMyMiniSnabber : public fw::Wnd, public IMiniBar {
public:
    static constexpr const char* kClassName = "CZuntMiniSnabberWnd_Class";
    static constexpr const char* kTitle = "미니스내버";
    static constexpr win::UINT kBackgroundPng = 3131;
    static constexpr int kDefaultWidth = 227, kDefaultHeight = 26;
    static constexpr int kFoldWidth = 154;
    static constexpr int kCollapsedWidth = kDefaultWidth - kFoldWidth;
    static constexpr int kStoredWatcherWidth = 100;
    static constexpr int kSnapDistance = 20;
    static constexpr int kRightEndWidth = 9;
    static constexpr win::UINT_PTR kTipTimer = 0;
    static constexpr win::UINT kTipMs = 2000;
    static constexpr win::LPARAM kFromWatcher = 999;
    static constexpr win::SIZE kMenuItemSize{90, 20};
    enum Command : win::UINT {
        kHome = 2004,
        kSelection = 2031,
        kClickCapture = 2032,
        kBlogAddress = 2033,
        kPageAddress = 2034,
        kNewPost = 2035,
        kCollapse = 2036,
        kExpand = 2037,
        kDragCapture = 2038,
        kMenuClickCapture = 32791,
        kMenuDragCapture = 32797,
    };

    CMyMiniSnabber();
    ~CMyMiniSnabber() override;

    // IMiniBar.
    bool Create(CMyMainWindow* main) override;
    bool Exists() const override { return m_hWnd != nullptr; }
    void Show(bool visible) override;
    bool IsVisible() const override;
    void SetEnabled(bool enabled) override;
    bool Enabled() const override;
    int WatchState() const override;
    void SetWatchState(int state) override;
    void Command(int id, win::LPARAM lparam) override;

    int CaptureType() const { return m_capture_type; }
    CPngButton* ButtonOf(win::UINT command);
    CZuntToolTipWnd& Tip() { return m_tip; }
    static win::LONG PackPosition(int x, int y);
    static win::POINT UnpackPosition(win::DWORD value);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    void OnTimer(win::UINT_PTR id) override;
    void OnDestroy() override;

private:
    void SetShapeRegion(bool redraw);
    void ShowCapturing(bool shown);
    void Resize(bool collapse);
    void OnCollapse(win::LPARAM lparam);
    void OnExpand(win::LPARAM lparam);
    bool OnCaptureCommand(win::UINT id);
    void OnWindowPosChanging(win::WINDOWPOS* pos);
    void OnEraseBkgnd(win::HDC hdc);
    void OnDrawItem(win::DRAWITEMSTRUCT* item);
    void ShowButton(win::UINT command, bool shown);

    CMyMainWindow* m_main = nullptr;
    CZuntToolTipWnd m_tip;
    panels::Picture m_background;
    // In the order they are made, with the picture and the place of each.
    std::array<CPngButton, 9> m_buttons{{{kHome, 3139}, {kSelection, 3134}, {kClickCapture, 3135}, {kDragCapture, 3148},
                                         {kBlogAddress, 3136}, {kPageAddress, 3137}, {kNewPost, 3138}, {kCollapse, 3132},
                                         {kExpand, 3133}}};
    static constexpr win::POINT kPlaces[9] = {{16, 8}, {73, 5}, {95, 6}, {95, 6}, {126, 5}, {148, 5}, {185, 5}, {51, 0}, {51, 0}};
    static constexpr win::POINT kArrowPlace{112, 4};
    CPngArrowButton m_arrow{0, 3130, 0};
    win::HBITMAP m_menu_bitmaps[2] = {nullptr, nullptr};
    int m_capture_type = 0;
};
