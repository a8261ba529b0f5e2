#include <platform/web/Browser.h>

#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace win::web;

namespace {

bool GroupGone(int pgid, int wait_ms)
{
    for (int waited = 0; waited < wait_ms; waited += 20) {
        if (kill(-pgid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST(Browser, AnswersThenRecoversFromItsDeath)
{
    testsupport::SessionRoot();
    auto first = Browser::Get();
    ASSERT_TRUE(first);
    CallResult version = first->Call("Browser.getVersion");
    ASSERT_TRUE(version.ok) << version.error;
    EXPECT_NE(version.result.value("product", ""), "");

    const int pid = first->Pid();
    Browser::KillCurrentForTesting();
    EXPECT_FALSE(first->Alive());
    EXPECT_FALSE(first->Call("Browser.getVersion").ok);

    auto second = Browser::Get();
    ASSERT_TRUE(second);
    EXPECT_NE(second->Pid(), pid);
    EXPECT_TRUE(second->Call("Browser.getVersion").ok);
    EXPECT_TRUE(GroupGone(pid, 5000));
}

TEST(Browser, DiesWithItsProcess)
{
    FILE* out = popen(WEB_TEST_ORPHAN " & echo $!", "r");
    ASSERT_TRUE(out);
    int helper = 0, browser = 0;
    ASSERT_EQ(std::fscanf(out, "%d %d", &helper, &browser), 2);
    pclose(out);
    ASSERT_GT(browser, 0);
    EXPECT_EQ(kill(-browser, 0), 0);
    kill(helper, SIGKILL);
    EXPECT_TRUE(GroupGone(browser, 5000));
}
