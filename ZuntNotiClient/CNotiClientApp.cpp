#include "CNotiClientApp.h"

#include "ForegroundWatch.h"
#include "ZuntSensNet.h"


#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/com/Com.h>
#include <platform/gdiplus/Gdiplus.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Mutex.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

using namespace win;

namespace {

constexpr const char* kOnceMutexName = "Global\\ZuntMutexOnce";
// Held open by a notifier from the start of its shut-down to its end.
constexpr const char* kEndingMutexName = "Global\\ZuntMutexEnding";
constexpr DWORD kVersionInfoSize = 148;
constexpr DWORD kVersionInfoExSize = 156;
constexpr int kWindows2000OrLater = 1999;
// How long a new notifier waits for one that is ending (its window gone, its process not yet),
// and how often it looks again.
constexpr DWORD kPredecessorWaitMs = 20000;
constexpr DWORD kPredecessorPollMs = 50;

} // namespace

BOOL CNotiClientApp::InitInstance()
{
    InitCommonControls();
    if (FAILED(OleInitialize(nullptr)))
        return FALSE;
    m_ole = true;

    IClassFactory* factory = CreateZuntSensNetFactory();
    HRESULT hr = CoRegisterClassObject(CLSID_ZuntSensNet, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                       &m_class_cookie);
    factory->Release();
    if (FAILED(hr))
        return FALSE;
    m_class_registered = true;

    SetRegistryKey("Orvane");
    SetProfileName("Zunt");

    if (!TakeSingleInstance())
        return FALSE;

    m_watcher = nullptr;
    m_main = nullptr;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplus_token, &input, nullptr);

    m_main = new CMyMainWindow;
    if (!m_main->CreateMainWindow()) {
        delete m_main;
        m_main = nullptr;
        return FALSE;
    }
    if (GetOSVersion() > kWindows2000OrLater)
        m_subscribed = RegisterSubscription();
    NetworkEventsSubscribed() = m_subscribed != 0;
    m_pMainWnd = m_main;
    m_watcher = CreateThread(nullptr, 0, ForegroundWatchThread, nullptr, 0, nullptr);
    return TRUE;
}

// The mutex lives exactly as long as this notifier: a second one, of any user of the machine,
// finds it and ends without a word. Without a handle nobody can tell whether another one runs, so
// this one ends the same way rather than risk two. A holder that is shutting down says so by the
// ending name: the restart after an update can meet one, and must not end for it, so this one
// waits, bounded, for it to go.
bool CNotiClientApp::TakeSingleInstance()
{
    const DWORD start = GetTickCount();
    for (;;) {
        m_once_mutex = CreateMutex(nullptr, TRUE, kOnceMutexName);
        if (!m_once_mutex)
            return false;
        const bool already = GetLastError() == ERROR_ALREADY_EXISTS;
        ReleaseMutex(m_once_mutex);
        if (!already)
            return true;
        CloseHandle(m_once_mutex);
        m_once_mutex = nullptr;
        HANDLE ending = OpenMutex(SYNCHRONIZE, FALSE, kEndingMutexName);
        if (!ending)
            return false;
        CloseHandle(ending);
        if (GetTickCount() - start >= kPredecessorWaitMs)
            return false;
        Sleep(kPredecessorPollMs);
    }
}

void CNotiClientApp::ShutdownCore()
{
    ++m_core_runs;
    // Kept open until the process ends, with the single-instance name.
    if (!m_ending_mutex)
        m_ending_mutex = CreateMutex(nullptr, FALSE, kEndingMutexName);
    if (m_watcher) {
        SetEvent(WatcherStopEvent);
        // The watcher may be in a send to the main window: keep answering while joining it.
        WaitForSingleObjectDispatchingSends(m_watcher, INFINITE);
        CloseHandle(m_watcher);
        m_watcher = nullptr;
    }
    if (m_subscribed) {
        UnregisterSubscription();
        m_subscribed = 0;
    }
    if (m_main) {
        // Forgotten first: the core already runs on a road out, and the framework would post
        // another quit for a main window it saw go.
        m_pMainWnd = nullptr;
        m_main->DestroyWindow();
        delete m_main;
        m_main = nullptr;
    }
}

BOOL CNotiClientApp::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_QUIT && m_main)
        ShutdownCore();
    return fw::App::PreTranslateMessage(msg);
}

int CNotiClientApp::ExitInstance()
{
    if (m_main)
        ShutdownCore();
    if (m_class_registered) {
        CoRevokeClassObject(m_class_cookie);
        m_class_registered = false;
    }
    if (m_gdiplus_token) {
        Gdiplus::GdiplusShutdown(m_gdiplus_token);
        m_gdiplus_token = 0;
    }
    if (m_ole) {
        OleUninitialize();
        m_ole = false;
    }
    return fw::App::ExitInstance();
}

int CNotiClientApp::GetOSVersion()
{
    OSVERSIONINFOEX info{};
    info.dwOSVersionInfoSize = kVersionInfoExSize;
    if (!GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&info))) {
        info.dwOSVersionInfoSize = kVersionInfoSize;
        if (!GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&info)))
            return 0;
    }
    DWORD major = info.dwMajorVersion;
    DWORD minor = info.dwMinorVersion;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return 32;
    case VER_PLATFORM_WIN32_WINDOWS:
        if (major < 4 || (major == 4 && minor == 0))
            return 95;
        return minor == 90 ? 99 : 98;
    case VER_PLATFORM_WIN32_NT:
        if (minor == 51)
            return 51;
        if (minor == 0)
            return major == 5 ? 2000 : (major == 4 ? 4 : 0);
        if (minor == 1)
            return 2001;
        return 0;
    default:
        return 0;
    }
}
