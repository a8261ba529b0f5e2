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

#include <ZuntNotiClient/panels/CMyMiniSnabber.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace win;

namespace {

const std::string& g_root = testsupport::SessionRoot();

[[maybe_unused]] const bool g_nowhere = (noti_test::PointTheServiceNowhere(), true);

// The start is over once the foreground watcher, which begins after the main window has been shown
// and every panel made, has had its first look: with no browser in the session it folds the mini
// bar, and the width it leaves is the last thing that look changes.
bool Started(const std::vector<testsupport::WindowState>& windows)
{
    bool main_shown = false, mini_bar_folded = false;
    for (const testsupport::WindowState& w : windows) {
        main_shown |= w.cls == zunt::kNotifierWindowClass && w.visible;
        mini_bar_folded |= w.cls == CMyMiniSnabber::kClassName && w.visible &&
                           w.rect.right - w.rect.left == CMyMiniSnabber::kCollapsedWidth;
    }
    return main_shown && mini_bar_folded;
}

TEST(Flood, EveryMessageNumberFromAnotherProcessLeavesTheNotifierRunningAndUnchanged)
{
    testsupport::StandInOpener opener(g_root);
    testsupport::ChildProcess notifier({NOTIFIER_PROGRAM}, {opener.Path()});
    const auto before = testsupport::StartedWindowStates(notifier.pid(), Started);
    ASSERT_FALSE(before.empty()) << "the notifier did not finish its start";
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
