/*
 * Builds the options sheet and lays it out narrower than the standard sheet. The constructor adds
 * the three pages. OnInitDialog narrows the sheet, its tabs and its active page by m_narrower,
 * moves OK and Cancel left, creates the restore button beside Cancel and centres the sheet on the
 * desktop. OnNotify puts each newly selected page back into the saved narrowed rectangle. A
 * restore click goes to all three pages, and after OK each page settles any pending restore.
 * COptionsSheetRun runs the sheet modally and keeps a pointer to it so ShowOpen can raise it.
 */
#include "CMyPropertySheet.h"

#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/gdi/Gdi.h>
#include <platform/user/Controls.h>

#include <algorithm>

using namespace win;

namespace {

// The rectangle of a child window in its parent's client coordinates.
RECT ChildRect(HWND parent, HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    // A RECT is two POINTs, so the top-left and bottom-right corners are converted one after the
    // other.
    ScreenToClient(parent, reinterpret_cast<POINT*>(&r));
    ScreenToClient(parent, reinterpret_cast<POINT*>(&r) + 1);
    return r;
}

void Place(HWND hwnd, const RECT& r)
{
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// How far the page's right edge may come in without cutting a control: the Windows sheet this
// layout was made for was wider than its pages, ours is exactly as wide as the widest one.
int SlackRight(HWND page, int margin)
{
    RECT client{};
    GetClientRect(page, &client);
    LONG right = 0;
    // GW_CHILD and GW_HWNDNEXT visit only direct children; the widest right edge among them limits
    // how far the page can shrink.
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        right = std::max(right, ChildRect(page, child).right);
    // Example: client right 300, rightmost control 260, margin 10 gives 30. If the controls
    // already reach past the edge, the result is clamped to 0.
    return std::max(0, static_cast<int>(client.right - right) - margin);
}

RECT Narrower(RECT r, int by)
{
    r.right -= by;
    return r;
}

RECT MovedLeft(RECT r, int by)
{
    r.left -= by;
    r.right -= by;
    return r;
}

class COptionsSheetRun : public IOptionsSheet {
public:
    bool Run(CMyMainWindow* main) override
    {
        CMyPropertySheet sheet(CMyPropertySheet::kCaption, main);
        // The pointer is set only while DoModal runs and is reset before the stack sheet is
        // destroyed.
        m_open = &sheet;
        const bool ok = sheet.DoModal() == IDOK;
        m_open = nullptr;
        return ok;
    }
    void ShowOpen() override
    {
        // If no sheet is open, or its window does not exist yet, there is nothing to raise.
        if (!m_open || !m_open->m_hWnd)
            return;
        SetWindowPos(m_open->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(m_open->m_hWnd);
        SetFocus(m_open->m_hWnd);
    }

private:
    CMyPropertySheet* m_open = nullptr;
};

} // namespace

CMyPropertySheet::CMyPropertySheet(const char* caption, fw::Wnd* parent, UINT first_page)
    : PropertySheet(caption, parent, first_page)
{
    for (COptionPage* page : {static_cast<COptionPage*>(&m_page1), static_cast<COptionPage*>(&m_page2),
                              static_cast<COptionPage*>(&m_page3)}) {
        // The owner is set before the page is added, so the page's message boxes are parented to
        // the sheet.
        page->SetMessageOwner(this);
        AddPage(page);
    }
    SetFlags(PSH_NOAPPLYNOW, PSH_HASHELP);
}

CMyPropertySheet::~CMyPropertySheet()
{
    // The font is made lazily in OnCtlColor, so it exists only if a button was ever coloured.
    if (m_button_font)
        DeleteObject(m_button_font);
}

INT_PTR CMyPropertySheet::DoModal()
{
    const INT_PTR result = PropertySheet::DoModal();
    // Pages settle a pending restore only on OK. After any other result, a restored page that was
    // never made does not notify the bands.
    if (result == IDOK) {
        m_page1.FinishRestoreOnOk();
        m_page2.FinishRestoreOnOk();
        m_page3.FinishRestoreOnOk();
    }
    return result;
}

BOOL CMyPropertySheet::OnInitDialog()
{
    // Every page is made narrower alike; the first page, the widest, decides how much.
    fw::PropertyPage* first = GetActivePage();
    // Example: the first page has 30 pixels of slack, so the sheet narrows by 30 instead of 80.
    // With no page window, the full 80 is used.
    m_narrower = first && first->GetSafeHwnd() ? std::min(kNarrower, SlackRight(first->GetSafeHwnd(), kPageMargin))
                                               : kNarrower;
    RECT sheet{};
    GetWindowRect(m_hWnd, &sheet);
    // The left edge moves right by the same amount the width shrinks, so the right edge stays put
    // until the sheet is centred below.
    SetWindowPos(m_hWnd, nullptr, sheet.left + m_narrower, sheet.top, sheet.right - sheet.left - m_narrower,
                 sheet.bottom - sheet.top, SWP_NOZORDER | SWP_NOACTIVATE);

    // The button is created hidden at 0,0 with ID kRestoreDefaults, so its BN_CLICKED reaches
    // OnCommand.
    m_restore = CreateWindowEx(0, WC_BUTTON, "기본값복원", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, kRestoreWidth,
                               kRestoreHeight, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kRestoreDefaults)),
                               nullptr, nullptr);
    // The button takes the sheet's own font so it matches the standard buttons.
    SendMessage(m_restore, WM_SETFONT, SendMessage(m_hWnd, WM_GETFONT, 0, 0), FALSE);
    for (int id : {IDOK, IDCANCEL})
        if (HWND button = GetDlgItem(m_hWnd, id))
            Place(button, MovedLeft(ChildRect(m_hWnd, button), m_narrower));
    // Cancel is read after it has moved, so the restore button follows it. Example: Cancel's left
    // is 250, so the button spans 60 to 148. Without Cancel, the button stays at 0,0.
    if (HWND cancel = GetDlgItem(m_hWnd, IDCANCEL)) {
        const RECT c = ChildRect(m_hWnd, cancel);
        Place(m_restore, RECT{c.left - kRestoreLeftOfCancel, c.top, c.left - kRestoreLeftOfCancel + kRestoreWidth,
                              c.top + kRestoreHeight});
    }
    ShowWindow(m_restore, SW_SHOW);

