#include <platform/web/Browser.h>

#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <vector>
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

// Answers that come back on the reader thread: each call hears exactly once, whether the browser
// answers or dies with calls in flight, and a call made after the death fails at once.
TEST(Browser, CallsAnsweredByCallbackHearOnceAlsoWhenTheBrowserDies)
{
    testsupport::SessionRoot();
    auto browser = Browser::Get();
    ASSERT_TRUE(browser);
    constexpr int kCalls = 40;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> heard(kCalls + 1, 0);
    int answered = 0, failed = 0;
    auto call = [&](int index) {
        browser->CallAsync("Browser.getVersion", Json::object(), {}, [&, index](const CallResult& result) {
            std::lock_guard lock(mutex);
            ++heard[index];
            ++(result.ok ? answered : failed);
            changed.notify_all();
        });
    };
    auto all_heard = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return answered + failed == count; });
    };
    call(0);
    ASSERT_TRUE(all_heard(1));
    EXPECT_EQ(answered, 1) << "a live browser answers";
    for (int i = 1; i < kCalls; ++i)
        call(i);
    Browser::KillCurrentForTesting();
    ASSERT_TRUE(all_heard(kCalls));
    call(kCalls);
    ASSERT_TRUE(all_heard(kCalls + 1));
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, std::vector<int>(kCalls + 1, 1));
    EXPECT_GE(failed, 1) << "the call after the death fails";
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
