/*
 * Runs the updater dialog modally as the main window, then returns FALSE so the application ends.
 */
#include "CUpdaterApp.h"

#include "CUpdaterDlg.h"
#include "UpdaterSettings.h"

using namespace win;

BOOL CUpdaterApp::InitInstance()
{
    InitCommonControls();
    SetRegistryKey(kAppRegistryKey);
    SetProfileName("ZuntUpdater");
    CUpdaterDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
