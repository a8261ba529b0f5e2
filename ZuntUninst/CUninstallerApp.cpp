/*
 * Shows the uninstaller dialog modally and returns FALSE, so the application ends when the dialog
 * does.
 */
#include "CUninstallerApp.h"

#include "CUninstallerDlg.h"

using namespace win;

namespace {

constexpr char kAppRegistryKey[] = "로컬 응용 프로그램 마법사에서 생성한 응용 프로그램";

} // namespace

BOOL CUninstallerApp::InitInstance()
{
    InitCommonControls();
    SetRegistryKey(kAppRegistryKey);
    SetProfileName("ZuntUninst");
    CUninstallerDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The dialog is a local, so the main-window pointer must not outlive it.
    m_pMainWnd = nullptr;
    return FALSE;
}
