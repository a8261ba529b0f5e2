#pragma once

// A desktop session and a prefix of the test's own under a temporary folder, for tests whose
// sockets notify windows; and a message loop that runs until a condition holds.

#include <platform/base/Tick.h>
#include <platform/user/User.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace net_test {

class SocketTestSession : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/socket-tests-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        setenv("ZUNT_DESKTOP", (m_root + "/desktop").c_str(), 1);
        setenv("ZUNT_PREFIX", (m_root + "/prefix").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

private:
    std::string m_root;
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
