#include "InstallerTestFixture.h"

#include <shared/installer/CWebInstaller.h>
#include <shared/installer/InstallRecord.h>
#include <shared/installer/UninstallEntry.h>

#include <platform/base/Prefix.h>
#include <platform/kernel/SpecialFolder.h>
#include <platform/registry/ChangeCounter.h>
#include <platform/registry/Registry.h>


namespace installertest {
namespace {

using Values = std::map<std::string, RegValue>;

constexpr char kPackage[] = "Zunt Snabber";

class InstallerRecordTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        // Every Windows system has the list of installed programs.
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, nullptr, 0, win::KEY_ALL_ACCESS,
                                      nullptr, &key, nullptr),
                  win::ERROR_SUCCESS);
        win::RegCloseKey(key);
        HostFile("a.exe", "aaaa");
        HostFile("b.dll", "bb");
        Listen();
    }

    int Run(InstallerVariant variant, const std::string& root, const std::vector<FileEntry>& files)
    {
        HostManifest(ManifestText(root, files));
        CWebInstaller engine(variant);
        engine.SetUpdateHost(Base());
        engine.SetManifestUrl(Url(kNotifierManifestPath));
        engine.SetPaceMilliseconds(0);
        return engine.Run();
    }

    std::vector<FileEntry> Files(bool b_is_default)
    {
        std::string flag = b_is_default ? "<Default>TRUE</Default>" : "";
        return {
            {"a.exe", "[PROGRAM FILES]\\Orvane\\Zunt", Url("/zdownload/a.exe"), 4, 4, "1.0.0.1",
             "<Alias>Notifier</Alias><ShortCut>1</ShortCut><Uninstall>0</Uninstall>"},
            {"b.dll", "[APPLICATION]\\lib", Url("/zdownload/b.dll"), 0, 2, "2.0.0.3",
             "<Alias>B</Alias><ShortCut>2</ShortCut><Uninstall>1</Uninstall>" + flag},
        };
    }

    // "YYYYMMDD-hhmmss", with or without the terminator the value was stored with.
    static bool IsStamp(std::string text)
    {
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
        if (text.size() != 15 || text[8] != '-')
            return false;
        for (size_t i = 0; i < text.size(); ++i)
            if (i != 8 && (text[i] < '0' || text[i] > '9'))
                return false;
        return true;
    }

    // The record's values with DownloadTime checked for its form and left out.
    static Values RecordWithoutTime(const std::string& file)
    {
        Values values = MachineValues(kWebInstallerKeyPath + std::string(kPackage) + "\\" + file);
        EXPECT_EQ(values["DownloadTime"].type, win::REG_SZ);
        EXPECT_TRUE(IsStamp(values["DownloadTime"].data)) << values["DownloadTime"].data;
        values.erase("DownloadTime");
        return values;
    }

    std::string Folder() const { return ProgramFiles() + "\\ORVANE\\ZUNT"; }
    static std::string UninstallKey() { return kUninstallKeyPath + std::string("\\") + kPackage; }
    static std::string PackageKey() { return kWebInstallerKeyPath + std::string(kPackage); }
};

