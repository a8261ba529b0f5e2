// A process that ends while one of its threads, which owned a window, a queue and a DC, is still
// going away or has just gone. Its own program, for what it looks at comes after main returns:
// the static objects of the program and of its libraries are destroyed, and then the process is
// gone. Run as `user_process_end_test <case>`; it ends with 0, and a fault shows as a
// sanitiser's report, a crash or another exit status.
//
//   joined     main joins the thread and returns: the thread's clean-up is over by then.
//   unjoined   main returns while the thread is in its clean-up, which goes on after every
//              static destructor has run: what it touches must still be there.

#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace win;

// A report ends the program at once, so that one made while the process is ending is not lost.
extern "C" const char* __tsan_default_options() { return "halt_on_error=1"; }

namespace {

// The flags are relaxed on purpose: they order nothing for the thread checker, which would
// otherwise take the thread's late clean-up for ordered after the destruction it races with.
std::atomic<bool> g_ending{false};      // every static destructor has run
std::atomic<bool> g_lingering{false};   // the thread's routine has returned
std::atomic<bool> g_thread_gone{false}; // the thread's last clean-up has run
DWORD g_linger_ms = 0;
// The program's own session, which stands until the process is gone, as a user's does: a test
// session removed by a static destructor would turn a late clean-up's file work into no-ops. A
// plain array, as it is still read after the static destructors.
char g_root[32] = "/tmp/zunt-tests-XXXXXX";

void Pause(std::atomic<bool>& flag, DWORD at_most_ms)
{
    for (DWORD waited = 0; !flag.load(std::memory_order_relaxed) && waited < at_most_ms; waited += 5)
        Sleep(5);
}

// Made before the thread's queue and windows, so gone after them.
struct Gone {
    ~Gone() { g_thread_gone.store(true, std::memory_order_relaxed); }
};

// A DC kept by the thread for as long as it lives, given back by its clean-up.
struct KeptDC {
    HWND hwnd = nullptr;
    HDC hdc = nullptr;
    ~KeptDC()
    {
        if (hdc)
            ReleaseDC(hwnd, hdc);
    }
};

// Made last, so gone first: holds the rest of the thread's clean-up back until the process has
// destroyed its static objects (or for g_linger_ms at most).
struct Lingering {
    ~Lingering()
    {
        g_lingering.store(true, std::memory_order_relaxed);
        Pause(g_ending, g_linger_ms);
    }
};

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(hwnd, message, wparam, lparam);
}

HWND MakeWindow(int width)
{
    return CreateWindowEx(0, "ProcessEndTestClass", "ending", WS_POPUP, 0, 0, width, 30, nullptr, nullptr, nullptr,
                          nullptr);
}

DWORD OwnWindowAndEnd(LPVOID param)
{
    thread_local Gone gone;
    (void)gone;
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    HWND hwnd = MakeWindow(50);
    *static_cast<HWND*>(param) = hwnd;
    thread_local KeptDC kept;
    kept.hwnd = hwnd;
    kept.hdc = GetDC(hwnd);
    thread_local Lingering lingering;
    (void)lingering;
    return hwnd && kept.hdc ? 0 : 1;
}

// Unwritten bytes of a stream are written by the C library after every static destructor of the
// program and its libraries has run, just before the process ends: the latest a program can act.
// Whether a window's pixels are left in the session: a process that ends normally takes the
// files of its windows (and of the surface it kept for the next one) with it.
bool SurfacesLeft()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(g_root) + "/desktop", ignored))
        if (entry.path().filename().string().rfind("s.", 0) == 0)
            return true;
    return false;
}

ssize_t AtTheVeryEnd(void*, const char*, size_t size)
{
    g_ending.store(true, std::memory_order_relaxed);
    Pause(g_thread_gone, 10000);
    const bool left = SurfacesLeft();
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    if (left) {
        static const char kSaid[] = "window surfaces left in the session\n";
        [[maybe_unused]] ssize_t n = write(2, kSaid, sizeof kSaid - 1);
        _exit(9);
    }
    return static_cast<ssize_t>(size);
}

void HookTheVeryEnd()
{
    cookie_io_functions_t functions{};
    functions.write = AtTheVeryEnd;
    FILE* stream = fopencookie(nullptr, "w", functions);
    setvbuf(stream, nullptr, _IOFBF, 16);
    std::fputc('.', stream);
}

bool MakeSession()
{
    if (!mkdtemp(g_root))
        return false;
    const std::string root = g_root;
    mkdir((root + "/desktop").c_str(), 0700);
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    setenv("ZUNT_KERNEL_OBJECTS", (root + "/objects").c_str(), 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool joined = argc == 2 && std::strcmp(argv[1], "joined") == 0;
    if (!joined && !(argc == 2 && std::strcmp(argv[1], "unjoined") == 0)) {
        std::fprintf(stderr, "usage: %s joined|unjoined\n", argv[0]);
        return 2;
    }
    if (!MakeSession())
        return 2;
    HookTheVeryEnd();
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "ProcessEndTestClass";
    if (!RegisterClass(&wc))
        return 3;
    // A destroyed window leaves its surface behind for the next one of its size, which the
    // thread's window is not: the surface is still kept when the process ends.
    DestroyWindow(MakeWindow(40));

    // A joined thread is waited for; one left running holds its clean-up until the process ends.
    g_linger_ms = joined ? 1000 : 10000;
    HWND hwnd = nullptr;
    HANDLE thread = CreateThread(nullptr, 0, OwnWindowAndEnd, &hwnd, 0, nullptr);
    if (!thread)
        return 4;
    if (joined) {
        if (WaitForSingleObject(thread, 30000) != WAIT_OBJECT_0)
            return 5;
        DWORD code = 1;
        if (!GetExitCodeThread(thread, &code) || code != 0)
            return 6;
        // Its clean-up is over: nothing of it is left to go while the process ends.
        if (IsWindow(hwnd) || !g_thread_gone.load(std::memory_order_relaxed))
            return 7;
    } else {
        Pause(g_lingering, 30000);
        if (!g_lingering.load(std::memory_order_relaxed))
            return 8;
    }
    CloseHandle(thread);
    return 0;
}
