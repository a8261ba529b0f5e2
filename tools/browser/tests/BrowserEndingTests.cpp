// However the browser is told to end from outside (Ctrl+C in its terminal, SIGTERM, its terminal
// closed), it leaves as it does when its last window closes: its engine's profile and the
// engine's socket folder in the temporary folder go with it.

#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>
#include <platform/user/User.h>

#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

const std::string& g_root = testsupport::SessionRoot();

// Names in a folder that begin so.
std::vector<std::string> Named(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path().filename().string());
    return found;
}

std::string PrefixTemp()
{
    char buffer[1024];
    const DWORD length = GetTempPath(sizeof buffer, buffer);
    auto folder = ToLinuxPath(std::string_view(buffer, length < sizeof buffer ? length : 0));
    return folder ? *folder : std::string();
}

template <typename Done> bool WaitFor(Done done, std::chrono::seconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(BrowserEnding, EachEndingSignalLeavesNoProfileAndNoSocketFolder)
{
    const std::string profiles = PrefixTemp();
    ASSERT_FALSE(profiles.empty());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string tmp = g_root + "/tmp-" + std::to_string(signal);
        std::filesystem::create_directories(tmp);
        testsupport::ChildProcess browser({BROWSER_PROGRAM, "about:blank"}, {"TMPDIR=" + tmp});
        // Up once its window shows and its engine has made the profile and the socket folder.
        ASSERT_TRUE(WaitFor(
            [&] {
                return FindWindow("IEFrame", nullptr) && !Named(profiles, "zunt-web-").empty() &&
                       !Named(tmp, "org.chromium.Chromium.").empty();
            },
            std::chrono::seconds(60)))
            << strsignal(signal) << ": the browser did not come up";
        ASSERT_EQ(kill(browser.pid(), signal), 0);
        EXPECT_EQ(browser.WaitPumping(std::chrono::seconds(30)), 128 + signal) << strsignal(signal);
        EXPECT_EQ(Named(profiles, "zunt-web-"), std::vector<std::string>{}) << strsignal(signal);
        EXPECT_EQ(Named(tmp, ""), std::vector<std::string>{}) << strsignal(signal);
    }
}

} // namespace
