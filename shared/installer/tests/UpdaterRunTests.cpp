#include "InstallerTestFixture.h"

#include <shared/installer/CInstallProgress.h>
#include <shared/installer/CWebInstaller.h>
#include <shared/installer/InstallRecord.h>

#include <shared/updatewnd/CUpdateProgressWnd.h>
#include <tools/service/update/PackageSigner.h>

#include <platform/framework/App.h>
#include <platform/kernel/Sync.h>
#include <platform/user/User.h>
#include <tests/support/Pump.h>
#include <tests/support/Slowdown.h>

#include <atomic>
#include <chrono>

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
    // The waits of the run; with cancel_in_wait_ms, the member cancels in the first wait for a
    // request that takes longer than that.
    void PumpUntil(win::HANDLE event, win::DWORD timeout_ms, bool) override
    {
        if (!event) {
            pauses.push_back(timeout_ms);
            win::Sleep(timeout_ms);
            return;
        }
        if (cancel_in_wait_ms && win::WaitForSingleObject(event, cancel_in_wait_ms) != win::WAIT_OBJECT_0) {
            cancelled = true;
            return;
        }
        win::WaitForSingleObject(event, timeout_ms);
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
    std::vector<win::DWORD> pauses;
    win::DWORD cancel_in_wait_ms = 0;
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

TEST_F(UpdaterRunTest, EveryFileWaitsItsPauseFirst)
{
    FakeProgress progress;
    CWebInstaller engine(InstallerVariant::Updater);
    engine.SetUpdateHost(Base());
    engine.SetManifestUrl(kUpdaterManifestPath);
    engine.SetProgress(&progress);
    EXPECT_EQ(engine.Run(), 1);
    EXPECT_EQ(progress.pauses, (std::vector<win::DWORD>{200, 200, 200}));
}

// An update host that never answers its manifest, and one that drips its one file a byte at a
// time: the run waits for them on a worker, so the member's cancel ends it at once.
class SlowHostTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        SetMachineText(kInstallKeyPath, kTivaroPathValue, ProgramFiles() + "\\Zunt");
        // Past the test's patience: only the cancel ends these requests in time.
        SetMachineValue(kInstallKeyPath, kRequestDeadlineValue, 5000 * testsupport::kSlowdown);
        server_.Get("/slow/silent.xml", [this](const httplib::Request&, httplib::Response& response) {
            for (int i = 0; i < 1000 && !stopping_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("", "text/xml");
        });
        // Made when asked, once the port is known.
        server_.Get("/slow/drip.xml", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(DripManifest(), "text/xml");
        });
        server_.Get("/slow/drip.xml.sig", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(SignBytes(DripManifest(), SigningPrivateKey()).value_or(""), "application/octet-stream");
        });
        server_.Get("/slow/drip.bin", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(1000, "application/octet-stream",
                                          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (stopping_ || offset >= 1000)
                                                  return false;
                                              std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                              sink.write("x", 1);
                                              return true;
                                          });
        });
        Listen();
    }
    void TearDown() override
    {
        stopping_ = true;
        InstallerTest::TearDown();
    }
    std::string DripManifest() const
    {
        return ManifestText("Name=\"Zunt\" Version=\"12\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\"",
                            {{"drip.bin", "[APPLICATION]", Url("/slow/drip.bin"), 0, 1000, "2",
                              DigestElement(std::string(1000, 'x'))}});
    }
    std::atomic<bool> stopping_{false};
};

