#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/Thread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace win::user {

namespace {

constexpr int kListenBacklog = 128;
// A WM_COPYDATA payload may be large (a scrap with its markup), but a frame beyond this is taken
// as garbage and ends the connection.
constexpr size_t kMaxPayload = 64u << 20;
constexpr size_t kReadChunk = 64 * 1024;
constexpr std::uint32_t kMagic = 0x5A4D5347; // "ZMSG"
constexpr DWORD kUnknownProcess = 0xFFFFFFFF;

enum FrameKind : std::uint32_t { kPost = 1, kSend = 2, kReply = 3, kInput = 4, kInputAck = 5 };

// Outlives every static destructor: a thread still ending while the process ends takes its queue
// out of it.
struct Queues {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<ThreadQueue>> by_thread;
};
Queues& TheQueues()
{
    static Queues* queues = new Queues;
    return *queues;
}
std::mutex& g_queues_lock = TheQueues().lock;
std::map<DWORD, std::weak_ptr<ThreadQueue>>& g_queues = TheQueues().by_thread;

struct Holder {
    std::shared_ptr<ThreadQueue> queue;
    ~Holder()
    {
        if (queue) {
            DWORD tid = queue->tid();
            ForgetThreadWindows(tid);
            std::lock_guard guard(g_queues_lock);
            g_queues.erase(tid);
        }
    }
};
thread_local Holder t_holder;

sockaddr_un AddressOf(const std::string& path, socklen_t* length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen(address.sun_path) + 1);
    return address;
}

} // namespace

struct ThreadQueue::Frame {
    std::uint32_t magic = kMagic;
    std::uint32_t size = 0; // payload bytes after the frame
    std::uint32_t kind = 0;
    std::uint32_t message = 0;
    std::uint64_t id = 0;
    std::uint64_t hwnd = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
    std::int64_t result = 0;
    std::uint64_t copy_data = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t hit = 0;
    std::uint32_t time = 0;
    std::uint32_t payload_kind = 0;
    std::uint32_t sender_tid = 0;
};

ThreadQueue::ThreadQueue()
{
    m_tid = GetCurrentThreadId();
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Watch(m_wake);
    m_socket_path = desktop::QueueSocketPath(m_tid);
    if (m_socket_path.empty())
        return;
    m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    sockaddr_un address = AddressOf(m_socket_path, &length);
    // A file of this name belongs to a thread that ended: thread numbers are unique among the
    // living.
    unlink(m_socket_path.c_str());
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listen, kListenBacklog) != 0) {
        close(m_listen);
        m_listen = -1;
        return;
    }
    Watch(m_listen);
}

ThreadQueue::~ThreadQueue()
{
    std::deque<std::shared_ptr<SentMessage>> waiting;
    {
        std::lock_guard guard(m_lock);
        waiting.swap(m_incoming);
    }
    for (auto& sent : waiting)
        Answer(*sent, 0);
    for (auto& [fd, connection] : m_accepted)
        close(fd);
    for (auto& [tid, connection] : m_outgoing)
        close(connection.fd);
    if (m_listen >= 0) {
        close(m_listen);
        unlink(m_socket_path.c_str());
    }
    close(m_wake);
    close(m_epoll);
}

ThreadQueue& ThreadQueue::Current() { return *CurrentShared(); }

std::shared_ptr<ThreadQueue> ThreadQueue::CurrentShared()
{
    if (!t_holder.queue) {
        t_holder.queue = std::make_shared<ThreadQueue>();
        std::lock_guard guard(g_queues_lock);
        g_queues[t_holder.queue->tid()] = t_holder.queue;
    }
    return t_holder.queue;
}

std::shared_ptr<ThreadQueue> ThreadQueue::ForThread(DWORD tid)
{
    std::lock_guard guard(g_queues_lock);
    auto it = g_queues.find(tid);
    return it == g_queues.end() ? nullptr : it->second.lock();
}

void ThreadQueue::Watch(int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
}

void ThreadQueue::Wake()
{
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_wake, &one, sizeof one);
}

