#pragma once

// A dialog object over a dialog template: modal with DoModal (its owner disabled while the nested
// loop runs, PreTranslateMessage offered every message before the dialog manager), modeless with
// Create, or a child page when the template has WS_CHILD. Messages reach WindowProc first and fall
// through to the dialog class's own procedure (DefDlgProc), so Escape, Enter and the close box
// arrive as OnCancel and OnOK.

#include <platform/framework/Wnd.h>

namespace fw {

class Dialog : public Wnd {
public:
    // A template table of this program, or the RT_DIALOG resource with this number in the main
    // program's resources.
    explicit Dialog(const win::DIALOGTEMPLATE* dialog, Wnd* parent = nullptr);
    explicit Dialog(win::UINT resource_id, Wnd* parent = nullptr);

    // The result given to EndDialog; -1 when the dialog could not be made (its template does not
    // parse, or the resource is missing); 0 when a WM_QUIT ended the loop (it is posted again).
    virtual win::INT_PTR DoModal();
    // A modeless dialog (or a page, for a child template) in parent.
    win::BOOL Create(win::HWND parent = nullptr);
    void EndDialog(int result);

    win::HWND GetDlgItem(int id) const { return win::GetDlgItem(m_hWnd, id); }
    win::BOOL SetDlgItemText(int id, const char* text) { return win::SetDlgItemText(m_hWnd, id, text); }

protected:
    virtual win::BOOL OnInitDialog() { return win::TRUE; }
    virtual void OnOK() { EndDialog(win::IDOK); }
    virtual void OnCancel() { EndDialog(win::IDCANCEL); }
    // A command of a control or a menu; TRUE when handled. IDOK and IDCANCEL reach OnOK and
    // OnCancel when this leaves them.
    virtual win::BOOL OnCommand(win::WPARAM, win::LPARAM) { return win::FALSE; }
    // Every message of the modal loop before the dialog manager sees it; TRUE to swallow it.
    virtual win::BOOL PreTranslateMessage(win::MSG*) { return win::FALSE; }

    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    void OnClose() override;

private:
    static win::INT_PTR DialogProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
    win::HWND Make(win::HWND parent);

    const win::DIALOGTEMPLATE* m_template = nullptr;
    win::UINT m_resource = 0;
    Wnd* m_parent = nullptr;
    bool m_ended = false;
    win::INT_PTR m_result = 0;
    win::HWND m_modal_owner = nullptr; // disabled by DoModal, enabled again by EndDialog
};

} // namespace fw
