#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Process.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace win {

namespace {

constexpr DWORD kSignalExitBase = 128;
// ShellExecute's success value: any value above 32 will do.
constexpr INT_PTR kShellExecuteDone = 42;
constexpr const char* kDesktopOpener = "xdg-open";

int pidfd_open(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_send_signal(int pidfd, int signal) { return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

// A child nobody waits for any more is reaped by a thread of its own, so that it leaves no
// zombie; the thread ends with the child.
void reap_in_background(int pidfd)
{
    std::thread([pidfd] {
        siginfo_t info{};
        while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED) != 0 &&
               errno == EINTR) {
        }
        close(pidfd);
    }).detach();
}

class ProcessObject : public WaitableObject {
public:
    ProcessObject(pid_t pid, int pidfd, bool child) : m_pid(pid), m_pidfd(pidfd), m_child(child) {}
    ~ProcessObject() override
    {
        if (m_child && !m_ended)
            reap_in_background(m_pidfd);
        else
            close(m_pidfd);
    }

    bool IsReady(DWORD) override { return Ended(); }
    Take TryTake(DWORD) override { return Ended() ? Take::Taken : Take::NotReady; }
    int PollFd() const override { return m_ended ? -1 : m_pidfd; }

    pid_t pid() const { return m_pid; }
    DWORD ExitCode() { return Ended() ? m_exit_code : STILL_ACTIVE; }

    bool Terminate(UINT exit_code)
    {
        if (Ended())
            return false;
        m_terminate_code = exit_code;
        m_terminated = true;
        return pidfd_send_signal(m_pidfd, SIGKILL) == 0 || errno == ESRCH;
    }

    // Reaps our child once it has ended (the kernel lock is held).
    bool Ended()
    {
        if (m_ended)
            return true;
        if (!m_child) {
            pollfd fd{m_pidfd, POLLIN, 0};
            if (poll(&fd, 1, 0) == 1)
                Finish(m_terminated ? m_terminate_code : 0);
            return m_ended;
        }
        siginfo_t info{};
        int result = waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOHANG);
        if (result != 0 && errno == ECHILD)
            Finish(0); // reaped elsewhere (SIGCHLD ignored): the code is lost
        else if (result == 0 && info.si_pid != 0)
            Finish(CodeOf(info));
        return m_ended;
    }

private:
    DWORD CodeOf(const siginfo_t& info) const
    {
        if (info.si_code == CLD_EXITED)
            return static_cast<DWORD>(info.si_status);
        return m_terminated ? m_terminate_code : kSignalExitBase + static_cast<DWORD>(info.si_status);
    }
    void Finish(DWORD code)
    {
        m_ended = true;
        m_exit_code = code;
    }

    pid_t m_pid;
    int m_pidfd;
    bool m_child;
    bool m_ended = false;
    bool m_terminated = false;
    DWORD m_exit_code = STILL_ACTIVE;
    DWORD m_terminate_code = 0;
};

// Our children by pid, so that OpenProcess on one finds the object that can reap it.
std::map<pid_t, std::weak_ptr<ProcessObject>>& children()
{
    static auto* by_pid = new std::map<pid_t, std::weak_ptr<ProcessObject>>;
    return *by_pid;
}

std::atomic<ShellUrlHandler> g_url_handler{nullptr};

