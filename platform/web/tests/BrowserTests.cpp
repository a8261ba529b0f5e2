#include <platform/web/Browser.h>
#include <platform/web/Inbox.h>
#include <platform/user/User.h>

#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>
#include <tests/support/ProcessWindows.h>
#include <tests/support/SlowHost.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace win::web;

namespace {

// A browser's group still there after this has outlived what it should have: the bound only
// ends a hang, since on a busy machine a browser takes seconds to end.
constexpr int kGroupGoneMs = 20000;

bool GroupGone(int pgid)
{
    for (int waited = 0; waited < kGroupGoneMs; waited += 20) {
        if (kill(-pgid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The browser profiles in the prefix's Temp folder.
std::set<std::string> Profiles()
{
    char buffer[1024];
    const win::DWORD length = win::GetTempPath(sizeof buffer, buffer);
    std::set<std::string> found;
    const auto folder = win::ToLinuxPath(std::string_view(buffer, length < sizeof buffer ? length : 0));
    std::error_code error;
    if (folder)
        for (const auto& entry : std::filesystem::directory_iterator(*folder, error))
            if (entry.path().filename().string().rfind("zunt-web-", 0) == 0)
                found.insert(entry.path().string());
    return found;
}

struct Helper {
    int pid = 0;
    int browser = 0;
};

// The helper program with its own browser, with HOME set to `home` and TMPDIR to its "-tmp"
// sibling; with an address, the helper shows that page before it tells its browser's pid.
// `runner` comes before the program (settings and a program that execs it as another user).
Helper StartHelper(const std::string& home, const std::string& url = {}, const std::string& runner = {},
                   const std::string& program = WEB_TEST_ORPHAN)
{
    Helper started;
    std::filesystem::create_directories(home + "-tmp");
    FILE* out = popen(("HOME='" + home + "' TMPDIR='" + home + "-tmp' " + runner + " '" + program + "' " + url +
                       " & echo $!").c_str(),
                      "r");
    if (!out)
        return started;
    if (std::fscanf(out, "%d %d", &started.pid, &started.browser) != 2)
        started = Helper{};
    pclose(out);
    return started;
}

struct EngineProcess {
    int pid = 0;
    int group = 0;
    std::string program; // the file name of its first argument
    int filter = -1;     // the mode of its system-call filter ("Seccomp:" of its status: 2 is a filter)
};

// The processes whose command line (its arguments, each ended by a NUL) `keep` takes.
std::vector<EngineProcess> Processes(const std::function<bool(const std::string& line)>& keep)
{
    std::vector<EngineProcess> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (!keep(line))
            continue;
        // The group is the third field after the program's name, which ends at the last ')'.
        std::ifstream stat(entry.path() / "stat");
        const std::string fields((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        EngineProcess process;
        process.pid = std::stoi(name);
        const std::size_t close = fields.rfind(')');
        if (close != std::string::npos)
            std::sscanf(fields.c_str() + close + 1, " %*c %*d %d", &process.group);
        const std::string first = line.substr(0, line.find('\0'));
        process.program = first.substr(first.rfind('/') + 1);
        std::ifstream status(entry.path() / "status");
        for (std::string field; std::getline(status, field);)
            if (field.rfind("Seccomp:", 0) == 0)
                process.filter = std::atoi(field.c_str() + 8);
        found.push_back(process);
    }
    return found;
}

// The browser and every helper it started for `profile` (a crash reporter names its report
// folder inside the profile).
std::vector<EngineProcess> ProcessesNaming(const std::string& profile)
{
    return Processes([&](const std::string& line) { return line.find(profile) != std::string::npos; });
}

// The stand-in browser for one test: the current browser is killed, so that the next Get starts
// the stand-in, and killed again at the end, so that the next test starts the real one.
class StandInBrowser {
public:
    explicit StandInBrowser(int version_delay_ms = 0)
    {
        if (const char* real = std::getenv("ZUNT_CHROMIUM"))
            real_ = real;
        Browser::KillCurrentForTesting();
        setenv("ZUNT_CHROMIUM", WEB_TEST_STAND_IN_BROWSER, 1);
        setenv("STAND_IN_VERSION_DELAY_MS", std::to_string(version_delay_ms).c_str(), 1);
    }
    ~StandInBrowser()
    {
        Browser::KillCurrentForTesting();
        if (real_)
            setenv("ZUNT_CHROMIUM", real_->c_str(), 1);
        else
            unsetenv("ZUNT_CHROMIUM");
        unsetenv("STAND_IN_VERSION_DELAY_MS");
    }

private:
    std::optional<std::string> real_;
};

// Ends the test program when a test that hung before did not end in time: the threads of a
// deadlock can be neither joined nor left behind, since the exit would wait for them too.
class HangBound {
public:
    HangBound(int seconds, const char* what)
        : thread_([this, seconds, what] {
              std::unique_lock lock(mutex_);
              if (!changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return done_; })) {
                  std::fprintf(stderr, "hung: %s\n", what);
                  std::_Exit(1);
              }
          })
    {
    }
    ~HangBound()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

TEST(Browser, AnswersThenRecoversFromItsDeath)
{
    testsupport::SessionRoot();
    auto first = Browser::Get();
    ASSERT_TRUE(first);
    CallResult version = first->Call("Browser.getVersion");
    ASSERT_TRUE(version.ok) << version.error;
    EXPECT_NE(version.result.value("product", ""), "");

    const int pid = first->Pid();
    Browser::KillCurrentForTesting();
    EXPECT_FALSE(first->Alive());
    EXPECT_FALSE(first->Call("Browser.getVersion").ok);

    auto second = Browser::Get();
    ASSERT_TRUE(second);
    EXPECT_NE(second->Pid(), pid);
    EXPECT_TRUE(second->Call("Browser.getVersion").ok);
    EXPECT_TRUE(GroupGone(pid));
}

// Answers that come back on the reader thread: each call hears exactly once, whether the browser
// answers or dies with calls in flight, and a call made after the death fails at once.
TEST(Browser, CallsAnsweredByCallbackHearOnceAlsoWhenTheBrowserDies)
{
    testsupport::SessionRoot();
    auto browser = Browser::Get();
    ASSERT_TRUE(browser);
    constexpr int kCalls = 40;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> heard(kCalls + 1, 0);
    int answered = 0, failed = 0;
    auto call = [&](int index) {
        browser->CallAsync("Browser.getVersion", Json::object(), {}, [&, index](const CallResult& result) {
            std::lock_guard lock(mutex);
            ++heard[index];
            ++(result.ok ? answered : failed);
            changed.notify_all();
        });
    };
    auto all_heard = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return answered + failed == count; });
    };
    call(0);
    ASSERT_TRUE(all_heard(1));
    EXPECT_EQ(answered, 1) << "a live browser answers";
    for (int i = 1; i < kCalls; ++i)
        call(i);
    Browser::KillCurrentForTesting();
    ASSERT_TRUE(all_heard(kCalls));
    call(kCalls);
    ASSERT_TRUE(all_heard(kCalls + 1));
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, std::vector<int>(kCalls + 1, 1));
    EXPECT_GE(failed, 1) << "the call after the death fails";
}

TEST(Browser, DiesWithItsProcess)
{
    FILE* out = popen(WEB_TEST_ORPHAN " & echo $!", "r");
    ASSERT_TRUE(out);
    int helper = 0, browser = 0;
    ASSERT_EQ(std::fscanf(out, "%d %d", &helper, &browser), 2);
    pclose(out);
    ASSERT_GT(browser, 0);
    EXPECT_EQ(kill(-browser, 0), 0);
    kill(helper, SIGKILL);
    EXPECT_TRUE(GroupGone(browser));
}

// However its process ends, a browser leaves nothing behind: its profile is the only place it
// writes (no crash reports, configuration or cache in the home folder, no temporary files in
// TMPDIR), and the profile of a process killed with its browser is swept by the next browser
// started in the prefix, but not while its owner lives.
TEST(Browser, LeavesNothingOutsideItsProfileAndTheProfilesOfEndedProcessesAreSwept)
{
    const std::string home = testsupport::SessionRoot() + "/helper-home";
    std::filesystem::create_directories(home);
    // The profile a helper's browser made: the one that was not there before it.
    std::set<std::string> known = Profiles();
    auto made = [&] {
        std::set<std::string> now = Profiles(), added;
        for (const std::string& profile : now)
            if (!known.count(profile))
                added.insert(profile);
        known.insert(now.begin(), now.end());
        return added.size() == 1 ? *added.begin() : std::string();
    };
    const Helper ended = StartHelper(home);
    ASSERT_GT(ended.browser, 0);
    const std::string ended_profile = made();
    const Helper living = StartHelper(home);
    ASSERT_GT(living.browser, 0);
    const std::string living_profile = made();
    ASSERT_FALSE(ended_profile.empty());
    ASSERT_FALSE(living_profile.empty());

    kill(ended.pid, SIGKILL);
    ASSERT_TRUE(GroupGone(ended.browser));
    EXPECT_TRUE(std::filesystem::exists(ended_profile)) << "nothing cleans up after a killed process";

    // A browser starting in the prefix sweeps the ended one's profile and keeps the living one's.
    Browser::KillCurrentForTesting();
    auto browser = Browser::Get();
    ASSERT_TRUE(browser);
    EXPECT_FALSE(std::filesystem::exists(ended_profile));
    EXPECT_TRUE(std::filesystem::exists(living_profile));

    kill(living.pid, SIGKILL);
    EXPECT_TRUE(GroupGone(living.browser));
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(home, error)) << "the browsers wrote into the home folder";
    // Nor in the temporary folder, once the last one's profile has been swept too.
    Browser::KillCurrentForTesting();
    ASSERT_TRUE(Browser::Get());
    EXPECT_FALSE(std::filesystem::exists(living_profile));
    EXPECT_TRUE(std::filesystem::is_empty(home + "-tmp", error)) << "the browsers left files in TMPDIR";
}

