#include <platform/framework/SocketWindow.h>

#include <platform/framework/AsyncSocket.h>

namespace fw {

using namespace win;

namespace {

constexpr char kClassName[] = "ZuntSocketNotifyWindow";

thread_local SocketWindow* t_window = nullptr;

bool EnsureClass(WNDPROC proc)
{
    WNDCLASSEX existing;
    if (GetClassInfoEx(nullptr, kClassName, &existing))
        return true;
    WNDCLASS wc{};
    wc.lpszClassName = kClassName;
    wc.lpfnWndProc = proc;
    return RegisterClass(&wc) != 0 || GetClassInfoEx(nullptr, kClassName, &existing);
}

} // namespace

SocketWindow* SocketWindow::ForThisThread()
{
    if (t_window)
        return t_window;
    if (!EnsureClass(&SocketWindow::WindowProc))
        return nullptr;
    HWND hwnd = CreateWindowEx(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    t_window = new SocketWindow(hwnd);
    return t_window;
}

void SocketWindow::Attach(SOCKET s, AsyncSocket* socket)
{
    m_sockets[s] = socket;
}

void SocketWindow::Detach(SOCKET s)
{
    m_sockets.erase(s);
    DestroyWhenUnused();
}

void SocketWindow::DestroyWhenUnused()
{
    if (!m_sockets.empty() || m_dispatching > 0)
        return;
    if (t_window == this)
        t_window = nullptr;
    ::win::DestroyWindow(m_hwnd);
    delete this;
}

// The class is shared by every thread; each window is driven by its own thread's object.
LRESULT SocketWindow::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kNotifyMessage) {
        // Only this process's poller tells of its sockets: a notice from another process would
        // have a reader take a close or a read that never happened.
        if (InMessageFromOwnProcess() && t_window && t_window->m_hwnd == hwnd)
            t_window->Dispatch(static_cast<SOCKET>(wparam), lparam);
        return 0;
    }
    // The window goes when its last socket does: a close from another process would leave the
    // thread's sockets without their notifications.
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// A handler may close its socket, or another, or make new ones: the socket is looked up for
// every message, and the window outlives the handler it is calling.
void SocketWindow::Dispatch(SOCKET s, LPARAM lparam)
{
    auto it = m_sockets.find(s);
    if (it == m_sockets.end())
        return;
    ++m_dispatching;
    it->second->OnNotification(WSAGETSELECTEVENT(lparam), WSAGETSELECTERROR(lparam));
    --m_dispatching;
    DestroyWhenUnused();
}

} // namespace fw
