/*
 * Keeps the one current application object, runs the message loop with signal-driven quitting
 * around it, and reads and writes per-user integer and string settings in the registry. The
 * constructor makes the newest object current. Run starts SignalQuit before the loop and stops it
 * after. Each profile call builds its key with ProfileKeyPath, opens or creates that key under
 * HKCU, does one read or write, and closes the key before returning.
 */
#include <platform/framework/App.h>

#include <platform/framework/SignalQuit.h>
#include <platform/registry/Registry.h>

namespace fw {

using namespace win;

namespace {
App* g_app = nullptr;
}

App::App() { g_app = this; }

App::~App()
{
    // Cleared only when this object is still the current one, so destroying an older object leaves
    // a newer one registered.
    if (g_app == this)
        g_app = nullptr;
}

App* App::Current() { return g_app; }

BOOL App::PreTranslateMessage(MSG*) { return FALSE; }

int App::Run()
{
    SignalQuit::Watch();
    MSG msg{};
    for (;;) {
        BOOL more = GetMessage(&msg, nullptr, 0, 0);
        // PreTranslateMessage also sees WM_QUIT, but WM_QUIT is never dispatched.
        if (!PreTranslateMessage(&msg) && more) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!more)
            break;
    }
    SignalQuit::Stop();
    // The wParam of the WM_QUIT that ended the loop is the code given to PostQuitMessage.
    m_exit_code = static_cast<int>(msg.wParam);
    return m_exit_code;
}

std::string App::ProfileKeyPath(const std::string& section) const
{
    // With key "Tool", profile "Main" and section "Window" the path is
    // "Software\Tool\Main\Window"; an empty section gives "Software\Tool\Main".
    return "Software\\" + m_registry_key + "\\" + m_profile_name + (section.empty() ? "" : "\\" + section);
}

UINT App::GetProfileInt(const std::string& section, const std::string& entry, int fallback) const
{
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return static_cast<UINT>(fallback);
    LONG rc = RegQueryValueEx(key, entry.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A missing entry or a value of another type, such as REG_SZ, gives the fallback; a fallback
    // of -1 comes back as 0xFFFFFFFF.
    return rc == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(fallback);
}

BOOL App::WriteProfileInt(const std::string& section, const std::string& entry, int value) const
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return FALSE;
    // The int is stored as its bit pattern, so -1 is written as 0xFFFFFFFF.
    auto data = static_cast<DWORD>(value);
    LONG rc = RegSetValueEx(key, entry.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::string App::GetProfileString(const std::string& section, const std::string& entry,
                                  const std::string& fallback) const
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return fallback;
    DWORD type = 0;
    DWORD size = 0;
    std::string value = fallback;
    // This first query has no buffer and only learns the type and the byte size.
    if (RegQueryValueEx(key, entry.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::string buffer(size, '\0');
        if (RegQueryValueEx(key, entry.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
            ERROR_SUCCESS) {
            // The second query sets size to the bytes it wrote, and stored strings may end in one
            // or more NULs, which are stripped.
            buffer.resize(size);
            while (!buffer.empty() && buffer.back() == '\0')
                buffer.pop_back();
            value = buffer;
        }
    }
    RegCloseKey(key);
    return value;
}

BOOL App::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) const
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return FALSE;
    // The length includes the terminating NUL that a REG_SZ value carries.
    LONG rc = RegSetValueEx(key, entry.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

int AppMain(App& app)
{
    // ExitInstance runs and gives the exit code even when InitInstance fails.
    if (app.InitInstance())
        app.Run();
    return app.ExitInstance();
}

} // namespace fw
