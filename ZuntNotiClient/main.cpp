#include "CNotiClientApp.h"

#include <ZuntNotiClient/dialogs/CMyHtmlDialog.h>
#include <ZuntNotiClient/window/NotiPanels.h>
#include <ZuntNotiClient/options/CMyPropertySheet.h>
#include <ZuntNotiClient/update/CUpdateCheck.h>

// The one application object, made by static initialisation after the registered messages.
CNotiClientApp theApp;

int main()
{
    PanelFactory().html = MakeHtmlDialog;
    // The parts that are built replace their stand-ins; the tests make their windows with either.
    PanelFactory().options = MakeOptionsSheet;
    PanelFactory().update = MakeUpdateCheck;
    return fw::AppMain(theApp);
}