bool ThreadQueue::Post(const MSG& msg)
{
    {
        std::lock_guard guard(m_lock);
        if (m_posted.size() >= kPostedMessageLimit)
            return false;
        m_posted.push_back(msg);
    }
    Wake();
    return true;
}

void ThreadQueue::PushSent(std::shared_ptr<SentMessage> sent)
{
    {
        std::lock_guard guard(m_lock);
        m_incoming.push_back(std::move(sent));
    }
    Wake();
}

void ThreadQueue::PushInput(const InputEvent& event)
{
    {
        std::lock_guard guard(m_lock);
        m_input.push_back(event);
    }
    Wake();
}

bool ThreadQueue::HasPosted()
{
    std::lock_guard guard(m_lock);
    return !m_posted.empty();
}

bool ThreadQueue::HasInput()
{
    std::lock_guard guard(m_lock);
    return !m_input.empty();
}

namespace {

bool InRange(UINT min, UINT max, UINT message) { return (min == 0 && max == 0) || (message >= min && message <= max); }

// A read filtered by a window takes the window's children too, as on Windows; whether a window is
// the filter's child may take a look at the session, which waits on the session's lock and on
// other processes. That is not done under the queue's lock, which every thread posting to this one
// takes: the places of the items that hang on it are noted under the lock and tried after it.
// Only the queue's own thread takes items out and others add them at the end, so a place noted
// stays its item's until this thread takes it.
//
// The first of the noted places whose window is the filter's child, else `found` (none: npos).
size_t FirstChild(HWND filter, const std::vector<std::pair<size_t, HWND>>& undecided, size_t found)
{
    std::vector<std::pair<HWND, bool>> known;
    for (const auto& [place, hwnd] : undecided) {
        auto it = std::find_if(known.begin(), known.end(), [hwnd = hwnd](const auto& k) { return k.first == hwnd; });
        if (it == known.end())
            it = known.insert(known.end(), {hwnd, IsChild(filter, hwnd) != FALSE});
        if (it->second)
            return place;
    }
    return found;
}

constexpr size_t kNowhere = static_cast<size_t>(-1);

} // namespace

bool ThreadQueue::TakePosted(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove)
{
    std::vector<std::pair<size_t, HWND>> undecided;
    size_t found = kNowhere;
    {
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < m_posted.size(); ++i) {
            const MSG& m = m_posted[i];
            // Thread messages (no window) pass only an unfiltered or range-filtered read.
            if ((InRange(min, max, m.message) && (!hwnd || m.hwnd == hwnd)) || (m.message == WM_QUIT && !hwnd)) {
                found = i;
                break;
            }
            if (hwnd && m.hwnd && InRange(min, max, m.message))
                undecided.emplace_back(i, m.hwnd);
        }
        if (undecided.empty()) {
            if (found == kNowhere)
                return false;
            *msg = m_posted[found];
            if (remove)
                m_posted.erase(m_posted.begin() + static_cast<std::ptrdiff_t>(found));
            return true;
        }
    }
    found = FirstChild(hwnd, undecided, found);
    if (found == kNowhere)
        return false;
    std::lock_guard guard(m_lock);
    *msg = m_posted[found];
    if (remove)
        m_posted.erase(m_posted.begin() + static_cast<std::ptrdiff_t>(found));
    return true;
}

bool ThreadQueue::TakeInput(InputEvent* event, HWND hwnd, bool remove)
{
    std::vector<std::pair<size_t, HWND>> undecided;
    size_t found = kNowhere;
    {
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < m_input.size(); ++i) {
            if (!hwnd || m_input[i].hwnd == hwnd) {
                found = i;
                break;
            }
            if (m_input[i].hwnd)
                undecided.emplace_back(i, m_input[i].hwnd);
        }
        if (undecided.empty())
            return found != kNowhere && TakeInputAt(found, event, remove);
    }
    found = FirstChild(hwnd, undecided, found);
    if (found == kNowhere)
        return false;
    std::lock_guard guard(m_lock);
    return TakeInputAt(found, event, remove);
}

