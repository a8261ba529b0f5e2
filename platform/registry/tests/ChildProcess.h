#pragma once

// A program started by a test, with its standard output and error on pipes and nothing to read on
// its standard input. The destructor kills and reaps a child that is still running, so that a
// failed assertion leaves nothing behind.

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace win::registry::testing {

class ChildProcess {
public:
    // Starts the program with the test's environment; Pid() is -1 when it could not start.
    explicit ChildProcess(const std::vector<std::string>& argv)
    {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~ChildProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        close(out_);
        close(err_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    int Output() const { return out_; }

    // Reads standard output up to a newline or its end; false at the end.
    bool ReadLine(std::string& line)
    {
        line.clear();
        char c;
        ssize_t n;
        while ((n = read(out_, &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
            if (n == 1 && c == '\n')
                return true;
            if (n == 1)
                line.push_back(c);
        }
        return !line.empty();
    }
    std::string ReadAll(int fd)
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            text.append(buffer, n > 0 ? n : 0);
        return text;
    }
    std::string ReadOutput() { return ReadAll(out_); }
    std::string ReadError() { return ReadAll(err_); }

    struct Result {
        int status = -1;
        std::string out;
        std::string err;
    };
    // Reads both pipes to their end, whichever the child fills first, then reaps it.
    Result Finish()
    {
        Result result;
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        std::string* texts[2] = {&result.out, &result.err};
        while (fds[0].fd >= 0 || fds[1].fd >= 0) {
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !fds[i].revents)
                    continue;
                char buffer[4096];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0)
                    texts[i]->append(buffer, static_cast<std::size_t>(n));
                else if (n == 0 || errno != EINTR)
                    fds[i].fd = -1;
            }
        }
        result.status = Wait();
        return result;
    }

    void Kill() { kill(pid_, SIGKILL); }
    // The wait status, as waitpid gives it.
    int Wait()
    {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

} // namespace win::registry::testing
