#pragma once

// The uninstaller's application: shows dialog 102 and ends when it ends.

#include <platform/framework/App.h>

class CUninstallerApp : public fw::App {
public:
    win::BOOL InitInstance() override;
};
