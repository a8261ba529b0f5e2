// A small program for the kernel tests: another process that holds mutexes (also as another
// user, when started by root, or refused every O_CREAT without O_EXCL, as the kernel's
// fs.protected_regular refuses it over another user's file), reports its command line, or ends
// with a given code.

#include <platform/base/Errors.h>
#include <platform/kernel/Mutex.h>
#include <platform/kernel/Path.h>
#include <platform/kernel/Sync.h>

#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace win;

namespace {

// Writes each argument on a line, then the current directory, into a file that appears whole.
int report_arguments(int argc, char** argv, const char* windows_file)
{
    auto path = ToLinuxPath(windows_file);
    if (!path)
        return 2;
    char folder[MAX_PATH];
    GetCurrentDirectory(MAX_PATH, folder);
    {
        std::ofstream out(*path + ".part");
        for (int i = 0; i < argc; ++i)
            out << argv[i] << "\n";
        out << "cwd=" << folder << "\n";
    }
    return rename((*path + ".part").c_str(), path->c_str()) == 0 ? 0 : 3;
}

std::string answer_of(std::istringstream& command, HANDLE& mutex)
{
    std::string verb;
    command >> verb;
    if (verb == "create" || verb == "open") {
        std::string name;
        int own = 0;
        command >> name >> own;
        mutex = verb == "create" ? CreateMutex(nullptr, own, name.c_str()) : OpenMutex(SYNCHRONIZE, FALSE, name.c_str());
        if (!mutex)
            return "fail " + std::to_string(GetLastError());
        return GetLastError() == ERROR_ALREADY_EXISTS ? "exists" : "new";
    }
    if (verb == "wait") {
        DWORD timeout = 0;
        command >> timeout;
        return std::to_string(WaitForSingleObject(mutex, timeout));
    }
    if (verb == "release")
        return ReleaseMutex(mutex) ? "ok" : "fail " + std::to_string(GetLastError());
    if (verb == "close")
        return CloseHandle(mutex) ? "ok" : "fail " + std::to_string(GetLastError());
    return "unknown";
}

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#endif

// From here on, openat with O_CREAT but without O_EXCL fails with EACCES; every other call runs.
bool refuse_create_without_exclusive()
{
#ifdef __NR_openat
    constexpr unsigned kFlagsWord = offsetof(seccomp_data, args) + 2 * sizeof(__u64); // low half
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsWord),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_CREAT | O_EXCL),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_CREAT, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
    return false;
#endif
}

int serve_mutex_commands()
{
    HANDLE mutex = nullptr;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream command(line);
        std::cout << answer_of(command, mutex) << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc > 2)
        return std::atoi(argv[2]);
    if (mode == "args" && argc > 2)
        return report_arguments(argc, argv, argv[2]);
    if (mode == "sleep")
        for (;;)
            pause();
    if (mode == "mutex")
        return serve_mutex_commands();
    if (mode == "mutex-refusing-create")
        return refuse_create_without_exclusive() ? serve_mutex_commands() : 5;
    if (mode == "mutex-as" && argc > 2) {
        const auto id = static_cast<uid_t>(std::atoi(argv[2]));
        if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0)
            return 4;
        return serve_mutex_commands();
    }
    return 1;
}
