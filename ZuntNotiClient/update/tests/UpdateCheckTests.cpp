// The update check against the service stand-in's update host: the installed number against the
// version page, the self-update through the installer engine, the updater offered and started
// (answered through the desktop tool), an update notice packet that leads to the check, and the
// bounds on what the UI thread waits for.

// The window's headers come before the service's (whose HTTP library brings the system's socket
// names).
#include <ZuntNotiClient/update/CUpdateCheck.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/NotiStandIns.h>

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/tests/ServiceProcess.h>
#include <platform/base/Tick.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <shared/installer/CWebInstaller.h>
#include <shared/skin/CPngButton.h>

#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>
#include <tests/support/SlowHost.h>
#include <tools/service/update/PackageSigner.h>
#include <openssl/sha.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace win;
using noticonn_test::ServiceProcess;
namespace fs = std::filesystem;

namespace {

constexpr DWORD kPatienceMs = 20000;
constexpr char kInstallKey[] = "Software\\Orvane\\Zunt";

bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kPatienceMs); }

void SetMachineText(const char* name, const std::string& text)
{
    SHSetValue(HKEY_LOCAL_MACHINE, kInstallKey, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size()));
}

void SetMachineNumber(const char* name, std::optional<DWORD> value)
{
    if (value)
        SHSetValue(HKEY_LOCAL_MACHINE, kInstallKey, name, REG_DWORD, &*value, sizeof *value);
    else
        SHDeleteValue(HKEY_LOCAL_MACHINE, kInstallKey, name);
}

std::string LinuxPath(const std::string& windows) { return ToLinuxPath(windows).value_or(""); }

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The skinned box's Yes: of its picture buttons (which carry no identifier) the left one of the
// bottom row; the close button sits at the top.
RECT YesButtonOf(HWND box)
{
    RECT best{};
    bool found = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = {};
        GetClassName(child, name, sizeof name);
        RECT r{};
        GetWindowRect(child, &r);
        if (std::string(name) != CPngButton::kClassName || !IsWindowVisible(child))
            continue;
        if (!found || r.top > best.top || (r.top == best.top && r.left < best.left))
            best = r;
        found = true;
    }
    return best;
}

// The check with the member's answer given by the case, or (asked_by_box) by the real box.
class Check : public CUpdateCheck {
public:
    bool asked_by_box = false;
    bool answer = false;
    int asked = 0;

protected:
    bool AskToUpdate(CMyMainWindow* main) override
    {
        ++asked;
        return asked_by_box ? CUpdateCheck::AskToUpdate(main) : answer;
    }
};

