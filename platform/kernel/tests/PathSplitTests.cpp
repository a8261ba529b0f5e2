#include "TestSupport.h"

#include <platform/kernel/File.h>
#include <platform/kernel/PathSplit.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace win;

namespace {

struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
};

const SplitCase kSplitCases[] = {
    {"C:\\dir\\sub\\name.ext", "C:", "\\dir\\sub\\", "name", ".ext"},
    {"C:\\a\\b\\c\\", "C:", "\\a\\b\\c\\", "", ""},
    {"C:\\", "C:", "\\", "", ""},
    {"C:", "C:", "", "", ""},
    {"name.tar.gz", "", "", "name.tar", ".gz"},
    {"dir/file", "", "dir/", "file", ""},
    {".hidden", "", "", "", ".hidden"},
    {"C:file.txt", "C:", "", "file", ".txt"},
    {"\\\\server\\share\\x.y", "", "\\\\server\\share\\", "x", ".y"},
};

class SplitPath : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, GivesTheFourParts)
{
    const auto& c = GetParam();
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(fname, c.fname);
    EXPECT_STREQ(ext, c.ext);
    char joined[_MAX_PATH];
    _makepath(joined, drive, dir, fname, ext);
    EXPECT_STREQ(joined, c.path);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitPath, testing::ValuesIn(kSplitCases));

} // namespace

TEST(SplitPathLimits, PartsAreCutToTheirBuffersAndOutputsMayBeNull)
{
    std::string long_name(300, 'n');
    char fname[_MAX_FNAME];
    _splitpath(("C:\\" + long_name + ".e").c_str(), nullptr, nullptr, fname, nullptr);
    EXPECT_EQ(std::strlen(fname), _MAX_FNAME - 1);
    char joined[_MAX_PATH];
    _makepath(joined, "D", "dir", "file", "txt");
    EXPECT_STREQ(joined, "D:dir\\file.txt");
}

namespace {

struct TextCase {
    const char* in;
    const char* out;
};

const TextCase kFileNameCases[] = {
    {"C:\\dir\\file.txt", "file.txt"}, {"C:\\dir\\", "dir\\"}, {"C:\\", "C:\\"}, {"file", "file"},
    {"C:file", "file"},                {"a/b", "b"},           {"", ""},
};

const TextCase kExtensionCases[] = {
    {"C:\\dir\\file.txt", ".txt"}, {"C:\\dir.d\\file", ""}, {"a.b.c", ".c"}, {"name. x", ""}, {".cfg", ".cfg"},
};

const TextCase kRemoveFileSpecCases[] = {
    {"C:\\dir\\file.txt", "C:\\dir"}, {"C:\\file", "C:\\"}, {"C:\\", "C:\\"}, {"C:\\dir\\", "C:\\dir"},
    {"file", ""},                     {"\\file", "\\"},     {"C:file", "C:"},
};

const TextCase kRemoveBackslashCases[] = {
    {"C:\\dir\\", "C:\\dir"}, {"C:\\", "C:\\"}, {"C:\\dir", "C:\\dir"}, {"\\", "\\"}, {"", ""},
};

const TextCase kAddBackslashCases[] = {
    {"C:\\dir", "C:\\dir\\"}, {"C:\\dir\\", "C:\\dir\\"}, {"C:", "C:\\"}, {"", ""},
};

// dir|file -> combined
const TextCase kCombineCases[] = {
    {"C:\\dir|file.txt", "C:\\dir\\file.txt"}, {"C:\\dir\\|file.txt", "C:\\dir\\file.txt"},
    {"C:\\dir|..\\up.txt", "C:\\up.txt"},       {"C:\\dir|.\\x\\..\\y", "C:\\dir\\y"},
    {"C:\\dir|\\root.txt", "C:\\root.txt"},     {"C:\\dir|D:\\other", "D:\\other"},
    {"C:\\|..\\..\\x", "C:\\x"},                {"|relative", "relative"},
    {"C:\\dir|", "C:\\dir"},
};

// path|more -> appended
const TextCase kAppendCases[] = {
    {"C:\\dir|file", "C:\\dir\\file"}, {"C:\\dir\\|\\file", "C:\\dir\\file"}, {"C:\\dir|..\\x", "C:\\x"},
    {"C:|x", "C:\\x"},
};

std::string apply(const char* name, const TextCase& c)
{
    char buffer[_MAX_PATH];
    std::strcpy(buffer, c.in);
    std::string op(name);
    if (op == "PathFindFileName")
        return PathFindFileName(buffer);
    if (op == "PathFindExtension")
        return PathFindExtension(buffer);
    if (op == "PathRemoveFileSpec")
        PathRemoveFileSpec(buffer);
    else if (op == "PathRemoveBackslash")
        PathRemoveBackslash(buffer);
    else if (op == "PathAddBackslash")
        PathAddBackslash(buffer);
    else {
        std::string text(c.in);
        std::string first = text.substr(0, text.find('|'));
        std::string second = text.substr(text.find('|') + 1);
        std::strcpy(buffer, first.c_str());
        if (op == "PathCombine")
            PathCombine(buffer, first.c_str(), second.c_str());
        else
            PathAppend(buffer, second.c_str());
    }
    return buffer;
}

void expect_table(const char* name, const TextCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(apply(name, cases[i]), cases[i].out) << name << "(\"" << cases[i].in << "\")";
}

} // namespace

