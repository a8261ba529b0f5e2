// What the tests' own child processes promise: they end with the test that started them.

#include <tests/support/ChildProcess.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Gone, or a zombie waiting for whoever inherited it.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

TEST(ChildProcess, AChildEndsWhenTheTestThatStartedItIsKilled)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // A test that starts a long-lived child and is then killed, as a timeout kills a hung test.
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(pipe_fds[0]);
        testsupport::ChildProcess child({"/bin/sleep", "600"});
        const pid_t pid = child.pid();
        (void)!write(pipe_fds[1], &pid, sizeof pid);
        raise(SIGKILL);
    }
    close(pipe_fds[1]);
    pid_t child = -1;
    ASSERT_EQ(read(pipe_fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    close(pipe_fds[0]);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(test, &status, 0), test);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Ended(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Ended(child)) << "the child " << child << " outlived its test";
    if (!Ended(child))
        kill(child, SIGKILL);
}

} // namespace
