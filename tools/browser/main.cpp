// The browser stand-in: browser [--window LEFT,TOP,WIDTH,HEIGHT] [address]. One window to begin
// with; Ctrl+N opens another in the same process, in the same place. Ends when its last window
// closes.

#include "BrowserFrame.h"

#include <platform/com/Com.h>
#include <platform/framework/SignalQuit.h>
#include <platform/user/User.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace win;

namespace {

bool ParsePlacement(const char* text, RECT* rect)
{
    int left = 0, top = 0, width = 0, height = 0;
    char end = 0;
    if (std::sscanf(text, "%d,%d,%d,%d%c", &left, &top, &width, &height, &end) != 4 || width <= 0 || height <= 0)
        return false;
    *rect = {left, top, left + width, top + height};
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int next = 1;
    if (argc > 2 && std::strcmp(argv[1], "--window") == 0) {
        RECT placement{};
        if (!ParsePlacement(argv[2], &placement)) {
            std::fprintf(stderr, "browser: --window takes LEFT,TOP,WIDTH,HEIGHT\n");
            return 2;
        }
        browser::BrowserFrame::SetPlacement(placement);
        next = 3;
    }
    if (CoInitialize(nullptr) != S_OK)
        return 1;
    // Ended by a signal, even while its first window is still being made, the browser leaves as
    // its last window would let it: its engine's profile goes with the exit handlers.
    fw::SignalQuit::Watch();
    if (!browser::BrowserFrame::Open(argc > next ? argv[next] : "about:blank")) {
        fw::SignalQuit::Stop();
        CoUninitialize();
        return 1;
    }
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (browser::BrowserFrame::PreTranslate(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // A quit from outside (a signal) leaves windows open: they go as closed ones would, so that
    // what they hold (the page, the band, the controls) is let go before the exit.
    browser::BrowserFrame::QuitWithLastFrame(false);
    const std::vector<browser::BrowserFrame*> open = browser::BrowserFrame::Frames();
    for (browser::BrowserFrame* frame : open)
        DestroyWindow(frame->m_hWnd);
    fw::SignalQuit::Stop();
    CoUninitialize();
    return static_cast<int>(msg.wParam);
}
