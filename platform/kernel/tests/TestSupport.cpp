#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kernel_tests {

namespace {

// Bound for answers from another process; only a broken build gets near it.
constexpr int kAnswerMilliseconds = 20000;

class KernelTestEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        char folder[] = "/tmp/kernel-tests-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root() = folder;
        setenv("ZUNT_PREFIX", (root() + "/prefix").c_str(), 1);
        setenv("ZUNT_KERNEL_OBJECTS", (root() + "/objects").c_str(), 1);
    }
    void TearDown() override
    {
        std::filesystem::current_path("/");
        std::filesystem::remove_all(root());
    }
    static std::string& root()
    {
        static std::string path;
        return path;
    }
};

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new KernelTestEnvironment);

} // namespace

const std::string& TestRoot() { return KernelTestEnvironment::root(); }
std::string LinuxPathOfPrefix() { return TestRoot() + "/prefix"; }

void WriteLinuxFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

std::string ReadLinuxFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitForLinuxFile(const std::string& path)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
    while (std::chrono::steady_clock::now() < until) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

HelperProcess::HelperProcess(const std::vector<std::string>& arguments)
{
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> words{KERNEL_TEST_HELPER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, KERNEL_TEST_HELPER, &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_to = in[1];
    m_from = out[0];
}

HelperProcess::~HelperProcess()
{
    Kill();
    if (m_to >= 0)
        close(m_to);
    if (m_from >= 0)
        close(m_from);
}

std::string HelperProcess::Ask(const std::string& command)
{
    std::string line = command + "\n";
    if (write(m_to, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return "<no answer>";
    for (;;) {
        if (size_t end = m_pending.find('\n'); end != std::string::npos) {
            std::string answer = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return answer;
        }
        pollfd fd{m_from, POLLIN, 0};
        char buffer[256];
        ssize_t n = poll(&fd, 1, kAnswerMilliseconds) == 1 ? read(m_from, buffer, sizeof buffer) : -1;
        if (n <= 0)
            return "<no answer>";
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

void HelperProcess::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

} // namespace kernel_tests