class Window : public CMyMainWindow {
protected:
    UINT PeriodFor(Timer id) const override { return id == kUpdateCheckTimer ? 50 : CMyMainWindow::PeriodFor(id); }
    void ShowMessage(const std::string&, const std::string&) override {}
};

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        StandInLog().clear();
        m_folder = fs::path(testsupport::SessionRoot()) / "update-host";
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        ASSERT_TRUE(m_service.Start({"--web-port", "0", "--account", "member:secret", "--update-folder", m_folder.string()}));
        const std::string base = m_service.WebBase();
        for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
            SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, base.c_str(),
                       static_cast<DWORD>(base.size()));
        SetMachineText("UpdateHost", base);
        SetMachineText("TivaroPath", "C:\\Program Files\\Zunt");
        // The setup stores the key its packages are signed with; the engine takes nothing unsigned.
        std::optional<SigningKey> key = GenerateSigningKey();
        ASSERT_TRUE(key);
        m_signing_key = key->private_hex;
        SetMachineText("UpdateKey", key->public_hex);
        SetMachineNumber("RequestDeadline", 2000);
        SetMachineNumber(kVersionPageTimeoutValue, 2000);
        RemoveInstalled();
        PublishManifest(base + "/zdownload/readme.txt");
        PanelFactory().update = [this] {
            auto check = std::make_unique<Check>();
            m_check = check.get();
            return check;
        };
        m_window = std::make_unique<Window>();
        ASSERT_NE(m_check, nullptr);
    }
    void TearDown() override
    {
        PanelFactory().update = nullptr;
        if (m_window && m_window->GetSafeHwnd())
            m_window->DestroyWindow();
        m_window.reset();
        m_service.Stop();
        SetMachineNumber(kVersionPageTimeoutValue, std::nullopt);
    }

    // The manifest names one file, readme.txt under the name given (a new name installs anew).
    void PublishManifest(const std::string& source, const std::string& name = "readme.txt")
    {
        m_name = name;
        const std::string body = "read me\n";
        WriteFile(m_folder / "readme.txt", body);
        WriteFile(m_folder / "ZuntAutoUpdate.xml",
                  "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n"
                  "<ZuntUpdateFiles Name=\"Zunt\" DefaultFolder=\"[PROGRAM FILES]\\Zunt\">\n"
                  "  <File><Name>" + name + "</Name><TargetFolder>[PROGRAM FILES]\\Zunt</TargetFolder>"
                  "<SourceURL>" + source + "</SourceURL><Type>0</Type><Size>" + std::to_string(body.size()) +
                      "</Size><Version>1.0.0.1</Version><SHA256>" + Sha256Hex(body) +
                      "</SHA256></File>\n</ZuntUpdateFiles>\n");
        ASSERT_TRUE(SignPackageFolder(m_folder, m_signing_key));
    }
    static std::string Sha256Hex(const std::string& bytes)
    {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
        std::string hex;
        for (unsigned char byte : digest) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", byte);
            hex += two;
        }
        return hex;
    }
    std::string m_signing_key;
    void SetPage(const std::optional<std::string>& text)
    {
        if (text)
            WriteFile(m_folder / "snabber_version.html", *text);
        else
            fs::remove(m_folder / "snabber_version.html");
    }
    bool SelfUpdated()
    {
        const bool ended = Pump([&] { return !m_check->SelfUpdateRunning(); });
        return ended && IsInstalled();
    }

    // The file the manifest installs; its folder may not be there yet.
    std::string Installed() const { return LinuxPath("C:\\Program Files\\Zunt\\" + m_name); }
    bool IsInstalled() const { return !Installed().empty() && fs::exists(Installed()); }
    void RemoveInstalled() const { DeleteFile(("C:\\Program Files\\Zunt\\" + m_name).c_str()); }
    std::string m_name = "readme.txt";

    fs::path m_folder;
    ServiceProcess m_service;
    Check* m_check = nullptr;
    // Made once the factory hands out the check under test.
    std::unique_ptr<Window> m_window;
};

TEST_F(UpdateCheckTest, TheInstalledNumberAgainstTheVersionPageDecidesTheRoad)
{
    using Outcome = CUpdateCheck::Outcome;
    struct Case {
        const char* name;
        std::optional<DWORD> installed;
        std::optional<std::string> page;
        Outcome outcome;
        int asked;
    } cases[] = {
        // Nothing installed to hold a page against: the page is not read, the files are kept up.
        {"none installed, a page", std::nullopt, "12", Outcome::SelfUpdate, 0},
        {"none installed, no page", std::nullopt, std::nullopt, Outcome::SelfUpdate, 0},
        {"none installed, a page of no number", std::nullopt, "abc", Outcome::SelfUpdate, 0},
        {"the same number", 12, "  12\r\n", Outcome::SelfUpdate, 0},
        {"a page of no number", 12, "abc", Outcome::SelfUpdate, 0},
        {"no page", 12, std::nullopt, Outcome::SelfUpdate, 0},
        {"another number, declined", 12, "13", Outcome::Offered, 1},
        // Any other number asks, a lower one too, and blanks before it are read past.
        {"a lower number, declined", 12, "11", Outcome::Offered, 1},
        {"another number after blanks, declined", 12, " \t13\r\n", Outcome::Offered, 1},
    };
    ASSERT_TRUE(m_window->CreateMainWindow());
    int n = 0;
    for (const Case& c : cases) {
        PublishManifest(m_service.WebBase() + "/zdownload/readme.txt", "case" + std::to_string(++n) + ".txt");
        SetMachineNumber("PackageVersion", c.installed);
        SetPage(c.page);
        const int asked = m_check->asked;
        m_check->Run(m_window.get());
        EXPECT_EQ(m_check->LastOutcome(), c.outcome) << c.name;
        EXPECT_EQ(m_check->asked - asked, c.asked) << c.name;
        EXPECT_EQ(SelfUpdated(), c.outcome == Outcome::SelfUpdate) << c.name;
    }
}

