#pragma once

// The application object: start-up, the message loop and shut-down of a program with one UI
// thread, and its profile settings in the registry.

#include <platform/user/User.h>

#include <string>

namespace fw {

class Wnd;

class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The one application object of the process, or null.
    static App* Current();

    // FALSE ends the program at once; ExitInstance still runs.
    virtual win::BOOL InitInstance() { return win::TRUE; }
    // The program's exit code.
    virtual int ExitInstance() { return m_exit_code; }
    // TRUE when the message was handled and must not be dispatched. Sees WM_QUIT too.
    virtual win::BOOL PreTranslateMessage(win::MSG* msg);

    // Runs the message loop until WM_QUIT; the quit message's code becomes the exit code. SIGINT,
    // SIGTERM and SIGHUP meanwhile quit it too (SignalQuit.h).
    int Run();

    // Profile settings live in HKCU "Software\<key>\<profile>\<section>".
    void SetRegistryKey(const std::string& key) { m_registry_key = key; }
    void SetProfileName(const std::string& name) { m_profile_name = name; }
    const std::string& RegistryKey() const { return m_registry_key; }
    const std::string& ProfileName() const { return m_profile_name; }
    std::string ProfileKeyPath(const std::string& section) const;
    win::UINT GetProfileInt(const std::string& section, const std::string& entry, int fallback) const;
    win::BOOL WriteProfileInt(const std::string& section, const std::string& entry, int value) const;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& fallback = std::string()) const;
    win::BOOL WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) const;

    Wnd* m_pMainWnd = nullptr;

protected:
    int m_exit_code = 0;

private:
    std::string m_registry_key;
    std::string m_profile_name;
};

// What a program's main() runs: InitInstance, the loop when it succeeded, then ExitInstance,
// whose result is the exit code.
int AppMain(App& app);

} // namespace fw
