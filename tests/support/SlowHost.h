#pragma once

// Servers that hold a request, and a prober that checks a window keeps answering meanwhile.
//
// SlowHost listens on loopback and, for every connection, either never answers (Silent) or
// answers "200 OK" with a long Content-Length and then drips one byte every drip_ms (Dripping),
// until it is destroyed. WindowProber sends WM_NULL to a window from a thread of its own, every
// 50 ms, each with a 200 ms bound (longer in the builds that run our code slower, Slowdown.h),
// and counts the sends that got no answer in time.

#include <platform/user/User.h>

#include <tests/support/Slowdown.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class SlowHost {
public:
    enum class Kind { Silent, Dripping };
    explicit SlowHost(Kind kind, int drip_ms = 2000);
    ~SlowHost();
    SlowHost(const SlowHost&) = delete;
    SlowHost& operator=(const SlowHost&) = delete;
    std::string Base() const; // "http://127.0.0.1:<port>"
    // Connections taken so far.
    int Connections() const { return m_connections; }

private:
    void Serve();
    void Drip(int fd);

    Kind m_kind;
    int m_drip_ms;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::vector<std::thread> m_drippers;
    std::thread m_thread;
};

class WindowProber {
public:
    static constexpr win::UINT kBoundMs = 200 * kSlowdown;
    explicit WindowProber(win::HWND window);
    ~WindowProber();
    WindowProber(const WindowProber&) = delete;
    WindowProber& operator=(const WindowProber&) = delete;
    // Stops probing; the counts are those of this moment, so that a send still under way, which
    // this thread no longer answers, does not count. The prober's thread ends with the object.
    void Stop();
    int Sent() const { return m_stopped ? m_sent_at_stop : m_sent.load(); }
    int Unanswered() const { return m_stopped ? m_unanswered_at_stop : m_unanswered.load(); }

private:
    win::HWND m_window;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::atomic<int> m_unanswered{0};
    bool m_stopped = false;
    int m_sent_at_stop = 0;
    int m_unanswered_at_stop = 0;
    std::thread m_thread;
};

} // namespace testsupport
