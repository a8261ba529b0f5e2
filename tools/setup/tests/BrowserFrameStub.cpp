// A window of the browser's frame class, for the tests of the updater and the uninstaller: it
// closes on WM_CLOSE as the browser does, and prints "ready" once its window is there.

#include <platform/user/User.h>

#include <cstdio>

using namespace win;

namespace {

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

int main()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "IEFrame";
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    if (!RegisterClass(&wc))
        return 1;
    HWND frame = CreateWindowEx(0, "IEFrame", "준트 홈 - Windows Internet Explorer", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                60, 40, 800, 600, nullptr, nullptr, nullptr, nullptr);
    if (!frame)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    return 0;
}
