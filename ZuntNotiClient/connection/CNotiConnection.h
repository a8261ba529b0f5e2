#pragma once

// The notifier's connection to the notification server, apart from the window that owns it: the
// connect over the three ports, the sign-in packet, the ring buffer fed by each receive, the
// reader thread, and the orderly stops.
//
// The owner calls OnReceive with each chunk the socket gives and OnClose when the server
// closes; Pump does both from a transport that can wait, for an owner without a socket
// notification of its own. Every call but the poster's is made on the owner's thread.

#include <ZuntNotiClient/connection/CNotiReaderThread.h>
#include <ZuntNotiClient/connection/CRingBuffer.h>
#include <ZuntNotiClient/connection/CSendPacket.h>
#include <ZuntNotiClient/connection/INotiTransport.h>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

class CNotiConnection {
public:
    // Called on the owner's thread once the reader has stopped after the server closed; stands
    // for the main window's decision (reconnect, or the signed-out screen).
    using ClosedHandler = std::function<void(win::DWORD error)>;

    enum class PumpResult { Received, Idle, Closed, NotConnected };

    CNotiConnection(std::unique_ptr<INotiTransport> transport, PacketPoster poster, ClosedHandler onClosed);
    ~CNotiConnection();

    CNotiConnection(const CNotiConnection&) = delete;
    CNotiConnection& operator=(const CNotiConnection&) = delete;

    // Connects to the server on the first of its ports that accepts and sends the sign-in
    // packet. FALSE with the last error when no port accepts, when the send fails, with
    // ERROR_INVALID_DATA, before any port is tried, when the sign-in's key text setting cannot be
    // read, or, with WSAEALREADY, when a connect is already under way (a sign-in started from a
    // message that the waiting connect let through).
    win::BOOL Connect(const std::string& address, std::string_view member, std::string_view password);

    // The sign-in packet: the member ID, and the password URL-encoded, protected with SEED into
    // hexadecimal and URL-encoded again (which leaves the hexadecimal as it is); nothing when the
    // key text setting cannot be read.
    static std::optional<CSendPacket> SignInPacket(std::string_view member, std::string_view password);

    win::BOOL Send(const CSendPacket& packet);

    // One chunk from the socket: the reader starts with the first chunk of a connection. What
    // does not fit the ring buffer waits for the reader to make room; only a reader that has
    // stopped, or one that made no room within the close grace, leaves the rest. The bytes
    // stored (n unless so).
    std::size_t OnReceive(const void* bytes, std::size_t n);
    // What the ring buffer can take now without a wait.
    std::size_t ReceiveRoom() const { return m_ring.Room(); }
    // The server closed: the reader gets a short grace to deliver what it holds, is stopped and
    // joined, and the closed handler runs. The transport stays as it is until Close.
    void OnClose(win::DWORD error);

    // Waits at most timeout_ms for the transport and hands what it gives to OnReceive or
    // OnClose.
    PumpResult Pump(win::DWORD timeout_ms);

    // Stops and joins the reader, then closes the transport. A connect under way, whose wait let
    // through the message that closes (a sign-out, the window's end), ends with WSAEINTR, as one
    // whose wait met a WM_QUIT does: no further port is tried, nothing is left open or running.
    void Close();

    bool IsConnected() const { return m_connected; }
    bool IsReaderRunning() const { return m_reader.IsRunning(); }
    const CRingBuffer& Ring() const { return m_ring; }

private:
    win::BOOL ConnectAnyPort(const std::string& address);
    // Close without ending a connect under way: the connect's own step between ports.
    void Shut();
    void WaitForReaderToDrain();

    std::unique_ptr<INotiTransport> m_transport;
    ClosedHandler m_onClosed;
    CRingBuffer m_ring;
    CNotiReaderThread m_reader;
    std::unique_ptr<char[]> m_receiveBuffer;
    bool m_connected = false;
    bool m_connecting = false;
    // Set by a Close while a connect waits: that connect is to end, not go on to another port.
    bool m_cancelled = false;
};
