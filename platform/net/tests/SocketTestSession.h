#pragma once

// The session of tests whose sockets notify windows, and a message loop that runs until a
// condition holds.

#include <platform/base/Tick.h>
#include <platform/user/User.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>
#include <string>

namespace net_test {

// The test program's fresh desktop session and prefix (tests/support/FreshSession.h).
class SocketTestSession : public ::testing::Environment {
public:
    void SetUp() override { (void)testsupport::SessionRoot(); }
};

// Long enough for any loopback exchange on a loaded machine; a test that needs it has failed.
inline constexpr win::DWORD kPatienceMs = 10000;

// Dispatches the thread's messages until done() holds; false when the patience ran out first.
inline bool PumpUntil(const std::function<bool()>& done, win::DWORD patience_ms = kPatienceMs)
{
    const win::DWORD start = win::GetTickCount();
    while (!done()) {
        const win::DWORD elapsed = win::GetTickCount() - start;
        if (elapsed >= patience_ms)
            return false;
        win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, patience_ms - elapsed, win::QS_ALLINPUT);
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE))
            win::DispatchMessage(&msg);
    }
    return true;
}

} // namespace net_test