TEST_F(InstallerRecordTest, NotifierWritesRecordsPackageKeyAndUninstallEntry)
{
    ASSERT_EQ(Run(InstallerVariant::Notifier,
                  "Name=\"Zunt Snabber\" DefaultFolder=\"[PROGRAM FILES]\\Orvane\\Zunt\" Menu=\"Zunt Snabber\"",
                  Files(true)),
              1);
    EXPECT_EQ(RecordWithoutTime("a.exe"), (Values{{"Version", Text("1.0.0.1")},
                                                  {"Size", Number(4)},
                                                  {"TargetPath", Text(Folder() + "\\")},
                                                  {"Type", Number(4)},
                                                  {"Shortcut", Number(1)},
                                                  {"Alias", Text("Notifier")},
                                                  {"Uninstall", Number(0)}}));
    EXPECT_EQ(RecordWithoutTime("b.dll"), (Values{{"Version", Text("2.0.0.3")},
                                                  {"Size", Number(2)},
                                                  {"TargetPath", Text(Folder() + "\\LIB\\")},
                                                  {"Type", Number(0)},
                                                  {"Shortcut", Number(2)},
                                                  {"Alias", Text("B")},
                                                  {"Uninstall", Number(1)}}));
    char programs[win::MAX_PATH];
    ASSERT_TRUE(win::SHGetSpecialFolderPath(nullptr, programs, win::CSIDL_PROGRAMS, win::TRUE));
    EXPECT_EQ(MachineValues(PackageKey()), (Values{{"DefaultFolder", Text(Folder())},
                                                   {"MenuFolder", Text(std::string(programs) + "\\Zunt Snabber")}}));
    EXPECT_EQ(MachineValues(UninstallKey()),
              (Values{{"DisplayName", Text(kPackage)},
                      {"UninstallString", Text("\"" + Folder() + "\\ZuntUninst.exe\" -f\"Zunt Snabber\"")},
                      {"Publisher", Text("Orvane")},
                      {"DisplayVersion", Text("2.0.0.3")}}));
    EXPECT_EQ(ReadLocal(Folder() + "\\LIB\\b.dll"), "bb");
}

// With an installation folder, a file without Type bit 4 goes there whatever its target folder: its
// record names the folder it is in, so the uninstaller removes that file and no other; the entry
// runs the installation's uninstaller, not the file the manifest marks.
// A file's record is one write of the registry, as one value is: the uninstaller finds all of
// it or none, and a package of many files costs one transaction per file.
TEST_F(InstallerRecordTest, AFilesRecordIsOneWrite)
{
    win::registry::ChangeCounter changes;
    ASSERT_TRUE(changes.Open(win::PrefixDirectory() + "/registry.db.changes"));
    ASSERT_TRUE(CreateMachineKey(PackageKey()));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, PackageKey().c_str(), 0, win::KEY_SET_VALUE, &key),
              win::ERROR_SUCCESS);
    const win::DWORD probe = 1;
    std::uint64_t before = changes.Read();
    ASSERT_EQ(win::RegSetValueEx(key, "Probe", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&probe), sizeof probe),
              win::ERROR_SUCCESS);
    const std::uint64_t one_write = changes.Read() - before;
    win::RegCloseKey(key);
    InstallRecord record{"1.0.0.2", 4, "C:\\Program Files\\Zunt\\", 0, 1, "Notifier", 1};
    before = changes.Read();
    ASSERT_TRUE(record.Write(kPackage, "a.exe"));
    EXPECT_EQ(changes.Read() - before, one_write);
    EXPECT_EQ(RecordWithoutTime("a.exe").size(), 7u);
    EXPECT_EQ(InstallRecord::ReadVersion(kPackage, "a.exe"), "1.0.0.2");
}

TEST_F(InstallerRecordTest, RecordsNameTheFolderTheFileIsIn)
{
    SetMachineText(kInstallKeyPath, kTivaroPathValue, "C:\\Inst");
    std::vector<FileEntry> files{
        {"b.dll", "[SYSTEM]", Url("/zdownload/b.dll"), 0, 2, "2", "<Alias>B</Alias><Uninstall>0</Uninstall>"},
        {"a.exe", "[PROGRAM FILES]\\Other", Url("/zdownload/a.exe"), 4, 4, "1", "<ShortCut>3</ShortCut>"},
    };
    ASSERT_EQ(Run(InstallerVariant::Notifier, "Name=\"Zunt Snabber\"", files), 1);
    EXPECT_EQ(ReadLocal("C:\\Inst\\b.dll"), "bb");
    EXPECT_EQ(ReadLocal(ProgramFiles() + "\\OTHER\\a.exe"), "aaaa");
    EXPECT_EQ(RecordWithoutTime("b.dll"), (Values{{"Version", Text("2")},
                                                  {"Size", Number(2)},
                                                  {"TargetPath", Text("C:\\Inst\\")},
                                                  {"Type", Number(0)},
                                                  {"Shortcut", Number(0)},
                                                  {"Alias", Text("B")},
                                                  {"Uninstall", Number(0)}}));
    EXPECT_EQ(RecordWithoutTime("a.exe"), (Values{{"Version", Text("1")},
                                                  {"Size", Number(4)},
                                                  {"TargetPath", Text(ProgramFiles() + "\\OTHER\\")},
                                                  {"Type", Number(4)},
                                                  {"Shortcut", Number(3)},
                                                  {"Alias", Text("")},
                                                  {"Uninstall", Number(0)}}));
    EXPECT_EQ(MachineValues(UninstallKey()),
              (Values{{"DisplayName", Text(kPackage)},
                      {"UninstallString", Text("\"C:\\Inst\\ZuntUninst.exe\" -f\"Zunt Snabber\"")},
                      {"Publisher", Text("Orvane")}}));
}

