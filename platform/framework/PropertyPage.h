#pragma once

// A page of a property sheet: a child dialog over its own template, made by the sheet the first
// time its tab is shown. The sheet's notices arrive as handlers: OnSetActive and OnKillActive
// around showing, OnApply (which calls OnOK) for OK and Apply, OnReset (which calls OnCancel)
// and OnQueryCancel for Cancel. A page that was never shown hears none of them.

#include <platform/framework/Dialog.h>
#include <platform/user/PropertySheet.h>

#include <string>

namespace fw {

class PropertySheet;

class PropertyPage : public Dialog {
public:
    // The tab's title is caption when given, else the template's caption.
    explicit PropertyPage(const win::DIALOGTEMPLATE* dialog, const char* caption = nullptr);
    explicit PropertyPage(win::UINT resource_id, const char* caption = nullptr);

    // Tells the sheet that the page holds changes (Apply becomes available) or no longer does.
    void SetModified(win::BOOL changed = win::TRUE);
    // The sheet's record of this page, filled by the sheet before it runs.
    const win::PROPSHEETPAGE& Record() const { return m_record; }

protected:
    // TRUE lets the page show (the default).
    virtual win::BOOL OnSetActive() { return win::TRUE; }
    // FALSE keeps the page shown: its values are not acceptable yet.
    virtual win::BOOL OnKillActive() { return win::TRUE; }
    // FALSE keeps the sheet open on this page.
    virtual win::BOOL OnApply();
    virtual void OnReset();
    // FALSE keeps the sheet open.
    virtual win::BOOL OnQueryCancel() { return win::TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

private:
    friend class PropertySheet;
    void Prepare();
    win::LRESULT OnSheetNotice(win::UINT code, win::LPARAM param);
    static win::UINT PageCallback(win::HWND, win::UINT message, win::PROPSHEETPAGE* record);
    static win::INT_PTR PageProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

    const win::DIALOGTEMPLATE* m_dialog = nullptr;
    win::UINT m_resource = 0;
    std::string m_caption;
    win::PROPSHEETPAGE m_record{};
};

} // namespace fw