bool is_regular(const std::string& linux_path)
{
    struct stat st{};
    return stat(linux_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool has_folder_part(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

bool has_extension(std::string_view name)
{
    size_t dot = name.rfind('.');
    return dot != std::string_view::npos && name.find_first_of("\\/", dot) == std::string_view::npos;
}

std::vector<std::string> search_folders()
{
    std::string program = ToWindowsPath(ProgramLinuxPath());
    std::vector<std::string> folders{program.substr(0, program.find_last_of('\\')), ".",
                                     SystemFolderWindowsPath(), WindowsFolderWindowsPath()};
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view folder = rest.substr(0, colon);
            if (!folder.empty())
                folders.push_back(ToWindowsPath(folder));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    return folders;
}

// The Linux path of a program named as on a Windows command line.
std::optional<std::string> find_program(const std::string& name, bool search)
{
    std::vector<std::string> candidates;
    if (!search || has_folder_part(name)) {
        candidates.push_back(name);
    } else {
        for (const auto& folder : search_folders())
            candidates.push_back(folder + "\\" + name);
    }
    for (const auto& candidate : candidates) {
        std::vector<std::string> spellings;
        if (search && !has_extension(name))
            spellings.push_back(candidate + ".exe");
        spellings.push_back(candidate);
        for (const auto& spelled : spellings) {
            auto linux_path = ToLinuxPath(spelled);
            if (linux_path && is_regular(*linux_path))
                return linux_path;
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
}

std::vector<std::string> environment_of(const char* block)
{
    std::vector<std::string> entries;
    if (!block) {
        for (char** entry = environ; *entry; ++entry)
            entries.emplace_back(*entry);
        return entries;
    }
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1)
        entries.emplace_back(entry);
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Spawns a Linux program with a fresh signal state; the child's pid, or -1 with the last error.
pid_t spawn(const std::string& program, std::vector<std::string> argv, std::vector<std::string> environment,
            const std::string& folder)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    auto args = pointers_to(argv);
    auto env = pointers_to(environment);
    pid_t pid = -1;
    int err = posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        SetLastError(err == ENOEXEC ? ERROR_BAD_EXE_FORMAT : err == ENOENT ? ERROR_FILE_NOT_FOUND
                                                                              : Win32ErrorFromErrno(err));
        return -1;
    }
    return pid;
}

std::shared_ptr<ProcessObject> adopt_child(pid_t pid)
{
    int pidfd = pidfd_open(pid);
    if (pidfd < 0) { // cannot happen for a child not yet reaped; leave nothing behind anyway
        waitpid(pid, nullptr, WNOHANG);
        SetLastError(Win32ErrorFromErrno(errno));
        return nullptr;
    }
    auto object = std::make_shared<ProcessObject>(pid, pidfd, true);
    std::lock_guard guard(KernelLock());
    std::erase_if(children(), [](const auto& entry) { return entry.second.expired(); });
    children()[pid] = object;
    return object;
}

std::optional<std::string> linux_folder_of(LPCSTR directory)
{
    if (!directory || !*directory)
        return std::string();
    auto folder = ToLinuxPath(directory);
    struct stat st{};
    if (!folder || stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> find_in_linux_path(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest(path ? path : "/usr/bin:/bin");
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string candidate = std::string(rest.substr(0, colon)) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return std::nullopt;
}

// Hands a document, folder or URL to the desktop's opener and forgets the process.
INT_PTR open_with_desktop(const std::string& target, const std::string& folder)
{
    auto opener = find_in_linux_path(kDesktopOpener);
    if (!opener)
        return SE_ERR_NOASSOC;
    pid_t pid = spawn(*opener, {kDesktopOpener, target}, environment_of(nullptr), folder);
    if (pid < 0)
        return SE_ERR_NOASSOC;
    int pidfd = pidfd_open(pid);
    if (pidfd >= 0)
        reap_in_background(pidfd);
    return kShellExecuteDone;
}

bool is_url(std::string_view text)
{
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false; // "C:" is a drive
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalpha(c) && (i == 0 || (!std::isdigit(c) && c != '+' && c != '-' && c != '.')))
            return false;
    }
    return true;
}

bool is_program(const std::string& windows_name, const std::string& linux_path)
{
    std::string_view name(windows_name);
    size_t dot = name.rfind('.');
    bool extension = has_extension(name);
    if (extension) {
        std::string_view ext = name.substr(dot);
        return EqualsNoCase(ext, ".exe") || EqualsNoCase(ext, ".com") || EqualsNoCase(ext, ".bat");
    }
    return access(linux_path.c_str(), X_OK) == 0;
}

INT_PTR shell_error(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
    case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT;
    case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
    default: return SE_ERR_NOASSOC;
    }
}

INT_PTR shell_execute(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show)
{
    if (!file || !*file)
        return SE_ERR_FNF;
    bool open = !verb || !*verb || EqualsNoCase(verb, "open") || EqualsNoCase(verb, "explore");
    if (!open)
        return SE_ERR_NOASSOC;
    if (is_url(file)) {
        if (ShellUrlHandler handler = g_url_handler.load())
            return handler(file, parameters, directory, show);
        return open_with_desktop(file, "");
    }
    auto folder = linux_folder_of(directory);
    if (!folder)
        return SE_ERR_PNF;
    auto linux_path = has_folder_part(file) ? ToLinuxPath(file) : find_program(file, true);
    struct stat st{};
    if (!linux_path || stat(linux_path->c_str(), &st) != 0)
        return SE_ERR_FNF;
    if (S_ISDIR(st.st_mode) || !is_program(file, *linux_path))
        return open_with_desktop(*linux_path, *folder);
    std::string line = ArgvToCommandLine({ToWindowsPath(*linux_path)});
    if (parameters && *parameters)
        line += std::string(" ") + parameters;
    PROCESS_INFORMATION info{};
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, nullptr, &info))
        return shell_error(GetLastError());
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return kShellExecuteDone;
}

} // namespace

