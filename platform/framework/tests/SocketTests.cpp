// The class library's sockets: handlers on the owning thread, and the blocking connect that
// keeps the message loop running.

#include <platform/net/tests/LoopbackPeer.h>
#include <platform/net/tests/SocketTestSession.h>

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/framework/Socket.h>
#include <tests/support/ProcessWindows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

using namespace win;
using net_test::LoopbackPeer;
using net_test::PumpUntil;

namespace {

[[maybe_unused]] auto* const g_session = ::testing::AddGlobalTestEnvironment(new net_test::SocketTestSession);

// Records each handler; closes itself on the first read when told to.
class RecordingSocket : public fw::Socket {
public:
    std::vector<std::string> seen;
    bool closeOnReceive = false;

protected:
    void OnConnect(int error) override { seen.push_back("connect " + std::to_string(error)); }
    void OnSend(int error) override { seen.push_back("send " + std::to_string(error)); }
    void OnReceive(int error) override
    {
        char buffer[64];
        const int got = AsyncSocket::Receive(buffer, sizeof buffer);
        seen.push_back("receive " + std::to_string(error) + " " + std::string(buffer, got > 0 ? got : 0));
        if (closeOnReceive)
            Close();
    }
    void OnClose(int error) override { seen.push_back("close " + std::to_string(error)); }
};

// A window whose timer ticks while a connect waits, and acts on the connect after a few ticks.
class TickingWindow {
public:
    static constexpr UINT_PTR kTimer = 1;
    static constexpr UINT kPeriodMs = 10;
    static constexpr int kTicksBeforeStop = 3;

    TickingWindow(fw::Socket& socket, std::function<void(fw::Socket&)> action)
        : m_socket(socket), m_action(std::move(action))
    {
        s_current = this;
        WNDCLASSEX existing;
        if (!GetClassInfoEx(nullptr, "SocketTestTicker", &existing)) {
            WNDCLASS wc{};
            wc.lpszClassName = "SocketTestTicker";
            wc.lpfnWndProc = Proc;
            RegisterClass(&wc);
        }
        m_hwnd = CreateWindowEx(0, "SocketTestTicker", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetTimer(m_hwnd, kTimer, kPeriodMs, nullptr);
    }
    ~TickingWindow()
    {
        KillTimer(m_hwnd, kTimer);
        DestroyWindow(m_hwnd);
        s_current = nullptr;
    }
    int ticksWhileConnecting = 0;

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_TIMER && s_current) {
            s_current->OnTick();
            return 0;
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    void OnTick()
    {
        if (!m_socket.IsBlocking())
            return;
        if (++ticksWhileConnecting == kTicksBeforeStop)
            m_action(m_socket);
    }

    static inline TickingWindow* s_current = nullptr;
    fw::Socket& m_socket;
    std::function<void(fw::Socket&)> m_action;
    HWND m_hwnd = nullptr;
};

TEST(AsyncSocket, HandlersRunInOrderAndAClosedSocketHearsNoMore)
{
    LoopbackPeer peer;
    RecordingSocket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.AsyncSocket::Connect("127.0.0.1", static_cast<UINT>(peer.Port())));
    EXPECT_EQ(fw::AsyncSocket::GetLastError(), static_cast<int>(WSAEWOULDBLOCK));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return socket.seen.size() >= 2; }));
    socket.closeOnReceive = true;
    // The close comes behind the bytes; the handler's own Close drops it.
    ASSERT_TRUE(peer.SendBytes("abc"));
    peer.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return socket.seen.size() >= 3; }));
    EXPECT_EQ(socket.seen, (std::vector<std::string>{"connect 0", "send 0", "receive 0 abc"}));
    EXPECT_EQ(socket.m_hSocket, INVALID_SOCKET);
}

// The notification window goes with the thread's last socket, not when someone asks it to close.
TEST(AsyncSocket, NotificationsStillArriveAfterTheirWindowWasAskedToClose)
{
    LoopbackPeer peer;
    RecordingSocket socket;
    ASSERT_TRUE(socket.Create());
    socket.AsyncSocket::Connect("127.0.0.1", static_cast<UINT>(peer.Port()));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return socket.seen.size() >= 2; }));
    const HWND window = testsupport::WindowOf("ZuntSocketNotifyWindow", getpid());
    ASSERT_NE(window, nullptr);
    PostMessage(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(peer.SendBytes("abc"));
    EXPECT_TRUE(PumpUntil([&] { return socket.seen.size() >= 3; }));
    EXPECT_TRUE(IsWindow(window));
}

