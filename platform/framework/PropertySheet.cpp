/*
 * Runs a modal property sheet over the added page objects. DoModal has each page fill its record,
 * copies the records into a header whose callback is SheetCallback, and marks this object in a
 * thread-local around the PropertySheet call. When the sheet reports PSCB_INITIALIZED,
 * SheetCallback subclasses the sheet window to this object and runs OnInitDialog. From then on,
 * WindowProc gives commands and notices to the virtual handlers first. It also records whether OK
 * ended the sheet, which DoModal turns into IDOK or IDCANCEL.
 */
#include <platform/framework/PropertySheet.h>

namespace fw {

using namespace win;

namespace {

// The sheet object whose window PropertySheet is making on this thread.
thread_local PropertySheet* t_making_sheet = nullptr;

} // namespace

PropertySheet::PropertySheet(const char* caption, Wnd* parent, UINT start_page)
    : m_caption(caption ? caption : ""), m_parent(parent), m_start(start_page)
{
}

void PropertySheet::AddPage(PropertyPage* page)
{
    if (page)
        m_pages.push_back(page);
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    // Any index outside 0..count-1 gives null, including the -1 that TCM_GETCURSEL answers when no
    // tab is selected.
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int PropertySheet::GetActiveIndex() const
{
    HWND tabs = GetTabControl();
    // Before the sheet window exists, the start page counts as the active one.
    return tabs ? static_cast<int>(SendMessage(tabs, TCM_GETCURSEL, 0, 0)) : static_cast<int>(m_start);
}

PropertyPage* PropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL PropertySheet::SetActivePage(int index)
{
    if (!m_hWnd) {
        // The index is kept as the start page whatever its value; the answer only tells whether it
        // names an added page.
        m_start = static_cast<UINT>(index);
        return index >= 0 && index < GetPageCount();
    }
    return static_cast<BOOL>(SendMessage(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(index), 0));
}

HWND PropertySheet::GetTabControl() const
{
    return m_hWnd ? reinterpret_cast<HWND>(SendMessage(m_hWnd, PSM_GETTABCONTROL, 0, 0)) : nullptr;
}

int PropertySheet::SheetCallback(HWND hwnd, UINT message, LPARAM)
{
    if (message == PSCB_INITIALIZED && t_making_sheet) {
        PropertySheet* self = t_making_sheet;
        t_making_sheet = nullptr;
        self->SubclassWindow(hwnd);
        // OnInitDialog runs only after subclassing, so it can already use m_hWnd.
        self->OnInitDialog();
    }
    return 0;
}

INT_PTR PropertySheet::DoModal()
{
    std::vector<PROPSHEETPAGE> records;
    for (PropertyPage* page : m_pages) {
        page->Prepare();
        // Each record is copied, but it still points into its page object, so every page must
        // outlive DoModal.
        records.push_back(page->Record());
    }
    PROPSHEETHEADER header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | m_flags;
    // Without a parent, the thread's active window owns the sheet.
    header.hwndParent = m_parent ? m_parent->GetSafeHwnd() : GetActiveWindow();
    header.pszCaption = m_caption.c_str();
    header.nPages = static_cast<UINT>(records.size());
    header.nStartPage = m_start;
    header.ppsp = records.data();
    header.pfnCallback = SheetCallback;
    // This is reset on each run, so a sheet run again starts from a cancel.
    m_ok = false;
    // The outer value is saved and restored, so a sheet run from inside another on the same thread
    // leaves the outer pointer as it was.
    PropertySheet* outer = t_making_sheet;
    t_making_sheet = this;
    INT_PTR result = win::PropertySheet(&header);
    t_making_sheet = outer;
    if (result < 0)
        return -1;
    return m_ok ? IDOK : IDCANCEL;
}

LRESULT PropertySheet::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND: {
        if (OnCommand(wparam, lparam))
            return 0;
        LRESULT result = Default(message, wparam, lparam);
        // The sheet's default handling of OK hides the window only when it ends. If a page refuses
        // PSN_APPLY, the sheet stays visible and m_ok stays false.
        if (LOWORD(wparam) == IDOK && m_hWnd && !IsWindowVisible(m_hWnd))
            m_ok = true;
        return result;
    }
    case WM_NOTIFY: {
        LRESULT result = 0;
        // When OnNotify handles a notice, the result it set is the answer to the notice.
        if (OnNotify(wparam, lparam, &result))
            return result;
        return Default(message, wparam, lparam);
    }
    default:
        return Wnd::WindowProc(message, wparam, lparam);
    }
}

} // namespace fw