// A page session (a document fetched from a server through the browser's network helper and
// drawn by a renderer) starts no crash reporter: every process of the browser is in its group,
// so none outlives it, and nothing is written in the home folder.
TEST(Browser, APageSessionStartsNoCrashReporterAndLeavesNoProcessOrFileBehind)
{
    const std::string home = testsupport::SessionRoot() + "/page-home";
    std::filesystem::create_directories(home);
    httplib::Server server;
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<title>shown</title><p>a page</p>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    const std::set<std::string> before = Profiles();

    const Helper helper = StartHelper(home, "http://127.0.0.1:" + std::to_string(port) + "/");
    std::string profile;
    for (const std::string& made : Profiles())
        if (!before.count(made))
            profile = made;
    std::vector<EngineProcess> processes = ProcessesNaming(profile);
    if (helper.pid > 0)
        kill(helper.pid, SIGKILL);
    server.stop();
    serving.join();
    ASSERT_GT(helper.browser, 0) << "the page did not come up";
    ASSERT_FALSE(profile.empty());

    // The browser, a renderer and the network helper at least.
    EXPECT_GE(processes.size(), 3u);
    for (const EngineProcess& process : processes) {
        EXPECT_NE(process.program, "chrome_crashpad_handler") << process.pid;
        EXPECT_EQ(process.group, helper.browser) << process.program << " " << process.pid;
    }
    EXPECT_TRUE(GroupGone(helper.browser));
    processes = ProcessesNaming(profile);
    for (const EngineProcess& process : processes)
        ADD_FAILURE() << process.program << " " << process.pid << " outlived the browser";
    for (const EngineProcess& process : processes)
        kill(process.pid, SIGKILL);
    std::error_code error;
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/chromium"));
    EXPECT_TRUE(std::filesystem::is_empty(home, error)) << "the browser wrote into the home folder";
}

