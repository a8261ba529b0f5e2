#include <ZuntNotiClient/connection/CNotiConnection.h>

#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/Sync.h>
#include <shared/crypto/CSeedHexText.h>

#include <algorithm>

using namespace win;

namespace {

// Clears a flag when the scope ends, whichever way it ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

constexpr DWORD kDrainPollMs = 5;

} // namespace

CNotiConnection::CNotiConnection(std::unique_ptr<INotiTransport> transport, PacketPoster poster,
                                 ClosedHandler onClosed)
    : m_transport(std::move(transport)), m_onClosed(std::move(onClosed)), m_ring(noti::kRingCapacity),
      m_reader(m_ring, std::move(poster)), m_receiveBuffer(new char[noti::kReceiveChunk])
{
}

CNotiConnection::~CNotiConnection() { Close(); }

BOOL CNotiConnection::Connect(const std::string& address, std::string_view member, std::string_view password)
{
    if (m_connecting) {
        SetLastError(noti::WSAEALREADY);
        return FALSE;
    }
    FlagScope connecting(m_connecting);
    m_connected = false;
    // Made before any port is tried: without its key the sign-in cannot be sent at all.
    const std::optional<CSendPacket> signIn = SignInPacket(member, password);
    if (!signIn) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (!ConnectAnyPort(address)) {
        const DWORD error = GetLastError();
        Close();
        SetLastError(error);
        return FALSE;
    }
    m_connected = true;
    return Send(*signIn);
}

// A Close from inside a port's wait ends the connect there, not at the next port. (One from
// inside the sign-in's send closes the transport under it, and the send fails with it.)
BOOL CNotiConnection::ConnectAnyPort(const std::string& address)
{
    m_cancelled = false;
    for (WORD port : noti::kServerPorts) {
        Shut();
        m_ring.Clear();
        if (m_transport->Connect(address, port, noti::kConnectTimeoutMs) && !m_cancelled)
            return TRUE;
        // An interrupted wait is no refused port: the connect was ended from its own loop.
        if (m_cancelled || GetLastError() == noti::WSAEINTR) {
            SetLastError(noti::WSAEINTR);
            return FALSE;
        }
    }
    return FALSE;
}

std::optional<CSendPacket> CNotiConnection::SignInPacket(std::string_view member, std::string_view password)
{
    CSeedHexText seed;
    if (!seed.IsReady())
        return std::nullopt;
    const std::string& hex = seed.Encrypt(CMisc::URLEncode(password));
    CSendPacket packet(noti::NP_LOGIN);
    packet.AddString(member);
    packet.AddString(CMisc::URLEncode(hex));
    return packet;
}

BOOL CNotiConnection::Send(const CSendPacket& packet)
{
    return packet.Send(*m_transport);
}

std::size_t CNotiConnection::OnReceive(const void* bytes, std::size_t n)
{
    if (!m_reader.IsRunning())
        m_reader.Start();
    // A burst larger than the ring's room waits for the reader, which empties the ring in
    // microseconds, rather than being thrown away: a lost chunk would take every packet in it.
    const auto* from = static_cast<const unsigned char*>(bytes);
    std::size_t stored = 0;
    while (stored < n) {
        const std::size_t piece = std::min(n - stored, m_ring.Room());
        if (piece > 0 && m_ring.Write(from + stored, piece)) {
            stored += piece;
            continue;
        }
        if (!m_reader.IsRunning() || m_ring.WaitForRoom(1, noti::kCloseGraceMs) != 0)
            break;
    }
    return stored;
}

void CNotiConnection::OnClose(DWORD error)
{
    WaitForReaderToDrain();
    m_reader.Stop();
    m_connected = false;
    if (m_onClosed)
        m_onClosed(error);
}

// The server's last words (a disconnect notice) are often in the same chunk as its close; they
// get until the ring buffer is empty, or the grace time, to reach the owner.
void CNotiConnection::WaitForReaderToDrain()
{
    const DWORD start = GetTickCount();
    while (m_reader.IsRunning() && m_ring.Count() > 0 && GetTickCount() - start < noti::kCloseGraceMs)
        Sleep(kDrainPollMs);
}

CNotiConnection::PumpResult CNotiConnection::Pump(DWORD timeout_ms)
{
    if (!m_transport->IsOpen() || !m_connected)
        return PumpResult::NotConnected;
    const int got = m_transport->Receive(m_receiveBuffer.get(), noti::kReceiveChunk, timeout_ms);
    if (got > 0) {
        OnReceive(m_receiveBuffer.get(), static_cast<std::size_t>(got));
        return PumpResult::Received;
    }
    if (got == INotiTransport::kClosed) {
        OnClose(ERROR_SUCCESS);
        return PumpResult::Closed;
    }
    // A receive error leaves the connection as it is, until the server or the owner closes it.
    return PumpResult::Idle;
}

void CNotiConnection::Close()
{
    if (m_connecting)
        m_cancelled = true;
    Shut();
}

void CNotiConnection::Shut()
{
    m_reader.Stop();
    m_transport->Close();
    m_connected = false;
}
