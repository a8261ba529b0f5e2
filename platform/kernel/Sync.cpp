#include <platform/base/Errors.h>
#include <platform/kernel/KernelInternal.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace win {

namespace {

class EventObject : public WaitableObject {
public:
    EventObject(bool manual_reset, bool signaled) : m_manual(manual_reset), m_signaled(signaled) {}

    bool IsReady(DWORD) override { return m_signaled; }
    Take TryTake(DWORD) override
    {
        if (!m_signaled)
            return Take::NotReady;
        if (!m_manual)
            m_signaled = false;
        return Take::Taken;
    }

    void Set()
    {
        m_signaled = true;
        WakeWaiters();
    }
    void Reset() { m_signaled = false; }

private:
    bool m_manual;
    bool m_signaled;
};

// Each thread waits on its own eventfd; objects whose state changes write to the eventfds of
// the threads registered with them.
class ThreadWakeFd {
public:
    ThreadWakeFd() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~ThreadWakeFd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int fd() const { return m_fd; }
    void Drain()
    {
        eventfd_t value;
        while (eventfd_read(m_fd, &value) == 0) {
        }
    }

private:
    int m_fd;
};

using Clock = std::chrono::steady_clock;

struct WaitSet {
    std::vector<std::shared_ptr<WaitableObject>> objects;
    bool wait_all = false;
};

std::optional<DWORD> try_any(WaitSet& set, DWORD thread)
{
    for (size_t i = 0; i < set.objects.size(); ++i) {
        auto taken = set.objects[i]->TryTake(thread);
        if (taken == WaitableObject::Take::Taken)
            return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        if (taken == WaitableObject::Take::Abandoned)
            return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return std::nullopt;
}

// All or nothing: the objects whose take may still fail go first and are given back when one
// of them does; the rest cannot fail once IsReady said yes under the same lock.
std::optional<DWORD> try_all(WaitSet& set, DWORD thread)
{
    auto& objects = set.objects;
    for (auto& object : objects)
        if (!object->IsReady(thread))
            return std::nullopt;
    // Asked once: taking an object changes the answer.
    std::vector<bool> may_fail;
    for (auto& object : objects)
        may_fail.push_back(object->TakeMayFail());
    std::vector<std::pair<size_t, bool>> taken; // index, abandoned
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!may_fail[i])
            continue;
        auto result = objects[i]->TryTake(thread);
        if (result == WaitableObject::Take::NotReady) {
            for (auto [index, abandoned] : taken)
                objects[index]->UndoTake(thread, abandoned);
            return std::nullopt;
        }
        taken.emplace_back(i, result == WaitableObject::Take::Abandoned);
    }
    for (size_t i = 0; i < objects.size(); ++i)
        if (!may_fail[i])
            taken.emplace_back(i, objects[i]->TryTake(thread) == WaitableObject::Take::Abandoned);
    size_t first_abandoned = objects.size();
    for (auto [index, abandoned] : taken)
        if (abandoned)
            first_abandoned = std::min(first_abandoned, index);
    if (first_abandoned < objects.size())
        return WAIT_ABANDONED_0 + static_cast<DWORD>(first_abandoned);
    return WAIT_OBJECT_0;
}

std::optional<WaitSet> collect(DWORD count, const HANDLE* handles, BOOL wait_all, int extra_fd)
{
    if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && extra_fd < 0) || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    WaitSet set;
    set.wait_all = wait_all != FALSE;
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandleOf<WaitableObject>(handles[i]);
        if (!object)
            return std::nullopt;
        if (set.wait_all && std::find(set.objects.begin(), set.objects.end(), object) != set.objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return std::nullopt;
        }
        set.objects.push_back(std::move(object));
    }
    return set;
}

// Milliseconds to the deadline for poll: -1 for none, 0 once it has passed.
int poll_timeout(std::optional<Clock::time_point> deadline, bool retry)
{
    int timeout = -1;
    if (deadline) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
    }
    if (retry && (timeout < 0 || timeout > static_cast<int>(kRetryMilliseconds)))
        timeout = static_cast<int>(kRetryMilliseconds);
    return timeout;
}

// Registers the waiting thread with every object of the set and lists what to poll: its wake
// descriptor, the caller's descriptor, and the objects' own descriptors.
std::vector<pollfd> start_waiting(WaitSet& set, int wake_fd, int extra_fd, bool* retry)
{
    std::vector<pollfd> fds{{wake_fd, POLLIN, 0}};
    if (extra_fd >= 0)
        fds.push_back({extra_fd, POLLIN, 0});
    *retry = false;
    for (auto& object : set.objects) {
        object->AddWaiter(wake_fd);
        *retry = *retry || object->NeedsRetry();
        if (int fd = object->PollFd(); fd >= 0)
            fds.push_back({fd, POLLIN, 0});
    }
    return fds;
}

void stop_waiting(WaitSet& set, int wake_fd)
{
    std::lock_guard guard(KernelLock());
    for (auto& object : set.objects)
        object->RemoveWaiter(wake_fd);
}

bool readable(int fd)
{
    pollfd poll_fd{fd, POLLIN, 0};
    return poll(&poll_fd, 1, 0) == 1;
}

} // namespace

void WaitableObject::WakeWaiters()
{
    for (int fd : m_waiters)
        eventfd_write(fd, 1);
}

namespace {

} // namespace

DWORD WaitForObjectsOrFd(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms, int extra_fd)
{
    auto set = collect(count, handles, wait_all, extra_fd);
    if (!set)
        return WAIT_FAILED;
    static thread_local ThreadWakeFd wake;
    if (wake.fd() < 0) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return WAIT_FAILED;
    }
    const DWORD thread = GetCurrentThreadId();
    std::optional<Clock::time_point> deadline;
    if (timeout_ms != INFINITE)
        deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::vector<pollfd> fds;
        bool retry = false;
        {
            std::lock_guard guard(KernelLock());
            if (auto done = set->wait_all ? try_all(*set, thread) : try_any(*set, thread))
                return *done;
            if (deadline && Clock::now() >= *deadline) // a last look at the caller's descriptor
                return extra_fd >= 0 && readable(extra_fd) ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
            fds = start_waiting(*set, wake.fd(), extra_fd, &retry);
        }
        const int wait_ms = poll_timeout(deadline, retry);
        int ready = poll(fds.data(), fds.size(), wait_ms);
        int poll_errno = errno;
        stop_waiting(*set, wake.fd());
        wake.Drain();
        if (ready < 0 && poll_errno != EINTR) {
            SetLastError(Win32ErrorFromErrno(poll_errno));
            return WAIT_FAILED;
        }
        if (extra_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            return WAIT_OBJECT_0 + count;
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms)
{
    return WaitForObjectsOrFd(1, &handle, FALSE, timeout_ms, -1);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms)
{
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return WaitForObjectsOrFd(count, handles, wait_all, timeout_ms, -1);
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else if (milliseconds == INFINITE)
        for (;;)
            pause();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name)
{
    if (name && *name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<EventObject>(manual_reset != FALSE, initial_state != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    auto object = LookupHandleOf<EventObject>(event);
    if (!object)
        return FALSE;
    std::lock_guard guard(KernelLock());
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = LookupHandleOf<EventObject>(event);
    if (!object)
        return FALSE;
    std::lock_guard guard(KernelLock());
    object->Reset();
    return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(&section->mutex); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return pthread_mutex_trylock(&section->mutex) == 0; }
void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(&section->mutex); }
void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->mutex); }

} // namespace win
