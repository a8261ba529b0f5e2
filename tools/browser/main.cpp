// The browser stand-in: browser [address]. One window to begin with; Ctrl+N opens another in
// the same process. Ends when its last window closes.

#include "BrowserFrame.h"

#include <platform/com/Com.h>
#include <platform/user/User.h>

using namespace win;

int main(int argc, char** argv)
{
    if (CoInitialize(nullptr) != S_OK)
        return 1;
    if (!browser::BrowserFrame::Open(argc > 1 ? argv[1] : "about:blank")) {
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
    CoUninitialize();
    return static_cast<int>(msg.wParam);
}