bool ThreadQueue::TakeInputAt(size_t place, InputEvent* event, bool remove)
{
    auto it = m_input.begin() + static_cast<std::ptrdiff_t>(place);
    *event = *it;
    if (remove) {
        if (it->ack_fd >= 0)
            m_pending_acks.emplace_back(it->ack_fd, it->ack_id);
        m_input.erase(it);
    }
    return true;
}

void ThreadQueue::FlushInputAcks()
{
    std::vector<std::pair<int, std::uint64_t>> acks;
    {
        std::lock_guard guard(m_lock);
        if (!m_input.empty())
            return;
        acks.swap(m_pending_acks);
    }
    for (auto [fd, id] : acks) {
        Frame frame;
        frame.kind = kInputAck;
        frame.id = id;
        if (m_accepted.count(fd))
            WriteFrame(fd, frame, nullptr, 0);
    }
}

void ThreadQueue::Pump()
{
    // Only what is ready is read: one look at the set instead of a read of every descriptor,
    // which each wake of a busy queue would otherwise pay for. The set is level-triggered, so
    // what the caller's own wait saw is still there, and what is past kMaxEvents comes next time.
    epoll_event events[kMaxEvents];
    int n = m_ready_count;
    if (n > 0) { // what the wait that just ended saw
        std::copy_n(m_ready, n, events);
        m_ready_count = 0;
    } else {
        do
            n = epoll_wait(m_epoll, events, kMaxEvents, 0);
        while (n < 0 && errno == EINTR);
    }
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_wake) {
            std::uint64_t count;
            [[maybe_unused]] ssize_t got = read(m_wake, &count, sizeof count); // takes the whole count
        } else if (fd == m_listen) {
            for (;;) {
                int accepted = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (accepted < 0)
                    break;
                Connection& connection = m_accepted[accepted];
                connection.fd = accepted;
                ucred peer{};
                socklen_t length = sizeof peer;
                if (getsockopt(accepted, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0)
                    connection.peer_process = static_cast<DWORD>(peer.pid);
                Watch(accepted);
            }
        } else {
            // Looked up now: a frame handled earlier in this loop may have closed it.
            bool outgoing = false;
            Connection* connection = nullptr;
            if (auto it = m_accepted.find(fd); it != m_accepted.end()) {
                connection = &it->second;
            } else {
                for (auto& [tid, link] : m_outgoing)
                    if (link.fd == fd)
                        connection = &link, outgoing = true;
            }
            if (!connection)
                continue;
            bool closed = false;
            ReadConnection(*connection, outgoing, &closed);
            if (closed)
                CloseConnection(fd);
        }
    }
}

void ThreadQueue::CloseConnection(int fd)
{
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    if (!m_accepted.erase(fd))
        std::erase_if(m_outgoing, [fd](const auto& entry) { return entry.second.fd == fd; });
}

void ThreadQueue::ReadConnection(Connection& connection, bool outgoing, bool* closed)
{
    for (;;) {
        size_t old = connection.buffer.size();
        connection.buffer.resize(old + kReadChunk);
        ssize_t n = recv(connection.fd, connection.buffer.data() + old, kReadChunk, 0);
        connection.buffer.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
        if (n == 0) {
            *closed = true;
            break;
        }
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                *closed = true;
            break;
        }
    }
    size_t offset = 0;
    auto& buffer = connection.buffer;
    while (buffer.size() - offset >= sizeof(Frame)) {
        Frame frame;
        std::memcpy(&frame, buffer.data() + offset, sizeof frame);
        if (frame.magic != kMagic || frame.size > kMaxPayload) {
            *closed = true;
            break;
        }
        if (buffer.size() - offset < sizeof frame + frame.size)
            break;
        // A peer may only answer on the connections this thread opened, and only ask on the
        // ones it accepted.
        bool is_answer = frame.kind == kReply || frame.kind == kInputAck;
        if (is_answer == outgoing)
            HandleFrame(frame, buffer.data() + offset + sizeof frame, frame.size, connection.fd);
        offset += sizeof frame + frame.size;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
}

