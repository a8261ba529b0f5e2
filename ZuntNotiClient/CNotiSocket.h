#pragma once

// The notifier's socket to the notification server, on the class library's blocking socket: its
// read notifications feed the connection's ring buffer on the UI thread, the connection's reader
// thread keeps each packet here and posts WMZ_PACKET_RECEIVED to the main window, which then takes
// it (TakePacket), and every close stops and joins that reader. The messages only say "look": what
// they carry is never taken for a packet or a connection, since another process may post them.

#include <ZuntNotiClient/connection/CNotiConnection.h>
#include <platform/framework/Socket.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class CMyMainWindow;

class CNotiSocket : public fw::Socket {
public:
    explicit CNotiSocket(CMyMainWindow* owner);
    ~CNotiSocket() override;

    // Connects on the first of the server's three ports that accepts, each tried with a new
    // socket and the connect's time-out, and sends the sign-in packet. FALSE with the Winsock
    // error when no port accepts or the send fails.
    win::BOOL ConnectServer(const std::string& address, std::string_view member, std::string_view password);
    win::BOOL SendPacket(const CSendPacket& packet);

    // Stops and joins the reader, then closes the handle.
    void Close() override;

    bool IsReaderRunning() const { return m_connection.IsReaderRunning(); }
    // The oldest packet the reader delivered and nobody took yet; none when there is none.
    std::unique_ptr<CRecvPacket> TakePacket();
    // The close of the connection of the last ConnectServer, once, with the socket's error; a
    // close left by an earlier connection is dropped, since a new connection began after it.
    bool TakeClosed(win::DWORD* error);
    // Frees the packets nobody took, when the window goes.
    void DropDelivered();

protected:
    void OnReceive(int error) override;
    // The server closed: the reader delivers what it holds and is stopped; then the owner is
    // told by WMZ_NOTI_SOCKET_CLOSED, behind the packets, and decides.
    void OnClose(int error) override;
    void OnConnect(int) override {}

private:
    class Transport;

    void PostPacket(std::unique_ptr<CRecvPacket> packet);
    void PostClosed(win::DWORD error);

    struct Closed {
        win::LPARAM number;
        win::DWORD error;
    };

    CMyMainWindow* m_owner;
    // The reader thread delivers, the UI thread takes: both under m_lock.
    std::mutex m_lock;
    std::deque<std::unique_ptr<CRecvPacket>> m_delivered;
    std::deque<Closed> m_closed;
    CNotiConnection m_connection;
    std::unique_ptr<char[]> m_receiveBuffer;
    win::LPARAM m_number = 0;
};
