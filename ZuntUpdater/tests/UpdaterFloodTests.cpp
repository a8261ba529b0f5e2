// The running updater, at its first question, against a second process of its session that sends
// and posts every message number below 0x2000 to each kind of its windows: no message of another
// process answers the question for the member.

#include <shared/installer/InstallRecord.h>
#include <shared/installer/ManifestSignature.h>

#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>
#include <tests/support/HostileMessages.h>
#include <tests/support/ProcessWindows.h>
#include <tests/support/SlowHost.h>
#include <tests/support/StandInOpener.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

using namespace win;

namespace {

const std::string& g_root = testsupport::SessionRoot();

constexpr DWORD kInstalledPackage = 7;

void SetInstallation(const std::string& update_host)
{
    WriteMachineText(kInstallKeyPath, kUpdateHostValue, update_host);
    // A key to check the manifest with, so that the manifest is asked for; none comes to be checked.
    WriteMachineText(kInstallKeyPath, kUpdateKeyValue, std::string(2 * kEd25519KeyBytes, '5'));
    // Past the test's length: only what the flood did could end a held request.
    const DWORD deadline_ms = 3600 * 1000;
    SHSetValue(HKEY_LOCAL_MACHINE, kInstallKeyPath, kRequestDeadlineValue, REG_DWORD, &deadline_ms, sizeof deadline_ms);
    SHSetValue(HKEY_LOCAL_MACHINE, kInstallKeyPath, kPackageVersionValue, REG_DWORD, &kInstalledPackage,
               sizeof kInstalledPackage);
}

template <typename Found> auto WaitFor(Found found)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto result = found();
    while (!result && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        result = found();
    }
    return result;
}

// The first visible window of the process with that title, once it is there.
HWND WaitForWindow(pid_t pid, const std::string& title)
{
    return WaitFor([&]() -> HWND {
        for (const testsupport::WindowState& w : testsupport::WindowStates(pid))
            if (w.visible && w.title == title)
                return w.hwnd;
        return nullptr;
    });
}

TEST(UpdaterFlood, EveryMessageNumberFromAnotherProcessLeavesTheQuestionOpenAndNothingUpdated)
{
    // Were the update started, it would ask the discard port, where nothing listens.
    SetInstallation("http://127.0.0.1:9");
    testsupport::StandInOpener opener(g_root);
    testsupport::ChildProcess updater({UPDATER_PROGRAM}, {opener.Path()});
    // A dialog is shown once its controls are made: the question shown is the start done.
    const auto before = testsupport::StartedWindowStates(updater.pid(), testsupport::ShowsWindow("#32770", "ZuntSnabber Update..."));
    ASSERT_FALSE(before.empty()) << "the updater did not ask";
    const HWND question = FindWindow("#32770", "ZuntSnabber Update...");
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(IsWindowVisible(question));

    EXPECT_EQ(testsupport::FloodEachKindOfWindow(HOSTILE_FLOOD, before, std::chrono::seconds(150)), "");

    ASSERT_EQ(kill(updater.pid(), 0), 0) << "the updater ended";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(question, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    // The question still waits: no progress window came, and the dialog was not hidden for one.
    for (const std::string& change : testsupport::WindowChanges(before, testsupport::WindowStates(updater.pid())))
        ADD_FAILURE() << change;
    EXPECT_EQ(ReadMachineNumber(kInstallKeyPath, kPackageVersionValue), kInstalledPackage);
    EXPECT_EQ(opener.Opened(), "");
    updater.Kill();
}

TEST(UpdaterFlood, EveryMessageNumberFromAnotherProcessLeavesTheProgressWaitingAndNothingUpdated)
{
    // The host answers the request for the manifest a byte a second, so that it neither ends nor
    // stalls for the run to give up: the progress window stays.
    testsupport::SlowHost host(testsupport::SlowHost::Kind::Dripping, 1000);
    SetInstallation(host.Base());
    testsupport::StandInOpener opener(g_root);
    testsupport::ChildProcess updater({UPDATER_PROGRAM}, {opener.Path()});
    const HWND question = WaitForWindow(updater.pid(), "ZuntSnabber Update...");
    ASSERT_NE(question, nullptr);
    const HWND update = FindWindowEx(question, nullptr, "Button", "Update");
    ASSERT_NE(update, nullptr);
    PostMessage(update, BM_CLICK, 0, 0);
    const HWND progress = WaitForWindow(updater.pid(), "준트스내버 업데이트 중 ...");
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(WaitFor([&] { return host.Connections() == 1; }));
    // The run asks the host only after its progress window is made and shown with its first text.
    const auto before = testsupport::WindowStates(updater.pid());

    EXPECT_EQ(testsupport::FloodEachKindOfWindow(HOSTILE_FLOOD, before, std::chrono::seconds(150)), "");

    ASSERT_EQ(kill(updater.pid(), 0), 0) << "the updater ended";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(progress, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    // Still waiting for the same request: not cancelled, not asked again, no outcome shown.
    for (const std::string& change : testsupport::WindowChanges(before, testsupport::WindowStates(updater.pid())))
        ADD_FAILURE() << change;
    EXPECT_EQ(host.Connections(), 1);
    EXPECT_EQ(ReadMachineNumber(kInstallKeyPath, kPackageVersionValue), kInstalledPackage);
    EXPECT_EQ(opener.Opened(), "");
    updater.Kill();
}

} // namespace
