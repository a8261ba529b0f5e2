#pragma once

// The band's visible window (class SnabberToolBarCtrl_Class, the common toolbar control under a
// name of its own): its buttons (ToolbarButtons), the tooltips of the picture layout, the search
// box (an extended combo box over the search separator) with the search history in its list and
// in RecentQuery, the portal searches in the browser, and the keys the band object passes on.
// Its commands and drop-downs go to the message window it was created in, wherever the browser
// puts the toolbar afterwards.

#include "SearchKinds.h"
#include "ToolbarButtons.h"

#include <platform/com/Unknown.h>
#include <platform/framework/Wnd.h>

#include <string>

namespace zunt {

class CSnabberToolBarMsgWnd;

class CSnabberToolBarCtrl : public fw::Wnd {
public:
    CSnabberToolBarCtrl() = default;
    ~CSnabberToolBarCtrl() override;

    // Builds the window, the search box and the history inside the message window.
    bool CreateToolbar(CSnabberToolBarMsgWnd* message_window);
    void SetSite(win::IUnknown* site, win::IUnknown* band);
    void ApplyOptions();
    // Places the search box in a toolbar this wide (0: its own width).
    void Layout(int width, int height);
    void RemoveSearchHistory();
    // Searches text (the search box's text when null) with the current kind.
    void Search(bool add_to_history, const std::string* text = nullptr);
    void ChooseSearchKind(int kind);
    int CurrentKind() const { return m_kind; }
    win::HRESULT TranslateAccelerator(win::MSG* msg);
    bool HasFocus() const;
    void FocusSearchBox();
    // The extended combo box and the edit inside it.
    win::HWND SearchBox() const { return m_searchBox; }
    win::HWND SearchEdit() const { return m_edit; }
    // Button n's rectangle on the screen; empty when it is hidden.
    win::RECT ButtonScreenRect(int id) const;
    void SetButtonImage(int id, int image);
    const SearchHistory& History() const { return m_history; }
    // The tooltip of a button in the picture layout; null for none.
    static const char* TooltipText(int id, win::DWORD capture_type);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void DispatchPendingMessages();
    void PlaceSearchBox();
    void AddToHistory(const std::string& query);
    void SaveHistory();
    void LoadHistory();
    std::string SearchBoxText() const;
    std::string ListText(int index) const;
    static win::LRESULT EditProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

    CSnabberToolBarMsgWnd* m_messageWindow = nullptr;
    win::HWND m_edit = nullptr; // the search box's edit, subclassed for its key releases
    win::WNDPROC m_editProc = nullptr;
    win::DWORD m_buttonType = 0;
    win::DWORD m_buttonFlag = kDefaultButtonFlag;
    win::HWND m_searchBox = nullptr;
    int m_kind = kSearchZunt;
    std::string m_query; // the search box's text at the last key release in it
    SearchHistory m_history;
    win::ComPtr<win::IUnknown> m_site;
    win::IUnknown* m_band = nullptr; // the band object, which owns this control: not counted
    win::HIMAGELIST m_images = nullptr;
    win::HFONT m_font = nullptr;
    std::string m_tip; // the text handed to the tooltip last
};

} // namespace zunt
