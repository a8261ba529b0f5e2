/*
 * Starts a program with fork and execve in an edited copy of this process's environment, collects
 * its standard output through a non-blocking pipe, and waits for its exit while dispatching this
 * thread's window messages. ReadAvailable drains the pipe into m_output for both FirstLine and
 * WaitPumping. Kill, which the destructor also calls, sends SIGKILL and reaps the child, after
 * which m_pid is -1 and waits return the stored exit code.
 */
#include "ChildProcess.h"
#include "EndWithParent.h"

#include <platform/user/User.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> overrides)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& o : overrides)
            replaced |= entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    // These pointers point into argv and env, which live until execve, and each array ends with
    // the null that execve needs.
    std::vector<char*> args, envp;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program; the descriptor 1 that dup2 makes
    // does not carry the flag. On failure m_pid stays -1, so waits return -2.
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        EndWithParent(parent);
        dup2(out[1], 1);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // Only once the parent's write end is closed can the read end report a hangup when the child
    // closes its own.
    close(out[1]);
    m_out = out[0];
    fcntl(m_out, F_SETFL, fcntl(m_out, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    Kill();
    if (m_out >= 0)
        close(m_out);
}

void ChildProcess::ReadAvailable()
{
    char buffer[4096];
    ssize_t n;
    while (m_out >= 0 && (n = read(m_out, buffer, sizeof buffer)) > 0)
        m_output.append(buffer, static_cast<size_t>(n));
}

std::string ChildProcess::FirstLine()
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd fd{m_out, POLLIN, 0};
        if (poll(&fd, 1, 100) > 0) {
            size_t before = m_output.size();
            ReadAvailable();
            // Readiness with nothing read, together with a hangup, means the output is closed, so
            // no line can still come.
            if (m_output.size() == before && (fd.revents & POLLHUP))
                break;
        }
    }
    // Without a newline, find gives npos and the whole output is returned.
    return m_output.substr(0, m_output.find('\n'));
}

int ChildProcess::WaitPumping(std::chrono::milliseconds bound)
{
    if (m_pid <= 0)
        return m_exit;
    auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        ReadAvailable();
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // A last read after the reap picks up output written just before the exit.
            ReadAvailable();
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_exit;
        }
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
        // Waits up to 2 ms, or until input arrives, so the loop does not spin.
        win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 2, win::QS_ALLINPUT);
    }
    return -2;
}

void ChildProcess::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_exit = -1;
}

} // namespace testsupport
