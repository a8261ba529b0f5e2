/*
 * Wraps a Winsock socket whose notifications come through a per-thread SocketWindow. Create makes
 * the socket, binds it when asked, and calls AsyncSelect. AsyncSelect registers the object with
 * the window and has WSAAsyncSelect post kNotifyMessage to it. The window hands each notification
 * to OnNotification, which picks the handler. Failures are reported through WSASetLastError, and
 * Close detaches the handle from the window.
 */
#include <platform/framework/AsyncSocket.h>

#include <platform/base/Errors.h>
#include <platform/framework/SocketWindow.h>

namespace fw {

using namespace win;

namespace {

// A null or empty address means INADDR_ANY. A port above 65535 or an address that inet_addr cannot
// parse fails with WSAEINVAL.
BOOL MakeAddress(const char* address, UINT port, sockaddr_in& out)
{
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<USHORT>(port));
    out.sin_addr.s_addr = address && *address ? inet_addr(address) : INADDR_ANY;
    if (port > 0xFFFF || out.sin_addr.s_addr == INADDR_NONE) {
        WSASetLastError(static_cast<int>(WSAEINVAL));
        return FALSE;
    }
    return TRUE;
}

} // namespace

AsyncSocket::~AsyncSocket()
{
    // The derived part is gone; only the handle is left to close, without a virtual call.
    AsyncSocket::Close();
}

BOOL AsyncSocket::Create(UINT port, int type, long events, const char* address)
{
    // A second Create on an open socket is refused and leaves that socket alone.
    if (m_hSocket != INVALID_SOCKET) {
        WSASetLastError(static_cast<int>(WSAEINVAL));
        return FALSE;
    }
    m_hSocket = socket(AF_INET, type, 0);
    if (m_hSocket == INVALID_SOCKET)
        return FALSE;
    BOOL ok = TRUE;
    // With no port and no address the socket stays unbound.
    if (port != 0 || (address && *address)) {
        sockaddr_in local;
        ok = MakeAddress(address, port, local) &&
             bind(m_hSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    if (ok)
        ok = AsyncSelect(events);
    if (!ok) {
        // Close calls closesocket, which can change the Winsock error, so the first failure's
        // error is saved and set again.
        const int error = WSAGetLastError();
        AsyncSocket::Close();
        WSASetLastError(error);
    }
    return ok;
}

BOOL AsyncSocket::AsyncSelect(long events)
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(static_cast<int>(WSAENOTSOCK));
        return FALSE;
    }
    // The window found by the first call is kept and reused by later calls.
    if (!m_window)
        m_window = SocketWindow::ForThisThread();
    if (!m_window) {
        WSASetLastError(static_cast<int>(WSAENOBUFS));
        return FALSE;
    }
    // The object is attached before events are requested, so the first notification finds it.
    m_window->Attach(m_hSocket, this);
    return WSAAsyncSelect(m_hSocket, m_window->Handle(), SocketWindow::kNotifyMessage, events) == 0;
}

BOOL AsyncSocket::Connect(const char* address, UINT port)
{
    sockaddr_in peer;
    if (!MakeAddress(address, port, peer))
        return FALSE;
    if (!address || peer.sin_addr.s_addr == INADDR_ANY) {
        WSASetLastError(static_cast<int>(WSAEADDRNOTAVAIL));
        return FALSE;
    }
    return connect(m_hSocket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
}

int AsyncSocket::Send(const void* bytes, int n, int flags)
{
    return send(m_hSocket, static_cast<const char*>(bytes), n, flags);
}

int AsyncSocket::Receive(void* bytes, int n, int flags)
{
    return recv(m_hSocket, static_cast<char*>(bytes), n, flags);
}

void AsyncSocket::Close()
{
    if (m_hSocket == INVALID_SOCKET)
        return;
    const SOCKET s = m_hSocket;
    // The handle is marked invalid before closing, and Detach gets the saved value because the
    // member no longer holds it.
    m_hSocket = INVALID_SOCKET;
    closesocket(s);
    if (m_window)
        m_window->Detach(s);
    m_window = nullptr;
}

void AsyncSocket::OnNotification(long event, int error)
{
    // FD_ACCEPT and FD_OOB, though in kAllEvents, have no handler and are ignored.
    switch (event) {
    case FD_READ:
        OnReceive(error);
        break;
    case FD_WRITE:
        OnSend(error);
        break;
    case FD_CONNECT:
        OnConnect(error);
        break;
    case FD_CLOSE:
        OnClose(error);
        break;
    default:
        break;
    }
}

void AsyncSocket::RepostNotification(long event, int error)
{
    // WSAMAKESELECTREPLY packs the event and the error as WSAAsyncSelect does, so the window
    // decodes a reposted notification like a real one; nothing is queued once the socket is closed
    // or was never selected.
    if (m_window && m_hSocket != INVALID_SOCKET)
        PostMessage(m_window->Handle(), SocketWindow::kNotifyMessage, static_cast<WPARAM>(m_hSocket),
                    WSAMAKESELECTREPLY(event, static_cast<DWORD>(error)));
}

} // namespace fw