void ThreadQueue::HandleFrame(const Frame& frame, const BYTE* payload, size_t size, int fd)
{
    HWND hwnd = reinterpret_cast<HWND>(frame.hwnd);
    // The origin's process is the one the socket saw connect; its thread is the sender's word,
    // which means something only to that process. A peer the socket could not name is nobody,
    // never this process (whose own origin is 0).
    const auto accepted = m_accepted.find(fd);
    const DWORD known = accepted == m_accepted.end() ? 0 : accepted->second.peer_process;
    const DWORD peer = known ? known : kUnknownProcess;
    switch (frame.kind) {
    case kPost: {
        // A posted message has no copy of what it points to, and a pointer from another process
        // means nothing here; nor is a window destroyed by another process's word.
        if (RefusedFromAnotherProcess(hwnd, frame.message, static_cast<LPARAM>(frame.lparam), false))
            break;
        MSG msg{hwnd, frame.message, static_cast<WPARAM>(frame.wparam), static_cast<LPARAM>(frame.lparam),
                frame.time, {frame.x, frame.y}, peer, frame.sender_tid};
        std::lock_guard guard(m_lock);
        if (m_posted.size() < kPostedMessageLimit)
            m_posted.push_back(msg);
        break;
    }
    case kSend: {
        auto sent = std::make_shared<SentMessage>();
        sent->hwnd = hwnd;
        sent->message = frame.message;
        sent->wparam = static_cast<WPARAM>(frame.wparam);
        sent->lparam = static_cast<LPARAM>(frame.lparam);
        sent->payload_kind = static_cast<int>(frame.payload_kind);
        sent->copy_data = static_cast<ULONG_PTR>(frame.copy_data);
        sent->payload.assign(payload, payload + size);
        sent->reply_fd = fd;
        sent->reply_id = frame.id;
        sent->foreign = true;
        sent->origin_process = peer;
        sent->origin_thread = frame.sender_tid;
        std::lock_guard guard(m_lock);
        m_incoming.push_back(std::move(sent));
        break;
    }
    case kReply:
        m_replies[frame.id] = static_cast<LRESULT>(frame.result);
        break;
    case kInputAck:
        m_acked.push_back(frame.id);
        break;
    case kInput: {
        InputEvent event;
        event.hwnd = hwnd;
        event.message = frame.message;
        event.wparam = static_cast<WPARAM>(frame.wparam);
        event.pt = {frame.x, frame.y};
        event.hit = frame.hit;
        event.time = frame.time;
        event.ack_fd = fd;
        event.ack_id = frame.id;
        std::lock_guard guard(m_lock);
        m_input.push_back(event);
        break;
    }
    default:
        break;
    }
}

bool ThreadQueue::WriteFrame(int fd, const Frame& frame, const BYTE* payload, size_t size)
{
    std::vector<BYTE> bytes(sizeof frame + size);
    Frame copy = frame;
    copy.size = static_cast<std::uint32_t>(size);
    std::memcpy(bytes.data(), &copy, sizeof copy);
    if (size)
        std::memcpy(bytes.data() + sizeof copy, payload, size);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer is busy: keep reading what comes to this thread, so that a peer writing to
            // us at the same time can go on, but run nothing in the middle of a frame.
            pollfd fds[2] = {{fd, POLLOUT, 0}, {m_epoll, POLLIN, 0}};
            poll(fds, 2, -1);
            Pump();
            // Reading may have found this very connection closed, and its descriptor with it.
            if (!Owns(fd))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

bool ThreadQueue::Owns(int fd) const
{
    if (m_accepted.count(fd))
        return true;
    for (const auto& [tid, connection] : m_outgoing)
        if (connection.fd == fd)
            return true;
    return false;
}

ThreadQueue::Connection* ThreadQueue::Outgoing(DWORD target_tid)
{
    auto it = m_outgoing.find(target_tid);
    if (it != m_outgoing.end())
        return &it->second;
    std::string path = desktop::QueueSocketPath(target_tid);
    if (path.empty())
        return nullptr;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    sockaddr_un address = AddressOf(path, &length);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(fd);
        return nullptr;
    }
    // Connected blocking, so that a full backlog waits instead of failing; then non-blocking like
    // every descriptor the queue reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    Connection& connection = m_outgoing[target_tid];
    connection.fd = fd;
    Watch(fd);
    return &connection;
}

