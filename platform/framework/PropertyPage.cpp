/*
 * Builds the sheet's record for a page and ties the dialog the sheet makes to this page object.
 * Prepare fills the record with this object in lParam, PageCallback as its callback and PageProc
 * as its dialog procedure. When the sheet is about to make the page, PageCallback puts the object
 * in a thread-local, and the first message PageProc gets for the new window subclasses that window
 * to it. WindowProc then turns the sheet's WM_NOTIFY notices into calls of the virtual handlers.
 */
#include <platform/framework/PropertyPage.h>

#include <platform/resources/Resource.h>

namespace fw {

using namespace win;

namespace {

// The page object whose dialog the sheet is about to make on this thread: it takes the page's
// first message.
thread_local PropertyPage* t_making_page = nullptr;

} // namespace

PropertyPage::PropertyPage(const DIALOGTEMPLATE* dialog, const char* caption)
    : Dialog(dialog), m_dialog(dialog), m_caption(caption ? caption : "")
{
}

PropertyPage::PropertyPage(UINT resource_id, const char* caption)
    : Dialog(resource_id), m_resource(resource_id), m_caption(caption ? caption : "")
{
}

void PropertyPage::Prepare()
{
    m_record = {};
    m_record.dwSize = sizeof m_record;
    // PSP_USETITLE is set only for a caption given to the constructor, so an empty caption leaves
    // the template's own caption on the tab.
    m_record.dwFlags = PSP_USECALLBACK | (m_dialog ? PSP_DLGINDIRECT : 0) | (m_caption.empty() ? 0 : PSP_USETITLE);
    m_record.pszTemplate = MAKEINTRESOURCE(static_cast<WORD>(m_resource));
    m_record.pResource = m_dialog;
    // The record points into this object's caption string, so the page must stay alive and
    // unchanged while the sheet runs.
    m_record.pszTitle = m_caption.c_str();
    m_record.pfnDlgProc = PageProc;
    m_record.lParam = reinterpret_cast<LPARAM>(this);
    m_record.pfnCallback = PageCallback;
}

UINT PropertyPage::PageCallback(HWND, UINT message, PROPSHEETPAGE* record)
{
    // Returning nonzero for PSPCB_CREATE lets the sheet go on and make the page.
    if (message == PSPCB_CREATE)
        t_making_page = reinterpret_cast<PropertyPage*>(record->lParam);
    return 1;
}

INT_PTR PropertyPage::PageProc(HWND hwnd, UINT, WPARAM, LPARAM)
{
    // Only a window not yet tied to an object is taken. The pointer is cleared before subclassing,
    // so the next page's callback sets it afresh.
    if (t_making_page && !FromHandle(hwnd)) {
        PropertyPage* self = t_making_page;
        t_making_page = nullptr;
        self->SubclassWindow(hwnd);
    }
    return FALSE;
}

void PropertyPage::SetModified(BOOL changed)
{
    // Before the page window exists this does nothing; the sheet is the page's parent.
    if (m_hWnd)
        SendMessage(GetParent(m_hWnd), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL PropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void PropertyPage::OnReset() { OnCancel(); }

LRESULT PropertyPage::OnSheetNotice(UINT code, LPARAM)
{
    switch (code) {
    case PSN_SETACTIVE:
        // Answering -1 to PSN_SETACTIVE refuses to show the page.
        return OnSetActive() ? 0 : -1;
    case PSN_KILLACTIVE:
        return OnKillActive() ? FALSE : TRUE;
    case PSN_APPLY:
        // PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open with this page shown.
        return OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
    case PSN_RESET:
        OnReset();
        return 0;
    case PSN_QUERYCANCEL:
        return OnQueryCancel() ? FALSE : TRUE;
    default:
        return 0;
    }
}

LRESULT PropertyPage::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NOTIFY && lparam) {
        const auto* notice = reinterpret_cast<const PSHNOTIFY*>(lparam);
        // Only notices sent by the sheet frame are taken here; those from the page's own controls
        // go on to Dialog.
        if (notice->hdr.hwndFrom == GetParent(m_hWnd))
            return OnSheetNotice(notice->hdr.code, notice->lParam);
    }
    return Dialog::WindowProc(message, wparam, lparam);
}

} // namespace fw
