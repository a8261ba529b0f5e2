// Another process of the session with an icon in the tray, until it is killed.

#include <platform/shell/Shell.h>
#include <platform/user/User.h>

#include <cstdio>
#include <vector>

using namespace win;

// Runs as a separate process that keeps one tray icon alive. It creates a hidden popup, adds icon
// 7 with the tip "helper", and exits with 1 if that fails. Otherwise it prints "ready" and its
// window handle in decimal, flushed so the waiting parent reads it at once, then pumps messages
// until it is killed.
int main()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ShellTestHelper";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "ShellTestHelper", "helper", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::uint32_t> pixels(16 * 16, 0xFF2A62C8);
    NOTIFYICONDATA data;
    data.hWnd = hwnd;
    data.uID = 7;
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = CreateIconFromPixels(16, 16, pixels.data());
    std::snprintf(data.szTip, sizeof data.szTip, "helper");
    if (!Shell_NotifyIcon(NIM_ADD, &data))
        return 1;
    std::printf("ready %llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    std::fflush(stdout);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    return 0;
}
