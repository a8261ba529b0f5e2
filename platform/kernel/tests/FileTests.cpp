#include "TestSupport.h"

#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/SpecialFolder.h>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace win;
using kernel_tests::ReadLinuxFile;
using kernel_tests::WriteLinuxFile;

namespace {

std::string linux_of(const char* windows) { return *ToLinuxPath(windows); }

struct DispositionCase {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD last_error;
    const char* contents_after; // null: no file
};

const DispositionCase kDispositionCases[] = {
    {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
    {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
    {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
    {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
    {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
    {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
    {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
    {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
};

class CreateFileDisposition : public testing::TestWithParam<DispositionCase> {};

TEST_P(CreateFileDisposition, OpensCreatesOrRefusesAsWindowsDoes)
{
    const auto& c = GetParam();
    std::string path = linux_of("C:\\disposition.txt");
    std::filesystem::remove(path);
    if (c.exists)
        WriteLinuxFile(path, "old");
    HANDLE file = CreateFile("C:\\DISPOSITION.TXT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(GetLastError(), c.last_error);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (c.contents_after)
        EXPECT_EQ(ReadLinuxFile(path), c.contents_after);
    else
        EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Table, CreateFileDisposition, testing::ValuesIn(kDispositionCases));

} // namespace

TEST(File, ReadWriteSeekSizeAndTruncate)
{
    HANDLE file = CreateFile("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                             nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(file, &high), 11u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    char buffer[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr)); // at the end: TRUE, 0 bytes
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(SetFilePointer(file, -6, nullptr, FILE_END), 5u);
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(FlushFileBuffers(file));
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5);
    LARGE_INTEGER far{};
    far.QuadPart = 5'000'000'000LL;
    LARGE_INTEGER at{};
    EXPECT_TRUE(SetFilePointerEx(file, far, &at, FILE_BEGIN));
    EXPECT_EQ(at.QuadPart, far.QuadPart);
    LONG position_high = 0;
    EXPECT_EQ(SetFilePointer(file, 0, &position_high, FILE_CURRENT), static_cast<DWORD>(far.QuadPart));
    EXPECT_EQ(position_high, 1);
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(file);
    EXPECT_EQ(ReadLinuxFile(linux_of("C:\\data.bin")), "hello");

    HANDLE reader = CreateFile("C:\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(reader);
}

TEST(File, MissingFolderAndFolderOpenErrors)
{
    EXPECT_EQ(CreateFile("C:\\no\\such\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    CreateDirectory("C:\\folder", nullptr);
    EXPECT_EQ(CreateFile("C:\\folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE folder = CreateFile("C:\\folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    CloseHandle(folder);
}

TEST(File, DeleteOnCloseRemovesTheFile)
{
    HANDLE file = CreateFile("C:\\scratch.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE,
                             nullptr);
    EXPECT_TRUE(std::filesystem::exists(linux_of("C:\\scratch.tmp")));
    CloseHandle(file);
    EXPECT_FALSE(std::filesystem::exists(linux_of("C:\\scratch.tmp")));
}

TEST(File, ReadOnlyFilesRefuseChangeUntilTheAttributeGoes)
{
    WriteLinuxFile(linux_of("C:\\locked.txt"), "keep");
    EXPECT_TRUE(SetFileAttributes("C:\\locked.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes("C:\\LOCKED.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(CreateFile("C:\\locked.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFile("C:\\locked.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    WriteLinuxFile(linux_of("C:\\other.txt"), "other");
    EXPECT_FALSE(MoveFileEx("C:\\other.txt", "C:\\locked.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(CopyFile("C:\\other.txt", "C:\\locked.txt", FALSE));
    EXPECT_EQ(ReadLinuxFile(linux_of("C:\\locked.txt")), "keep");
    EXPECT_TRUE(SetFileAttributes("C:\\locked.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes("C:\\locked.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFile("C:\\locked.txt"));
    EXPECT_FALSE(DeleteFile("C:\\locked.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(File, AttributesOfFoldersHiddenAndMissingFiles)
{
    CreateDirectory("C:\\attr", nullptr);
    WriteLinuxFile(linux_of("C:\\attr") + "/.dotted", "");
    EXPECT_EQ(GetFileAttributes("C:\\attr"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes("C:\\attr\\.dotted"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributes("C:\\attr\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributes("C:\\nofolder\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(File, CopyAndMoveRespectExistingTargets)
{
    WriteLinuxFile(linux_of("C:\\source.txt"), "source");
    WriteLinuxFile(linux_of("C:\\target.txt"), "target");
    EXPECT_FALSE(CopyFile("C:\\source.txt", "C:\\target.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFile("C:\\SOURCE.txt", "C:\\target.txt", FALSE));
    EXPECT_EQ(ReadLinuxFile(linux_of("C:\\target.txt")), "source");
    EXPECT_FALSE(CopyFile("C:\\absent.txt", "C:\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    WriteLinuxFile(linux_of("C:\\target.txt"), "target");
    EXPECT_FALSE(MoveFile("C:\\source.txt", "C:\\target.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileEx("C:\\source.txt", "C:\\target.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadLinuxFile(linux_of("C:\\target.txt")), "source");
    EXPECT_FALSE(std::filesystem::exists(linux_of("C:\\source.txt")));
    EXPECT_TRUE(MoveFile("C:\\target.txt", "C:\\Moved.txt"));
    EXPECT_EQ(ReadLinuxFile(linux_of("C:\\moved.txt")), "source");
    EXPECT_FALSE(MoveFile("C:\\absent.txt", "C:\\x.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileEx("C:\\moved.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(File, FoldersAreMadeAndRemovedOneLevelAtATime)
{
    EXPECT_FALSE(CreateDirectory("C:\\tree\\deep", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(CreateDirectory("C:\\tree", nullptr));
    EXPECT_FALSE(CreateDirectory("C:\\TREE", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CreateDirectory("C:\\TREE\\Deep", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(kernel_tests::LinuxPathOfPrefix() + "/drive_c/tree/Deep"));
    EXPECT_FALSE(RemoveDirectory("C:\\tree"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(RemoveDirectory("C:\\tree\\deep"));
    EXPECT_TRUE(RemoveDirectory("C:\\tree"));
}

TEST(TempFiles, TempPathIsTheUsersTempFolder)
{
    char path[MAX_PATH];
    DWORD length = GetTempPath(MAX_PATH, path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(path));
    std::string temp(path);
    EXPECT_EQ(temp.back(), '\\');
    EXPECT_EQ(temp.rfind("C:\\users\\", 0), 0u);
    EXPECT_NE(temp.find("\\AppData\\Local\\Temp\\"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(linux_of(path)));
    char small[4];
    EXPECT_EQ(GetTempPath(sizeof small, small), length + 1);
}

// Servers and workers ask for temporary paths on threads of their own at the same time; each
// must get the whole path the first thread got.
TEST(TempFiles, TempPathIsTheSameAskedFromManyThreadsAtOnce)
{
    char expected[MAX_PATH];
    ASSERT_GT(GetTempPath(MAX_PATH, expected), 0u);
    constexpr int kThreads = 8, kRounds = 200;
    std::vector<std::string> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&got, t] {
            for (int i = 0; i < kRounds; ++i) {
                char path[MAX_PATH];
                GetTempPath(MAX_PATH, path);
                if (got[t].empty() || got[t] == path)
                    got[t] = path;
                else
                    got[t] = "changed to " + std::string(path);
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (const std::string& path : got)
        EXPECT_EQ(path, expected);
}

TEST(TempFiles, NamesAreFormedOrCreatedUniquely)
{
    char temp[MAX_PATH];
    GetTempPath(MAX_PATH, temp);
    char name[MAX_PATH];
    EXPECT_EQ(GetTempFileName(temp, "zuntdown", 0x1A2B, name), 0x1A2Bu);
    EXPECT_EQ(std::string(name), std::string(temp) + "zun1A2B.tmp");
    EXPECT_FALSE(std::filesystem::exists(linux_of(name))); // a given number only forms the name

    std::set<std::string> names;
    std::mutex lock;
    auto make_names = [&] {
        for (int i = 0; i < 50; ++i) {
            char made[MAX_PATH];
            ASSERT_NE(GetTempFileName(temp, "zt", 0, made), 0u);
            std::lock_guard guard(lock);
            names.insert(made);
        }
    };
    std::thread a(make_names);
    std::thread b(make_names);
    a.join();
    b.join();
    EXPECT_EQ(names.size(), 100u);
    for (const auto& made : names) {
        EXPECT_TRUE(std::filesystem::exists(linux_of(made.c_str())));
        EXPECT_EQ(made.substr(made.size() - 4), ".tmp");
    }
    EXPECT_EQ(GetTempFileName("C:\\no temp here", "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

namespace {

struct FolderCase {
    int csidl;
    const char* below_user; // null: a machine folder, in machine
    const char* machine;
};

const FolderCase kFolderCases[] = {
    {CSIDL_DESKTOP, "Desktop", nullptr},
    {CSIDL_DESKTOPDIRECTORY, "Desktop", nullptr},
    {CSIDL_MYPICTURES, "Pictures", nullptr},
    {CSIDL_APPDATA, "AppData\\Roaming", nullptr},
    {CSIDL_LOCAL_APPDATA, "AppData\\Local", nullptr},
    {CSIDL_STARTMENU, "AppData\\Roaming\\Microsoft\\Windows\\Start Menu", nullptr},
    {CSIDL_PROGRAMS, "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", nullptr},
    {CSIDL_STARTUP, "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", nullptr},
    {CSIDL_PROGRAM_FILES, nullptr, "C:\\Program Files"},
    {CSIDL_PROGRAM_FILES_COMMON, nullptr, "C:\\Program Files\\Common Files"},
    {CSIDL_WINDOWS, nullptr, "C:\\windows"},
    {CSIDL_SYSTEM, nullptr, "C:\\windows\\system32"},
};

class SpecialFolderPath : public testing::TestWithParam<FolderCase> {};

TEST_P(SpecialFolderPath, IsMadeOnRequestInsideDriveC)
{
    const auto& c = GetParam();
    char desktop[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, desktop, CSIDL_DESKTOP, TRUE));
    std::string user(desktop, std::strrchr(desktop, '\\'));
    std::string expected = c.below_user ? user + "\\" + c.below_user : c.machine;
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, c.csidl, TRUE));
    EXPECT_EQ(std::string(path), expected);
    EXPECT_TRUE(std::filesystem::is_directory(linux_of(path)));
    EXPECT_EQ(SHGetFolderPath(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SpecialFolderPath, testing::ValuesIn(kFolderCases));

} // namespace

TEST(SpecialFolder, MissingFoldersAndUnknownIds)
{
    char path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_FALSE);
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
    EXPECT_EQ(SHGetFolderPath(nullptr, 0x00FE, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x00FE, TRUE));
}