    if (HWND tabs = GetTabControl())
        Place(tabs, Narrower(ChildRect(m_hWnd, tabs), m_narrower));
    if (fw::PropertyPage* page = GetActivePage(); page && page->GetSafeHwnd()) {
        // The narrowed rectangle is saved so OnNotify can give the same size to every page shown
        // later.
        m_page_rect = Narrower(ChildRect(m_hWnd, page->GetSafeHwnd()), m_narrower);
        Place(page->GetSafeHwnd(), m_page_rect);
    }

    RECT desktop{}, r{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(m_hWnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Example: desktop width 1920 and sheet width 400 give x = 760; the vertical position is
    // worked out the same way.
    SetWindowPos(m_hWnd, nullptr, desktop.left + (desktop.right - desktop.left - w) / 2,
                 desktop.top + (desktop.bottom - desktop.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CMyPropertySheet::OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    // Only tab changes are handled here; returning FALSE leaves every other notification to the
    // base sheet.
    if (!header || header->code != TCN_SELCHANGE)
        return FALSE;
    *result = Default(WM_NOTIFY, wparam, lparam);
    // The default handling runs first and shows the new page; only then is the page narrowed, so
    // every tab keeps the narrowed size.
    if (fw::PropertyPage* page = GetActivePage(); page && page->GetSafeHwnd())
        Place(page->GetSafeHwnd(), m_page_rect);
    return TRUE;
}

BOOL CMyPropertySheet::OnCommand(WPARAM wparam, LPARAM)
{
    if (LOWORD(wparam) == kRestoreDefaults && HIWORD(wparam) == BN_CLICKED) {
        m_page1.RestoreDefaults();
        m_page2.RestoreDefaults();
        m_page3.RestoreDefaults();
    }
    // Returning FALSE lets the base sheet still handle every command, including OK and Cancel.
    return FALSE;
}

LRESULT CMyPropertySheet::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Button colour requests take a detour so the button font can be selected into the button's
    // device context.
    if (message == WM_CTLCOLORBTN)
        return OnCtlColor(message, wparam, lparam);
    return PropertySheet::WindowProc(message, wparam, lparam);
}

LRESULT CMyPropertySheet::OnCtlColor(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!m_button_font)
        m_button_font = CreateFont(-kButtonFontPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "굴림");
    SelectObject(reinterpret_cast<HDC>(wparam), m_button_font);
    // After the font is selected, default processing still supplies the colour result.
    return PropertySheet::WindowProc(message, wparam, lparam);
}

std::unique_ptr<IOptionsSheet> MakeOptionsSheet() { return std::make_unique<COptionsSheetRun>(); }
