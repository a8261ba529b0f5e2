// Reading a program's windows once its start is done, with the start held still in the middle for
// as long as the reading keeps looking.

#include <tests/support/FreshSession.h>
#include <tests/support/ProcessWindows.h>

#include <platform/user/User.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace win;

namespace {

[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

// A start on a thread of its own: the first window, then a stop until go() is called, then the
// window that only a finished start shows; its windows go with the object.
class HeldStart {
public:
    HeldStart()
    {
        m_thread = std::thread([this] {
            HWND first = CreateWindowEx(0, "Static", "first", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                        nullptr, nullptr);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_go || m_end; });
            HWND last = nullptr;
            if (m_go)
                last = CreateWindowEx(0, "Static", "last", WS_POPUP | WS_VISIBLE, 20, 0, 30, 10, nullptr, nullptr,
                                      nullptr, nullptr);
            m_changed.wait(lock, [this] { return m_end; });
            if (last)
                DestroyWindow(last);
            DestroyWindow(first);
        });
    }
    ~HeldStart()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_end = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void Go()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_go = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_go = false;
    bool m_end = false;
    std::thread m_thread;
};

TEST(StartedWindowStates, TakesTheWindowsOnlyOnceTheStartShowsItIsDone)
{
    struct Case {
        const char* name;
        int looks_before_go; // at the start's stop; 0: the start never goes on
        size_t windows;      // read once done; 0: the bound passed first
    };
    const Case cases[] = {
        // Longer than the half second between two equal readings that once passed for the end.
        {"held while the reading looks 60 times", 60, 2},
        {"never done", 0, 0},
    };
    const auto bound = std::chrono::seconds(3);
    for (const Case& c : cases) {
        HeldStart start;
        std::atomic<int> unfinished_looks{0};
        const auto done = testsupport::ShowsWindow("Static", "last");
        const auto windows = testsupport::StartedWindowStates(
            getpid(),
            [&](const std::vector<testsupport::WindowState>& now) {
                if (done(now))
                    return true;
                // Held until the reading has seen the start unfinished, with its first window,
                // that many times.
                const bool first_shown = testsupport::ShowsWindow("Static", "first")(now);
                if (first_shown && ++unfinished_looks == c.looks_before_go)
                    start.Go();
                return false;
            },
            c.looks_before_go ? std::chrono::milliseconds(std::chrono::seconds(120)) : bound);
        EXPECT_EQ(windows.size(), c.windows) << c.name;
        if (c.windows) {
            EXPECT_TRUE(done(windows)) << c.name;
        }
    }
}

} // namespace
