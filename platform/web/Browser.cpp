#include <platform/web/Browser.h>

#include <platform/web/Inbox.h>

#include <platform/base/Prefix.h>
#include <platform/base/Tick.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Path.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <filesystem>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win::web {

namespace {

// The flags a headless browser needs on a closed network: no GPU, none of the background services that would keep dialling out, and one
// renderer process for all frames (frames of every origin share one protocol session, as they
// share one document model on Windows). The address bar's popup pages stay off: the hidden window
// keeps them loaded and drawing in a renderer of their own, which took a core from the pages.
// The browser's own services that serve a member of the browser, not a page (hints, shopping and
// parcel tracking, the segmentation of its user, casting, reports of hung pages and of reliability,
// pings) are off: their work, much of it put off until a while after the start, would run while
// the host sits idle, in every process of the browser.
const char* const kFlags[] = {
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-site-isolation-trials",
    "--disable-features=IsolateOrigins,site-per-process,Translate,WebUIOmniboxPopup,WebUIOmniboxAimPopup,"
    "WebUIOmniboxFullPopup,OptimizationHints,SegmentationPlatform,ShoppingList,ParcelTracking,MediaRouter,"
    "DialMediaRouteProvider",
    "--disable-extensions", "--disable-component-extensions-with-background-pages", "--disable-default-apps",
    "--mute-audio", "--hide-scrollbars=false",
    "--remote-debugging-pipe", "--font-render-hinting=none", "--force-color-profile=srgb",
    "--disable-breakpad", "--disable-crash-reporter", "--noerrdialogs", "--password-store=basic",
    "--use-mock-keychain", "--disable-hang-monitor", "--disable-domain-reliability", "--metrics-recording-only",
    "--no-pings",
    // No crash reporter: Debian's build starts two handler processes per browser otherwise, each
    // in a session of its own (out of reach of the group kill), whatever the switches above say.
    // The browser takes the crashpad switch; the helpers it starts itself never inherit it and,
    // started without the handler's descriptor, die at their own crashpad set-up, so those are
    // started through the launcher below, which adds the switch. Renderers come from the zygote,
    // which needs no handler, and must: only the zygote gives them the sandbox's namespaces, and
    // the sandbox refuses to run without it.
    "--disable-crashpad-for-testing",
};

// The sandbox needs user namespaces of an unprivileged user; the browser refuses to start as root
// with it, so only root goes without.
bool NeedsNoSandbox()
{
    return geteuid() == 0;
}

// Starts a helper with the crashpad switch added. The browser splits a launcher at blanks only
// (each word kept as it is, quotes and all), so the script is one word with tabs between its own
// words; the helper's program and arguments follow it as $0 and $@. Renderers are left to the
// zygote: a renderer launcher would take them out of it, and out of the sandbox.
constexpr char kHelperLauncher[] = "/bin/sh -c exec\t\"$0\"\t\"$@\"\t--disable-crashpad-for-testing";
const char* const kLauncherFlags[] = {"--utility-cmd-prefix=", "--gpu-launcher="};

// Profiles are named so; the marker says the folder's owner holds the lock on it (flock on the
// folder), which goes with the owner however it ends.
constexpr char kProfilePrefix[] = "zunt-web-";
constexpr char kOwnedMarker[] = ".zunt-owned";

constexpr int kBrowserReadFd = 3;
constexpr int kBrowserWriteFd = 4;

std::string Executable()
{
    if (const char* path = std::getenv("ZUNT_CHROMIUM"); path && *path)
        return path;
    if (access("/usr/lib/chromium/chromium", X_OK) == 0)
        return "/usr/lib/chromium/chromium";
    return "chromium";
}

// The prefix's Temp folder, where the browser's throw-away profile lives.
std::string TempFolder()
{
    char buffer[1024];
    DWORD length = GetTempPath(sizeof buffer, buffer);
    if (length > 0 && length < sizeof buffer) {
        if (auto linux_path = ToLinuxPath(std::string_view(buffer, length))) {
            std::error_code error;
            std::filesystem::create_directories(*linux_path, error);
            if (!error)
                return *linux_path;
        }
    }
    return PrefixDirectory();
}

// The browser keeps its single-instance socket in a folder of its own in the system's temporary
// folder (a socket's path is too short for one inside the profile), linked from the profile, and
// removes it only when it shuts down by itself, which ours never does: it is killed with its group.
// Removed here, only as the browser names it, and only as far as it goes: the socket and its cookie,
// then the folder if nothing else is in it.
void RemoveSingletonFolder(const std::string& profile)
{
    std::error_code error;
    const std::filesystem::path socket = std::filesystem::read_symlink(profile + "/SingletonSocket", error);
    if (error || socket.filename() != "SingletonSocket" || !socket.is_absolute())
        return;
    const std::filesystem::path folder = socket.parent_path();
    struct stat about {};
    if (folder.filename().string().rfind("org.chromium.Chromium.", 0) != 0 || lstat(folder.c_str(), &about) != 0 ||
        !S_ISDIR(about.st_mode) || about.st_uid != geteuid())
        return;
    for (const char* name : {"SingletonSocket", "SingletonCookie"})
        std::filesystem::remove(folder / name, error);
    std::filesystem::remove(folder, error);
}

// The profiles that processes left when they ended without stopping their browser (killed by a
// signal, say): marked as owned, and nobody holds the lock any more. A folder not marked yet is
// being made, or is not ours to judge.
void SweepEndedProfiles(const std::string& folder)
{
    std::error_code error;
    std::vector<std::filesystem::path> ended;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kProfilePrefix, 0) != 0 || !entry.is_directory(error) ||
            !std::filesystem::exists(entry.path() / kOwnedMarker, error))
            continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            RemoveSingletonFolder(entry.path().string());
            std::filesystem::remove_all(entry.path(), error);
        }
        close(fd);
    }
}

