#pragma once

// The notifier's socket to the notification server, on the class library's blocking socket: its
// read notifications feed the connection's ring buffer on the UI thread, the connection's reader
// thread posts each packet to the main window as WMZ_PACKET_RECEIVED (the window then owns it),
// and every close stops and joins that reader.

#include <ZuntNotiClient/connection/CNotiConnection.h>
#include <platform/framework/Socket.h>

#include <memory>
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
    // Whether a WMZ_NOTI_SOCKET_CLOSED with this number is about the connection of the last
    // ConnectServer; a close still queued when a new connection began is not.
    bool IsCurrentConnection(win::LPARAM number) const { return number == m_number; }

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

    CMyMainWindow* m_owner;
    CNotiConnection m_connection;
    std::unique_ptr<char[]> m_receiveBuffer;
    win::LPARAM m_number = 0;
};
