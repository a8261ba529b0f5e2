#include <platform/net/SocketTable.h>

#include <platform/base/Errors.h>
#include <platform/user/User.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace win::net {

namespace {

constexpr int kEventsPerWait = 64;

std::atomic<SocketTable::Poster> g_poster{&PostMessage};

int PendingBytes(int fd)
{
    int pending = 0;
    return ioctl(fd, FIONREAD, &pending) == 0 ? pending : 0;
}

DWORD SocketErrorOf(int fd)
{
    int err = 0;
    socklen_t length = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0)
        err = errno;
    return err == 0 ? 0 : WsaErrorFromErrno(err);
}

} // namespace

SocketTable& SocketTable::Instance()
{
    static SocketTable table;
    return table;
}

SocketTable::SocketTable()
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = 0; // no socket is numbered 0
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
}

SocketTable::~SocketTable()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(m_wake, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
    for (auto& [s, entry] : m_entries)
        close(entry.fd);
    close(m_wake);
    close(m_epoll);
}

SOCKET SocketTable::Add(int fd)
{
    std::lock_guard guard(m_lock);
    const SOCKET s = m_next++;
    m_entries[s].fd = fd;
    return s;
}

int SocketTable::Descriptor(SOCKET s)
{
    std::lock_guard guard(m_lock);
    auto it = m_entries.find(s);
    return it == m_entries.end() ? -1 : it->second.fd;
}

bool SocketTable::Remove(SOCKET s)
{
    std::lock_guard guard(m_lock);
    auto it = m_entries.find(s);
    if (it == m_entries.end())
        return false;
    if (it->second.watched)
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
    close(it->second.fd);
    m_entries.erase(it);
    return true;
}

bool SocketTable::Select(SOCKET s, HWND hwnd, UINT message, long events)
{
    std::lock_guard guard(m_lock);
    auto it = m_entries.find(s);
    if (it == m_entries.end())
        return false;
    Entry& entry = it->second;
    entry.hwnd = hwnd;
    entry.message = message;
    entry.events = hwnd ? events : 0;
    entry.readArmed = true;
    // A connected socket that is selected for writes hears at once that it may write.
    entry.writeArmed = entry.link == Link::Connected;
    EnsureThread();
    Watch(s, entry);
    return true;
}

void SocketTable::ConnectStarted(SOCKET s, bool blocking)
{
    std::lock_guard guard(m_lock);
    auto it = m_entries.find(s);
    if (it == m_entries.end())
        return;
    // A non-blocking connect that finished at once still owes its FD_CONNECT, so both kinds go
    // through the poller.
    it->second.link = blocking ? Link::Connected : Link::Connecting;
    Watch(s, it->second);
}

void SocketTable::ReadTaken(SOCKET s)
{
    std::lock_guard guard(m_lock);
    auto it = m_entries.find(s);
    if (it == m_entries.end() || it->second.readArmed)
        return;
    it->second.readArmed = true;
    Watch(s, it->second);
}

void SocketTable::WriteBlocked(SOCKET s)
{
    std::lock_guard guard(m_lock);
    auto it = m_entries.find(s);
    if (it == m_entries.end() || it->second.writeArmed)
        return;
    it->second.writeArmed = true;
    Watch(s, it->second);
}

void SocketTable::EnsureThread()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void SocketTable::Watch(SOCKET s, Entry& entry)
{
    unsigned interest = 0;
    if (entry.events != 0 && entry.link == Link::Connecting)
        interest = EPOLLOUT;
    if (entry.events != 0 && entry.link == Link::Connected) {
        if (entry.readArmed && (entry.events & (FD_READ | FD_CLOSE)))
            interest |= EPOLLIN | EPOLLRDHUP;
        if (entry.writeArmed && (entry.events & FD_WRITE))
            interest |= EPOLLOUT;
    }
    // An error or a hang-up is reported whatever the interest, so a socket with nothing due
    // leaves the set rather than wake the poller again and again.
    if (interest == 0) {
        if (entry.watched)
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, entry.fd, nullptr);
        entry.watched = false;
        return;
    }
    epoll_event change{};
    change.events = interest;
    change.data.u64 = s;
    if (epoll_ctl(m_epoll, entry.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, entry.fd, &change) == 0)
        entry.watched = true;
}

void SocketTable::SetPosterForTesting(Poster poster)
{
    g_poster.store(poster ? poster : &PostMessage, std::memory_order_release);
}

// The notifications are decided under the lock and posted after it: a post may look the window
// up in the session's table or wait to connect to another process's queue, and every socket
// call of the process would wait with it.
void SocketTable::Run()
{
    std::array<epoll_event, kEventsPerWait> ready;
    std::vector<Notice> notices;
    for (;;) {
        const int n = epoll_wait(m_epoll, ready.data(), kEventsPerWait, -1);
        if (n < 0 && errno != EINTR)
            return;
        {
            std::lock_guard guard(m_lock);
            if (m_stopping)
                return;
            for (int i = 0; i < n; ++i) {
                const SOCKET s = ready[i].data.u64;
                auto it = m_entries.find(s);
                if (s != 0 && it != m_entries.end())
                    OnReady(s, it->second, ready[i].events, notices);
            }
        }
        const Poster post = g_poster.load(std::memory_order_acquire);
        for (const Notice& notice : notices)
            post(notice.hwnd, notice.message, static_cast<WPARAM>(notice.socket), notice.reply);
        notices.clear();
    }
}

void SocketTable::OnReady(SOCKET s, Entry& entry, unsigned revents, std::vector<Notice>& notices)
{
    if (entry.link == Link::Connecting) {
        OnConnectDone(s, entry, notices);
    } else if (entry.link == Link::Connected) {
        if (entry.readArmed && (revents & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
            OnReadable(s, entry, notices);
        if (entry.link == Link::Connected && entry.writeArmed && (revents & EPOLLOUT)) {
            entry.writeArmed = false;
            Notify(s, entry, FD_WRITE, 0, notices);
        }
    }
    Watch(s, entry);
}

void SocketTable::OnConnectDone(SOCKET s, Entry& entry, std::vector<Notice>& notices)
{
    const DWORD error = SocketErrorOf(entry.fd);
    entry.link = error ? Link::Closed : Link::Connected;
    Notify(s, entry, FD_CONNECT, error, notices);
    if (!error) {
        entry.writeArmed = false;
        Notify(s, entry, FD_WRITE, 0, notices);
    }
}

// Unread bytes come first; the close is told once they have all been taken.
void SocketTable::OnReadable(SOCKET s, Entry& entry, std::vector<Notice>& notices)
{
    entry.readArmed = false;
    if (PendingBytes(entry.fd) > 0) {
        Notify(s, entry, FD_READ, 0, notices);
        return;
    }
    const DWORD error = SocketErrorOf(entry.fd);
    char probe;
    const ssize_t peeked = ::recv(entry.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (error == 0 && peeked != 0) {
        // Woken without bytes or a close (a bare urgent byte, say): wait for more.
        entry.readArmed = true;
        return;
    }
    entry.link = Link::Closed;
    Notify(s, entry, FD_CLOSE, error, notices);
}

void SocketTable::Notify(SOCKET s, const Entry& entry, long event, DWORD error, std::vector<Notice>& notices)
{
    if (entry.events & event)
        notices.push_back({entry.hwnd, entry.message, s, WSAMAKESELECTREPLY(event, error)});
}

} // namespace win::net
