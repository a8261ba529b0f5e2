#pragma once

// The updater's application: shows dialog 102 and ends when it ends.

#include <platform/framework/App.h>

class CUpdaterApp : public fw::App {
public:
    win::BOOL InitInstance() override;
};