// The browser's environment: ours, with its per-user configuration and cache inside its profile,
// so that nothing of it is written in the member's home.
std::vector<std::string> BrowserEnvironment(const std::string& profile)
{
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.rfind("XDG_CONFIG_HOME=", 0) != 0 && text.rfind("XDG_CACHE_HOME=", 0) != 0)
            env.emplace_back(text);
    }
    env.push_back("XDG_CONFIG_HOME=" + profile + "/config");
    env.push_back("XDG_CACHE_HOME=" + profile + "/cache");
    return env;
}

// A descriptor moved above the ones the child maps, close-on-exec.
int Lift(int fd)
{
    int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return lifted;
}

// Forks and execs on one thread that lives as long as the process: the child's death signal
// follows the thread that forked it, not the process.
class Launcher {
public:
    static Launcher& Instance()
    {
        static Launcher* launcher = new Launcher; // lives until exit, never joined
        return *launcher;
    }

    void Run(std::function<void()> job)
    {
        std::unique_lock lock(mutex_);
        jobs_.push_back(std::move(job));
        ++queued_;
        const unsigned long ticket = queued_;
        wake_.notify_all();
        done_cv_.wait(lock, [&] { return done_ >= ticket; });
    }

private:
    Launcher()
    {
        std::thread([this] { Loop(); }).detach();
    }

    void Loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
            std::lock_guard lock(mutex_);
            ++done_;
            done_cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_cv_;
    std::deque<std::function<void()>> jobs_;
    unsigned long queued_ = 0;
    unsigned long done_ = 0;
};

// Writes everything, with SIGPIPE held back on this thread: a browser that died must give EPIPE,
// not end our process.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    bool ok = true;
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (!ok && errno == EPIPE) {
        const timespec zero{0, 0};
        sigtimedwait(&pipe_set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    return ok;
}

} // namespace

struct Browser::Pending {
    std::atomic<bool> done{false};
    CallResult result;
    Inbox* waiter = nullptr;
    std::function<void(const CallResult&)> then; // instead of a waiter

    // Once: the reader's answer and a death seen by a sender may race.
    void Finish()
    {
        if (done.exchange(true))
            return;
        if (then)
            then(result);
        else
            waiter->Signal();
    }
};

