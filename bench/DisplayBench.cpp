// `desktop show` against an X server of its own (Xvfb): how long a repaint of a 300×200 area of a
// window takes to reach the display, and an X pointer move to reach the window's procedure.

#include <platform/base/Tick.h>
#include <platform/gdi/Gdi.h>
#include <platform/user/User.h>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace win;

extern char** environ;

namespace {

constexpr RECT kWindow{100, 100, 500, 400};
COLORREF g_fill = RGB(40, 90, 160);
POINT g_last_move{-1, -1};

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        HBRUSH brush = CreateSolidBrush(g_fill);
        FillRect(hdc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_MOUSEMOVE)
        g_last_move = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    return DefWindowProc(hwnd, message, wparam, lparam);
}

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

pid_t Spawn(std::vector<std::string> argv, int out_fd = -1)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct World {
    pid_t server = -1, show = -1;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    HWND hwnd = nullptr;
};

World* g_world = nullptr;

std::uint32_t DisplayPixel(int x, int y)
{
    auto cookie = xcb_get_image(g_world->c, XCB_IMAGE_FORMAT_Z_PIXMAP, g_world->root, static_cast<int16_t>(x),
                                static_cast<int16_t>(y), 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(g_world->c, cookie, nullptr);
    std::uint32_t p = reply ? *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply)) & 0xFFFFFFu : 0;
    std::free(reply);
    return p;
}

std::uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

void BM_RepaintReachesDisplay(benchmark::State& state)
{
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        g_fill = toggle ? RGB(210, 120, 40) : RGB(40, 90, 160);
        RECT area{50, 50, 350, 250};
        InvalidateRect(g_world->hwnd, &area, TRUE);
        UpdateWindow(g_world->hwnd);
        DWORD start = GetTickCount();
        while (DisplayPixel(kWindow.left + 200, kWindow.top + 150) != Rgb(g_fill) && GetTickCount() - start < 2000) {
        }
    }
}
BENCHMARK(BM_RepaintReachesDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PointerReachesWindow(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state) {
        int x = 100 + (step++ % 100);
        xcb_test_fake_input(g_world->c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, g_world->root,
                            static_cast<int16_t>(kWindow.left + x), static_cast<int16_t>(kWindow.top + 100), 0);
        xcb_flush(g_world->c);
        DWORD start = GetTickCount();
        while (g_last_move.x != x && GetTickCount() - start < 2000) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            Pump();
        }
    }
}
BENCHMARK(BM_PointerReachesWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

bool Start(World* world, const std::string& bin)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    world->server = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                          fds[1]);
    close(fds[1]);
    char number[16] = {};
    ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0)
        return false;
    std::string display = ":" + std::to_string(std::atoi(number));
    setenv("DISPLAY", display.c_str(), 1);
    world->c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(world->c))
        return false;
    world->root = xcb_setup_roots_iterator(xcb_get_setup(world->c)).data->root;
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "DisplayBench";
    RegisterClass(&wc);
    world->hwnd = CreateWindowEx(0, "DisplayBench", "bench", WS_POPUP | WS_VISIBLE, kWindow.left, kWindow.top,
                                 kWindow.right - kWindow.left, kWindow.bottom - kWindow.top, nullptr, nullptr,
                                 nullptr, nullptr);
    UpdateWindow(world->hwnd);
    world->show = Spawn({bin + "/desktop", "show"});
    DWORD start = GetTickCount();
    while (DisplayPixel(kWindow.left + 10, kWindow.top + 10) != Rgb(g_fill) && GetTickCount() - start < 5000)
        Pump();
    return DisplayPixel(kWindow.left + 10, kWindow.top + 10) == Rgb(g_fill);
}

void Stop(World* world)
{
    for (pid_t pid : {world->show, world->server})
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    if (world->c)
        xcb_disconnect(world->c);
}

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/display-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    setenv("ZUNT_KERNEL_OBJECTS", (root + "/objects").c_str(), 1);
    std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    World world;
    g_world = &world;
    int status = 1;
    if (Start(&world, bin)) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    } else {
        std::fprintf(stderr, "display_bench: Xvfb or desktop show did not start\n");
    }
    Stop(&world);
    std::filesystem::remove_all(root);
    return status;
}