void SetShellUrlHandler(ShellUrlHandler handler) { g_url_handler = handler; }

BOOL CreateProcess(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD flags, LPVOID environment, LPCSTR current_directory, LPSTARTUPINFO,
                   LPPROCESS_INFORMATION process_info)
{
    if ((!application && !command_line) || !process_info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::vector<std::string> argv = command_line ? CommandLineToArgv(command_line) : std::vector<std::string>();
    if (argv.empty())
        argv.push_back(application);
    auto program = find_program(application ? application : argv[0], !application);
    if (!program)
        return FALSE;
    auto folder = linux_folder_of(current_directory);
    if (!folder)
        return FALSE;
    pid_t pid = spawn(*program, argv, environment_of(static_cast<const char*>(environment)), *folder);
    if (pid < 0)
        return FALSE;
    auto object = adopt_child(pid);
    if (!object)
        return FALSE;
    process_info->hProcess = InsertHandle(object);
    process_info->hThread = InsertHandle(object);
    process_info->dwProcessId = static_cast<DWORD>(pid);
    process_info->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code)
{
    if (!exit_code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process == GetCurrentProcess()) {
        *exit_code = STILL_ACTIVE;
        return TRUE;
    }
    auto object = LookupHandleOf<ProcessObject>(process);
    if (!object)
        return FALSE;
    std::lock_guard guard(KernelLock());
    *exit_code = object->ExitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code)
{
    if (process == GetCurrentProcess())
        _exit(static_cast<int>(exit_code));
    auto object = LookupHandleOf<ProcessObject>(process);
    if (!object)
        return FALSE;
    std::lock_guard guard(KernelLock());
    if (!object->Terminate(exit_code)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD process_id)
{
    pid_t pid = static_cast<pid_t>(process_id);
    {
        std::lock_guard guard(KernelLock());
        auto& known = children();
        if (auto it = known.find(pid); it != known.end()) {
            if (auto object = it->second.lock())
                return InsertHandle(object);
            known.erase(it);
        }
    }
    int pidfd = pid > 0 ? pidfd_open(pid) : -1;
    if (pidfd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return InsertHandle(std::make_shared<ProcessObject>(pid, pidfd, false));
}

DWORD GetProcessId(HANDLE process)
{
    if (process == GetCurrentProcess())
        return GetCurrentProcessId();
    auto object = LookupHandleOf<ProcessObject>(process);
    return object ? static_cast<DWORD>(object->pid()) : 0;
}

void ExitProcess(UINT exit_code) { std::exit(static_cast<int>(exit_code)); }

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show)
{
    return reinterpret_cast<HINSTANCE>(shell_execute(verb, file, parameters, directory, show));
}

} // namespace win