// The process's browser. Never destroyed: the exit handler stops it, and pages that outlive
// static destruction must still find a valid (dead) browser. A browser is started on a thread of
// its own, outside the lock: a start takes seconds, which no window's thread may spend without
// answering, and no other thread may be kept from the registry meanwhile. Whoever asks during a
// start waits for that start's `finished`, a manual-reset event, so that a wait nested inside
// another (a handler of a sent message asking too) sees it as well.
struct BrowserRegistry {
    struct Start {
        HANDLE finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        ~Start() { CloseHandle(finished); }
    };

    std::mutex mutex;
    std::shared_ptr<Browser> current;
    std::shared_ptr<Start> starting; // the start under way

    static BrowserRegistry& Instance()
    {
        static BrowserRegistry* registry = [] {
            auto* made = new BrowserRegistry;
            std::atexit([] { Instance().StopAtExit(); });
            return made;
        }();
        return *registry;
    }

    // Under the lock: the start under way, begun now when there is none.
    std::shared_ptr<Start> BeginStart()
    {
        if (starting)
            return starting;
        starting = std::make_shared<Start>();
        std::thread([this, start = starting, dead = std::move(current)]() mutable { Run(start, std::move(dead)); })
            .detach();
        return starting;
    }

    // On the start's thread. Its own reference to the new browser goes before the start is told
    // finished: the exit handler may stop the browser as soon as it is.
    void Run(const std::shared_ptr<Start>& start, std::shared_ptr<Browser> dead)
    {
        if (dead)
            dead->Stop();
        dead.reset();
        std::shared_ptr<Browser> browser(new Browser);
        if (!browser->Start()) {
            browser->Stop();
            browser.reset();
        }
        {
            std::lock_guard lock(mutex);
            current = std::move(browser);
            starting.reset();
        }
        SetEvent(start->finished);
    }

    // Waits for a start under way, so that what follows sees its browser.
    void WaitForStart()
    {
        std::shared_ptr<Start> start;
        {
            std::lock_guard lock(mutex);
            start = starting;
        }
        if (start)
            WaitForSingleObject(start->finished, INFINITE);
    }

    void StopAtExit()
    {
        WaitForStart();
        std::shared_ptr<Browser> browser;
        {
            std::lock_guard lock(mutex);
            browser = std::move(current);
        }
        if (browser)
            browser->Stop();
    }
};

std::shared_ptr<Browser> Browser::Get()
{
    auto& registry = BrowserRegistry::Instance();
    std::shared_ptr<BrowserRegistry::Start> start;
    {
        std::lock_guard lock(registry.mutex);
        if (registry.current && registry.current->Alive())
            return registry.current;
        start = registry.BeginStart();
    }
    Inbox::Current().WaitFor(start->finished, INFINITE);
    std::lock_guard lock(registry.mutex);
    return registry.current && registry.current->Alive() ? registry.current : nullptr;
}

void Browser::StartAhead()
{
    auto& registry = BrowserRegistry::Instance();
    std::lock_guard lock(registry.mutex);
    if (!registry.current || !registry.current->Alive())
        registry.BeginStart();
}

void Browser::KillCurrentForTesting()
{
    auto& registry = BrowserRegistry::Instance();
    // A browser being started (ahead of a page, say) is the current one too.
    registry.WaitForStart();
    std::shared_ptr<Browser> browser;
    {
        std::lock_guard lock(registry.mutex);
        browser = registry.current;
    }
    if (browser && browser->pid_ > 0) {
        kill(-browser->pid_, SIGKILL);
        // The reader sees the end of the pipe and fails what is in flight.
        while (browser->Alive())
            usleep(2000);
    }
}

int Browser::CurrentPid()
{
    auto& registry = BrowserRegistry::Instance();
    std::lock_guard lock(registry.mutex);
    return registry.current && registry.current->Alive() ? registry.current->pid_ : 0;
}