TEST_F(UpdateCheckTest, AnUpdateNoticeOffersTheUpdaterWhichStartsOnYes)
{
    // The updater stand-in says it ran, with its arguments.
    const std::string marker = (fs::path(testsupport::SessionRoot()) / "updater-ran").string();
    const std::string updater = LinuxPath("C:\\Program Files\\Zunt\\ZuntUpdater.exe");
    fs::remove(marker);
    WriteFile(updater, "#!/bin/sh\necho \"args:$#\" > '" + marker + "'\n");
    chmod(updater.c_str(), 0755);
    SetMachineNumber("PackageVersion", 12);
    SetPage("12"); // the check before the sign-in finds nothing new
    ASSERT_TRUE(m_window->CreateMainWindow());
    m_check->asked_by_box = true;
    SetStandInLoginEntries("member", "secret");
    PostMessage(*m_window, WMZ_LOGIN, 0, 0);
    ASSERT_TRUE(Pump([&] { return m_window->ConnectionState() == kSignedInToServer; }));
    EXPECT_EQ(m_check->asked, 0);
    ASSERT_TRUE(Pump([&] { return !m_check->SelfUpdateRunning(); }));
    // Counted from here: a sign-in made again meanwhile checks (and updates) once more by itself.
    const int before = m_check->SelfUpdatesStarted();

    SetPage("13");
    std::string listing;
    std::thread answerer([&] {
        HWND box = nullptr;
        for (int i = 0; i < 4000 && !box; ++i) {
            box = FindWindow(WC_DIALOG, nullptr);
            if (!box || !IsWindowVisible(box)) {
                box = nullptr;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (!box)
            return;
        if (FILE* pipe = popen((std::string(DESKTOP_TOOL) + " dialogs").c_str(), "r")) {
            char buffer[512];
            while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
                listing.append(buffer, n);
            pclose(pipe);
        }
        const RECT r = YesButtonOf(box);
        // The box is gone before the button's release is acknowledged, so the tool's own answer
        // tells nothing; what the check did does.
        std::system((std::string(DESKTOP_TOOL) + " click " + std::to_string((r.left + r.right) / 2) + " " +
                     std::to_string((r.top + r.bottom) / 2) + " 2>/dev/null")
                        .c_str());
        // A box the click missed is closed, so that a failing case does not hang.
        for (int i = 0; i < 2000 && IsWindow(box); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (IsWindow(box))
            PostMessage(box, WM_CLOSE, 0, 0);
    });
    const bool reached = m_service.Control("/control/send?type=" + std::to_string(noti::NP_UPDATE_NOTICE),
                                           R"({"fields": ["-", "1", "x"], "items": []})")["reached"] == 1;
    const bool offered = Pump([&] { return m_check->LastOutcome() == CUpdateCheck::Outcome::UpdaterStarted; });
    answerer.join();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(offered);
    EXPECT_EQ(m_check->asked, 1);
    EXPECT_NE(listing.find("새로운 버전의 업데이트가 있습니다."), std::string::npos) << listing;
    EXPECT_TRUE(Pump([&] { return fs::exists(marker); }));
    std::ifstream ran(marker);
    std::string line;
    std::getline(ran, line);
    EXPECT_EQ(line, "args:0");
    EXPECT_EQ(m_check->SelfUpdatesStarted(), before); // the notice's road updates nothing itself
}

TEST_F(UpdateCheckTest, AnUpdateNoticeWithTheSameVersionUpdatesThroughTheEngine)
{
    SetMachineNumber("PackageVersion", 12);
    SetPage("12");
    ASSERT_TRUE(m_window->CreateMainWindow());
    SetStandInLoginEntries("member", "secret");
    PostMessage(*m_window, WMZ_LOGIN, 0, 0);
    ASSERT_TRUE(Pump([&] { return m_window->ConnectionState() == kSignedInToServer; }));
    ASSERT_TRUE(SelfUpdated()); // the check before the sign-in
    // Counted from here: a sign-in made again meanwhile checks (and updates) once more by itself.
    const int before = m_check->SelfUpdatesStarted();
    RemoveInstalled();
    ASSERT_EQ(m_service.Control("/control/send?type=" + std::to_string(noti::NP_UPDATE_NOTICE),
                                R"({"fields": ["-", "1", "x"], "items": []})")["reached"],
              1);
    ASSERT_TRUE(Pump([&] { return m_check->SelfUpdatesStarted() > before; }));
    EXPECT_TRUE(SelfUpdated());
    EXPECT_EQ(m_check->asked, 0);
}

TEST_F(UpdateCheckTest, TheUiThreadWaitsOnlyForOneBoundedRequest)
{
    testsupport::SlowHost silent(testsupport::SlowHost::Kind::Silent);
    ASSERT_TRUE(m_window->CreateMainWindow());
    // A version page that never comes: the read gives up at the setting.
    SetMachineNumber(kVersionPageTimeoutValue, 300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CMyMainWindow::GetTextFromUrl(silent.Base() + "/zdownload/snabber_version.html"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // A file that never comes: the check returns while the engine waits on its own thread.
    PublishManifest(silent.Base() + "/zdownload/readme.txt");
    SetMachineNumber("PackageVersion", 12);
    SetPage("12");
    start = std::chrono::steady_clock::now();
    m_check->Run(m_window.get());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(m_check->LastOutcome(), CUpdateCheck::Outcome::SelfUpdate);
    // A second check meanwhile starts no second run.
    m_check->Run(m_window.get());
    EXPECT_EQ(m_check->SelfUpdatesStarted(), 1);
    EXPECT_TRUE(Pump([&] { return !m_check->SelfUpdateRunning(); })); // the request deadline ends it
    EXPECT_FALSE(IsInstalled());
}

TEST_F(UpdateCheckTest, ASilentOrDrippingVersionPageHoldsNoWindow)
{
    using testsupport::SlowHost;
    ASSERT_TRUE(m_window->CreateMainWindow());
    // Painted first, as a notifier's window is long before it checks: the first painting of a new
    // window takes its skins' pictures in, which is no part of the check and took more than the
    // probe's bound on a busy machine.
    testsupport::DispatchWaiting();
    SetMachineNumber("PackageVersion", 12);
    SetMachineNumber(kVersionPageTimeoutValue, 1500);
    for (SlowHost::Kind kind : {SlowHost::Kind::Silent, SlowHost::Kind::Dripping}) {
        SCOPED_TRACE(kind == SlowHost::Kind::Silent ? "silent" : "dripping");
        SlowHost host(kind, 200);
        SetMachineText("UpdateHost", host.Base());
        testsupport::WindowProber probe(m_window->m_hWnd);
        const auto start = std::chrono::steady_clock::now();
        m_check->Run(m_window.get());
        const auto took = std::chrono::steady_clock::now() - start;
        probe.Stop();
        EXPECT_GT(host.Connections(), 0);
        EXPECT_LT(took, std::chrono::milliseconds(3000));
        EXPECT_GT(probe.Sent(), 0);
        EXPECT_EQ(probe.Unanswered(), 0);
        // No page is no newer version: the files are kept up, on a thread of their own.
        EXPECT_EQ(m_check->LastOutcome(), CUpdateCheck::Outcome::SelfUpdate);
        EXPECT_TRUE(Pump([&] { return !m_check->SelfUpdateRunning(); }));
    }
}

} // namespace
