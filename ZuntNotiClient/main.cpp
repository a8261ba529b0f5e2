#include "CNotiClientApp.h"
#include "panels/NotiPanelsInstall.h"

// The one application object, made by static initialisation after the registered messages.
CNotiClientApp theApp;

// The program shows its own panels; the application object alone (as its tests make it) keeps
// the stand-ins.
int main()
{
    InstallNotifierPanels();
    return fw::AppMain(theApp);
}
