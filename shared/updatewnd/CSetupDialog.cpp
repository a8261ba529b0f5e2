/*
 * Implements the shared dialog base. Its window procedure sends system commands to the About box,
 * paints the icon while the dialog is minimised, and answers the drag-icon query with the same
 * icon. ShowAbout builds an in-memory dialog template around two fixed controls and runs a local
 * dialog class modally, which puts the program's body text into the static control when it starts.
 */
#include "CSetupDialog.h"

#include <platform/gdi/Gdi.h>

using namespace win;

namespace {

constexpr UINT kQueryDragIcon = 0x0037; // WM_QUERYDRAGICON
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr int kAboutTextId = 1001;

// Coordinates are in dialog units inside the 200x78 box that ShowAbout declares; OnInitDialog
// finds the static by kAboutTextId.
const DIALOGITEM kAboutItems[] = {
    {WC_STATIC, "", kAboutTextId, kChild | SS_LEFT | SS_NOPREFIX, 0, 12, 10, 176, 40},
    {WC_BUTTON, "확인", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 138, 56, 50, 14},
};

class CAboutDlg : public fw::Dialog {
public:
    // The body is kept as a pointer, so its text must outlive the box; ShowAbout passes
    // m_about.body, which lives as long as this dialog.
    CAboutDlg(const DIALOGTEMPLATE* dialog, fw::Wnd* parent, const char* body) : Dialog(dialog, parent), m_body(body) {}

protected:
    BOOL OnInitDialog() override
    {
        SetDlgItemText(kAboutTextId, m_body);
        // Returning TRUE lets the dialog put focus on its default control.
        return TRUE;
    }

private:
    const char* m_body;
};

} // namespace

CSetupDialog::CSetupDialog(const DIALOGTEMPLATE* dialog, AboutText about)
    : Dialog(dialog), m_hIcon(LoadIcon(nullptr, IDI_APPLICATION)), m_about(about)
{
}

BOOL CSetupDialog::OnInitDialog()
{
    // The platform's windows have no system menu to append the About item to; the commands still
    // reach OnSysCommand, as the item would send them.
    return TRUE;
}

void CSetupDialog::ShowAbout()
{
    // The template is a local: DoModal returns before it goes out of scope.
    const DIALOGTEMPLATE about = {kDialogTemplateMark,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                                  0,
                                  0,
                                  0,
                                  200,
                                  78,
                                  m_about.caption,
                                  "MS Shell Dlg",
                                  9,
                                  kAboutItems,
                                  sizeof kAboutItems / sizeof kAboutItems[0]};
    CAboutDlg box(&about, this, m_about.body);
    box.DoModal();
}

BOOL CSetupDialog::OnSysCommand(WPARAM command)
{
    // The low four bits of a system command are reserved, so any value from 0x10 to 0x1F counts as
    // the About command.
    if ((command & 0xFFF0) != kAboutCommand)
        return FALSE;
    ShowAbout();
    return TRUE;
}

BOOL CSetupDialog::OnPaint()
{
    // When the dialog is not minimised, FALSE lets the base dialog paint as usual.
    if (!IsIconic(m_hWnd))
        return FALSE;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The + 1 rounds an odd leftover up on the left: a gap of 7 pixels puts the icon 4 pixels in.
    DrawIcon(dc, (client.right - kIconSize + 1) / 2, (client.bottom - kIconSize + 1) / 2, m_hIcon);
    EndPaint(m_hWnd, &paint);
    return TRUE;
}

LRESULT CSetupDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SYSCOMMAND: // (command, point)
        if (OnSysCommand(wparam))
            return 0;
        break;
    case WM_PAINT: // () when minimised: the icon
        if (OnPaint())
            return 0;
        break;
    case kQueryDragIcon: // () -> HICON
        // The minimised dialog is dragged with the same icon that OnPaint draws.
        return reinterpret_cast<LRESULT>(m_hIcon);
    default:
        break;
    }
    return Dialog::WindowProc(message, wparam, lparam);
}
