#include "UserTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace user_tests {

namespace {

class SessionEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/user-tests-XXXXXX";
        m_root = mkdtemp(pattern);
        std::filesystem::create_directory(m_root + "/desktop");
        std::filesystem::permissions(m_root + "/desktop", std::filesystem::perms::owner_all);
        setenv("ZUNT_DESKTOP", (m_root + "/desktop").c_str(), 1);
        setenv("ZUNT_PREFIX", (m_root + "/prefix").c_str(), 1);
        setenv("ZUNT_KERNEL_OBJECTS", (m_root + "/objects").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

private:
    std::string m_root;
};

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

} // namespace

Helper::Helper(const char* mode)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(USER_TEST_HELPER), const_cast<char*>(mode), nullptr};
    posix_spawn(&m_pid, USER_TEST_HELPER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char buffer[256];
    if (f && std::fgets(buffer, sizeof buffer, f))
        m_line = buffer;
    if (f)
        std::fclose(f);
}

Helper::~Helper() { Kill(); }

int Helper::Wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Helper::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    Wait();
}

} // namespace user_tests
