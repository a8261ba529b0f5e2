#pragma once

// A property sheet over PropertyPage objects: the pages are added in order and shown as tabs;
// DoModal runs the sheet and answers IDOK or IDCANCEL. The sheet window is driven by this object
// from the end of the sheet's own initialisation (buttons, tab strip and start page made), so
// OnInitDialog may move the standard buttons, add a button of its own and resize the tab strip
// and the page; its commands and notices reach OnCommand and OnNotify before the sheet's own
// handling, which Default gives.

#include <platform/framework/PropertyPage.h>

#include <string>
#include <vector>

namespace fw {

class PropertySheet : public Wnd {
public:
    explicit PropertySheet(const char* caption, Wnd* parent = nullptr, win::UINT start_page = 0);

    void AddPage(PropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* GetPage(int index) const;
    PropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    win::BOOL SetActivePage(int index);
    win::HWND GetTabControl() const;

    // PSH_ flags added to or taken from the sheet's (PSH_NOAPPLYNOW, PSH_HASHELP).
    void SetFlags(win::DWORD add, win::DWORD remove = 0) { m_flags = (m_flags | add) & ~remove; }

    // IDOK when OK ended the sheet, IDCANCEL when Cancel or the close box did, -1 when the sheet
    // could not be made (no pages, a page template that does not parse).
    virtual win::INT_PTR DoModal();

protected:
    virtual win::BOOL OnInitDialog() { return win::TRUE; }
    // TRUE when handled; the sheet's own handling is skipped then.
    virtual win::BOOL OnCommand(win::WPARAM, win::LPARAM) { return win::FALSE; }
    // TRUE when handled, with *result the answer.
    virtual win::BOOL OnNotify(win::WPARAM, win::LPARAM, win::LRESULT*) { return win::FALSE; }

    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    void OnClose() override { Default(win::WM_CLOSE, 0, 0); }

private:
    static int SheetCallback(win::HWND hwnd, win::UINT message, win::LPARAM);

    std::string m_caption;
    Wnd* m_parent;
    win::UINT m_start;
    win::DWORD m_flags = 0;
    std::vector<PropertyPage*> m_pages;
    bool m_ok = false;
};

} // namespace fw