#define EXPECT_TABLE(name, cases) expect_table(name, cases, std::size(cases))

TEST(ShellPaths, TablesOfTheHelpers)
{
    EXPECT_TABLE("PathFindFileName", kFileNameCases);
    EXPECT_TABLE("PathFindExtension", kExtensionCases);
    EXPECT_TABLE("PathRemoveFileSpec", kRemoveFileSpecCases);
    EXPECT_TABLE("PathRemoveBackslash", kRemoveBackslashCases);
    EXPECT_TABLE("PathAddBackslash", kAddBackslashCases);
    EXPECT_TABLE("PathCombine", kCombineCases);
    EXPECT_TABLE("PathAppend", kAppendCases);
}

TEST(ShellPaths, ResultsAndLimits)
{
    char path[_MAX_PATH] = "C:\\";
    EXPECT_FALSE(PathRemoveFileSpec(path));
    std::strcpy(path, "C:\\x");
    EXPECT_TRUE(PathRemoveFileSpec(path));
    std::string long_path = "C:\\" + std::string(_MAX_PATH - 4, 'x');
    std::strcpy(path, long_path.c_str());
    EXPECT_EQ(PathAddBackslash(path), nullptr);
    EXPECT_FALSE(PathAppend(path, "more"));
    char out[_MAX_PATH];
    EXPECT_EQ(PathCombine(out, nullptr, nullptr), nullptr);
}

TEST(ShellPaths, ExistenceLooksAtTheDisk)
{
    EXPECT_FALSE(PathFileExists("C:\\Exists"));
    EXPECT_FALSE(PathIsDirectory("C:\\Exists"));
    ASSERT_TRUE(CreateDirectory("C:\\Exists", nullptr));
    kernel_tests::WriteLinuxFile(kernel_tests::LinuxPathOfPrefix() + "/drive_c/Exists/file.txt", "x");
    EXPECT_TRUE(PathFileExists("c:\\exists"));
    EXPECT_TRUE(PathIsDirectory("c:\\exists"));
    EXPECT_TRUE(PathFileExists("C:\\Exists\\FILE.TXT"));
    EXPECT_FALSE(PathIsDirectory("C:\\Exists\\FILE.TXT"));
    EXPECT_TRUE(DeleteFile("C:\\Exists\\file.txt"));
    EXPECT_TRUE(RemoveDirectory("C:\\Exists"));
}
