// The running notifier against a second process of its session that sends and posts every message
// number below 0x2000 to each kind of its windows, controls included.

#include <ZuntNotiClient/tests/ServiceNowhere.h>
#include <platform/user/User.h>
#include <shared/channels/ZuntChannels.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>
#include <tests/support/HostileMessages.h>
#include <tests/support/ProcessWindows.h>
#include <tests/support/StandInOpener.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

using namespace win;

namespace {

const std::string& g_root = testsupport::SessionRoot();

[[maybe_unused]] const bool g_nowhere = (noti_test::PointTheServiceNowhere(), true);

TEST(Flood, EveryMessageNumberFromAnotherProcessLeavesTheNotifierRunningAndUnchanged)
{
    testsupport::StandInOpener opener(g_root);
    testsupport::ChildProcess notifier({NOTIFIER_PROGRAM}, {opener.Path()});
    const auto before = testsupport::SettledWindowStates(notifier.pid());
    ASSERT_FALSE(before.empty());
    HWND main = FindWindow(zunt::kNotifierWindowClass, nullptr);
    ASSERT_NE(main, nullptr);
    const UINT is_login = RegisterWindowMessage(zunt::kWmzIsLogin);
    DWORD_PTR signed_in = 0;
    ASSERT_TRUE(SendMessageTimeout(main, is_login, 1, 0, SMTO_NORMAL, 10000, &signed_in));

    EXPECT_EQ(testsupport::FloodEachKindOfWindow(HOSTILE_FLOOD, before, std::chrono::seconds(600)), "");

    ASSERT_EQ(kill(notifier.pid(), 0), 0) << "the notifier ended";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    DWORD_PTR still_signed_in = 0;
    EXPECT_TRUE(SendMessageTimeout(main, is_login, 1, 0, SMTO_NORMAL, 10000, &still_signed_in));
    EXPECT_EQ(still_signed_in, signed_in);
    for (const std::string& change : testsupport::WindowChanges(before, testsupport::WindowStates(notifier.pid())))
        ADD_FAILURE() << change;
    std::printf("opened by the flood's commands:\n%s", opener.Opened().c_str());
    PostMessage(main, WM_QUIT, 0, 0);
    EXPECT_EQ(notifier.WaitPumping(std::chrono::seconds(60)), 0);
}

} // namespace
