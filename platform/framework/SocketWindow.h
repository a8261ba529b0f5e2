#pragma once

// The hidden window of a thread that receives the notifications of its sockets and hands each
// to its AsyncSocket. It exists while the thread has a socket.

#include <platform/net/Winsock.h>
#include <platform/user/User.h>

#include <unordered_map>

namespace fw {

class AsyncSocket;

class SocketWindow {
public:
    // The message the notifications arrive in.
    static constexpr win::UINT kNotifyMessage = 0x0373;

    // The calling thread's window, made when needed; null when it cannot be made.
    static SocketWindow* ForThisThread();

    void Attach(win::SOCKET s, AsyncSocket* socket);
    // Forgets the socket; the window goes once its thread has no socket left.
    void Detach(win::SOCKET s);
    win::HWND Handle() const { return m_hwnd; }

private:
    explicit SocketWindow(win::HWND hwnd) : m_hwnd(hwnd) {}
    SocketWindow(const SocketWindow&) = delete;
    SocketWindow& operator=(const SocketWindow&) = delete;

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
    void Dispatch(win::SOCKET s, win::LPARAM lparam);
    void DestroyWhenUnused();

    win::HWND m_hwnd;
    std::unordered_map<win::SOCKET, AsyncSocket*> m_sockets;
    int m_dispatching = 0;
};

} // namespace fw
