#pragma once

// The billboard ("전광판"): a small skinned tool window that shows the newest notices one at a
// time, turning to the next every 8 seconds. Notices come from the packets (through the main
// window) and from the service's new-post page of a box. A double click opens the notice's page
// through the main window. It docks to the work area's and the main window's edges and
// remembers its place. UI thread only; the page reads block it.

#include "BoardFeed.h"
#include "PanelDrawing.h"

#include <ZuntNotiClient/window/NotiPanels.h>
#include <platform/framework/Wnd.h>
#include <shared/skin/CPngButton.h>
#include <shared/skin/CPngCheckButton.h>

#include <deque>
#include <map>
#include <string>

class CMyMainWindow;

struct BoardItem {
    long number = 0;
    std::string text;
    long box = 0;
    std::string title;
    long post = 0;
    std::string name;
    std::string body;
    std::string tag; // "(%s)" of the tag given
};

class CMyBoardWindow : public fw::Wnd, public IBoardWindow {
public:
    static constexpr const char* kClassName = "MyBoardWindow";
    static constexpr const char* kTitle = "전광판";
    static constexpr win::UINT kBackgroundPng = 0xc1d;
    static constexpr win::UINT kEmptyPng = 0xc1e;
    static constexpr win::UINT kIconPng = 0x14a;
    static constexpr win::UINT_PTR kRotateTimer = 1;
    static constexpr win::UINT kRotatePeriodMs = 8000;
    static constexpr int kSnapDistance = 10;
    static constexpr win::POINT kNoticeArea{6, 50};
    static constexpr int kTagMargin = 4;
    static constexpr win::COLORREF kTextColour = win::RGB(0x6E, 0x51, 0xAD);
    enum Command : win::UINT {
        kStayOnTop = 2003,
        kUnused = 2001,
        kHide = 2002,
        kShowMarked = 2024,
        kRemoveAll = 2025,
        kToggleFromOutside = 32777,
    };

    CMyBoardWindow();
    ~CMyBoardWindow() override;

    // Where the notices are drawn, in client pixels: nothing of a notice goes beyond it.
    win::RECT NoticeArea() const;

    // IBoardWindow.
    bool Create(CMyMainWindow* main) override;
    win::HWND Window() const override { return m_hWnd; }
    void Show(int show_command) override;
    bool IsVisible() const override;
    bool StaysOnTop() const override { return m_on_top; }
    bool LookupBox(long box) override;
    void AddItem(long number, const std::string& text, long box, const std::string& title, long post,
                 const std::string& name, const std::string& body, const std::string& tag) override;
    void RemoveBox(long box) override;
    void SetBoxTitle(long box, const std::string& title) override;
    // The notices of box's new-post page; owner 0 is the member's own box, which the server
    // hears was opened.
    void OpenNewPost(long box, long service_id, const std::string& title, long owner) override;
    // Sign-out: every notice and every box record go.
    void ClearBoxes() override;

    void OpenLinkedPost(long box);
    // How the last new-post page was read: whole, cut at kMaxFeedBytes (its whole notices kept),
    // or not at all.
    enum class FeedRead { Whole, Cut, Failed };
    FeedRead LastFeed() const { return m_last_feed; }
    void RemovePostItems(long post);
    void ClearItems();
    const std::deque<BoardItem>& Items() const { return m_items; }
    std::size_t Current() const { return m_current; }
    const BoardItem* CurrentItem() const { return m_items.empty() ? nullptr : &m_items[m_current]; }
    // One turn of the rotation, as timer 1 makes it.
    void Rotate();

    struct BoxRecord {
        long box = 0;
        long service_id = 0;
        std::string title;
        std::string owner;
    };

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    int OnCreate(win::CREATESTRUCT* create) override;
    void OnDestroy() override;
    void OnTimer(win::UINT_PTR id) override;

private:
    FeedRead AddFeed(long box, const std::string& title, const std::string& url);
    void AfterRemoval();
    void OnPaint();
    void OnEraseBkgnd(win::HDC hdc);
    void OnWindowPosChanging(win::WINDOWPOS* pos);
    void OnNcLButtonDblClk();
    bool OnCommand(win::UINT id);
    void ToggleOnTop(bool from_outside);

    CMyMainWindow* m_main = nullptr;
    CPngCheckButton m_on_top_button{kStayOnTop, 3022, 3023};
    CPngButton m_unused{kUnused, 3017};
    CPngButton m_hide{kHide, 3011};
    CPngButton m_show_marked{kShowMarked, 3106};
    CPngButton m_remove_all{kRemoveAll, 3108};
    panels::Picture m_background;
    panels::Picture m_empty;
    panels::Picture m_icon;
    win::HFONT m_font = nullptr;
    win::HFONT m_small_font = nullptr;
    win::RECT m_last_rect{};
    bool m_on_top = false;
    bool m_in_move = false;
    std::deque<BoardItem> m_items;
    std::size_t m_current = 0;
    FeedRead m_last_feed = FeedRead::Whole;
    std::map<long, BoxRecord> m_records;
};
