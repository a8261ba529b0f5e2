#pragma once

// The band's visible window (class SnabberToolBarCtrl_Class): its buttons drawn from the
// ToolbarLayout model, the search box over the search separator, the search history kept in
// RecentQuery, the portal searches in the browser, and the keys the band object passes on.
// Its commands go to the message window it was created in, wherever the browser puts it.

#include "SearchKinds.h"
#include "ToolbarLayout.h"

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
    void RemoveSearchHistory();
    // Searches text (the search box's text when null) with the current kind.
    void Search(bool add_to_history, const std::string* text = nullptr);
    void ChooseSearchKind(int kind);
    int CurrentKind() const { return m_kind; }
    win::HRESULT TranslateAccelerator(win::MSG* msg);
    bool HasFocus() const;
    void FocusSearchBox();
    win::HWND SearchBox() const { return m_searchBox; }
    // Button n's rectangle on the screen; empty when it is hidden.
    win::RECT ButtonScreenRect(int id) const;
    void SetButtonImage(int id, int image);
    const SearchHistory& History() const { return m_history; }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    void OnPaint();
    void OnButtonDown(win::POINT point);
    void OnButtonUp(win::POINT point);
    void PlaceSearchBox();
    void AddToHistory(const std::string& query);
    void SaveHistory();
    std::string SearchBoxText() const;
    static win::LRESULT EditProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

    CSnabberToolBarMsgWnd* m_messageWindow = nullptr;
    win::HWND m_notify = nullptr; // the message window, which keeps the commands
    win::HWND m_searchBox = nullptr;
    win::WNDPROC m_editProc = nullptr;
    win::DWORD m_buttonType = 0;
    win::DWORD m_buttonFlag = kDefaultButtonFlag;
    int m_kind = kSearchZunt;
    std::string m_query; // the search box's text at the last key release in it
    SearchHistory m_history;
    ToolbarLayout m_layout;
    win::ComPtr<win::IUnknown> m_site;
    win::IUnknown* m_band = nullptr; // the band object, which owns this control: not counted
    int m_pressed = 0;
    win::HFONT m_font = nullptr;
};

} // namespace zunt