// A folder of the test's own that another user may enter (the session's folder is the test's
// alone), removed with everything in it at the end.
class OpenFolder {
public:
    OpenFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zunt-sandbox-XXXXXX").string();
        if (mkdtemp(pattern.data()) && chmod(pattern.c_str(), 0755) == 0)
            path_ = pattern;
    }
    ~OpenFolder()
    {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The helper program with the libraries of this build, copied into `folder`, where another user
// may reach them: the build may sit below a folder that only its owner enters (a checkout in a
// folder of mode 0700). The helper finds the libraries beside itself. Empty when a copy failed.
std::string HelperCopiedInto(const std::filesystem::path& folder)
{
    const std::filesystem::path program(WEB_TEST_ORPHAN);
    std::error_code error;
    if (!std::filesystem::create_directories(folder, error))
        return {};
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path(), error)) {
        const std::filesystem::path& file = entry.path();
        const bool library = file.extension() == ".so" && file.filename().string().rfind("lib", 0) == 0;
        if ((library || file == program) && !std::filesystem::copy_file(file, folder / file.filename(), error))
            return {};
    }
    return error ? std::string() : (folder / program.filename()).string();
}

// A member is no administrator: run as an unprivileged user, every renderer of a page session
// runs under the engine's sandbox (its system-call filter on). Run as root, the test takes the
// "nobody" user, with a home and a prefix of the test's own.
TEST(Browser, APageSessionOfAnUnprivilegedUserRendersInTheSandbox)
{
    OpenFolder world;
    ASSERT_FALSE(world.Path().empty());
    const std::string home = world.Path() + "/home";
    for (const char* made : {"home", "home-tmp", "prefix", "desktop", "objects"})
        std::filesystem::create_directories(world.Path() + "/" + made);
    std::string program = WEB_TEST_ORPHAN;
    std::string runner = "ZUNT_PREFIX='" + world.Path() + "/prefix' ZUNT_DESKTOP='" + world.Path() + "/desktop' ZUNT_KERNEL_OBJECTS='" +
             world.Path() + "/objects' XDG_RUNTIME_DIR=";
    if (geteuid() == 0) {
        const passwd* user = getpwnam("nobody");
        if (!user || user->pw_uid == 0 || access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "no unprivileged user to run the browser as (needs the user nobody and setpriv)";
        program = HelperCopiedInto(world.Path() + "/program");
        ASSERT_FALSE(program.empty()) << "the helper could not be copied where the user nobody reaches it";
        for (const char* made : {"home", "home-tmp", "prefix", "desktop", "objects"})
            ASSERT_EQ(chown((world.Path() + "/" + made).c_str(), user->pw_uid, user->pw_gid), 0) << made;
        runner += " /usr/bin/setpriv --reuid=" + std::to_string(user->pw_uid) + " --regid=" + std::to_string(user->pw_gid) +
                  " --clear-groups";
    }
    httplib::Server server;
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<title>shown</title><p>a page</p>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    const Helper helper = StartHelper(home, "http://127.0.0.1:" + std::to_string(port) + "/", runner, program);
    // The renderers of the page session, each named by its command line.
    const std::vector<EngineProcess> renderers = Processes([&](const std::string& line) {
        return line.find(world.Path()) != std::string::npos && line.find("--type=renderer") != std::string::npos;
    });
    if (helper.pid > 0)
        kill(helper.pid, SIGKILL);
    server.stop();
    serving.join();
    ASSERT_GT(helper.browser, 0) << "the page did not come up";
    EXPECT_TRUE(GroupGone(helper.browser));
    ASSERT_FALSE(renderers.empty());
    for (const EngineProcess& renderer : renderers)
        EXPECT_EQ(renderer.filter, 2) << "renderer " << renderer.pid << " runs without the sandbox's filter";
}

// A browser this process stopped leaves nothing in the temporary folder either, though it is
// killed, not shut down.
TEST(Browser, AStoppedBrowserLeavesNothingInTheTemporaryFolder)
{
    Browser::KillCurrentForTesting();
    const std::set<std::string> before = Profiles();
    ASSERT_TRUE(Browser::Get());
    std::filesystem::path socket;
    for (const std::string& profile : Profiles())
        if (!before.count(profile))
            socket = std::filesystem::read_symlink(profile + "/SingletonSocket");
    ASSERT_EQ(socket.parent_path().parent_path(), std::filesystem::temp_directory_path())
        << "the browser keeps its socket's folder there";
    ASSERT_TRUE(std::filesystem::exists(socket.parent_path()));
    // The next browser stops the dead one.
    Browser::KillCurrentForTesting();
    ASSERT_TRUE(Browser::Get());
    EXPECT_FALSE(std::filesystem::exists(socket.parent_path()));
}

// A send to a window whose thread waits for the browser's start, whose handler asks for the
// browser too, waits for the same start and then finds the new browser. Run inside the start,
// the handler once waited for the start it was part of.
TEST(Browser, ASendDuringItsThreadsStartFindsTheNewBrowser)
{
    using namespace win;
    testsupport::SessionRoot();
    StandInBrowser stand_in(700); // the send is in before the start's answer
    HangBound bound(90, "a send to a thread that starts the browser");
    static constexpr UINT kAskForBrowser = WM_APP + 1;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
        if (message == kAskForBrowser)
            return Browser::Get() ? 1 : 2;
        return DefWindowProc(hwnd, message, wparam, lparam);
    };
    wc.lpszClassName = "BrowserAskingWindow";
    RegisterClass(&wc);
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE answered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HWND window = nullptr;
    bool started = false;
    std::thread owner([&] {
        Inbox::Current().EnsurePump();
        window = CreateWindowEx(0, "BrowserAskingWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetEvent(ready);
        started = Browser::Get() != nullptr;
        WaitForSingleObjectDispatchingSends(answered, 30000);
        DestroyWindow(window);
    });
    WaitForSingleObject(ready, 30000);
    DWORD_PTR result = 0;
    const LRESULT sent = SendMessageTimeout(window, kAskForBrowser, 0, 0, 0, 30000, &result);
    SetEvent(answered);
    owner.join();
    CloseHandle(ready);
    CloseHandle(answered);
    EXPECT_TRUE(started);
    EXPECT_NE(sent, 0);
    EXPECT_EQ(result, 1u) << "the handler found the browser its thread started";
}

// A window's thread that asks for the browser while it starts, whether the start was begun ahead
// or by the asking, keeps answering what other threads send to its windows; the start ran on the
// asking thread and answered nothing for its seconds.
TEST(Browser, AWindowWhoseThreadWaitsForTheStartKeepsAnswering)
{
    using namespace win;
    testsupport::SessionRoot();
    Inbox::Current().EnsurePump();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BrowserWaitingWindow";
    RegisterClass(&wc);
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "begun ahead" : "begun by the asking");
        StandInBrowser stand_in(1500); // the start's answer comes after 1.5 s
        HangBound bound(90, "a window's thread waiting for the start");
        HWND window = CreateWindowEx(0, "BrowserWaitingWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        if (ahead)
            Browser::StartAhead();
        testsupport::WindowProber prober(window);
        const auto browser = Browser::Get();
        prober.Stop();
        EXPECT_TRUE(browser);
        EXPECT_GE(prober.Sent(), 10) << "the probes cover the start";
        EXPECT_EQ(prober.Unanswered(), 0) << "of " << prober.Sent();
        DestroyWindow(window);
    }
}

