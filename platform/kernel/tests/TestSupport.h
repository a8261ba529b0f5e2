#pragma once

// What the kernel tests share: a fresh prefix and kernel-object folder for the whole test
// program, and a helper process driven line by line over pipes.

#include <string>
#include <sys/types.h>
#include <vector>

namespace kernel_tests {

// The temporary folder of this test program (removed at its end), holding the prefix and the
// folder of named kernel objects.
const std::string& TestRoot();
std::string LinuxPathOfPrefix();

// Writes a file (Linux path) with the given contents.
void WriteLinuxFile(const std::string& path, const std::string& contents);
std::string ReadLinuxFile(const std::string& path);
// Waits (up to a generous bound, for a process we do not hold a handle of) until path exists.
bool WaitForLinuxFile(const std::string& path);

// The helper program (tests/Helper.cpp) with its standard input and output on pipes; killed
// and reaped at the end of the test at the latest.
class HelperProcess {
public:
    explicit HelperProcess(const std::vector<std::string>& arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Sends one command line and returns the helper's one-line answer ("<no answer>" if none
    // comes within the bound).
    std::string Ask(const std::string& command);
    void Kill();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    std::string m_pending;
};

} // namespace kernel_tests
