#include "TestSupport.h"

#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Process.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace win;
using kernel_tests::LinuxPathOfPrefix;
using kernel_tests::ReadLinuxFile;

namespace {

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

const SplitCase kSplitCases[] = {
    {"", {}},
    {"prog", {"prog"}},
    {"prog a  b\tc", {"prog", "a", "b", "c"}},
    {"\"C:\\Program Files\\Zunt\\a.exe\" -f\"Zunt\"", {"C:\\Program Files\\Zunt\\a.exe", "-fZunt"}},
    {"C:\\dir\\prog.exe \"a b\" c\\d", {"C:\\dir\\prog.exe", "a b", "c\\d"}},
    {"p a\\\\\\\"b", {"p", "a\\\"b"}},    // 3 backslashes and a quote: one backslash, a quote
    {"p \"a\\\\\" b", {"p", "a\\", "b"}},  // 2 backslashes and a quote: one backslash, the quote closes
    {"p a\\\\b", {"p", "a\\\\b"}},         // backslashes not before a quote are literal
    {"p \"\"", {"p", ""}},                 // an empty quoted word
    {"p \"a\"\"b\"", {"p", "a\"b"}},       // "" inside quotes is a quote
    {"p x\"y z\"w", {"p", "xy zw"}},
    {"\"C:\\a b\\\" c", {"C:\\a b\\", "c"}}, // the program's backslashes are literal
    {"p a ", {"p", "a"}},
};

class CommandLineSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, FollowsTheRuntimeRules)
{
    EXPECT_EQ(CommandLineToArgv(GetParam().line), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineSplit, testing::ValuesIn(kSplitCases));

TEST(CommandLine, JoinedWordsSplitBackToThemselves)
{
    std::vector<std::string> words{"C:\\Program Files\\x.exe", "", "a b", "q\"uote", "end\\", "back\\\\\"s", "tab\t"};
    EXPECT_EQ(CommandLineToArgv(ArgvToCommandLine(words)), words);
}

// The helper program installed under a Windows name in the prefix (a link to the built one).
std::string install_helper(const std::string& windows_folder, const std::string& name)
{
    std::string folder = *ToLinuxPath(windows_folder);
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder + "/" + name);
    std::filesystem::create_symlink(KERNEL_TEST_HELPER, folder + "/" + name);
    return windows_folder + "\\" + name;
}

DWORD run_to_end(std::string command_line, LPCSTR directory = nullptr)
{
    PROCESS_INFORMATION info{};
    if (!CreateProcess(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, nullptr, &info))
        return 0xDEAD;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
}

} // namespace

TEST(CreateProcess, RunsAnInstalledProgramByItsWindowsPathAndCommandLine)
{
    std::string program = install_helper("C:\\Program Files\\Zunt", "ZuntHelper.exe");
    CreateDirectory("C:\\work", nullptr);
    std::string line = "\"C:\\PROGRAM FILES\\zunt\\zunthelper.exe\" args C:\\work\\out.txt \"two words\" x\\\"y";
    EXPECT_EQ(run_to_end(line, "C:\\WORK"), 0u);
    EXPECT_EQ(ReadLinuxFile(*ToLinuxPath("C:\\work\\out.txt")),
              "C:\\PROGRAM FILES\\zunt\\zunthelper.exe\nargs\nC:\\work\\out.txt\ntwo words\nx\"y\ncwd=C:\\work\n");
}

TEST(CreateProcess, ExitCodeWaitAndTermination)
{
    std::string program = install_helper("C:\\Program Files\\Zunt", "ZuntHelper.exe");
    EXPECT_EQ(run_to_end("\"" + program + "\" exit 7"), 7u);

    std::string line = "\"" + program + "\" sleep";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_NE(info.dwProcessId, GetCurrentProcessId());
    EXPECT_EQ(GetProcessId(info.hProcess), info.dwProcessId);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_TIMEOUT);
    HANDLE opened = OpenProcess(PROCESS_ALL_ACCESS, FALSE, info.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(TerminateProcess(opened, 3));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_FALSE(TerminateProcess(info.hProcess, 4));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    for (HANDLE h : {opened, info.hThread, info.hProcess})
        CloseHandle(h);
}

TEST(CreateProcess, FindsABareNameBesideTheProgramWithExeAdded)
{
    // The test program runs from the build folder (Z:\...); the helper is beside it.
    std::string own = ToWindowsPath(std::filesystem::path(KERNEL_TEST_HELPER).parent_path().string());
    std::string name = std::filesystem::path(KERNEL_TEST_HELPER).filename().string();
    EXPECT_EQ(run_to_end(name + " exit 5"), 5u);
    install_helper("C:\\windows\\system32", "SysHelper.exe");
    EXPECT_EQ(run_to_end("syshelper exit 6"), 6u);
    EXPECT_EQ(own.substr(0, 3), "Z:\\");
}

