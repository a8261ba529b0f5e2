#pragma once

// What the window layer's tests share: a fresh desktop session and prefix for the whole test
// program, and the helper process.

#include <platform/base/Types.h>

#include <string>
#include <sys/types.h>

namespace user_tests {

// The helper (tests/Helper.cpp) started with one argument; its first output line is read.
class Helper {
public:
    explicit Helper(const char* mode);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    const std::string& first_line() const { return m_line; }
    pid_t pid() const { return m_pid; }
    // The exit code, waiting for the end; -1 when it died of a signal.
    int Wait();
    void Kill();

private:
    pid_t m_pid = -1;
    std::string m_line;
};

} // namespace user_tests
