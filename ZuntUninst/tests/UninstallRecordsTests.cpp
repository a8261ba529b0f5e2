// The record walk of the uninstaller over a small installation: which files and records go,
// which stay, and what is reported as kept.

#include <ZuntUninst/UninstallRecords.h>

#include <shared/installer/InstallRecord.h>

#include <platform/kernel/Path.h>
#include <platform/registry/Registry.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace win;
namespace fs = std::filesystem;

namespace {

constexpr char kFolder[] = "C:\\Program Files\\Zunt";
constexpr char kElsewhere[] = "C:\\windows";

struct Record {
    const char* name;
    std::optional<DWORD> uninstall;
    const char* target; // null: no TargetPath
    bool exists;        // a file is put there first
    bool removed;       // the file and its record are expected to go
};

const Record kRecords[] = {
    {"A.exe", 0u, "C:\\Program Files\\Zunt\\", true, true},
    {"B.dat", 1u, "C:\\Program Files\\Zunt\\", true, false},        // marked to stay
    {"C.dll", 0u, "C:\\Program Files\\Zunt\\", true, true},
    {"D.ini", 0u, "C:\\PROGRAM FILES\\zunt", true, true},           // no trailing backslash, other case
    {"E.exe", 0u, "C:\\windows\\", true, false},                    // outside the installation
    {"F.txt", 0u, "C:\\Program Files\\Zunt\\..\\", true, false},     // climbs out of it
    {"G.txt", 0u, nullptr, true, false},                             // no TargetPath
    {"H.txt", std::nullopt, "C:\\Program Files\\Zunt\\", true, false}, // no Uninstall
    {"Missing.dll", 0u, "C:\\Program Files\\Zunt\\", false, true},    // already gone: the record goes
    // Names that climb out with '/' and "..": C:\v4.txt and C:\victim\v2.txt.
    {"../../v4.txt", 0u, "C:\\Program Files\\Zunt\\", true, false},
    {"../../victim/v2.txt", 0u, "C:\\Program Files\\Zunt\\", true, false},
    {"sub/../../Zunt.txt", 0u, "C:\\Program Files\\Zunt\\", true, false}, // C:\Program Files\Zunt.txt
    {"sub/inner.txt", 0u, "C:\\Program Files\\Zunt\\", true, true},       // stays inside: goes
};

// Records that do not belong to the installation, as the report names them.
const std::vector<std::string> kForeign = {
    "C:\\windows\\E.exe", "C:\\Program Files\\Zunt\\..\\F.txt", "C:\\Program Files\\Zunt\\../../v4.txt",
    "C:\\Program Files\\Zunt\\../../victim/v2.txt", "C:\\Program Files\\Zunt\\sub/../../Zunt.txt"};

std::string Linux(const std::string& windows)
{
    return ToLinuxPath(windows).value();
}

bool RecordExists(const std::string& name)
{
    HKEY key = nullptr;
    std::string path = std::string(kWebInstallerKeyPath) + kUninstallPackage + "\\" + name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void WriteRecord(const Record& r, DWORD type = 0)
{
    std::string key = std::string(kWebInstallerKeyPath) + kUninstallPackage + "\\" + r.name;
    SHSetValue(HKEY_LOCAL_MACHINE, key.c_str(), "Type", REG_DWORD, &type, sizeof type);
    if (r.uninstall)
        SHSetValue(HKEY_LOCAL_MACHINE, key.c_str(), "Uninstall", REG_DWORD, &*r.uninstall, sizeof(DWORD));
    if (r.target)
        WriteMachineText(key, "TargetPath", r.target);
}

class UninstallRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        fs::create_directories(Linux(kFolder));
        fs::create_directories(Linux(kElsewhere));
        WriteMachineText(kInstallKeyPath, kTivaroPathValue, kFolder);
        for (const Record& r : kRecords) {
            WriteRecord(r);
            std::string folder = r.target ? r.target : "C:\\Program Files\\Zunt\\";
            if (folder.back() != '\\')
                folder += '\\';
            if (r.exists) {
                fs::create_directories(fs::path(Linux(folder + r.name)).parent_path());
                std::ofstream(Linux(folder + r.name)) << "x";
            }
        }
    }
    void TearDown() override { SHDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane"); }
};

TEST_F(UninstallRecordsTest, RemovesOnlyRecordedFilesOfTheInstallationFolders)
{
    UninstallReport report = RemoveRecordedFiles(kUninstallPackage);
    EXPECT_TRUE(report.opened);
    for (const Record& r : kRecords) {
        std::string folder = r.target ? r.target : "C:\\Program Files\\Zunt\\";
        if (folder.back() != '\\')
            folder += '\\';
        EXPECT_EQ(RecordExists(r.name), !r.removed) << r.name;
        if (r.exists) {
            EXPECT_EQ(fs::exists(Linux(folder + r.name)), !r.removed) << r.name;
        }
    }
    EXPECT_EQ(report.removed.size(), 5u);
    // Outside the installation: left and said so, apart from files that would not go; a record
    // marked to stay or without a path is no news.
    std::vector<std::string> foreign = report.foreign;
    std::vector<std::string> expected = kForeign;
    std::sort(foreign.begin(), foreign.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(foreign, expected); // in the registry's order
    EXPECT_TRUE(report.kept.empty());
}

TEST_F(UninstallRecordsTest, AFileThatCannotBeDeletedKeepsItsRecord)
{
    // A folder where a file was recorded cannot be deleted as a file.
    std::string stuck = std::string(kFolder) + "\\Stuck.dll";
    fs::create_directories(Linux(stuck) + "/inside");
    WriteRecord({"Stuck.dll", 0u, "C:\\Program Files\\Zunt\\", false, false});
    UninstallReport report = RemoveRecordedFiles(kUninstallPackage);
    EXPECT_TRUE(RecordExists("Stuck.dll"));
    EXPECT_NE(std::find(report.kept.begin(), report.kept.end(), stuck), report.kept.end());
    EXPECT_FALSE(RecordExists("A.exe"));
}

// The test library's DllUnregisterServer deletes this key: while it is there, no code of the
// library ran.
bool LibraryCodeRan()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "InstallerTest.Component", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    RegCloseKey(key);
    return false;
}

TEST_F(UninstallRecordsTest, ALibraryOutsideTheInstallationIsNeitherLoadedNorDeleted)
{
    // One reached by its name's "..", one through a link inside the installation folder.
    fs::create_directories(Linux("C:\\users\\evil"));
    fs::copy_file(COMPONENT_PATH, Linux("C:\\users\\evil\\evil.dll"));
    fs::create_symlink(Linux("C:\\users\\evil\\evil.dll"), Linux(std::string(kFolder) + "\\Linked.dll"));
    WriteRecord({"../../users/evil/evil.dll", 0u, "C:\\Program Files\\Zunt\\", false, false}, 1);
    WriteRecord({"Linked.dll", 0u, "C:\\Program Files\\Zunt\\", false, false}, 1);
    DWORD one = 1;
    SHSetValue(HKEY_CLASSES_ROOT, "InstallerTest.Component", "Registrations", REG_DWORD, &one, sizeof one);
    UninstallReport report = RemoveRecordedFiles(kUninstallPackage);
    EXPECT_FALSE(LibraryCodeRan());
    EXPECT_TRUE(fs::exists(Linux("C:\\users\\evil\\evil.dll")));
    EXPECT_TRUE(fs::is_symlink(Linux(std::string(kFolder) + "\\Linked.dll")));
    EXPECT_TRUE(RecordExists("../../users/evil/evil.dll"));
    EXPECT_TRUE(RecordExists("Linked.dll"));
    for (const char* name : {"C:\\Program Files\\Zunt\\../../users/evil/evil.dll", "C:\\Program Files\\Zunt\\Linked.dll"})
        EXPECT_NE(std::find(report.foreign.begin(), report.foreign.end(), name), report.foreign.end()) << name;
    SHDeleteKey(HKEY_CLASSES_ROOT, "InstallerTest.Component");
}

// A record whose path is no text is not taken for a file anywhere: it stays with its file, and
// is told apart from the records that name files elsewhere.
TEST_F(UninstallRecordsTest, ARecordThatIsNoTextIsReportedAsUnreadable)
{
    struct Case {
        const char* name;
        const char* target;
        const char* shown;
    } cases[] = {
        {"new\nline.txt", "C:\\Program Files\\Zunt\\", "C:\\Program Files\\Zunt\\new\uFFFDline.txt"},
        {"tab\tbed.dll", "C:\\Program Files\\Zunt\\", "C:\\Program Files\\Zunt\\tab\uFFFDbed.dll"},
        {"caf\xE9.txt", "C:\\Program Files\\Zunt\\", "C:\\Program Files\\Zunt\\caf\uFFFD.txt"},
        {"plain.txt", "C:\\Program Files\\Zunt\\\x7F\\", "C:\\Program Files\\Zunt\\\uFFFD\\plain.txt"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        WriteRecord({c.name, 0u, c.target, false, false});
        // Beside the other files, made below the file layer, which takes no such name.
        std::ofstream(Linux(kFolder) + "/" + c.name) << "x";
        expected.push_back(c.shown);
    }
    UninstallReport report = RemoveRecordedFiles(kUninstallPackage);
    for (const Case& c : cases) {
        EXPECT_TRUE(RecordExists(c.name)) << c.shown;
        EXPECT_TRUE(fs::exists(Linux(kFolder) + "/" + c.name)) << c.shown;
    }
    std::vector<std::string> unreadable = report.unreadable;
    std::sort(unreadable.begin(), unreadable.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unreadable, expected);
    std::vector<std::string> foreign = report.foreign;
    std::vector<std::string> still_foreign = kForeign;
    std::sort(foreign.begin(), foreign.end());
    std::sort(still_foreign.begin(), still_foreign.end());
    EXPECT_EQ(foreign, still_foreign) << "an unreadable record is not said to lie elsewhere";
}

// A killed update leaves its partial download, which no record names: it goes from the
// installation's folders and those of its records; partial files elsewhere, and files that only
// look like one, stay.
TEST_F(UninstallRecordsTest, RemovesTheEnginesPartialDownloads)
{
    struct Case {
        const char* path;
        bool removed;
    } cases[] = {
        {"C:\\Program Files\\Zunt\\~zdl-0123456789abcdef.partial", true},
        {"C:\\Program Files\\Zunt\\~ZDL-FEDCBA9876543210.PARTIAL", false}, // not a name the engine gives
        {"C:\\Program Files\\Zunt\\sub\\~zdl-00000000000000ff.partial", true},
        {"C:\\Program Files\\Zunt\\~zdl-notours.partial", false},
        {"C:\\Program Files\\Zunt\\zdl-0123456789abcdef.partial", false},
        {"C:\\windows\\~zdl-0123456789abcdef.partial", false},
    };
    for (const Case& c : cases)
        std::ofstream(Linux(c.path)) << "half a file";
    RemoveRecordedFiles(kUninstallPackage);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(Linux(c.path)), !c.removed) << c.path;
}

TEST(UninstallRecords, NoPackageKeyReachesNothing)
{
    testsupport::SessionRoot();
    EXPECT_FALSE(RemoveRecordedFiles("NoSuchPackage").opened);
}

} // namespace
