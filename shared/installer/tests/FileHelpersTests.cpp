#include "InstallerTestFixture.h"

#include <shared/installer/FileHelpers.h>

#include <platform/base/Errors.h>
#include <platform/com/Com.h>
#include <platform/com/ComErrors.h>
#include <platform/registry/Registry.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>

#include <filesystem>
#include <thread>

namespace installertest {
namespace {

using FileHelpersTest = InstallerTest;

TEST_F(FileHelpersTest, CreateDirectoryTreeMakesEveryMissingParent)
{
    ASSERT_TRUE(win::CreateDirectory("C:\\a", nullptr));
    EXPECT_TRUE(CreateDirectoryTree("C:\\a\\b\\c\\"));
    EXPECT_TRUE(std::filesystem::is_directory(Local("C:\\a\\b\\c")));
    // Everything present: the walk up to the root still answers true.
    EXPECT_TRUE(CreateDirectoryTree("C:\\a\\b\\c"));
}

TEST_F(FileHelpersTest, CreateDirectoryTreeRefusesRootsAndLongPaths)
{
    EXPECT_FALSE(CreateDirectoryTree("C:\\"));
    EXPECT_FALSE(CreateDirectoryTree(("C:\\" + std::string(300, 'x')).c_str()));
}

TEST_F(FileHelpersTest, FileVersionFromTheVersionBlock)
{
    std::string path = win::ToWindowsPath(COMPONENT_V2_PATH);
    win::DWORD high = 0;
    win::DWORD low = 0;
    ASSERT_TRUE(GetFileVersionNumbers(path.c_str(), &high, &low));
    EXPECT_EQ(FormatVersionString(high, low), "2.0.0.3");
    WriteLocal("C:\\plain.txt", "no version here");
    EXPECT_FALSE(GetFileVersionNumbers("C:\\plain.txt", &high, &low));
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 0u);
}

TEST_F(FileHelpersTest, FormatVersionStringSplitsBothWords)
{
    EXPECT_EQ(FormatVersionString(0x00010002, 0x00030004), "1.2.3.4");
    EXPECT_EQ(FormatVersionString(0xFFFF0000, 0x0000FFFF), "65535.0.0.65535");
}

TEST(FileHelpers, WithBackslashEndsAFolderAndLeavesNoFolderAsItIs)
{
    const struct {
        const char* folder;
        const char* joined;
    } cases[] = {
        {"C:\\Program Files\\Zunt", "C:\\Program Files\\Zunt\\"},
        {"C:\\Program Files\\Zunt\\", "C:\\Program Files\\Zunt\\"},
        {"C:", "C:\\"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithBackslash(c.folder), c.joined) << '"' << c.folder << '"';
}

TEST_F(FileHelpersTest, PlainFileSize)
{
    WriteLocal("C:\\dir\\five.bin", "12345");
    EXPECT_EQ(GetPlainFileSize("C:\\dir\\five.bin"), 5u);
    EXPECT_EQ(GetPlainFileSize("C:\\dir"), 0u);
    EXPECT_EQ(GetPlainFileSize("C:\\dir\\missing.bin"), 0xFFFFFFFFu);
}

TEST_F(FileHelpersTest, MarkProgramRunnableGivesElfFilesTheirExecuteBits)
{
    namespace fs = std::filesystem;
    WriteLocal("C:\\prog.exe", std::string("\x7f" "ELF\x02\x01\x01", 7));
    WriteLocal("C:\\page.htm", "<html></html>");
    for (const char* name : {"C:\\prog.exe", "C:\\page.htm"})
        fs::permissions(Local(name), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(MarkProgramRunnable("C:\\prog.exe"));
    EXPECT_TRUE(MarkProgramRunnable("C:\\page.htm"));
    EXPECT_EQ(fs::status(Local("C:\\prog.exe")).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(fs::status(Local("C:\\page.htm")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(MarkProgramRunnable("C:\\missing.exe"));
}

TEST_F(FileHelpersTest, RegisterServerDllCallsTheEntryPoints)
{
    std::string path = win::ToWindowsPath(COMPONENT_V1_PATH);
    EXPECT_EQ(RegisterServerDll(path.c_str(), win::TRUE), win::S_OK);
    EXPECT_EQ(Registrations(), 1u);
    EXPECT_EQ(RegisterServerDll(path.c_str(), win::FALSE), win::S_OK);
    EXPECT_EQ(Registrations(), 0u);
}

win::DWORD CallerHadOle()
{
    win::DWORD had = 2;
    win::DWORD size = sizeof had;
    win::SHGetValue(win::HKEY_CLASSES_ROOT, "InstallerTest.Component", "CallerHadOle", nullptr, &had, &size);
    return had;
}

TEST_F(FileHelpersTest, RegisterServerDllHoldsOleUpForTheCallOnly)
{
    std::string path = win::ToWindowsPath(COMPONENT_V1_PATH);
    std::thread([&] {
        EXPECT_EQ(RegisterServerDll(path.c_str(), win::TRUE), win::S_OK);
        EXPECT_EQ(CallerHadOle(), 1u);
        // Uninitialised again: the thread's next initialisation is its first.
        EXPECT_EQ(win::OleInitialize(nullptr), win::S_OK);
        win::OleUninitialize();
    }).join();
}

TEST_F(FileHelpersTest, RegisterServerDllOnAMultithreadedThreadRunsNoCode)
{
    std::string path = win::ToWindowsPath(COMPONENT_V1_PATH);
    std::thread([&] {
        ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
        EXPECT_EQ(RegisterServerDll(path.c_str(), win::TRUE), win::RPC_E_CHANGED_MODE);
        win::CoUninitialize();
    }).join();
    EXPECT_EQ(Registrations(), 0u);
}

TEST_F(FileHelpersTest, RegisterServerDllFailsWithoutEntryPointOrLibrary)
{
    std::string plain = win::ToWindowsPath(PLAIN_MODULE_PATH);
    EXPECT_EQ(RegisterServerDll(plain.c_str(), win::TRUE), win::E_FAIL);
    // The library was freed again: no module of that name stays loaded.
    EXPECT_EQ(win::GetModuleHandle(plain.c_str()), nullptr);
    EXPECT_EQ(RegisterServerDll("C:\\missing.dll", win::TRUE), win::E_FAIL);
}

} // namespace
} // namespace installertest
