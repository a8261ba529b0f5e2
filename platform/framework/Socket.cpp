/*
 * Gives Socket its blocking calls over AsyncSocket. Each call starts the asynchronous operation
 * and, on WSAEWOULDBLOCK, enters WaitFor. WaitFor sets m_waitingFor, so IsBlocking is true, and
 * pumps the thread's messages until OnNotification marks the wait done, the socket is closed, the
 * timeout passes or WM_QUIT is met. While a call waits, OnNotification stores the error of the
 * awaited event and holds the others, which WaitFor queues again when it ends. A second blocking
 * call made from a handler during the wait is refused with WSAEINPROGRESS.
 */
#include <platform/framework/Socket.h>

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/framework/App.h>

namespace fw {

using namespace win;

namespace {

// Fail sets the error and returns SOCKET_ERROR in one step, so callers can return its result
// directly.
int Fail(DWORD error)
{
    WSASetLastError(static_cast<int>(error));
    return SOCKET_ERROR;
}

} // namespace

BOOL Socket::Connect(const char* address, UINT port)
{
    // The wait fields belong to the outer call, so a call made from a handler the pump runs is
    // refused.
    if (IsBlocking()) {
        WSASetLastError(static_cast<int>(WSAEINPROGRESS));
        return FALSE;
    }
    // WSAEWOULDBLOCK means the connect is under way; any other failure returns with AsyncSocket's
    // error left as it was.
    if (!AsyncSocket::Connect(address, port) && WSAGetLastError() != static_cast<int>(WSAEWOULDBLOCK))
        return FALSE;
    // Even a connect that finished at once is told by FD_CONNECT.
    const DWORD error = WaitFor(FD_CONNECT, m_connectTimeoutMs);
    if (error == WSAETIMEDOUT)
        AsyncSocket::Close();
    if (error != 0) {
        WSASetLastError(static_cast<int>(error));
        return FALSE;
    }
    return TRUE;
}

int Socket::Send(const void* bytes, int n, int flags)
{
    if (IsBlocking())
        return Fail(WSAEINPROGRESS);
    const char* next = static_cast<const char*>(bytes);
    int left = n;
    // Partial sends advance through the buffer. For example, with n = 100 and a first send of 60,
    // the next send starts at next + 60 with left = 40.
    while (left > 0) {
        const int sent = AsyncSocket::Send(next, left, flags);
        if (sent > 0) {
            next += sent;
            left -= sent;
            continue;
        }
        // A send of 0 bytes returns SOCKET_ERROR without setting an error of its own.
        if (sent == 0 || WSAGetLastError() != static_cast<int>(WSAEWOULDBLOCK))
            return SOCKET_ERROR;
        if (const DWORD error = WaitFor(FD_WRITE, INFINITE))
            return Fail(error);
    }
    return n;
}

int Socket::Receive(void* bytes, int n, int flags)
{
    if (IsBlocking())
        return Fail(WSAEINPROGRESS);
    for (;;) {
        const int got = AsyncSocket::Receive(bytes, n, flags);
        // A count of 0 after the peer closed is returned as it is, and so is any error other than
        // WSAEWOULDBLOCK.
        if (got >= 0 || WSAGetLastError() != static_cast<int>(WSAEWOULDBLOCK))
            return got;
        const DWORD error = WaitFor(FD_READ, INFINITE);
        // The close ends the wait too; the next receive then reads what is left, or 0.
        if (error == WSAEINTR || m_hSocket == INVALID_SOCKET)
            return Fail(error);
    }
}

void Socket::Close()
{
    if (IsBlocking()) {
        // A Close made during a wait ends that wait with WSAEINTR. The held notices are dropped,
        // so WaitFor has nothing to queue again.
        m_waitDone = true;
        m_waitError = WSAEINTR;
    }
    m_held.clear();
    AsyncSocket::Close();
}

void Socket::OnNotification(long event, int error)
{
    if (!IsBlocking()) {
        AsyncSocket::OnNotification(event, error);
        return;
    }
    // For example, while waiting for FD_READ, an FD_READ with error 0 ends the wait and WaitFor
    // answers 0.
    if (event & m_waitingFor) {
        m_waitDone = true;
        m_waitError = static_cast<DWORD>(error);
        return;
    }
    // An FD_CLOSE that was not awaited still ends the wait, with WSAECONNRESET when it carries no
    // error. It is also held, so the close handler runs after the call returns.
    if (event == FD_CLOSE) {
        m_waitDone = true;
        m_waitError = error ? static_cast<DWORD>(error) : WSAECONNRESET;
    }
    m_held.emplace_back(event, error);
}

DWORD Socket::WaitFor(long events, DWORD timeout_ms)
{
    m_waitingFor = events;
    m_waitDone = false;
    m_waitError = 0;
    const DWORD start = GetTickCount();
    while (!m_waitDone) {
        // The unsigned subtraction survives the tick count wrapping: a start of 0xFFFFFF00 and a
        // current count of 0x100 give an elapsed time of 0x200.
        const DWORD elapsed = GetTickCount() - start;
        if (m_hSocket == INVALID_SOCKET) {
            m_waitError = WSAENOTSOCK;
            break;
        }
        if (timeout_ms != INFINITE && elapsed >= timeout_ms) {
            m_waitError = WSAETIMEDOUT;
            break;
        }
        // The wait lasts until input arrives or the rest of the time passes. For example, with a
        // timeout of 10000 ms and 4000 ms gone, it waits at most 6000 ms.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeout_ms == INFINITE ? INFINITE : timeout_ms - elapsed,
                                  QS_ALLINPUT);
        if (!PumpMessages()) {
            m_waitError = WSAEINTR;
            break;
        }
    }
    // This is cleared first, so the socket is no longer blocking when its held notices come back.
    m_waitingFor = 0;
    RepostHeld();
    return m_waitError;
}

bool Socket::PumpMessages()
{
    MSG msg;
    // Messages stop being taken as soon as the wait is done, so those queued after the awaited
    // notice stay for the outer loop.
    while (!m_waitDone && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit is posted again with its exit code, so the outer loop still ends.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        App* app = App::Current();
        if (app && app->PreTranslateMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}

void Socket::RepostHeld()
{
    std::vector<std::pair<long, int>> held;
    // Swapping empties m_held before anything is queued again.
    held.swap(m_held);
    for (const auto& [event, error] : held)
        RepostNotification(event, error);
}

} // namespace fw