void ThreadQueue::DropOutgoing(DWORD target_tid)
{
    auto it = m_outgoing.find(target_tid);
    if (it == m_outgoing.end())
        return;
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
    close(it->second.fd);
    m_outgoing.erase(it);
}

bool ThreadQueue::DispatchOneSent()
{
    std::shared_ptr<SentMessage> sent;
    {
        std::lock_guard guard(m_lock);
        if (m_incoming.empty())
            return false;
        sent = std::move(m_incoming.front());
        m_incoming.pop_front();
    }
    LRESULT result = RunSent(*this, *sent);
    Answer(*sent, result);
    return true;
}

bool ThreadQueue::DispatchAllSent()
{
    bool handled = false;
    while (DispatchOneSent())
        handled = true;
    return handled;
}

std::atomic<void (*)()> g_answer_claimed{nullptr};

void ThreadQueue::Answer(SentMessage& sent, LRESULT result)
{
    int expected = kSendPending;
    if (!sent.state.compare_exchange_strong(expected, kSendAnswering, std::memory_order_acq_rel))
        return; // answered already
    if (auto pause = g_answer_claimed.load(std::memory_order_relaxed))
        pause();
    sent.result = result;
    sent.state.store(kSendDone, std::memory_order_release);
    if (sent.sender) {
        sent.sender->Wake();
    } else if (sent.reply_fd >= 0 && m_accepted.count(sent.reply_fd)) {
        Frame frame;
        frame.kind = kReply;
        frame.id = sent.reply_id;
        frame.result = result;
        WriteFrame(sent.reply_fd, frame, nullptr, 0);
    }
}

bool ThreadQueue::WaitForActivity(DWORD timeout_ms)
{
    int timeout = timeout_ms == INFINITE ? -1 : static_cast<int>(timeout_ms);
    for (;;) {
        int n = epoll_wait(m_epoll, m_ready, kMaxEvents, timeout);
        if (n >= 0 || errno != EINTR) {
            m_ready_count = std::max(n, 0);
            return n > 0;
        }
    }
}

namespace {

DWORD Remaining(DWORD start, DWORD timeout_ms)
{
    if (timeout_ms == INFINITE)
        return INFINITE;
    DWORD elapsed = GetTickCount() - start;
    return elapsed >= timeout_ms ? 0 : timeout_ms - elapsed;
}

void FillPayload(const MSG& msg, int* kind, ULONG_PTR* copy_data, std::vector<BYTE>* payload)
{
    *kind = kPayloadNone;
    if (msg.message == WM_COPYDATA && msg.lParam) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(msg.lParam);
        *kind = kPayloadCopyData;
        *copy_data = data->dwData;
        const auto* bytes = static_cast<const BYTE*>(data->lpData);
        if (bytes && data->cbData)
            payload->assign(bytes, bytes + data->cbData);
    } else if (msg.message == WM_SETTEXT && msg.lParam) {
        const char* text = reinterpret_cast<const char*>(msg.lParam);
        *kind = kPayloadText;
        payload->assign(text, text + std::strlen(text) + 1);
    }
}

} // namespace