bool Browser::Start()
{
    const std::string temp = TempFolder();
    SweepEndedProfiles(temp);
    std::string folder = temp + "/" + kProfilePrefix + "XXXXXX";
    std::vector<char> name(folder.begin(), folder.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        return false;
    profile_ = name.data();
    // Locked before it is marked, so that a sweeper never takes a profile being made.
    profile_lock_ = open(profile_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (profile_lock_ < 0 || flock(profile_lock_, LOCK_EX | LOCK_NB) != 0)
        return false;
    if (const int marker = open((profile_ + "/" + kOwnedMarker).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); marker >= 0)
        close(marker);

    int commands[2], answers[2];
    if (pipe2(commands, O_CLOEXEC) != 0)
        return false;
    if (pipe2(answers, O_CLOEXEC) != 0) {
        close(commands[0]);
        close(commands[1]);
        return false;
    }
    const int child_read = Lift(commands[0]);
    to_browser_ = Lift(commands[1]);
    from_browser_ = Lift(answers[0]);
    const int child_write = Lift(answers[1]);

    std::vector<std::string> args{Executable()};
    for (const char* flag : kFlags)
        args.push_back(flag);
    if (NeedsNoSandbox())
        args.push_back("--no-sandbox");
    for (const char* flag : kLauncherFlags)
        args.push_back(std::string(flag) + kHelperLauncher);
    args.push_back("--user-data-dir=" + profile_);
    // Should a dump be written all the same, it stays in the profile and goes with it.
    args.push_back("--crash-dumps-dir=" + profile_ + "/crash");
    args.push_back("about:blank");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = BrowserEnvironment(profile_);
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const char* log = std::getenv("ZUNT_WEB_LOG");
    // Lifted like the pipes: a low descriptor would be overwritten by the mapping to 3 and 4.
    int err_fd = open(log && *log ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (err_fd >= 0)
        err_fd = Lift(err_fd);

    Launcher::Instance().Run([&] {
        const pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            dup2(child_read, kBrowserReadFd);
            dup2(child_write, kBrowserWriteFd);
            if (err_fd >= 0) {
                dup2(err_fd, STDERR_FILENO);
                dup2(err_fd, STDOUT_FILENO);
            }
            syscall(SYS_close_range, 5U, ~0U, 0U);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        pid_ = pid > 0 ? pid : 0;
        if (pid > 0)
            setpgid(pid, pid); // either side may win the race; both set the same group
    });
    close(child_read);
    close(child_write);
    if (err_fd >= 0)
        close(err_fd);
    if (pid_ == 0)
        return false;

    alive_ = true;
    reader_ = std::thread([this] { ReadLoop(); });
    writer_ = std::thread([this] { WriteLoop(); });
    CallResult version = CallQuietly("Browser.getVersion", kStartTimeoutMs);
    // The bridge keeps pages from opening windows; one that gets past it (a page that stopped
    // the click from reaching the bridge) is closed as soon as it is made.
    Post("Target.setDiscoverTargets", {{"discover", true}});
    return version.ok;
}

void Browser::Stop()
{
    if (pid_ > 0)
        kill(-pid_, SIGKILL);
    {
        std::lock_guard lock(write_mutex_);
        writer_stop_ = true;
    }
    outbox_changed_.notify_all();
    if (writer_.joinable())
        writer_.join();
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id())
        reader_.join();
    if (pid_ > 0) {
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    if (to_browser_ >= 0)
        close(to_browser_);
    if (from_browser_ >= 0)
        close(from_browser_);
    to_browser_ = from_browser_ = -1;
    if (!profile_.empty()) {
        std::error_code error;
        RemoveSingletonFolder(profile_);
        std::filesystem::remove_all(profile_, error);
        profile_.clear();
    }
    if (profile_lock_ >= 0) {
        close(profile_lock_);
        profile_lock_ = -1;
    }
}

Browser::~Browser()
{
    Stop();
}

void Browser::ReadLoop()
{
    std::string buffer;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(from_browser_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Only the bytes just read can end a message: the rest of the buffer was searched before,
        // so a message of many megabytes costs its length, not its length times its reads.
        std::size_t start = 0, from = buffer.size();
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = buffer.find('\0', from)) != std::string::npos; from = start = end + 1)
            Dispatch(buffer.substr(start, end - start));
        buffer.erase(0, start);
    }
    Died();
}

void Browser::Dispatch(const std::string& text)
{
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object())
        return;
    if (message.contains("id")) {
        std::shared_ptr<Pending> pending;
        {
            std::lock_guard lock(mutex_);
            auto found = pending_.find(message["id"].get<int>());
            if (found == pending_.end())
                return;
            pending = found->second;
            pending_.erase(found);
        }
        if (message.contains("error")) {
            pending->result.error = message["error"].value("message", "protocol error");
        } else {
            pending->result.ok = true;
            pending->result.result = std::move(message["result"]);
        }
        pending->Finish();
        return;
    }
    const std::string method = message.value("method", "");
    if (method == "Target.targetCreated" || method == "Target.targetInfoChanged" || method == "Target.targetDestroyed") {
        const Json& info = message["params"]["targetInfo"];
        if (method == "Target.targetCreated" && info.is_object() && !info.value("openerId", "").empty())
            Post("Target.closeTarget", {{"targetId", info.value("targetId", "")}});
        return;
    }
    Json params = message.contains("params") ? std::move(message["params"]) : Json::object();
    std::string session = message.value("sessionId", "");
    const bool detached = method == "Target.detachedFromTarget";
    if (detached)
        session = params.value("sessionId", "");
    Route route;
    {
        std::lock_guard lock(mutex_);
        auto found = routes_.find(session);
        if (found == routes_.end())
            return;
        route = found->second;
        if (detached)
            routes_.erase(found);
    }
    auto sink = route.sink;
    auto inbox = route.inbox.lock();
    if (!inbox)
        return;
    if (detached)
        inbox->Push([sink, session] {
            if (auto live = sink.lock())
                live->OnGone(session);
        });
    else
        inbox->Push([sink, method, params = std::move(params)] {
            if (auto live = sink.lock())
                live->OnEvent(method, params);
        });
}

