// SendMessage round trips: within a thread, between two threads, between two processes, and
// the Unix-socket ping-pong that bounds the last from below.

#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace win;

extern char** environ;

namespace {

LRESULT Echo(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER)
        return lparam + 1;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

HWND EchoWindow()
{
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = Echo;
        wc.lpszClassName = "BenchEcho";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowEx(0, "BenchEcho", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

void RunLoop()
{
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
}

void BM_SendSameThread(benchmark::State& state)
{
    HWND hwnd = EchoWindow();
    LPARAM v = 0;
    for (auto _ : state)
        v = SendMessage(hwnd, WM_USER, 0, v);
    benchmark::DoNotOptimize(v);
    DestroyWindow(hwnd);
}
BENCHMARK(BM_SendSameThread);

DWORD ServeThread(LPVOID param)
{
    *static_cast<HWND*>(param) = EchoWindow();
    RunLoop();
    return 0;
}

void BM_SendOtherThread(benchmark::State& state)
{
    HWND hwnd = nullptr;
    HANDLE thread = CreateThread(nullptr, 0, ServeThread, &hwnd, 0, nullptr);
    while (!__atomic_load_n(&hwnd, __ATOMIC_ACQUIRE))
        Sleep(1);
    LPARAM v = 0;
    for (auto _ : state)
        v = SendMessage(hwnd, WM_USER, 0, v);
    PostMessage(hwnd, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
BENCHMARK(BM_SendOtherThread)->UseRealTime();

// The echo server of the process benchmark: this program started again with kServeArgument.
constexpr const char* kServeArgument = "--serve-echo";

void BM_SendOtherProcess(benchmark::State& state)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
    char self[] = "/proc/self/exe";
    char serve[] = "--serve-echo";
    char* argv[] = {self, serve, nullptr};
    pid_t child = -1;
    posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    HWND hwnd = nullptr;
    [[maybe_unused]] ssize_t n = read(ready[0], &hwnd, sizeof hwnd);
    close(ready[0]);
    LPARAM v = 0;
    for (auto _ : state)
        v = SendMessage(hwnd, WM_USER, 0, v);
    PostMessage(hwnd, WM_QUIT, 0, 0);
    waitpid(child, nullptr, 0);
}
BENCHMARK(BM_SendOtherProcess)->UseRealTime();

void BM_UnixSocketPingPong(benchmark::State& state)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        char c;
        while (read(fds[1], &c, 1) == 1 && write(fds[1], &c, 1) == 1) {
        }
        _exit(0);
    }
    close(fds[1]);
    char c = 'x';
    for (auto _ : state) {
        [[maybe_unused]] ssize_t a = write(fds[0], &c, 1);
        [[maybe_unused]] ssize_t b = read(fds[0], &c, 1);
    }
    close(fds[0]);
    waitpid(child, nullptr, 0);
}
BENCHMARK(BM_UnixSocketPingPong)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == kServeArgument) {
        HWND hwnd = EchoWindow();
        [[maybe_unused]] ssize_t n = write(1, &hwnd, sizeof hwnd);
        RunLoop();
        return 0;
    }
    char pattern[] = "/tmp/user-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