TEST_F(InstallerRecordTest, NoDefaultFileLeavesOutDisplayVersion)
{
    ASSERT_EQ(Run(InstallerVariant::Notifier, "Name=\"Zunt Snabber\" DefaultFolder=\"[PROGRAM FILES]\\Orvane\\Zunt\"",
                  Files(false)),
              1);
    Values entry = MachineValues(UninstallKey());
    EXPECT_EQ(entry.count("DisplayVersion"), 0u);
    EXPECT_EQ(entry.size(), 3u);
}

TEST_F(InstallerRecordTest, NotifierKeepsAStoredDefaultFolder)
{
    SetMachineText(PackageKey(), "DefaultFolder", "C:\\Stored");
    ASSERT_EQ(Run(InstallerVariant::Notifier, "Name=\"Zunt Snabber\" DefaultFolder=\"[PROGRAM FILES]\\Orvane\\Zunt\"",
                  Files(true)),
              1);
    EXPECT_EQ(MachineValues(PackageKey())["DefaultFolder"], Text("C:\\Stored"));
    EXPECT_EQ(ReadLocal("C:\\Stored\\LIB\\b.dll"), "bb");
}

TEST_F(InstallerRecordTest, StoredDefaultFolderServesAManifestWithoutOne)
{
    SetMachineText(PackageKey(), "DefaultFolder", "C:\\Stored");
    ASSERT_EQ(Run(InstallerVariant::Notifier, "Name=\"Zunt Snabber\"", Files(true)), 1);
    EXPECT_EQ(ReadLocal("C:\\Stored\\LIB\\b.dll"), "bb");
    EXPECT_EQ(RecordWithoutTime("b.dll")["TargetPath"], Text("C:\\Stored\\LIB\\"));
}

TEST_F(InstallerRecordTest, PackageNameAloneCreatesThePackageKey)
{
    ASSERT_EQ(Run(InstallerVariant::Notifier, "Name=\"Zunt Snabber\"", {}), 1);
    EXPECT_TRUE(MachineKeyExists(PackageKey()));
    EXPECT_EQ(MachineValues(PackageKey()), Values{});
}

TEST_F(InstallerRecordTest, UpdaterReplacesTheStoredFolderAndWritesNoUninstallEntry)
{
    SetMachineText(PackageKey(), "DefaultFolder", "C:\\Stored");
    ASSERT_EQ(Run(InstallerVariant::Updater,
                  "Name=\"Zunt Snabber\" Version=\"12\" DefaultFolder=\"[PROGRAM FILES]\\Orvane\\Zunt\" Menu=\"M\"",
                  Files(true)),
              1);
    EXPECT_EQ(MachineValues(PackageKey()), (Values{{"DefaultFolder", Text(Folder())}}));
    EXPECT_FALSE(MachineKeyExists(UninstallKey()));
    EXPECT_EQ(RecordWithoutTime("a.exe").size(), 7u);
    EXPECT_EQ(ReadLocal(Folder() + "\\LIB\\b.dll"), "bb");
}

TEST_F(InstallerRecordTest, RootWithoutFilesWritesOnlyThePackageKey)
{
    ASSERT_EQ(
        Run(InstallerVariant::Notifier, "Name=\"Zunt Snabber\" DefaultFolder=\"[PROGRAM FILES]\\Orvane\\Zunt\"", {}),
        1);
    EXPECT_EQ(MachineValues(PackageKey()), (Values{{"DefaultFolder", Text(Folder())}}));
    EXPECT_FALSE(MachineKeyExists(UninstallKey()));
}

} // namespace
} // namespace installertest
