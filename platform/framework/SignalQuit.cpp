#include <platform/framework/SignalQuit.h>

#include <platform/kernel/Thread.h>
#include <platform/user/User.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace fw {

using namespace win;

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr unsigned char kStopByte = 0;
constexpr int kSignalExitBase = 128;

// The handler may run on any thread at any moment: it only writes the signal's number into the
// pipe, which a write of one byte does atomically and without blocking.
std::atomic<int> g_write_end{-1};
std::atomic<DWORD> g_target{0};
std::atomic<bool> g_quit_posted{false};

std::mutex g_mutex; // guards the watcher's set-up and end, never held while posting
int g_read_end = -1;
std::thread g_watcher;

void OnSignal(int signal)
{
    const int saved = errno;
    const int fd = g_write_end.load(std::memory_order_acquire);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
    }
    errno = saved;
}

void WatchLoop(int read_end)
{
    for (;;) {
        pollfd fd{read_end, POLLIN, 0};
        if (poll(&fd, 1, -1) < 0 && errno != EINTR)
            return;
        unsigned char byte = kStopByte;
        const ssize_t n = read(read_end, &byte, 1);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
        if (n < 0)
            continue;
        if (byte == kStopByte)
            return;
        // One quit is enough: the loop that takes it runs the shut-down, and a second one would
        // end the nested loops of that shut-down early.
        if (!g_quit_posted.exchange(true))
            PostThreadMessage(g_target.load(std::memory_order_acquire), WM_QUIT,
                              static_cast<WPARAM>(kSignalExitBase + byte), 0);
    }
}

} // namespace

bool SignalQuit::Watch()
{
    std::lock_guard lock(g_mutex);
    g_target.store(GetCurrentThreadId(), std::memory_order_release);
    if (g_watcher.joinable())
        return true;
    // One pipe for the life of the process: a handler running on another thread may hold its
    // number at any moment, so it is never closed.
    if (g_read_end < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        g_read_end = ends[0];
        g_write_end.store(ends[1], std::memory_order_release);
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // A system call the signal interrupts goes on: the program ends through its loop.
        action.sa_flags = SA_RESTART;
        for (int signal : kSignals)
            sigaction(signal, &action, nullptr);
    }
    // Signals that came while nobody watched were dropped then; they must not quit this loop.
    unsigned char stale[64];
    while (read(g_read_end, stale, sizeof stale) > 0) {
    }
    g_quit_posted.store(false);
    g_watcher = std::thread(WatchLoop, g_read_end);
    return true;
}

void SignalQuit::Stop()
{
    std::thread watcher;
    {
        std::lock_guard lock(g_mutex);
        if (!g_watcher.joinable())
            return;
        const unsigned char stop = kStopByte;
        [[maybe_unused]] ssize_t n = write(g_write_end.load(std::memory_order_acquire), &stop, 1);
        watcher = std::move(g_watcher);
    }
    // Joined outside the guard: the watcher may be posting.
    watcher.join();
}

} // namespace fw
