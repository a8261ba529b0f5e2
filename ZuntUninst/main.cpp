// ZuntUninst.exe: removes the installed package "Zunt". The system's list of installed programs
// starts it; it reads no command line, so an entry cannot make it remove another package.

#include "CUninstallerApp.h"

int main()
{
    CUninstallerApp app;
    return fw::AppMain(app);
}
