#pragma once

// A program a test starts: its environment (this process's, with some variables replaced), its
// standard output collected, and its end waited for while the test's own thread keeps answering
// the messages sent to its windows. Killed and reaped when the object goes, at the latest.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    // overrides: "NAME=VALUE" entries that replace (or add) those variables.
    explicit ChildProcess(std::vector<std::string> argv, std::vector<std::string> overrides = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The first line the program printed, waiting for it (without pumping messages).
    std::string FirstLine();
    // The exit code once it ended within the bound; -1 when a signal ended it, -2 when it still
    // runs. This thread's messages are handled meanwhile.
    int WaitPumping(std::chrono::milliseconds bound = std::chrono::seconds(20));
    void Kill();
    // Everything printed so far.
    const std::string& output() const { return m_output; }

private:
    void ReadAvailable();

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
    int m_exit = -2;
};

} // namespace testsupport