// The reader thread never waits for room in the command pipe. A browser that writes a burst of
// events without reading, each event one the reader answers with a command, while a caller
// sends a command larger than the pipe: every command gets through and is answered. With the
// reader waiting on the pipe, the browser waited on the reader and the caller on both.
TEST(Browser, ABurstOfEventsThatEachAskACommandStopsNeitherPipe)
{
    testsupport::SessionRoot();
    StandInBrowser stand_in;
    HangBound bound(90, "a burst of events that each ask a command");
    auto browser = Browser::Get();
    ASSERT_TRUE(browser);
    browser->Post("Stand.burst", {{"count", 5000}});
    const CallResult large = browser->Call("Stand.echo", {{"pad", std::string(256 * 1024, 'x')}}, {}, 30000);
    EXPECT_TRUE(large.ok) << large.error;
    const CallResult after = browser->Call("Browser.getVersion", Json::object(), {}, 30000);
    EXPECT_TRUE(after.ok) << after.error;
}

// Work pushed while the thread's queue was full (its bound reached by a flood of posts) must not
// hold back the work pushed after the queue drained.
TEST(Inbox, WorkPushedWhileTheQueueWasFullDoesNotHoldBackLaterWork)
{
    using namespace win;
    testsupport::SessionRoot();
    Inbox& inbox = Inbox::Current();
    inbox.EnsurePump();
    while (PostThreadMessage(GetCurrentThreadId(), WM_NULL, 0, 0)) {
    }
    int ran = 0;
    inbox.Push([&] { ++ran; });
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_EQ(ran, 0); // its wake-up was refused
    inbox.Push([&] { ++ran; });
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_EQ(ran, 2);
}

// The pump lives as long as its inbox, whoever asks it to close.
TEST(Inbox, APumpAskedToCloseStaysAndStillDeliversWork)
{
    using namespace win;
    Inbox& inbox = Inbox::Current();
    inbox.EnsurePump();
    const HWND pump = testsupport::WindowOf("ZuntWebPump", getpid());
    ASSERT_NE(pump, nullptr);
    PostMessage(pump, WM_CLOSE, 0, 0);
    testsupport::DispatchWaiting();
    EXPECT_TRUE(IsWindow(pump));
    int ran = 0;
    inbox.Push([&] { ++ran; });
    testsupport::DispatchWaiting();
    EXPECT_EQ(ran, 1);
}
