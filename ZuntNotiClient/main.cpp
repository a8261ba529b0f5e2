#include "CNotiClientApp.h"
#include "panels/NotiPanelsInstall.h"

#include <ZuntNotiClient/dialogs/CMyHtmlDialog.h>
#include <ZuntNotiClient/window/NotiPanels.h>
#include <ZuntNotiClient/options/CMyPropertySheet.h>
#include <ZuntNotiClient/update/CUpdateCheck.h>

// The one application object, made by static initialisation after the registered messages.
CNotiClientApp theApp;

// The program shows its own panels and dialogs; the application object alone (as its tests make
// it) keeps the stand-ins.
int main()
{
    InstallNotifierPanels();
    PanelFactory().html = MakeHtmlDialog;
    PanelFactory().options = MakeOptionsSheet;
    PanelFactory().update = MakeUpdateCheck;
    return fw::AppMain(theApp);
}