TEST(Socket, ConnectReturnsConnectedAndTheNotificationsFollowIt)
{
    LoopbackPeer peer;
    RecordingSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", static_cast<UINT>(peer.Port())));
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(socket.Send("ping", 4), 4);
    EXPECT_EQ(peer.ReceiveSome(static_cast<int>(net_test::kPatienceMs)), "ping");
    ASSERT_TRUE(peer.SendBytes("pong"));
    char buffer[8];
    ASSERT_EQ(socket.Receive(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");
    // The blocking calls took their own notifications; the first write's was held and comes now.
    ASSERT_TRUE(PumpUntil([&] { return !socket.seen.empty(); }));
    EXPECT_EQ(socket.seen.front(), "send 0");
}

TEST(Socket, ConnectToAClosedPortIsRefused)
{
    LoopbackPeer peer;
    const int port = peer.Port();
    peer.StopListening();
    fw::Socket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("127.0.0.1", static_cast<UINT>(port)));
    EXPECT_EQ(fw::AsyncSocket::GetLastError(), static_cast<int>(WSAECONNREFUSED));
}

TEST(Socket, TheLoopKeepsRunningWhileAConnectWaits)
{
    LoopbackPeer silent(0);
    silent.FillBacklog();
    fw::Socket socket;
    ASSERT_TRUE(socket.Create());
    TickingWindow ticker(socket, [](fw::Socket& connecting) { connecting.Close(); });
    // The connect would wait its full ten seconds; the timer's third tick, run by the loop
    // inside the connect, closes the socket instead.
    EXPECT_FALSE(socket.Connect("127.0.0.1", static_cast<UINT>(silent.Port())));
    EXPECT_EQ(fw::AsyncSocket::GetLastError(), static_cast<int>(WSAEINTR));
    EXPECT_EQ(ticker.ticksWhileConnecting, TickingWindow::kTicksBeforeStop);
}

TEST(Socket, AQuitDuringAConnectEndsItAndIsLeftForTheOuterLoop)
{
    LoopbackPeer silent(0);
    silent.FillBacklog();
    fw::Socket socket;
    ASSERT_TRUE(socket.Create());
    TickingWindow ticker(socket, [](fw::Socket&) { PostQuitMessage(7); });
    EXPECT_FALSE(socket.Connect("127.0.0.1", static_cast<UINT>(silent.Port())));
    EXPECT_EQ(fw::AsyncSocket::GetLastError(), static_cast<int>(WSAEINTR));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(Socket, AConnectThatIsNeverAnsweredGivesUpAfterItsTimeOut)
{
    constexpr DWORD kTimeoutMs = 200;
    LoopbackPeer silent(0);
    silent.FillBacklog();
    fw::Socket socket;
    ASSERT_TRUE(socket.Create());
    socket.SetConnectTimeout(kTimeoutMs);
    const DWORD start = GetTickCount();
    EXPECT_FALSE(socket.Connect("127.0.0.1", static_cast<UINT>(silent.Port())));
    EXPECT_GE(GetTickCount() - start, kTimeoutMs);
    EXPECT_EQ(fw::AsyncSocket::GetLastError(), static_cast<int>(WSAETIMEDOUT));
    EXPECT_EQ(socket.m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(fw::Socket::kConnectTimeoutMs, 10000u);
}

TEST(Socket, ALargeSendWaitsOnTheLoopUntilThePeerHasTakenEverything)
{
    LoopbackPeer peer;
    fw::Socket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("127.0.0.1", static_cast<UINT>(peer.Port())));
    ASSERT_TRUE(peer.Accept());
    // More than the socket buffers hold, so the send must wait; the peer drains from a timer
    // that the waiting send's loop runs.
    const std::string big(16 * 1024 * 1024, 'z');
    std::size_t drained = 0;
    static std::function<void()> drain;
    drain = [&] { drained += peer.ReceiveSome(0).size(); };
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) { drain(); });
    EXPECT_EQ(socket.Send(big.data(), static_cast<int>(big.size())), static_cast<int>(big.size()));
    KillTimer(nullptr, timer);
    while (drained < big.size())
        drained += peer.ReceiveSome(static_cast<int>(net_test::kPatienceMs)).size();
    EXPECT_EQ(drained, big.size());
}

} // namespace
