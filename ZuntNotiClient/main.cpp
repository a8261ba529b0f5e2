#include "CNotiClientApp.h"

#include <ZuntNotiClient/dialogs/CMyHtmlDialog.h>
#include <ZuntNotiClient/login/CMyLoginWindow.h>
#include <ZuntNotiClient/window/NotiPanels.h>

// The one application object, made by static initialisation after the registered messages.
CNotiClientApp theApp;

int main()
{
    PanelFactory().html = MakeHtmlDialog;
    PanelFactory().login = MakeLoginWindow;
    return fw::AppMain(theApp);
}
