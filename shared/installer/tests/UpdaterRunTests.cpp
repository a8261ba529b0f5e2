#include "InstallerTestFixture.h"

#include <shared/installer/CInstallProgress.h>
#include <shared/installer/CWebInstaller.h>
#include <shared/installer/InstallRecord.h>

namespace installertest {
namespace {

// Stands in for the updater's progress window: records what the run shows, and cancels at the
// pump before file cancel_at_pump (1-based), as an Esc typed during the previous download would.
class FakeProgress : public CInstallProgress {
public:
    void SetProgressRange(win::LONGLONG lower, win::LONGLONG upper, win::LONGLONG step) override
    {
        range = {lower, upper, step};
    }
    void SetMessageText(const std::string& text) override { message = text; }
    win::LONGLONG SetProgressPos(win::LONGLONG position) override
    {
        positions.push_back(position);
        return positions.size() > 1 ? positions[positions.size() - 2] : 0;
    }
    void PumpMessages(bool escape_cancels) override
    {
        EXPECT_TRUE(escape_cancels);
        if (++pumps == cancel_at_pump)
            cancelled = true;
    }
    bool IsCancelled() const override { return cancelled; }
    void ShowMessage(const std::string& text) override { shown.push_back(text); }

    std::vector<win::LONGLONG> range;
    std::string message;
    std::vector<win::LONGLONG> positions;
    int pumps = 0;
    int cancel_at_pump = 0;
    bool cancelled = false;
    std::vector<std::string> shown;
};

class UpdaterRunTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        SetMachineText(kInstallKeyPath, kTivaroPathValue, Installed());
        // Three files of 100, 200 and 300 bytes; only the second differs from what is installed.
        for (int i = 1; i <= 3; ++i) {
            std::string name = "f" + std::to_string(i) + ".bin";
            WriteLocal(Installed() + "\\" + name, std::string(100 * i, 'o'));
            SetMachineText(kWebInstallerKeyPath + std::string("Zunt\\") + name, "Version", "1");
            HostFile(name, std::string(100 * i, 'n'));
        }
        Listen();
        std::vector<FileEntry> files;
        for (int i = 1; i <= 3; ++i) {
            std::string name = "f" + std::to_string(i) + ".bin";
            files.push_back({name, "[APPLICATION]", Url("/zdownload/" + name), 0, 100 * i, i == 2 ? "2" : "1"});
        }
        HostManifest(ManifestText("Name=\"Zunt\" Version=\"12\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"", files),
                     "ZuntRestrictUpdate.xml");
    }

    int RunUpdater(FakeProgress* progress, CWebInstaller* engine)
    {
        engine->SetUpdateHost(Base());
        engine->SetManifestUrl(kUpdaterManifestPath);
        engine->SetProgress(progress);
        engine->SetPaceMilliseconds(0);
        return engine->Run();
    }

    std::string Installed() const { return ProgramFiles() + "\\Zunt"; }
    static std::string Recorded(const std::string& name)
    {
        return MachineValues(kWebInstallerKeyPath + std::string("Zunt\\") + name)["Version"].data;
    }
};

TEST_F(UpdaterRunTest, BarRunsOverEveryFileAndOnlyTheChangedOneIsFetched)
{
    FakeProgress progress;
    CWebInstaller engine(InstallerVariant::Updater);
    EXPECT_EQ(RunUpdater(&progress, &engine), 1);
    EXPECT_EQ(progress.range, (std::vector<win::LONGLONG>{0, 600, 1}));
    EXPECT_EQ(progress.message, kUpdatingText);
    EXPECT_EQ(progress.positions, (std::vector<win::LONGLONG>{100, 300, 600}));
    EXPECT_EQ(progress.pumps, 3);
    EXPECT_TRUE(progress.shown.empty());
    EXPECT_EQ(Requests("/zdownload/f1.bin"), 0);
    EXPECT_EQ(Requests("/zdownload/f2.bin"), 1);
    EXPECT_EQ(Requests("/zdownload/f3.bin"), 0);
    EXPECT_EQ(ReadLocal(Installed() + "\\f2.bin"), std::string(200, 'n'));
    EXPECT_EQ(engine.PackageVersion(), "12");
}

TEST_F(UpdaterRunTest, CancelBetweenFilesStopsBeforeTheNext)
{
    FakeProgress progress;
    progress.cancel_at_pump = 3;
    CWebInstaller engine(InstallerVariant::Updater);
    EXPECT_EQ(RunUpdater(&progress, &engine), 0);
    EXPECT_EQ(progress.shown, (std::vector<std::string>{kUpdateCancelledText}));
    EXPECT_EQ(progress.positions, (std::vector<win::LONGLONG>{100, 300}));
    EXPECT_EQ(Recorded("f2.bin"), "2");
    EXPECT_EQ(ReadLocal(Installed() + "\\f2.bin"), std::string(200, 'n'));
    // The third file is untouched: its record is still the one set up, without a download time.
    EXPECT_EQ(MachineValues(kWebInstallerKeyPath + std::string("Zunt\\f3.bin")).size(), 1u);
    EXPECT_EQ(ReadLocal(Installed() + "\\f3.bin"), std::string(300, 'o'));
}

TEST_F(UpdaterRunTest, MissingManifestEndsQuietly)
{
    FakeProgress progress;
    CWebInstaller engine(InstallerVariant::Updater);
    engine.SetUpdateHost(Base());
    engine.SetManifestUrl("/zdownload/missing.xml");
    engine.SetProgress(&progress);
    EXPECT_EQ(engine.Run(), 0);
    EXPECT_TRUE(progress.range.empty());
    EXPECT_TRUE(progress.shown.empty());
    EXPECT_EQ(Recorded("f2.bin"), "1");
}

TEST_F(UpdaterRunTest, NotifierVariantIgnoresAProgressWindow)
{
    FakeProgress progress;
    progress.cancel_at_pump = 1;
    CWebInstaller engine(InstallerVariant::Notifier);
    EXPECT_EQ(RunUpdater(&progress, &engine), 1);
    EXPECT_EQ(progress.pumps, 0);
    EXPECT_EQ(engine.PackageVersion(), "");
}

} // namespace
} // namespace installertest
