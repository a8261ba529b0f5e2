#include "TestSupport.h"

#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>

#include <filesystem>
#include <gtest/gtest.h>

using namespace win;
using kernel_tests::LinuxPathOfPrefix;

namespace {

struct MappingCase {
    const char* windows;
    const char* linux_below_prefix; // null: outside the prefix, given whole in linux_outside
    const char* linux_outside;
};

// Existing on disk for these cases: drive_c/Program Files/Zunt/Readme.TXT.
const MappingCase kMappingCases[] = {
    {"C:\\", "/drive_c/", nullptr},
    {"c:", "/drive_c/", nullptr},
    {"C:\\Program Files\\Zunt", "/drive_c/Program Files/Zunt", nullptr},
    {"C:\\PROGRAM FILES\\zunt\\README.txt", "/drive_c/Program Files/Zunt/Readme.TXT", nullptr},
    {"c:/program files/ZUNT/", "/drive_c/Program Files/Zunt", nullptr},
    {"C:\\program files\\New Folder\\Sub", "/drive_c/Program Files/New Folder/Sub", nullptr},
    {"C:\\a\\.\\b\\..\\c", "/drive_c/a/c", nullptr},
    {"C:\\..\\..\\Program Files", "/drive_c/Program Files", nullptr},
    {"C:\\Program Files\\Zunt\\Readme.txt. ", "/drive_c/Program Files/Zunt/Readme.TXT", nullptr},
    {"C:\\\\double\\\\slashes", "/drive_c/double/slashes", nullptr},
    {"Z:\\", nullptr, "/"},
    {"z:\\usr\\BIN", nullptr, "/usr/bin"},
    {"Z:\\..\\tmp", nullptr, "/tmp"},
};

class WindowsToLinux : public testing::TestWithParam<MappingCase> {
protected:
    static void SetUpTestSuite()
    {
        std::string folder = LinuxPathOfPrefix() + "/drive_c/Program Files/Zunt";
        std::filesystem::create_directories(folder);
        kernel_tests::WriteLinuxFile(folder + "/Readme.TXT", "x");
    }
};

TEST_P(WindowsToLinux, MapsAndMatchesExistingComponentsWithoutCase)
{
    const auto& c = GetParam();
    std::string expected = c.linux_below_prefix ? LinuxPathOfPrefix() + c.linux_below_prefix : c.linux_outside;
    EXPECT_EQ(ToLinuxPath(c.windows), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsToLinux, testing::ValuesIn(kMappingCases));

struct RefusedCase {
    const char* windows;
    DWORD error;
};

const RefusedCase kRefusedCases[] = {
    {"D:\\data", ERROR_PATH_NOT_FOUND},
    {"\\\\server\\share\\file", ERROR_PATH_NOT_FOUND},
    {"\\\\?\\C:\\file", ERROR_PATH_NOT_FOUND},
    {"", ERROR_PATH_NOT_FOUND},
    {"C:\\a*b", ERROR_INVALID_NAME},
    {"C:\\a\\b:stream", ERROR_INVALID_NAME},
    {"C:\\what?", ERROR_INVALID_NAME},
};

class RefusedPath : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPath, FailsWithTheWindowsError)
{
    SetLastError(0);
    EXPECT_EQ(ToLinuxPath(GetParam().windows), std::nullopt);
    EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedPath, testing::ValuesIn(kRefusedCases));

} // namespace

TEST(LinuxToWindows, InsideThePrefixIsDriveCAndOutsideIsZ)
{
    EXPECT_EQ(ToWindowsPath(LinuxPathOfPrefix() + "/drive_c"), "C:\\");
    EXPECT_EQ(ToWindowsPath(LinuxPathOfPrefix() + "/drive_c/Program Files/x.exe"), "C:\\Program Files\\x.exe");
    EXPECT_EQ(ToWindowsPath(LinuxPathOfPrefix() + "//drive_c/a/../b/"), "C:\\b");
    EXPECT_EQ(ToWindowsPath(LinuxPathOfPrefix() + "/drive_cc/x").substr(0, 3), "Z:\\"); // not inside drive_c
    EXPECT_EQ(ToWindowsPath("/usr/lib/x.so"), "Z:\\usr\\lib\\x.so");
    EXPECT_EQ(ToWindowsPath("/"), "Z:\\");
}

TEST(FullPathName, IsLexicalAndGivesTheFilePart)
{
    char buffer[MAX_PATH];
    char* file = nullptr;
    EXPECT_EQ(GetFullPathName("c:/a/./b/../name.txt", MAX_PATH, buffer, &file), 13u);
    EXPECT_STREQ(buffer, "C:\\a\\name.txt");
    EXPECT_STREQ(file, "name.txt");
    EXPECT_EQ(GetFullPathName("C:\\a\\dir\\", MAX_PATH, buffer, &file), 9u);
    EXPECT_STREQ(buffer, "C:\\a\\dir\\");
    EXPECT_EQ(file, nullptr);
    char small[4];
    EXPECT_EQ(GetFullPathName("C:\\abc", sizeof small, small, nullptr), 7u); // the size needed
}

TEST(CurrentDirectory, RelativePathsFollowIt)
{
    char saved[MAX_PATH];
    ASSERT_GT(GetCurrentDirectory(MAX_PATH, saved), 0u);
    ASSERT_TRUE(CreateDirectory("C:\\Current", nullptr));
    ASSERT_TRUE(CreateDirectory("C:\\Current\\Inner", nullptr));
    EXPECT_TRUE(SetCurrentDirectory("c:\\CURRENT"));
    char current[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectory(MAX_PATH, current), 10u);
    EXPECT_STREQ(current, "C:\\Current");
    EXPECT_EQ(ToLinuxPath("inner\\x.txt"), LinuxPathOfPrefix() + "/drive_c/Current/Inner/x.txt");
    EXPECT_EQ(ToLinuxPath("..\\y"), LinuxPathOfPrefix() + "/drive_c/y");
    EXPECT_EQ(ToLinuxPath("\\rooted"), LinuxPathOfPrefix() + "/drive_c/rooted");
    char full[MAX_PATH];
    GetFullPathName("Inner", MAX_PATH, full, nullptr);
    EXPECT_STREQ(full, "C:\\Current\\Inner");
    EXPECT_FALSE(SetCurrentDirectory("C:\\Current\\Missing"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(SetCurrentDirectory(saved));
}
