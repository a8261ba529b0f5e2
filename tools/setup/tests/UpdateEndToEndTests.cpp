// The installation's life as a member sees it: the setup installs version 1 into a fresh prefix;
// with the notifier and a browser frame running, the updater is started and answered through the
// desktop tool while an update host serves version 2 (two files changed); then the same with a
// download cut in the middle and with Esc typed during the run; finally the uninstaller removes
// the installation. The tests of the suite share the staged packages and each installs afresh.

#include <ZuntUninst/UninstallRecords.h>
#include <tests/support/PictureFolder.h>
#include <shared/installer/FileDigest.h>
#include <shared/installer/InstallRecord.h>

#include <platform/base/Prefix.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Process.h>
#include <platform/kernel/Sync.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

using namespace win;
using testsupport::ChildProcess;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kFolder[] = "C:\\Program Files\\Zunt";
constexpr const char* kChanged[] = {"ZuntNotiClient.exe", "ZuntUninst.exe"};
constexpr const char* kPackageFiles[] = {"ZuntNotiClient.exe", "ZuntThumbnail.dll", "SnabberBand.dll", "QvImgZunt.dll", "ZuntUpdater.exe",
                                         "ZuntUninst.exe"};
constexpr char kSucceeded[] = "준트스내버 업데이트가 성공적으로 완료되었습니다.";
constexpr char kFailed[] = "준트스내버 업데이트를 마치지 못했습니다.";
constexpr char kCancelled[] = "준트스내버 업데이트가 취소되었습니다.";
constexpr auto kBound = 30s;

std::string Root()
{
    return testsupport::SessionRoot();
}

// A program of the build, run to its end; its output in *output.
int RunProgram(std::vector<std::string> argv, std::string* output = nullptr)
{
    ChildProcess child(std::move(argv));
    int code = child.WaitPumping(kBound);
    if (output)
        *output = child.output();
    return code;
}

int Desktop(std::vector<std::string> args, std::string* output = nullptr)
{
    args.insert(args.begin(), DESKTOP_TOOL);
    return RunProgram(std::move(args), output);
}

