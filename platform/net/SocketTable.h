#pragma once

// The process's sockets: our SOCKET numbers, the descriptors behind them, and the notification
// state of each socket that has asked for window messages. One poller thread (epoll) watches the
// descriptors whose next notification is due and posts it, after leaving the lock; every other
// thread changes the state through the calls below, under one lock, which is held across no call
// out of the table.

#include <platform/net/Winsock.h>

#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace win::net {

class SocketTable {
public:
    static SocketTable& Instance();

    SocketTable(const SocketTable&) = delete;
    SocketTable& operator=(const SocketTable&) = delete;

    // A new number for the descriptor, which the table now owns.
    SOCKET Add(int fd);
    // The descriptor of s, or -1 when s is no socket of ours.
    int Descriptor(SOCKET s);
    // Forgets s and closes its descriptor; false when s is no socket of ours.
    bool Remove(SOCKET s);

    // The notification set and target of s; false when s is no socket of ours.
    bool Select(SOCKET s, HWND hwnd, UINT message, long events);
    // A connect was started on a non-blocking socket, whose end, at once or later, is owed an
    // FD_CONNECT; or a blocking connect succeeded.
    void ConnectStarted(SOCKET s, bool blocking);
    // recv was called: FD_READ may come again.
    void ReadTaken(SOCKET s);
    // send would have blocked: FD_WRITE comes once the socket can take bytes again.
    void WriteBlocked(SOCKET s);

    // How the poller posts its notifications (PostMessage unless a test stands a slow post in);
    // null puts PostMessage back.
    using Poster = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
    static void SetPosterForTesting(Poster poster);

private:
    enum class Link { Idle, Connecting, Connected, Closed };

    struct Entry {
        int fd = -1;
        HWND hwnd = nullptr;
        UINT message = 0;
        long events = 0;
        Link link = Link::Idle;
        bool readArmed = true;
        bool writeArmed = false;
        bool watched = false;
    };

    // A notification decided under the lock, posted after it.
    struct Notice {
        HWND hwnd;
        UINT message;
        SOCKET socket;
        LPARAM reply;
    };

    SocketTable();
    ~SocketTable();

    void Run();
    void OnReady(SOCKET s, Entry& entry, unsigned revents, std::vector<Notice>& notices);
    void OnConnectDone(SOCKET s, Entry& entry, std::vector<Notice>& notices);
    void OnReadable(SOCKET s, Entry& entry, std::vector<Notice>& notices);
    void Notify(SOCKET s, const Entry& entry, long event, DWORD error, std::vector<Notice>& notices);
    // Brings the descriptor's epoll interest in line with the events now due.
    void Watch(SOCKET s, Entry& entry);
    void EnsureThread();

    std::mutex m_lock;
    std::unordered_map<SOCKET, Entry> m_entries;
    SOCKET m_next = 1;
    int m_epoll = -1;
    int m_wake = -1;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace win::net
