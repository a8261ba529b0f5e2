#pragma once

// The notifier's application object: start-up as the one instance of the machine, and the
// orderly stop on every road out.

#include <ZuntNotiClient/window/CMyMainWindow.h>

#include <platform/framework/App.h>

class CNotiClientApp : public fw::App {
public:
    win::BOOL InitInstance() override;
    int ExitInstance() override;
    win::BOOL PreTranslateMessage(win::MSG* msg) override;

    // The version code of the system (2001 for XP, 2000, 51, 4, 95, 98, 99, 32, or 0).
    static int GetOSVersion();

    CMyMainWindow* MainWindow() const { return m_main; }
    int ShutdownCoreRuns() const { return m_core_runs; }
    int m_subscribed = 0;

private:
    void ShutdownCore();
    // Takes the machine-wide name; false when another notifier runs.
    bool TakeSingleInstance();

    CMyMainWindow* m_main = nullptr;
    win::HANDLE m_watcher = nullptr;
    win::HANDLE m_once_mutex = nullptr;
    win::HANDLE m_ending_mutex = nullptr;
    win::DWORD m_class_cookie = 0;
    bool m_class_registered = false;
    bool m_ole = false;
    win::ULONG_PTR m_gdiplus_token = 0;
    int m_core_runs = 0;
};