// Waits until the topmost dialog shows text; false when it did not within the bound.
bool WaitForDialogText(const std::string& text)
{
    auto end = std::chrono::steady_clock::now() + kBound;
    std::string output;
    while (std::chrono::steady_clock::now() < end) {
        if (Desktop({"dialogs"}, &output) == 0 && output.find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no dialog with \"" << text << "\"; last seen:\n" << output;
    return false;
}

std::string Installed(const std::string& name)
{
    return ToLinuxPath(std::string(kFolder) + "\\" + name).value();
}

std::string Digest(const fs::path& file)
{
    return Sha256OfFile(ToWindowsPath(file.string()).c_str()).value_or("unreadable");
}

// The notifier's question when the host offers another version, and its No button.
constexpr char kNotifierQuestion[] = "새로운 버전의 업데이트가 있습니다.";
constexpr int kMessageBoxNo = 1142;

constexpr char kThumbnailProgId[] = "ZUNTTHUMBNAIL.ZuntThumbnailCtrl.1";

bool KeyExists(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

DWORD PackageVersion()
{
    return ReadMachineNumber(kInstallKeyPath, kPackageVersionValue).value_or(0);
}

// The notifiers' windows of the session.
std::vector<HWND> Notifiers()
{
    std::vector<HWND> found;
    EnumWindows(
        [](HWND hwnd, LPARAM list) {
            char name[64] = {};
            GetClassName(hwnd, name, sizeof name);
            if (std::string(name) == "ZuntNotiClientClass")
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

bool WaitFor(const std::function<bool()>& condition)
{
    auto end = std::chrono::steady_clock::now() + kBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// An update host of the test's own, serving a package folder, that can hold one file's answer
// until the test lets it go, and then send it whole or cut in the middle.
class PackageServer {
public:
    enum class Mode { Whole, Hold, HoldThenCut };

    explicit PackageServer(fs::path folder) : m_folder(std::move(folder))
    {
        m_server.Get(R"(/zdownload/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request.matches[1], response);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~PackageServer()
    {
        Release();
        m_server.stop();
        m_thread.join();
    }
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void Set(const std::string& name, Mode mode)
    {
        std::lock_guard lock(m_mutex);
        m_name = name;
        m_mode = mode;
        m_requested = m_released = false;
    }
    bool WaitRequested()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [this] { return m_requested; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    void Serve(const std::string& name, httplib::Response& response)
    {
        std::ifstream in(m_folder / name, std::ios::binary);
        if (!in || name.find("..") != std::string::npos) {
            response.status = 404;
            return;
        }
        auto body = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::unique_lock lock(m_mutex);
        Mode mode = name == m_name ? m_mode : Mode::Whole;
        if (mode != Mode::Whole) {
            m_requested = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, kBound, [this] { return m_released; });
        }
        lock.unlock();
        if (mode != Mode::HoldThenCut) {
            response.set_content(*body, "application/octet-stream");
            return;
        }
        // The whole length is announced, half of it sent, then the connection is dropped.
        response.set_content_provider(body->size(), "application/octet-stream",
                                      [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                          size_t half = body->size() / 2;
                                          if (offset >= half)
                                              return false;
                                          sink.write(body->data() + offset, std::min(length, half - offset));
                                          return true;
                                      });
    }

    fs::path m_folder;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_name;
    Mode m_mode = Mode::Whole;
    bool m_requested = false;
    bool m_released = false;
};

class UpdateEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // fontconfig loses a few hundred bytes once per process while it reads its configuration;
        // the sanitised programs this suite starts (and those they start) look past it.
        fs::path suppressions = fs::path(Root()) / "lsan.supp";
        std::ofstream(suppressions) << "leak:libfontconfig.so\n";
        setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1);
        fs::path build = BUILD_BIN_DIR;
        for (const char* version : {"v1", "v2"}) {
            fs::create_directories(Stage(version));
            for (const fs::directory_entry& entry : fs::directory_iterator(build)) {
                std::string name = entry.path().filename().string();
                bool runtime = name.rfind("libwin_", 0) == 0 && entry.path().extension() == ".so";
                if (runtime || std::find(std::begin(kPackageFiles), std::end(kPackageFiles), name) != std::end(kPackageFiles))
                    fs::copy_file(entry.path(), Stage(version) / name);
            }
        }
        for (const char* name : kChanged)
            std::ofstream(Stage("v2") / name, std::ios::app | std::ios::binary) << "-- version 2 --";
        service = new ChildProcess({SERVICE_PROGRAM, "--web-port", "0", "--noti-ports", "0", "--update-folder",
                                    (fs::path(Root()) / "pkg").string()});
        std::string line = service->FirstLine();
        service_host = "http://127.0.0.1:" + line.substr(line.find("\"web\":") + 6, line.find('}') - line.find("\"web\":") - 6);
        test_server = new PackageServer(fs::path(Root()) / "pkg-test");
    }
    static void TearDownTestSuite()
    {
        delete test_server;
        delete service;
    }
    static fs::path Stage(const char* version) { return fs::path(Root()) / version; }

    // Installs version 1 with version 2 on host, then starts the notifier and a browser frame.
    void Prepare(const std::string& host, const std::string& folder)
    {
        Install(host, folder);
        notifier = std::make_unique<ChildProcess>(std::vector<std::string>{Installed("ZuntNotiClient.exe")});
        ASSERT_TRUE(WaitFor([] { return !Notifiers().empty(); }));
        // The notifier's own check at its start finds version 2 on the host and asks. The member
        // says no, so that the question cannot come up later over the updater's dialog (on a busy
        // machine the check may end after the updater has started).
        ASSERT_TRUE(WaitForDialogText(kNotifierQuestion));
        ASSERT_EQ(Desktop({"press", std::to_string(kMessageBoxNo)}), 0);
        ASSERT_TRUE(WaitFor([] {
            std::string output;
            return Desktop({"dialogs"}, &output) == 0 && output.find(kNotifierQuestion) == std::string::npos;
        }));
        browser = std::make_unique<ChildProcess>(std::vector<std::string>{BROWSER_FRAME});
        ASSERT_EQ(browser->FirstLine(), "ready");
    }
    void TearDown() override
    {
        // The notifier the updater started is no child of ours: it is asked to end, as the
        // updater asks it, and waited for.
        std::vector<HANDLE> processes;
        for (HWND hwnd : Notifiers()) {
            DWORD id = 0;
            GetWindowThreadProcessId(hwnd, &id);
            processes.push_back(OpenProcess(SYNCHRONIZE, FALSE, id));
            PostMessage(hwnd, WM_QUIT, 0, 0);
        }
        for (HANDLE process : processes) {
            EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
            CloseHandle(process);
        }
        notifier.reset();
        browser.reset();
    }

    // Installs version 1 and writes version 2 beside it, in the named package folder for host.
    void Install(const std::string& host, const std::string& folder)
    {
        std::string key = (fs::path(Root()) / "signing.key").string();
        std::string package = (fs::path(Root()) / folder).string();
        ASSERT_EQ(RunProgram({SETUP_PROGRAM, "install", "--from", Stage("v1").string(), "--version", "1", "--package", package,
                       "--host", host, "--key", key}),
                  0);
        ASSERT_EQ(RunProgram({SETUP_PROGRAM, "package", "--from", Stage("v2").string(), "--version", "2", "--package",
                       package, "--host", host, "--key", key}),
                  0);
    }

    // Starts the updater and presses Update in its dialog.
    std::unique_ptr<ChildProcess> StartUpdate(const std::string& picture = {})
    {
        auto updater = std::make_unique<ChildProcess>(std::vector<std::string>{Installed("ZuntUpdater.exe")});
        EXPECT_TRUE(WaitForDialogText("[Update]버튼을 눌러주세요."));
        if (!picture.empty()) {
            EXPECT_EQ(Desktop({"screenshot", Output(picture), "class:#32770"}), 0);
            // The About box, as the system menu's item would open it, and back.
            EXPECT_EQ(Desktop({"post", "class:#32770", "WM_SYSCOMMAND", "16"}), 0);
            EXPECT_TRUE(WaitForDialogText("준트스내버 업데이트 1.0"));
            EXPECT_EQ(Desktop({"screenshot", Output("updater_about.png"), "class:#32770"}), 0);
            EXPECT_EQ(Desktop({"press", "1"}), 0);
            EXPECT_TRUE(WaitForDialogText("[Update]버튼을 눌러주세요."));
        }
        EXPECT_EQ(Desktop({"press", "Update"}), 0);
        return updater;
    }

    // The member answers the last message box; the updater ends, and the notifier runs again.
    void AnswerAndExpectNotifierBack(ChildProcess& updater, DWORD old_notifier)
    {
        EXPECT_EQ(Desktop({"press", "1"}), 0);
        EXPECT_EQ(updater.WaitPumping(kBound), 0);
        EXPECT_EQ(browser->WaitPumping(kBound), 0) << "the browser frame was not closed";
        EXPECT_EQ(notifier->WaitPumping(kBound), 0) << "the first notifier did not end";
        EXPECT_TRUE(WaitFor([old_notifier] {
            std::vector<HWND> now = Notifiers();
            DWORD process = 0;
            if (!now.empty())
                GetWindowThreadProcessId(now.front(), &process);
            return process && process != old_notifier;
        })) << "the notifier was not started again";
    }

    static std::string Output(const std::string& name) { return testsupport::PictureFolder() + "/" + name; }

    void ExpectInstalled(const char* name, const char* version)
    {
        EXPECT_EQ(Digest(Installed(name)), Digest(Stage(version) / name)) << name << " is not that of " << version;
    }

    DWORD NotifierProcess()
    {
        DWORD process = 0;
        std::vector<HWND> now = Notifiers();
        if (!now.empty())
            GetWindowThreadProcessId(now.front(), &process);
        return process;
    }

    static ChildProcess* service;
    static std::string service_host;
    static PackageServer* test_server;
    std::unique_ptr<ChildProcess> notifier;
    std::unique_ptr<ChildProcess> browser;
};

ChildProcess* UpdateEndToEnd::service = nullptr;
std::string UpdateEndToEnd::service_host;
PackageServer* UpdateEndToEnd::test_server = nullptr;

TEST_F(UpdateEndToEnd, UpdateReplacesTheChangedFilesAndStartsTheNotifierAgain)
{
    Prepare(service_host, "pkg");
    DWORD old_notifier = NotifierProcess();
    auto updater = StartUpdate("updater_dialog.png");
    ASSERT_TRUE(WaitForDialogText(kSucceeded));
    EXPECT_EQ(Desktop({"screenshot", Output("update_succeeded.png"), "class:#32770"}), 0);
    AnswerAndExpectNotifierBack(*updater, old_notifier);
    for (const char* name : kPackageFiles)
        ExpectInstalled(name, "v2");
    EXPECT_EQ(PackageVersion(), 2u);
    EXPECT_TRUE(fs::status(Installed("ZuntNotiClient.exe")).permissions() != fs::perms::none &&
                (fs::status(Installed("ZuntNotiClient.exe")).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(UpdateEndToEnd, ACutDownloadLeavesTheFileAsItWasAndTellsTheMember)
{
    Prepare(test_server->Host(), "pkg-test");
    test_server->Set("ZuntUninst.exe", PackageServer::Mode::HoldThenCut);
    DWORD old_notifier = NotifierProcess();
    auto updater = StartUpdate();
    // Held at the last changed file, the window stands still for its picture.
    ASSERT_TRUE(test_server->WaitRequested());
    EXPECT_EQ(Desktop({"screenshot", Output("update_progress.png"), "class:ZuntUpdateProgress"}), 0);
    test_server->Release();
    ASSERT_TRUE(WaitForDialogText(kFailed));
    EXPECT_EQ(Desktop({"screenshot", Output("update_failed.png"), "class:#32770"}), 0);
    AnswerAndExpectNotifierBack(*updater, old_notifier);
    ExpectInstalled("ZuntUninst.exe", "v1");     // the cut file: as it was, not half written
    ExpectInstalled("ZuntNotiClient.exe", "v2"); // a file before the failure stays updated
    EXPECT_EQ(PackageVersion(), 1u);
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(Installed("x")).parent_path()))
        EXPECT_NE(entry.path().extension(), ".partial") << "a partial download was left: " << entry.path();
}

TEST_F(UpdateEndToEnd, EscapeCancelsTheDownloadUnderWay)
{
    Prepare(test_server->Host(), "pkg-test");
    test_server->Set("ZuntNotiClient.exe", PackageServer::Mode::Hold);
    DWORD old_notifier = NotifierProcess();
    auto updater = StartUpdate();
    ASSERT_TRUE(test_server->WaitRequested());
    // Esc typed while the first file downloads, as the keyboard would queue it. The run waits for
    // the download on a worker, its window answering: the cancel ends the download at once, the
    // server still holding the file.
    EXPECT_EQ(Desktop({"post", "class:ZuntUpdateProgress", "258" /* WM_CHAR */, "27"}), 0);
    ASSERT_TRUE(WaitForDialogText(kCancelled));
    test_server->Release();
    AnswerAndExpectNotifierBack(*updater, old_notifier);
    ExpectInstalled("ZuntNotiClient.exe", "v1"); // its download was cut off: the old file stays
    ExpectInstalled("ZuntUninst.exe", "v1");
    EXPECT_EQ(PackageVersion(), 1u);
}

TEST_F(UpdateEndToEnd, UninstallerRemovesTheInstallationAndKeepsWhatItCouldNotDelete)
{
    Prepare(service_host, "pkg");
    // What the setup left: every file recorded and there, the library registered, the entries made.
    std::string check;
    ASSERT_EQ(RunProgram({SETUP_PROGRAM, "--uninstall-check", PrefixDirectory()}, &check), 0);
    EXPECT_EQ(check.find("missing"), std::string::npos) << check;
    EXPECT_EQ(check.find("unrecorded"), std::string::npos) << check;
    EXPECT_NE(check.find("record  C:\\Program Files\\Zunt\\ZuntThumbnail.dll  present"), std::string::npos) << check;
    for (const char* entry : {"CurrentVersion\\Uninstall\\Zunt  present", "MenuExt\\", "준트 스내버.lnk  present"})
        EXPECT_NE(check.find(entry), std::string::npos) << entry << " in\n" << check;
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kThumbnailProgId));

    // A recorded file that cannot be deleted: a folder with something inside stands where it was.
    std::string stuck = std::string(kFolder) + "\\Stuck.dat";
    fs::create_directories(ToLinuxPath(stuck).value() + "/inside");
    InstallRecord record;
    record.target_path = std::string(kFolder) + "\\";
    ASSERT_TRUE(record.Write(kUninstallPackage, "Stuck.dat"));

    auto uninstaller = std::make_unique<ChildProcess>(std::vector<std::string>{Installed("ZuntUninst.exe")});
    ASSERT_TRUE(WaitForDialogText("구성요소를 완전히 제거하시겠습니까"));
    EXPECT_EQ(Desktop({"screenshot", Output("uninstall_dialog.png"), "class:#32770"}), 0);
    EXPECT_EQ(Desktop({"press", "1"}), 0);
    ASSERT_TRUE(WaitForDialogText("실행되고 있는 모든 인터넷 익스플로러를 종료합니다."));
    EXPECT_EQ(Desktop({"press", "1"}), 0);
    ASSERT_TRUE(WaitForDialogText("지우지 못해 설치 정보에 남겨 두었습니다."));
    EXPECT_EQ(Desktop({"screenshot", Output("uninstall_kept.png"), "class:#32770"}), 0);
    EXPECT_EQ(Desktop({"press", "1"}), 0);
    EXPECT_EQ(uninstaller->WaitPumping(kBound), 0);
    EXPECT_EQ(browser->WaitPumping(kBound), 0) << "the browser frame was not closed";
    EXPECT_EQ(notifier->WaitPumping(kBound), 0) << "the notifier was not closed";

    ASSERT_EQ(RunProgram({SETUP_PROGRAM, "--uninstall-check", PrefixDirectory()}, &check), 0);
    EXPECT_EQ(check, "record  " + stuck + "  present\n");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kThumbnailProgId)) << "the library was not unregistered";
}

} // namespace