void Browser::Died()
{
    if (pid_ > 0)
        kill(-pid_, SIGKILL);
    std::map<int, std::shared_ptr<Pending>> pending;
    std::map<std::string, Route> routes;
    {
        // Under the lock a sender registers under, so that no call is registered after the swap.
        std::lock_guard lock(mutex_);
        alive_ = false;
        pending.swap(pending_);
        routes.swap(routes_);
    }
    for (auto& [id, call] : pending) {
        call->result.error = "browser gone";
        call->Finish();
    }
    for (auto& [session, route] : routes) {
        auto sink = route.sink;
        if (auto inbox = route.inbox.lock())
            inbox->Push([sink, session] {
            if (auto live = sink.lock())
                live->OnGone(session);
        });
    }
}

// Queues the command for the writer thread. No caller waits on the pipe: the reader thread
// sends too (it closes windows that pages open), and a reader waiting for room in the pipe while
// the browser waits for room in its own would leave both stuck.
int Browser::Send(const std::string& method, const Json& params, const std::string& session,
                  std::shared_ptr<Pending> pending)
{
    Json message{{"method", method}, {"params", params}};
    if (!session.empty())
        message["sessionId"] = session;
    int id;
    {
        std::lock_guard lock(mutex_);
        if (!alive_)
            return 0;
        id = next_id_++;
        if (pending)
            pending_[id] = pending;
    }
    message["id"] = id;
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.push_back('\0');
    {
        std::lock_guard lock(write_mutex_);
        outbox_.push_back(std::move(text));
    }
    outbox_changed_.notify_one();
    return id;
}

// A write that fails means the browser is gone: the reader sees the pipe end and fails every
// call in flight, so what is still queued has nobody to answer it.
void Browser::WriteLoop()
{
    for (;;) {
        std::string text;
        {
            std::unique_lock lock(write_mutex_);
            outbox_changed_.wait(lock, [&] { return writer_stop_ || !outbox_.empty(); });
            if (writer_stop_)
                return;
            text = std::move(outbox_.front());
            outbox_.pop_front();
        }
        if (!WriteAll(to_browser_, text.data(), text.size()))
            return;
    }
}

