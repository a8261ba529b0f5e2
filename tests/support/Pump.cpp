#include "Pump.h"

#include <platform/base/Tick.h>
#include <platform/user/User.h>

namespace testsupport {

using namespace win;

bool PumpUntil(const std::function<bool()>& done, DWORD patience_ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > patience_ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        for (MSG msg; !done() && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return true;
}

} // namespace testsupport
