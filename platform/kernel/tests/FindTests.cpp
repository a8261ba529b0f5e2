#include "TestSupport.h"

#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Find.h>
#include <platform/kernel/Path.h>

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace win;

namespace {

class Find : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string folder = kernel_tests::LinuxPathOfPrefix() + "/drive_c/Find";
        std::filesystem::create_directories(folder + "/Sub");
        for (const char* name : {"Alpha.TXT", "beta.txt", "gamma.log", "README", "a.b.c"})
            kernel_tests::WriteLinuxFile(folder + "/" + name, "12345");
    }

    static std::vector<std::string> names(const char* pattern)
    {
        std::vector<std::string> found;
        WIN32_FIND_DATA data;
        HANDLE search = FindFirstFile(pattern, &data);
        if (search == INVALID_HANDLE_VALUE)
            return found;
        do
            found.push_back(data.cFileName);
        while (FindNextFile(search, &data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(search));
        return found;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(Find, WildcardsMatchWithoutCaseAndNamesComeAsOnDisk)
{
    EXPECT_EQ(names("C:\\find\\*.txt"), (Names{"Alpha.TXT", "beta.txt"}));
    EXPECT_EQ(names("c:/FIND/?ETA.*"), (Names{"beta.txt"}));
    EXPECT_EQ(names("C:\\Find\\readme"), (Names{"README"}));
    EXPECT_EQ(names("C:\\Find\\*.*"), (Names{".", "..", "a.b.c", "Alpha.TXT", "beta.txt", "gamma.log", "README", "Sub"}));
    EXPECT_EQ(names("C:\\Find\\*a*.?"), (Names{"a.b.c"}));
    EXPECT_EQ(names("C:\\Find\\Sub"), (Names{"Sub"}));
}

TEST_F(Find, DataHoldsAttributesSizeAndTimes)
{
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile("C:\\Find\\gamma.log", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // 2001-09-09 (10^9 seconds after 1970) or later, in 100 ns since 1601.
    ULONGLONG written = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
    EXPECT_GT(written, (11644473600ull + 1000000000ull) * 10000000ull);
    FindClose(search);

    search = FindFirstFile("C:\\Find\\Sub", &data);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(search);
}

TEST_F(Find, SizesAboveFourGigabytesUseTheHighWord)
{
    std::string path = kernel_tests::LinuxPathOfPrefix() + "/drive_c/Find/Sub/big.bin";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(ftruncate(fd, 0x100000010LL), 0); // sparse
    close(fd);
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile("C:\\Find\\Sub\\big.bin", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 0x10u);
    FindClose(search);
    std::filesystem::remove(path);
}

TEST_F(Find, NoMatchAndMissingFolders)
{
    WIN32_FIND_DATA data;
    EXPECT_EQ(FindFirstFile("C:\\Find\\*.none", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFile("C:\\Nowhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(names("C:\\*ind"), (Names{"Find"})); // no "." or ".." at a drive root
}

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

const WildcardCase kWildcardCases[] = {
    {"*", "anything", true},        {"*.txt", "A.TXT", true},   {"*.txt", "a.txt.bak", false},
    {"a?c", "abc", true},           {"a?c", "ac", false},       {"*.*", "noext", true},
    {"*b*", "abc", true},           {"a*c*e", "abXcYe", true},  {"a*c*e", "abXcY", false},
    {"", "", true},                 {"?", "", false},           {"**x", "yyx", true},
};

class Wildcard : public testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, Matches)
{
    EXPECT_EQ(MatchesWildcard(GetParam().pattern, GetParam().name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Table, Wildcard, testing::ValuesIn(kWildcardCases));
