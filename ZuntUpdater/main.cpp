// ZuntUpdater.exe: replaces the installed package with the version the service publishes. The
// notifier starts it without arguments; it reads no command line.

#include "CUpdaterApp.h"

int main()
{
    CUpdaterApp app;
    return fw::AppMain(app);
}