TEST(CreateProcess, FailuresAreReported)
{
    PROCESS_INFORMATION info{};
    std::string missing = "C:\\nowhere\\none.exe";
    EXPECT_FALSE(CreateProcess(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    std::string text_file = *ToLinuxPath("C:\\notaprogram.exe");
    kernel_tests::WriteLinuxFile(text_file, "plain text\n");
    chmod(text_file.c_str(), 0755);
    std::string line = "C:\\notaprogram.exe";
    EXPECT_FALSE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);

    std::string program = install_helper("C:\\Program Files\\Zunt", "ZuntHelper.exe");
    line = "\"" + program + "\" exit 0";
    EXPECT_FALSE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, "C:\\no folder", nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST(CreateProcess, EnvironmentBlockReplacesTheInheritedOne)
{
    std::string program = install_helper("C:\\Program Files\\Zunt", "ZuntHelper.exe");
    // Without ZUNT_PREFIX the helper would write into another prefix; with only it, it writes
    // here, which shows the block arrived.
    std::string block = "ZUNT_PREFIX=" + LinuxPathOfPrefix() + '\0' + "HOME=/nonexistent" + '\0' + '\0';
    std::string line = "\"" + program + "\" args C:\\env.txt";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, block.data(), nullptr, nullptr, &info));
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_TRUE(std::filesystem::exists(*ToLinuxPath("C:\\env.txt")));
}

namespace {

std::string g_url_seen;

INT_PTR remember_url(const char* url, const char* parameters, const char*, int)
{
    g_url_seen = std::string(url) + "|" + (parameters ? parameters : "");
    return 33;
}

// A stand-in for the desktop's opener, first in PATH, that records what it was asked to open.
class FakeOpener {
public:
    FakeOpener()
    {
        m_folder = kernel_tests::TestRoot() + "/bin";
        std::filesystem::create_directories(m_folder);
        m_record = kernel_tests::TestRoot() + "/opened.txt";
        std::string script = m_folder + "/xdg-open";
        kernel_tests::WriteLinuxFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + m_record + ".part' && mv '" +
                                                 m_record + ".part' '" + m_record + "'\n");
        chmod(script.c_str(), 0755);
        m_old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (m_folder + ":" + m_old_path).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", m_old_path.c_str(), 1); }
    std::string Opened()
    {
        if (!kernel_tests::WaitForLinuxFile(m_record))
            return "<nothing>";
        std::string text = ReadLinuxFile(m_record);
        std::filesystem::remove(m_record);
        return text;
    }

private:
    std::string m_folder;
    std::string m_record;
    std::string m_old_path;
};

} // namespace

TEST(ShellExecute, StartsProgramsWithParametersAndDirectory)
{
    std::string program = install_helper("C:\\Program Files\\Zunt", "ZuntHelper.exe");
    CreateDirectory("C:\\shell", nullptr);
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecute(nullptr, "open", program.c_str(), "args C:\\shell\\out.txt \"p q\"", "C:\\shell", SW_SHOWNORMAL));
    EXPECT_GT(result, 32);
    std::string out = *ToLinuxPath("C:\\shell\\out.txt");
    ASSERT_TRUE(kernel_tests::WaitForLinuxFile(out));
    EXPECT_EQ(ReadLinuxFile(out), "C:\\Program Files\\Zunt\\ZuntHelper.exe\nargs\nC:\\shell\\out.txt\np q\ncwd=C:\\shell\n");
}

TEST(ShellExecute, DocumentsGoToTheDesktopOpenerAndUrlsToTheHook)
{
    FakeOpener opener;
    kernel_tests::WriteLinuxFile(*ToLinuxPath("C:\\picture.png"), "png");
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, nullptr, "c:\\PICTURE.PNG", nullptr, nullptr, SW_SHOW)), 32);
    EXPECT_EQ(opener.Opened(), LinuxPathOfPrefix() + "/drive_c/picture.png\n");

    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", "http://example.test/a", nullptr, nullptr, SW_SHOW)), 32);
    EXPECT_EQ(opener.Opened(), "http://example.test/a\n");

    SetShellUrlHandler(remember_url);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", "http://example.test/b", "p", nullptr, SW_SHOW)), 33);
    EXPECT_EQ(g_url_seen, "http://example.test/b|p");
    SetShellUrlHandler(nullptr);

    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", "C:\\missing.txt", nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "print", "C:\\picture.png", nullptr, nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
}