// The start's own call, on the start's thread, which has no inbox to run: it waits on its own.
CallResult Browser::CallQuietly(const std::string& method, DWORD timeout_ms)
{
    struct Answer {
        std::mutex mutex;
        std::condition_variable arrived;
        bool done = false;
        CallResult result;
    };
    auto answer = std::make_shared<Answer>();
    CallAsync(method, Json::object(), {}, [answer](const CallResult& result) {
        std::lock_guard lock(answer->mutex);
        answer->result = result;
        answer->done = true;
        answer->arrived.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    if (!answer->arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return answer->done; }))
        return {false, {}, "timed out"};
    return answer->result;
}

namespace {

thread_local CallDeadline* t_deadline = nullptr;

DWORD LeftOf(DWORD start, DWORD length)
{
    const DWORD spent = GetTickCount() - start;
    return spent >= length ? 0 : length - spent;
}

} // namespace

CallDeadline::CallDeadline(DWORD ms) : start_(GetTickCount()), length_(ms), outer_(t_deadline)
{
    t_deadline = this;
}

CallDeadline::~CallDeadline()
{
    t_deadline = outer_;
}

DWORD CallDeadline::Bound(DWORD timeout_ms)
{
    for (const CallDeadline* d = t_deadline; d; d = d->outer_)
        timeout_ms = std::min(timeout_ms, LeftOf(d->start_, d->length_));
    return timeout_ms;
}

void CallDeadline::MarkRunOut()
{
    for (CallDeadline* d = t_deadline; d; d = d->outer_)
        if (LeftOf(d->start_, d->length_) == 0)
            d->passed_ = true;
}

CallResult Browser::Call(const std::string& method, const Json& params, const std::string& session, DWORD timeout_ms)
{
    const DWORD asked_ms = timeout_ms;
    timeout_ms = CallDeadline::Bound(timeout_ms);
    if (timeout_ms == 0 && asked_ms != 0) {
        CallDeadline::MarkRunOut();
        return {false, {}, "timed out"};
    }
    auto pending = std::make_shared<Pending>();
    Inbox& inbox = Inbox::Current();
    pending->waiter = &inbox;
    const int id = alive_ ? Send(method, params, session, pending) : 0;
    if (id == 0) {
        if (pending->done) // the browser died between the send and now
            return pending->result;
        return {false, {}, "browser gone"};
    }
    const DWORD start = GetTickCount();
    while (!pending->done) {
        inbox.Drain();
        if (pending->done)
            break;
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeout_ms) {
            std::lock_guard lock(mutex_);
            pending_.erase(id);
            CallDeadline::MarkRunOut();
            return {false, {}, "timed out"};
        }
        inbox.Wait(timeout_ms - spent);
    }
    return pending->result;
}

void Browser::CallAsync(const std::string& method, const Json& params, const std::string& session,
                        std::function<void(const CallResult&)> done)
{
    auto pending = std::make_shared<Pending>();
    pending->then = std::move(done);
    // A death between the send and now may have finished it already; its own result is then
    // being written, so this one answers with a result of its own.
    if ((!alive_ || Send(method, params, session, pending) == 0) && !pending->done.exchange(true))
        pending->then(CallResult{false, {}, "browser gone"});
}

void Browser::Post(const std::string& method, const Json& params, const std::string& session)
{
    if (alive_)
        Send(method, params, session, nullptr);
}

void Browser::Attach(const std::string& session, std::weak_ptr<SessionSink> sink, std::weak_ptr<Inbox> inbox)
{
    std::lock_guard lock(mutex_);
    routes_[session] = Route{std::move(sink), std::move(inbox)};
}

void Browser::Detach(const std::string& session)
{
    std::lock_guard lock(mutex_);
    routes_.erase(session);
}

} // namespace win::web