bool ThreadQueue::SendTo(DWORD target_tid, bool same_process, const MSG& msg, DWORD timeout_ms, LRESULT* result,
                         bool internal)
{
    *result = 0;
    if (same_process) {
        auto target = ForThread(target_tid);
        if (!target) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        auto sent = std::make_shared<SentMessage>();
        sent->hwnd = msg.hwnd;
        sent->message = msg.message;
        sent->wparam = msg.wParam;
        sent->lparam = msg.lParam;
        FillPayload(msg, &sent->payload_kind, &sent->copy_data, &sent->payload);
        sent->sender = shared_from_this();
        sent->internal = internal;
        sent->origin_process = GetCurrentProcessId();
        sent->origin_thread = m_tid;
        target->PushSent(sent);
        auto answered = [&] { return sent->state.load(std::memory_order_acquire) == kSendDone; };
        if (!WaitAnswering(timeout_ms, answered, [] { return false; }))
            return false;
        *result = sent->result;
        return true;
    }

    Connection* connection = Outgoing(target_tid);
    if (!connection) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Frame frame;
    frame.kind = kSend;
    frame.id = m_next_id++;
    frame.hwnd = reinterpret_cast<std::uint64_t>(msg.hwnd);
    frame.message = msg.message;
    frame.wparam = msg.wParam;
    frame.lparam = msg.lParam;
    frame.sender_tid = m_tid;
    int kind = 0;
    ULONG_PTR copy_data = 0;
    std::vector<BYTE> payload;
    FillPayload(msg, &kind, &copy_data, &payload);
    frame.payload_kind = static_cast<std::uint32_t>(kind);
    frame.copy_data = copy_data;
    if (!WriteFrame(connection->fd, frame, payload.data(), payload.size())) {
        DropOutgoing(target_tid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    bool gone = false;
    auto answered = [&] { return m_replies.count(frame.id) != 0; };
    // The receiver's process ended or closed its queue: no answer will come.
    auto closed = [&] { return gone = !m_outgoing.count(target_tid); };
    if (!WaitAnswering(timeout_ms, answered, closed)) {
        if (gone)
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    *result = m_replies[frame.id];
    m_replies.erase(frame.id);
    return true;
}

bool ThreadQueue::PostTo(DWORD target_tid, const MSG& msg)
{
    if (auto target = ForThread(target_tid)) {
        if (target->Post(msg))
            return true;
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return false;
    }
    Connection* connection = Outgoing(target_tid);
    if (!connection) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Frame frame;
    frame.kind = kPost;
    frame.hwnd = reinterpret_cast<std::uint64_t>(msg.hwnd);
    frame.message = msg.message;
    frame.wparam = msg.wParam;
    frame.lparam = msg.lParam;
    frame.time = msg.time;
    frame.x = msg.pt.x;
    frame.y = msg.pt.y;
    frame.sender_tid = m_tid;
    if (!WriteFrame(connection->fd, frame, nullptr, 0)) {
        DropOutgoing(target_tid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

bool ThreadQueue::InjectTo(DWORD target_tid, const InputEvent& event, DWORD timeout_ms)
{
    if (auto target = ForThread(target_tid); target && target.get() == this) {
        PushInput(event);
        return true;
    }
    Connection* connection = Outgoing(target_tid);
    if (!connection)
        return false;
    Frame frame;
    frame.kind = kInput;
    frame.id = m_next_id++;
    frame.hwnd = reinterpret_cast<std::uint64_t>(event.hwnd);
    frame.message = event.message;
    frame.wparam = event.wparam;
    frame.x = event.pt.x;
    frame.y = event.pt.y;
    frame.hit = event.hit;
    frame.time = event.time;
    if (!WriteFrame(connection->fd, frame, nullptr, 0)) {
        DropOutgoing(target_tid);
        return false;
    }
    // Wait until the receiver took the input and went idle, so that what it did with it (a
    // capture, a move loop) is in place before the next input is routed.
    auto acked = [&] {
        auto it = std::find(m_acked.begin(), m_acked.end(), frame.id);
        if (it == m_acked.end())
            return false;
        m_acked.erase(it);
        return true;
    };
    return WaitAnswering(timeout_ms, acked, [&] { return !m_outgoing.count(target_tid); });
}

bool ThreadQueue::WaitAnswering(DWORD timeout_ms, const std::function<bool()>& done,
                                const std::function<bool()>& gone)
{
    DWORD start = GetTickCount();
    for (;;) {
        Pump();
        if (done())
            return true;
        if (gone())
            return false;
        DispatchAllSent();
        if (done())
            return true;
        DWORD left = Remaining(start, timeout_ms);
        if (left == 0) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        WaitForActivity(left);
    }
}

} // namespace win::user