TEST_F(SlowHostTest, ACancelEndsTheRunAtOnceWhateverTheRequestWaitsFor)
{
    for (const char* manifest : {"/slow/silent.xml", "/slow/drip.xml"}) {
        FakeProgress progress;
        progress.cancel_in_wait_ms = 300;
        CWebInstaller engine(InstallerVariant::Updater);
        engine.SetUpdateHost(Base());
        engine.SetManifestUrl(manifest);
        engine.SetProgress(&progress);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(engine.Run(), 0) << manifest;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << manifest;
        EXPECT_EQ(progress.shown, std::vector<std::string>{kUpdateCancelledText}) << manifest;
        EXPECT_FALSE(std::filesystem::exists(Local(ProgramFiles() + "\\Zunt\\drip.bin"))) << manifest;
        EXPECT_FALSE(MachineKeyExists(kWebInstallerKeyPath + std::string("Zunt\\drip.bin"))) << manifest;
    }
}

TEST_F(SlowHostTest, TheNotifiersEngineEndsWhenItsCancelEventIsSignalled)
{
    win::HANDLE cancel = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    CWebInstaller engine(InstallerVariant::Notifier);
    engine.SetUpdateHost(Base());
    engine.SetManifestUrl("/slow/silent.xml");
    engine.SetCancelEvent(cancel);
    std::thread signaller([cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        win::SetEvent(cancel);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.Run(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    signaller.join();
    win::CloseHandle(cancel);
}

// The member's side of the real progress window: another thread's WM_NULL is answered within
// 200 ms all along, Cancel is pressed after a second, and the cancel message is answered.
class Member {
public:
    explicit Member(win::HWND window) : window_(window), thread_([this] { Run(); }) {}
    ~Member()
    {
        running_ = false;
        thread_.join();
    }
    std::atomic<int> unanswered{0};
    std::chrono::steady_clock::time_point cancelled_at{};

private:
    void Run()
    {
        const auto start = std::chrono::steady_clock::now();
        while (running_) {
            win::DWORD_PTR answer = 0;
            const win::UINT patience_ms = 200 * testsupport::kSlowdown;
            if (!win::SendMessageTimeout(window_, win::WM_NULL, 0, 0, win::SMTO_NORMAL, patience_ms, &answer))
                ++unanswered;
            if (cancelled_at == std::chrono::steady_clock::time_point{} &&
                std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
                cancelled_at = std::chrono::steady_clock::now();
                win::PostMessage(window_, win::WM_COMMAND, CUpdateProgressWnd::kCancelId, 0);
            }
            if (win::HWND box = win::FindWindow(win::WC_DIALOG, nullptr); box && win::IsWindowVisible(box))
                win::PostMessage(box, win::WM_COMMAND, win::IDOK, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    win::HWND window_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

TEST_F(SlowHostTest, TheProgressWindowAnswersThroughoutAndItsCancelActsWithinASecond)
{
    fw::App app;
    app.SetRegistryKey("ZuntInstallerTests");
    app.SetProfileName("ZuntUpdater");
    for (const char* manifest : {"/slow/silent.xml", "/slow/drip.xml"}) {
        CUpdateProgressWnd window(nullptr, "update", true);
        window.SetSavePosition(false);
        CWebInstaller engine(InstallerVariant::Updater);
        engine.SetUpdateHost(Base());
        engine.SetManifestUrl(manifest);
        engine.SetProgress(&window);
        // Painted first, as the updater's window is before its run: the first painting of a new
        // window takes its skin's pictures in, which is no part of the run and took more than the
        // probe's bound on a busy machine.
        testsupport::DispatchWaiting();
        int result = -1;
        std::chrono::steady_clock::time_point ended, cancelled;
        int unanswered = 0;
        {
            Member member(window.GetSafeHwnd());
            result = engine.Run();
            ended = std::chrono::steady_clock::now();
            cancelled = member.cancelled_at;
            unanswered = member.unanswered; // the member stops before this thread stops answering
        }
        EXPECT_EQ(result, 0) << manifest;
        EXPECT_TRUE(window.IsCancelled()) << manifest;
        EXPECT_EQ(unanswered, 0) << manifest;
        EXPECT_LT(ended - cancelled, std::chrono::seconds(1) * testsupport::kSlowdown) << manifest;
        window.DestroyWindow();
    }
}

} // namespace
} // namespace installertest
