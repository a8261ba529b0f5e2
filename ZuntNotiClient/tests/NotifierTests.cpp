// The notifier's start-up, single instance, shut-down and its side of the channels, with real
// processes where another process is what the case is about.

#include "../CNotiClientApp.h"
#include "../ForegroundWatch.h"
#include "../NotiMessages.h"
#include "../window/NotiStandIns.h"
#include "ServiceNowhere.h"

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <platform/base/Tick.h>
#include <platform/registry/Registry.h>

#include <platform/user/DesktopSession.h>
#include <platform/user/User.h>
#include <shared/channels/ZuntChannels.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>
#include <tests/support/HostileMessages.h>
#include <tests/support/SlowHost.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

const std::string& g_root = testsupport::SessionRoot();

[[maybe_unused]] const bool g_nowhere = (noti_test::PointTheServiceNowhere(), true);

using Child = testsupport::ChildProcess;

HWND WaitForNotifierWindow()
{
    for (int i = 0; i < 2000; ++i) {
        if (HWND hwnd = FindWindow(zunt::kNotifierWindowClass, nullptr))
            return hwnd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

int CountNotifierWindows()
{
    int count = 0;
    EnumWindows(
        [](HWND hwnd, LPARAM p) {
            char name[64];
            GetClassName(hwnd, name, sizeof name);
            if (std::string(name) == zunt::kNotifierWindowClass)
                ++*reinterpret_cast<int*>(p);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

} // namespace

TEST(Notifier, ASecondNotifierEndsSilentlyAndAPostedQuitEndsTheFirst)
{
    Child first({NOTIFIER_PROGRAM});
    HWND hwnd = WaitForNotifierWindow();
    ASSERT_NE(hwnd, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(first.pid()));

    Child second({NOTIFIER_PROGRAM});
    EXPECT_EQ(second.WaitPumping(), 0);
    // Another desktop session of the machine: the rule holds there too.
    std::string other = g_root + "/other-desktop";
    Child third({NOTIFIER_PROGRAM}, {"ZUNT_DESKTOP=" + other});
    EXPECT_EQ(third.WaitPumping(), 0);
    // One that cannot use the folder of kernel objects cannot tell: it ends all the same.
    const std::string notAFolder = g_root + "/not-a-folder";
    std::ofstream(notAFolder).put('x');
    Child fourth({NOTIFIER_PROGRAM}, {"ZUNT_KERNEL_OBJECTS=" + notAFolder});
    EXPECT_EQ(fourth.WaitPumping(std::chrono::seconds(10)), 0);
    EXPECT_EQ(CountNotifierWindows(), 1);
    EXPECT_TRUE(IsWindow(hwnd));

    // What the updater does: WM_QUIT to every window of the class.
    ASSERT_TRUE(PostMessage(hwnd, WM_QUIT, 0, 0));
    EXPECT_EQ(first.WaitPumping(), 0);
    EXPECT_EQ(FindWindow(zunt::kNotifierWindowClass, nullptr), nullptr);
}

// A main window closed by another process ends the notifier as a quit does: before, the process
// went on with its mini bar and billboard but no tray icon, nothing could quit it, and its
// single-instance mutex kept every later notifier from starting.
TEST(Notifier, AMainWindowClosedFromOutsideEndsTheNotifierAndTheNextOneStarts)
{
    Child first({NOTIFIER_PROGRAM});
    HWND hwnd = WaitForNotifierWindow();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(first.WaitPumping(), 0);

    Child next({NOTIFIER_PROGRAM});
    hwnd = WaitForNotifierWindow();
    ASSERT_NE(hwnd, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(next.pid()));
    ASSERT_TRUE(PostMessage(hwnd, WM_QUIT, 0, 0));
    EXPECT_EQ(next.WaitPumping(), 0);
}

TEST(Notifier, EveryChannelMessageFromAnotherProcessWithAnyParametersLeavesItRunning)
{
    // This process is the other one: registered and application messages reach the notifier as
    // plain numbers, whatever its windows take them for.
    Child notifier({NOTIFIER_PROGRAM});
    HWND hwnd = WaitForNotifierWindow();
    ASSERT_NE(hwnd, nullptr);
    // The sign-ins, the update check and the options sheet may open a box or the sheet, which a
    // send would wait on until someone closed it: those are posted only.
    const char* const modal[] = {zunt::kWmzLogin, zunt::kWmzRelogin, zunt::kWmzUpdate, zunt::kWmzOpenOption};
    std::vector<testsupport::HostileDelivery> deliveries;
    for (const char* name :
         {zunt::kWmzCapture, zunt::kWmzIsLogin, zunt::kWmzCloseMsgBox, zunt::kWmzOpenNewPost, zunt::kWmzOpenOption,
          zunt::kWmzLogout, zunt::kWmzGetZuntId, zunt::kWmzShowAlertMessage, zunt::kWmzMiniSnabberShow,
          zunt::kWmzChangeOption, zunt::kWmzRemoveSchText, zunt::kWmzLoginSuccess, zunt::kWmzOpenMyZunt,
          zunt::kWmzMiniSnabber, zunt::kWmzLogin, zunt::kWmzRelogin, zunt::kWmzUpdate, zunt::kWmzPacketReceived}) {
        deliveries.push_back({name, false});
        if (std::find(std::begin(modal), std::end(modal), std::string(name)) == std::end(modal))
            deliveries.push_back({name, true});
    }
    char number[16];
    for (UINT app = WM_APP + 1; app <= WM_APP + 5; ++app)
        for (bool send : {false, true}) {
            std::snprintf(number, sizeof number, "0x%X", app);
            deliveries.push_back({number, send});
        }
    EXPECT_EQ(testsupport::DeliverToAnotherProcess(hwnd, deliveries, 4), "");
    std::snprintf(number, sizeof number, "0x%X", WM_APP + 1);
    HWND tray = FindWindow("ZuntTrayIconWnd", nullptr);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(testsupport::DeliverToAnotherProcess(tray, {{number, false}, {number, true}}, 4), "");
    EXPECT_EQ(SendMessage(hwnd, WMZ_GETZUNTID, 0, 0), 0);
    // The quit comes behind every post: the notifier handled them all and ended well.
    ASSERT_TRUE(PostMessage(hwnd, WM_QUIT, 0, 0));
    EXPECT_EQ(notifier.WaitPumping(std::chrono::seconds(60)), 0) << "seed " << testsupport::HostileSeed();
}

// A packet message of another process's that waits behind a quit (the notifier stopped while
// both were posted) is one more look when the window goes: nothing is taken for a packet to
// free, whatever its numbers are, and the notifier ends well.
TEST(Notifier, APacketMessageFromAnotherProcessQueuedBehindAQuitIsNotFreedAsAPacket)
{
    const UINT packet = RegisterWindowMessage(zunt::kWmzPacketReceived);
    struct Quit {
        UINT message;
        WPARAM wparam;
    } const quits[] = {{WM_QUIT, 0}, {WM_COMMAND, CTrayIcon::kQuit}};
    for (const Quit& quit : quits) {
        Child notifier({NOTIFIER_PROGRAM});
        HWND hwnd = WaitForNotifierWindow();
        ASSERT_NE(hwnd, nullptr);
        ASSERT_EQ(kill(notifier.pid(), SIGSTOP), 0);
        EXPECT_TRUE(PostMessage(hwnd, quit.message, quit.wparam, 0));
        for (WPARAM number : {WPARAM{0x1000}, WPARAM{0x10}, ~WPARAM{0} - 7})
            EXPECT_TRUE(PostMessage(hwnd, packet, number, static_cast<LPARAM>(number)));
        ASSERT_EQ(kill(notifier.pid(), SIGCONT), 0);
        EXPECT_EQ(notifier.WaitPumping(std::chrono::seconds(30)), 0) << quit.message;
    }
}

// Whether the host was asked (a connection taken) within the bound.
bool AskedWithin(const testsupport::SlowHost& host, std::chrono::milliseconds bound)
{
    for (auto end = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < end;) {
        if (host.Connections() > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

HWND NotifierWindowOf(pid_t pid, std::chrono::milliseconds bound)
{
    for (auto end = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < end;) {
        if (HWND hwnd = FindWindow(zunt::kNotifierWindowClass, nullptr)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == static_cast<DWORD>(pid))
                return hwnd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

TEST(Notifier, TheRestartAfterAnUpdateLeavesOneNotifierRunning)
{
    // The old notifier's self-update waits on a host that never answers its manifest.
    constexpr char kInstallKey[] = "Software\\Orvane\\Zunt";
    testsupport::SlowHost host(testsupport::SlowHost::Kind::Silent);
    const std::string base = host.Base();
    SHSetValue(HKEY_LOCAL_MACHINE, kInstallKey, "UpdateHost", REG_SZ, base.c_str(), static_cast<DWORD>(base.size()));
    const DWORD deadline = 60000;
    SHSetValue(HKEY_LOCAL_MACHINE, kInstallKey, "RequestDeadline", REG_DWORD, &deadline, sizeof deadline);
    SHDeleteValue(HKEY_LOCAL_MACHINE, kInstallKey, "PackageVersion");
    // Only an installation with a key asks for updates; the silent host never sends anything to
    // check against it.
    const std::string key(64, '0');
    SHSetValue(HKEY_LOCAL_MACHINE, kInstallKey, "UpdateKey", REG_SZ, key.c_str(), static_cast<DWORD>(key.size()));
    Child old({NOTIFIER_PROGRAM});
    HWND hwnd = WaitForNotifierWindow();
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(AskedWithin(host, std::chrono::seconds(10)));

    // What the updater does: WM_QUIT to the notifier, then, once done, a new notifier.
    ASSERT_TRUE(PostMessage(hwnd, WM_QUIT, 0, 0));
    Child fresh({NOTIFIER_PROGRAM});
    HWND next = NotifierWindowOf(fresh.pid(), std::chrono::seconds(15));
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(old.WaitPumping(std::chrono::seconds(5)), 0);
    EXPECT_EQ(CountNotifierWindows(), next ? 1 : 0);
    if (next)
        PostMessage(next, WM_QUIT, 0, 0);
    EXPECT_EQ(fresh.WaitPumping(), 0);
    for (const char* name : {"UpdateHost", "RequestDeadline"})
        SHDeleteValue(HKEY_LOCAL_MACHINE, kInstallKey, name);
}

// However the statistics page holds its answer, the usage upload made when the main window
// closes keeps the notifier's end within the upload's deadline.
TEST(Notifier, ASilentOrDrippingStatisticsPageDelaysTheEndNoLongerThanTheUploadDeadline)
{
    using testsupport::SlowHost;
    // The rest of the shut-down, which takes seconds on a loaded machine; well below the HTTP
    // client's own time-out (30 s), which a silent page would otherwise hold the end for.
    constexpr auto kEndMargin = std::chrono::seconds(15);
    const auto deadline = std::chrono::milliseconds(UsageCounters::kUploadDeadlineMs);
    for (SlowHost::Kind kind : {SlowHost::Kind::Silent, SlowHost::Kind::Dripping}) {
        SCOPED_TRACE(kind == SlowHost::Kind::Silent ? "silent" : "dripping");
        SlowHost host(kind, 200);
        const std::string base = host.Base();
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "StatisticsBase", REG_SZ, base.c_str(),
                   static_cast<DWORD>(base.size() + 1));
        Child notifier({NOTIFIER_PROGRAM});
        HWND hwnd = WaitForNotifierWindow();
        ASSERT_NE(hwnd, nullptr);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(PostMessage(hwnd, WM_QUIT, 0, 0));
        EXPECT_EQ(notifier.WaitPumping(std::chrono::duration_cast<std::chrono::milliseconds>(deadline + kEndMargin)),
                  0);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GT(host.Connections(), 0) << "the counts (the mini bar's setting at least) were sent";
        EXPECT_GE(took, deadline);
        EXPECT_LT(took, deadline + kEndMargin);
    }
    SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "StatisticsBase", REG_SZ, noti_test::kNowhere,
               sizeof noti_test::kNowhere);
}

TEST(Notifier, ScrapsFromAnotherProcessReachTheMainWindowIntact)
{
    // The scrap form is ready (as once signed in); the member has no box yet, so only the
    // content scrap (code 1) goes to its dialog, the page addresses are dropped.
    SetStandInDialogsReady(true);
    CMyMainWindow main;
    ASSERT_TRUE(main.CreateMainWindow());
    struct Case {
        const char* code;
        const char* parity;
        const char* text;
        const char16_t* expected;
        ULONG_PTR slot;
    } cases[] = {
        {"1", "even", "AddStyledContent('<STYLE></STYLE>','본문','http://a/','제목','','w','')",
         u"AddStyledContent('<STYLE></STYLE>','본문','http://a/','제목','','w','')", 1},
        {"1", "odd", "AddScrappedUrl('http://a/','t')", u"AddScrappedUrl('http://a/','t')Z", 1},
        {"3", "even", "AddScrappedUrl('http://a/','t')", u"", 3},
        {"2", "even", "SetRssUrl('http://b/')", u"", 2},
    };
    for (const Case& c : cases) {
        Child sender({SCRAP_SENDER, c.code, c.parity, c.text});
        EXPECT_EQ(sender.WaitPumping(), 0) << c.code;
        EXPECT_EQ(main.PendingScrap(c.slot).text, c.expected) << c.code;
    }
    SetStandInDialogsReady(false);
    // Codes other than 1 to 3 are ignored and still answered 0.
    Child other({SCRAP_SENDER, "4", "even", "x"});
    EXPECT_EQ(other.WaitPumping(), 0);
    main.DestroyWindow();
}

TEST(Notifier, ChannelMessagesAnswerFromTheSignedOutState)
{
    CMyMainWindow main;
    ASSERT_TRUE(main.CreateMainWindow());
    ShowWindow(main, SW_HIDE); // closed to the tray
    EXPECT_EQ(SendMessage(main, WMZ_ISLOGIN, 1, 0), 0);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_EQ(SendMessage(main, WMZ_ISLOGIN, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(SendMessage(main, WMZ_GETZUNTID, 0, 0), 0);
    SendMessage(main, WMZ_LOGOUT, 1, 0);
    EXPECT_EQ(main.ConnectionState(), 103);
    SendMessage(main, WMZ_LOGOUT, 0, 0);
    EXPECT_EQ(main.ConnectionState(), 101);
    main.DestroyWindow();
}

TEST(Notifier, TheVersionCodeFollowsTheSystemVersion)
{
    struct Case {
        const char* version;
        int code;
    } cases[] = {{"5.1.2600 2", 2001}, {"5.2.3790 2", 0},  {"4.0.1381 2", 4},  {"5.0.2195 2", 2000},
                 {"3.51.1057 2", 51},  {"6.1.7601 2", 2001}, {"4.10.1998 1", 98}, {"4.90.3000 1", 99},
                 {"4.0.950 1", 95},    {"3.10.0 0", 32},     {"5.1.0 3", 0}};
    for (const Case& c : cases) {
        desktop::SetSetting("os-version", c.version);
        EXPECT_EQ(CNotiClientApp::GetOSVersion(), c.code) << c.version;
    }
    desktop::SetSetting("os-version", "");
}

TEST(Notifier, TheShutDownCoreRunsOnceWhicheverRoadMeetsItFirst)
{
    CNotiClientApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(FindWindow(zunt::kNotifierWindowClass, nullptr), nullptr);
    // A second start in the same machine ends at the mutex, stopping only what it started.
    CNotiClientApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.ExitInstance(), 0);
    EXPECT_EQ(second.ShutdownCoreRuns(), 0);

    PostQuitMessage(0);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.ShutdownCoreRuns(), 1); // met in PreTranslateMessage
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(app.ShutdownCoreRuns(), 1);
    EXPECT_EQ(FindWindow(zunt::kNotifierWindowClass, nullptr), nullptr);
}

// One process holds one notifier in its life: the case runs in a process of its own, which the
// test bounds.
TEST(Notifier, TheShutDownAnswersTheForegroundWatchersSendWhileItWaitsForIt)
{
    if (!std::getenv("ZUNT_TEST_OWN_NOTIFIER")) {
        Child own({"/proc/self/exe", "--gtest_filter=Notifier.TheShutDownAnswersTheForegroundWatchersSendWhileItWaitsForIt"},
                  {"ZUNT_TEST_OWN_NOTIFIER=1"});
        EXPECT_EQ(own.WaitPumping(std::chrono::seconds(30)), 0) << own.output();
        return;
    }
    CNotiClientApp app;
    ASSERT_TRUE(app.InitInstance());
    MiniBarEnabled() = true;
    MiniBarCollapseState() = kMiniExpanded;
    // With no browser open, the watcher's next look folds the bar and asks the main window to,
    // and this thread reads no message until the shut-down: the watcher is in its send then.
    const DWORD start = GetTickCount();
    while (MiniBarCollapseState() == kMiniExpanded && GetTickCount() - start < 5000)
        Sleep(10);
    ASSERT_EQ(MiniBarCollapseState().load(), kMiniCollapsedByWatcher);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(FindWindow(zunt::kNotifierWindowClass, nullptr), nullptr);
}
