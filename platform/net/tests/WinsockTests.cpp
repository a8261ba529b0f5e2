// Notifications of WSAAsyncSelect against a loopback peer: which come, in which order, with
// which error, and on which thread.

#include "LoopbackPeer.h"
#include "SocketTestSession.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Thread.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/net/SocketTable.h>
#include <platform/net/Winsock.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace win;
using net_test::LoopbackPeer;
using net_test::PumpUntil;

namespace {

[[maybe_unused]] auto* const g_session = ::testing::AddGlobalTestEnvironment(new net_test::SocketTestSession);

constexpr UINT kSocketMessage = WM_USER + 7;
constexpr char kClass[] = "WinsockTestWindow";

struct Notice {
    SOCKET socket;
    long event;
    DWORD error;
    bool operator==(const Notice&) const = default;
};

std::vector<Notice> g_notices;
DWORD g_foreignThreadNotices = 0;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != kSocketMessage)
        return DefWindowProc(hwnd, message, wparam, lparam);
    if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        ++g_foreignThreadNotices;
    g_notices.push_back({static_cast<SOCKET>(wparam), WSAGETSELECTEVENT(lparam), WSAGETSELECTERROR(lparam)});
    return 0;
}

class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_notices.clear();
        g_foreignThreadNotices = 0;
        WNDCLASSEX existing;
        if (!GetClassInfoEx(nullptr, kClass, &existing)) {
            WNDCLASS wc{};
            wc.lpszClassName = kClass;
            wc.lpfnWndProc = RecordingProc;
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        m_window = CreateWindowEx(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ASSERT_NE(m_socket, INVALID_SOCKET);
        ASSERT_EQ(WSAAsyncSelect(m_socket, m_window, kSocketMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
    }
    void TearDown() override
    {
        if (m_socket != INVALID_SOCKET)
            closesocket(m_socket);
        DestroyWindow(m_window);
        EXPECT_EQ(g_foreignThreadNotices, 0u);
    }

    void StartConnect(int port)
    {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<USHORT>(port));
        peer.sin_addr.s_addr = inet_addr("127.0.0.1");
        const int rc = connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        if (rc != 0) {
            ASSERT_EQ(WSAGetLastError(), static_cast<int>(WSAEWOULDBLOCK));
        }
    }

    // Connected and accepted, FD_CONNECT and the first FD_WRITE taken.
    void Connect()
    {
        StartConnect(m_peer.Port());
        ASSERT_TRUE(m_peer.Accept());
        ASSERT_TRUE(WaitForNotices(2));
        ASSERT_EQ(Events(), (std::vector<long>{FD_CONNECT, FD_WRITE}));
        g_notices.clear();
    }

    bool WaitForNotices(std::size_t n)
    {
        return PumpUntil([n] { return g_notices.size() >= n; });
    }

    static std::vector<long> Events()
    {
        std::vector<long> events;
        for (const Notice& notice : g_notices)
            events.push_back(notice.event);
        return events;
    }

    std::string ReceiveAll(std::size_t n)
    {
        std::string out(n, '\0');
        const int got = recv(m_socket, out.data(), static_cast<int>(n), 0);
        out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return out;
    }

    LoopbackPeer m_peer;
    HWND m_window = nullptr;
    SOCKET m_socket = INVALID_SOCKET;
};

TEST_F(WinsockTest, ConnectWriteReadCloseArriveInOrderOnTheOwningThread)
{
    StartConnect(m_peer.Port());
    ASSERT_TRUE(m_peer.Accept());
    ASSERT_TRUE(m_peer.SendBytes("hello"));
    ASSERT_TRUE(WaitForNotices(3));
    EXPECT_EQ(ReceiveAll(16), "hello");
    m_peer.CloseConnection();
    ASSERT_TRUE(WaitForNotices(4));
    EXPECT_EQ(
        g_notices,
        (std::vector<Notice>{
            {m_socket, FD_CONNECT, 0}, {m_socket, FD_WRITE, 0}, {m_socket, FD_READ, 0}, {m_socket, FD_CLOSE, 0}}));
    char byte;
    EXPECT_EQ(recv(m_socket, &byte, 1, 0), 0);
}

TEST_F(WinsockTest, ReadComesAgainAfterEachReceiveWhileBytesAreLeft)
{
    Connect();
    ASSERT_TRUE(m_peer.SendBytes("0123456789"));
    ASSERT_TRUE(WaitForNotices(1));
    EXPECT_EQ(ReceiveAll(4), "0123");
    ASSERT_TRUE(WaitForNotices(2));
    EXPECT_EQ(ReceiveAll(16), "456789");
    // Nothing is left: the next notice is the close, with no read in between.
    m_peer.CloseConnection();
    ASSERT_TRUE(WaitForNotices(3));
    EXPECT_EQ(Events(), (std::vector<long>{FD_READ, FD_READ, FD_CLOSE}));
}

TEST_F(WinsockTest, UnreadBytesComeBeforeTheClose)
{
    Connect();
    ASSERT_TRUE(m_peer.SendBytes("last words"));
    m_peer.CloseConnection();
    ASSERT_TRUE(WaitForNotices(1));
    EXPECT_EQ(Events(), (std::vector<long>{FD_READ}));
    EXPECT_EQ(ReceiveAll(64), "last words");
    ASSERT_TRUE(WaitForNotices(2));
    EXPECT_EQ(Events(), (std::vector<long>{FD_READ, FD_CLOSE}));
}

TEST_F(WinsockTest, WriteComesOnceASendThatWouldBlockCanGoOn)
{
    Connect();
    const std::string chunk(65536, 'x');
    std::size_t sent = 0;
    for (;;) {
        const int n = send(m_socket, chunk.data(), static_cast<int>(chunk.size()), 0);
        if (n < 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(WSAGetLastError(), static_cast<int>(WSAEWOULDBLOCK));
    std::size_t drained = 0;
    while (drained < sent)
        drained += m_peer.ReceiveSome(static_cast<int>(net_test::kPatienceMs)).size();
    ASSERT_TRUE(WaitForNotices(1));
    EXPECT_EQ(g_notices, (std::vector<Notice>{{m_socket, FD_WRITE, 0}}));
}

TEST_F(WinsockTest, ARefusedConnectIsToldByConnectAlone)
{
    const int port = m_peer.Port();
    m_peer.StopListening();
    StartConnect(port);
    ASSERT_TRUE(WaitForNotices(1));
    EXPECT_EQ(g_notices, (std::vector<Notice>{{m_socket, FD_CONNECT, WSAECONNREFUSED}}));
}

TEST_F(WinsockTest, AResetIsACloseWithItsError)
{
    Connect();
    m_peer.CloseConnection(true);
    ASSERT_TRUE(WaitForNotices(1));
    EXPECT_EQ(g_notices, (std::vector<Notice>{{m_socket, FD_CLOSE, WSAECONNRESET}}));
}

TEST_F(WinsockTest, AClosedSocketIsToldNoMoreAndItsNumberIsNotReused)
{
    Connect();
    const SOCKET old = m_socket;
    ASSERT_EQ(closesocket(m_socket), 0);
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(m_socket, old);
    char byte;
    EXPECT_EQ(recv(old, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENOTSOCK));
}

// A post that waits (to connect to another process's queue, or to read the session's table)
// holds up no socket call of the process, and its notices still come, in order.
TEST_F(WinsockTest, APostThatWaitsHoldsUpNoOtherSocketCall)
{
    static HANDLE posting = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    static HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    net::SocketTable::SetPosterForTesting([](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> BOOL {
        SetEvent(posting);
        WaitForSingleObject(release, net_test::kPatienceMs);
        return PostMessage(hwnd, message, wparam, lparam);
    });
    StartConnect(m_peer.Port());
    ASSERT_TRUE(m_peer.Accept());
    const bool posted = WaitForSingleObject(posting, net_test::kPatienceMs) == WAIT_OBJECT_0;
    const auto start = std::chrono::steady_clock::now();
    const SOCKET other = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    closesocket(other);
    const auto spent = std::chrono::steady_clock::now() - start;
    SetEvent(release);
    ASSERT_TRUE(posted);
    EXPECT_LT(spent, std::chrono::seconds(1));
    EXPECT_TRUE(WaitForNotices(2));
    net::SocketTable::SetPosterForTesting(nullptr);
    EXPECT_EQ(Events(), (std::vector<long>{FD_CONNECT, FD_WRITE}));
}

TEST(Winsock, CallsOnANumberThatIsNoSocketFailWithNotSock)
{
    const SOCKET none = 0x7FFFFFF0;
    char byte = 0;
    ULONG argument = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"send", [&] { return send(none, &byte, 1, 0); }},
        {"recv", [&] { return recv(none, &byte, 1, 0); }},
        {"closesocket", [&] { return closesocket(none); }},
        {"ioctlsocket", [&] { return ioctlsocket(none, FIONBIO, &argument); }},
        {"WSAAsyncSelect", [&] { return WSAAsyncSelect(none, nullptr, 0, FD_READ); }},
        {"connect", [&] { return connect(none, reinterpret_cast<sockaddr*>(&address), sizeof address); }},
    };
    for (const auto& [name, call] : calls) {
        WSASetLastError(0);
        EXPECT_EQ(call(), SOCKET_ERROR) << name;
        EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENOTSOCK)) << name;
    }
}

TEST_F(WinsockTest, ASocketConnectedWhileBlockingHearsItMayWriteWhenSelected)
{
    SOCKET blocking = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<USHORT>(m_peer.Port()));
    peer.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(connect(blocking, reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);
    ASSERT_EQ(WSAAsyncSelect(blocking, m_window, kSocketMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
    ASSERT_TRUE(WaitForNotices(1));
    EXPECT_EQ(g_notices, (std::vector<Notice>{{blocking, FD_WRITE, 0}}));
    closesocket(blocking);
}

TEST(Winsock, SelectReplyPacksEventAndError)
{
    const LPARAM reply = WSAMAKESELECTREPLY(FD_CLOSE, WSAECONNRESET);
    EXPECT_EQ(WSAGETSELECTEVENT(reply), FD_CLOSE);
    EXPECT_EQ(WSAGETSELECTERROR(reply), WSAECONNRESET);
    EXPECT_EQ(inet_addr("127.0.0.1"), htonl(0x7F000001));
    EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
}

} // namespace
