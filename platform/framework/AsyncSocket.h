#pragma once

// A stream socket whose notifications arrive on the message loop of the thread that created
// it: a hidden window of that thread receives them (WSAAsyncSelect) and calls the handlers
// below. Every call is made on that thread.
//
// A notification still queued when the socket is closed is dropped, so a handler never runs
// for a socket that is gone; the object must outlive the window messages it is dispatched from.

#include <platform/net/Winsock.h>

namespace fw {

class SocketWindow;

class AsyncSocket {
public:
    static constexpr long kAllEvents =
        win::FD_READ | win::FD_WRITE | win::FD_OOB | win::FD_ACCEPT | win::FD_CONNECT | win::FD_CLOSE;

    AsyncSocket() = default;
    virtual ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // Makes the socket, binds it when a port or an address (dotted IPv4) is given, and asks for
    // the events. FALSE with the Winsock error when any step fails (the socket is then closed).
    win::BOOL Create(win::UINT port = 0, int type = win::SOCK_STREAM, long events = kAllEvents,
                     const char* address = nullptr);
    // Starts a connect to a dotted IPv4 address: TRUE when it finished at once, else FALSE with
    // WSAEWOULDBLOCK while it goes on (OnConnect tells the end) or another Winsock error.
    virtual win::BOOL Connect(const char* address, win::UINT port);
    // As send and recv: a byte count, or SOCKET_ERROR with the Winsock error.
    virtual int Send(const void* bytes, int n, int flags = 0);
    virtual int Receive(void* bytes, int n, int flags = 0);
    // Closes the socket; notifications still queued for it are dropped.
    virtual void Close();
    win::BOOL AsyncSelect(long events = kAllEvents);

    static int GetLastError() { return win::WSAGetLastError(); }

    win::SOCKET m_hSocket = win::INVALID_SOCKET;

protected:
    friend class SocketWindow;

    // Handlers, each with the error the notification carries (0 for none).
    virtual void OnReceive(int) {}
    virtual void OnSend(int) {}
    virtual void OnConnect(int) {}
    virtual void OnClose(int) {}
    // Every notification of this socket; hands it to its handler.
    virtual void OnNotification(long event, int error);
    // Queues a notification for this socket behind the thread's other messages.
    void RepostNotification(long event, int error);

private:
    SocketWindow* m_window = nullptr;
};

} // namespace fw
