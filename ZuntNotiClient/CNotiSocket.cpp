#include "CNotiSocket.h"

#include <ZuntNotiClient/window/CMyMainWindow.h>
#include "NotiMessages.h"

#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <platform/base/Errors.h>

#include <algorithm>

using namespace win;

// The connection's stream is this socket: each port gets a new socket, the blocking connect
// keeps the UI thread's messages flowing, and sends wait on the loop as well.
class CNotiSocket::Transport final : public INotiTransport {
public:
    explicit Transport(fw::Socket& socket) : m_socket(socket) {}

    BOOL Connect(const std::string& address, WORD port, DWORD timeout_ms) override
    {
        m_socket.fw::Socket::Close();
        if (!m_socket.Create())
            return FALSE;
        m_socket.SetConnectTimeout(timeout_ms);
        return m_socket.fw::Socket::Connect(address.c_str(), port);
    }
    BOOL SendAll(const void* bytes, std::size_t n) override
    {
        return m_socket.fw::Socket::Send(bytes, static_cast<int>(n)) != SOCKET_ERROR;
    }
    // The socket's own read notifications do the receiving; this only takes what is there.
    int Receive(void* destination, std::size_t capacity, DWORD) override
    {
        const int got = m_socket.fw::AsyncSocket::Receive(destination, static_cast<int>(capacity));
        if (got >= 0)
            return got;
        return WSAGetLastError() == static_cast<int>(WSAEWOULDBLOCK) ? kNothing : kError;
    }
    void Close() override { m_socket.fw::Socket::Close(); }
    bool IsOpen() const override { return m_socket.m_hSocket != INVALID_SOCKET; }

private:
    fw::Socket& m_socket;
};

CNotiSocket::CNotiSocket(CMyMainWindow* owner)
    : m_owner(owner), m_connection(
                          std::make_unique<Transport>(*this),
                          [this](std::unique_ptr<CRecvPacket> packet) { PostPacket(std::move(packet)); },
                          [this](DWORD error) { PostClosed(error); }),
      m_receiveBuffer(new char[noti::kReceiveChunk])
{
}

CNotiSocket::~CNotiSocket()
{
    m_connection.Close();
}

BOOL CNotiSocket::ConnectServer(const std::string& address, std::string_view member, std::string_view password)
{
    ++m_number;
    return m_connection.Connect(address, member, password);
}

BOOL CNotiSocket::SendPacket(const CSendPacket& packet)
{
    return m_connection.Send(packet);
}

void CNotiSocket::Close()
{
    m_connection.Close();
}

void CNotiSocket::OnReceive(int error)
{
    if (error != 0)
        return;
    // Only what the ring buffer can take now comes off the socket; the rest stays in the
    // socket's own buffer, and the notification comes back behind the packets the reader is
    // posting, so the UI thread never waits for the reader.
    const std::size_t room = std::min(noti::kReceiveChunk, m_connection.ReceiveRoom());
    if (room == 0) {
        RepostNotification(FD_READ, 0);
        return;
    }
    const int got = AsyncSocket::Receive(m_receiveBuffer.get(), static_cast<int>(room));
    if (got <= 0)
        return;
    m_connection.OnReceive(m_receiveBuffer.get(), static_cast<std::size_t>(got));
}

void CNotiSocket::OnClose(int error)
{
    m_connection.OnClose(static_cast<DWORD>(error));
}

// Runs on the reader thread. A packet whose post fails (the window is gone, or its queue is full)
// stays for the next look, or for DropDelivered.
void CNotiSocket::PostPacket(std::unique_ptr<CRecvPacket> packet)
{
    {
        std::lock_guard guard(m_lock);
        m_delivered.push_back(std::move(packet));
    }
    PostMessage(m_owner->GetSafeHwnd(), WMZ_PACKET_RECEIVED, 0, 0);
}

// The reader has been joined, so every packet it posted is already in the window's queue: the
// close posted now is seen after them, as the server sent it.
void CNotiSocket::PostClosed(DWORD error)
{
    {
        std::lock_guard guard(m_lock);
        m_closed.push_back({m_number, error});
    }
    PostMessage(m_owner->GetSafeHwnd(), WMZ_NOTI_SOCKET_CLOSED, 0, 0);
}

std::unique_ptr<CRecvPacket> CNotiSocket::TakePacket()
{
    std::lock_guard guard(m_lock);
    if (m_delivered.empty())
        return nullptr;
    auto packet = std::move(m_delivered.front());
    m_delivered.pop_front();
    return packet;
}

bool CNotiSocket::TakeClosed(DWORD* error)
{
    std::lock_guard guard(m_lock);
    while (!m_closed.empty()) {
        const Closed closed = m_closed.front();
        m_closed.pop_front();
        if (closed.number == m_number) {
            *error = closed.error;
            return true;
        }
    }
    return false;
}

void CNotiSocket::DropDelivered()
{
    std::deque<std::unique_ptr<CRecvPacket>> dropped;
    {
        std::lock_guard guard(m_lock);
        dropped.swap(m_delivered);
    }
}
