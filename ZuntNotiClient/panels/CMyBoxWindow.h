#pragma once

// The box panel of the main window: a tree of the member's boxes, with group headings, the other
// members' boxes linked below each box, and a mark on linked boxes with new posts. Packets fill
// it (through the main window's dispatch); clicks open box pages or tell the server the member
// looked. UI thread only.
//
// Groups ("G" + number on the wire) and boxes are entries of their own even with equal numbers:
// the entries are keyed by kind and number, and a top-level item's value carries the kind.

#include "CMyTreeCtrl.h"
#include "ChildPanelWnd.h"
#include "PanelDrawing.h"

#include <ZuntNotiClient/window/NotiPanels.h>
#include <platform/framework/Wnd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class CMyMainWindow;

class CMyBoxWindow : public panels::ChildPanelWnd, public IBoxPanel {
public:
    static constexpr const char* kClassName = "MyBoxWindow";
    static constexpr win::UINT kTreeId = 1111;
    static constexpr win::UINT kMarkPng = 331;
    static constexpr win::UINT kGroupLinePng = 3121;
    static constexpr const char* kPlaceholder = "아직 연결된 준트이 없습니다.";
    static constexpr const char* kUnknownName = "준트이름 얻어오기 실패";
    static constexpr const char* kEllipsis = "...";
    // Panel insets in the main window's client area.
    static constexpr int kInsetLeft = 12, kInsetTop = 161, kInsetRight = 12, kInsetBottom = 18;
    static constexpr win::COLORREF kGroupColour = win::RGB(110, 81, 173);
    static constexpr win::COLORREF kPlaceholderColour = win::RGB(150, 150, 150);
    // Room kept right of a linked box's title: what the first fit test leaves, then what the
    // shortened title must leave.
    static constexpr int kFitReserve = 40;
    static constexpr int kShortenReserve = 52;
    enum Image : int { kEntryImage = 0, kLinkedImage = 1, kMarkedImage = 2, kPlaceholderImage = 3 };

    struct BoxItem {
        long owner = 0;
        long new_posts = 0;
        std::string title;
        win::HTREEITEM item = nullptr;
        bool fitted = false;
    };
    struct BoxGroup {
        std::string name;
        win::HTREEITEM item = nullptr;
        std::map<long, BoxItem> boxes;
        bool group = false;
        std::uint32_t order = 0;
    };
    // An entry's key: its number, then groups after boxes of the same number.
    struct EntryKey {
        long id = 0;
        bool group = false;
        auto operator<=>(const EntryKey&) const = default;
    };

    CMyBoxWindow();
    ~CMyBoxWindow() override;

    // IBoxPanel.
    bool Create(win::HWND parent) override;
    void Show(bool visible) override;
    void SetSize(int width, int height) override;
    void AddBox(long parent, long box, const std::string& title, long owner, long flag) override;
    void RemoveEmptyTexts() override;
    void SetBoxState(long box, int state) override;
    void SetGroupEntry(long group, const std::string& name, int index) override;
    void SetBoxEntry(long box, const std::string& name, int index) override;
    void SortTopLevel() override;
    void RemoveBox(long box, long parent) override;
    void RemoveGroup(long group) override;
    std::optional<long> FindItem(long box) override;
    std::optional<BoxRecord> LookupItem(long box) override;
    std::optional<BoxRecord> GetBoxItem(long box) override;
    void SetNewMark(long box, bool mark) override;
    // ResetTree: both levels emptied and the tree made again as Create makes it.
    void Clear() override;
    long FindBox(long box) override;
    std::string GetBoxName(long box) override;
    std::vector<long> MarkedBoxes() override;

    static int CompareItems(win::LPARAM a, win::LPARAM b, win::LPARAM panel);
    const std::map<EntryKey, BoxGroup>& Entries() const { return m_entries; }
    win::HWND Tree() const { return m_tree.m_hWnd; }
    // The top-level item value of an entry, and back.
    static win::LPARAM EntryParam(EntryKey key);
    static EntryKey EntryOfParam(win::LPARAM param);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    bool CreateTree();
    BoxGroup* Entry(EntryKey key);
    BoxGroup& EntryFor(EntryKey key);
    void InsertTopLevel(EntryKey key, BoxGroup& entry);
    void InsertPlaceholder(BoxGroup& entry);
    void SetItemText(win::HTREEITEM item, const std::string& text);
    void SetItemImage(win::HTREEITEM item, int image);
    int ItemImage(win::HTREEITEM item);
    win::LPARAM ItemParam(win::HTREEITEM item);
    std::string ItemText(win::HTREEITEM item);
    void DeleteItem(win::HTREEITEM item);
    void RemoveEntry(std::map<EntryKey, BoxGroup>::iterator at);
    win::LRESULT OnNotify(win::NMHDR* header);
    win::LRESULT OnCustomDraw(win::NMTVCUSTOMDRAW* draw);
    void FitTitle(win::HDC hdc, BoxItem& box);
    void OnClick();
    win::LRESULT OnDoubleClick();
    win::HTREEITEM HitItem(win::UINT flags_wanted);
    BoxItem* LinkedBox(long box);
    CMyMainWindow* Main() const;

    win::HWND m_main = nullptr;
    std::map<EntryKey, BoxGroup> m_entries;
    panels::Picture m_mark;
    panels::Picture m_group_line;
    CMyTreeCtrl m_tree;
    win::POINT m_saved_origin{};
};

// The title cut, one character at a time from its end, until `fits` accepts its first `kept`
// bytes with "..." after them; never splits a UTF-8 sequence and stops at an empty title.
std::string ShortenTitle(const std::string& title, const std::function<bool(std::size_t kept)>& fits);
