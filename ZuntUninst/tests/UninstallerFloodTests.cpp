// The running uninstaller, at its confirmation, against a second process of its session that
// sends and posts every message number below 0x2000 to each kind of its windows: no message of
// another process confirms the removal for the member.

#include <ZuntUninst/UninstallRecords.h>

#include <shared/installer/InstallRecord.h>
#include <shared/installer/UninstallEntry.h>

#include <platform/kernel/Path.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>
#include <tests/support/HostileMessages.h>
#include <tests/support/ProcessWindows.h>
#include <tests/support/StandInOpener.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

using namespace win;
namespace fs = std::filesystem;

namespace {

const std::string& g_root = testsupport::SessionRoot();

constexpr char kFolder[] = "C:\\Program Files\\Zunt";
constexpr char kFile[] = "C:\\Program Files\\Zunt\\A.exe";

bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

TEST(UninstallerFlood, EveryMessageNumberFromAnotherProcessLeavesTheConfirmationOpenAndNothingRemoved)
{
    // One recorded file of the installation, and the entry of the machine's list of programs.
    const std::string record = std::string(kWebInstallerKeyPath) + kUninstallPackage + "\\A.exe";
    const std::string entry = std::string(kUninstallKeyPath) + "\\" + kUninstallPackage;
    WriteMachineText(kInstallKeyPath, kTivaroPathValue, kFolder);
    const DWORD remove = 0;
    SHSetValue(HKEY_LOCAL_MACHINE, record.c_str(), "Type", REG_DWORD, &remove, sizeof remove);
    SHSetValue(HKEY_LOCAL_MACHINE, record.c_str(), "Uninstall", REG_DWORD, &remove, sizeof remove);
    WriteMachineText(record, "TargetPath", std::string(kFolder) + "\\");
    WriteMachineText(entry, "DisplayName", "Zunt");
    const std::string file = ToLinuxPath(kFile).value();
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "x";

    testsupport::StandInOpener opener(g_root);
    testsupport::ChildProcess uninstaller({UNINSTALLER_PROGRAM}, {opener.Path()});
    // A dialog is shown once its controls are made: the confirmation shown is the start done.
    const auto before = testsupport::StartedWindowStates(uninstaller.pid(), testsupport::ShowsWindow("#32770", "준트스내버 제거"));
    ASSERT_FALSE(before.empty()) << "the uninstaller did not ask";
    const HWND confirmation = FindWindow("#32770", "준트스내버 제거");
    ASSERT_NE(confirmation, nullptr);
    ASSERT_TRUE(IsWindowVisible(confirmation));

    EXPECT_EQ(testsupport::FloodEachKindOfWindow(HOSTILE_FLOOD, before, std::chrono::seconds(150)), "");

    ASSERT_EQ(kill(uninstaller.pid(), 0), 0) << "the uninstaller ended";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeout(confirmation, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
    for (const std::string& change : testsupport::WindowChanges(before, testsupport::WindowStates(uninstaller.pid())))
        ADD_FAILURE() << change;
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(KeyExists(record));
    EXPECT_TRUE(KeyExists(entry));
    EXPECT_EQ(opener.Opened(), "");
    uninstaller.Kill();
}

} // namespace
