// The whole road from the notification server to the main window's packet entry, against the
// service stand-in in a network namespace of its own (see CMakeLists.txt): the window connects
// and signs in, the service's packets arrive in order on the window's loop, and a close from the
// server reaches the window.

#include <ZuntNotiClient/window/CMyMainWindow.h>
#include "../NotiMessages.h"

#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/tests/PacketBytes.h>
#include <ZuntNotiClient/connection/tests/ServiceProcess.h>
#include <platform/base/Tick.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/framework/SocketWindow.h>
#include <platform/net/Winsock.h>
#include <platform/registry/Registry.h>

#include <gtest/gtest.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace win;
using noticonn_test::ServiceProcess;

namespace {

[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

constexpr char kMember[] = "member";
constexpr char kPassword[] = "secret";
// Long enough for any exchange on a loaded machine; a test that needs it has failed.
constexpr DWORD kPatienceMs = 20000;

// Dispatches the thread's messages, but for the one held back, until done() holds.
bool PumpUntilWithout(UINT held, const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kPatienceMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPatienceMs - elapsed, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, held - 1, PM_REMOVE) ||
               PeekMessage(&msg, nullptr, held + 1, 0xFFFF, PM_REMOVE))
            DispatchMessage(&msg);
    }
    return true;
}

// Looks at done() after every message, so that a test sees the state each message left.
bool PumpUntil(const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kPatienceMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPatienceMs - elapsed, QS_ALLINPUT);
        MSG msg;
        while (!done() && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    return true;
}

// The web side of the service: the sign-in, sign-out and statistics addresses (the notification
// server keeps port 80 of the namespace for itself).
void PointTheServiceAt(const std::string& base)
{
    for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, base.c_str(),
                   static_cast<DWORD>(base.size() + 1));
}

class NotiSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PointTheServiceAt("http://127.0.0.1:9");
        m_window.SetPacketObserver([this](LONG type) { m_types.push_back(type); });
        ASSERT_TRUE(m_window.CreateMainWindow());
    }
    void TearDown() override
    {
        m_window.DestroyWindow();
        m_service.Stop();
    }

    void StartService(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments = {"--web-port", "0", "--account", std::string(kMember) + ":" + kPassword};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_service.Start(arguments));
        PointTheServiceAt(m_service.WebBase());
    }

    // Connected, signed in and the sign-in answer taken.
    void SignIn()
    {
        StartService();
        ASSERT_EQ(m_service.NotiPorts().size(), 3u) << "run in a network namespace of its own";
        ASSERT_EQ(m_window.ConnectNotiServer(kMember, kPassword), 1);
        EXPECT_TRUE(m_window.NotiConnected());
        ASSERT_TRUE(WaitForPackets(1));
        ASSERT_EQ(m_types, (std::vector<LONG>{noti::NP_LOGIN}));
    }

    bool WaitForPackets(std::size_t n)
    {
        return PumpUntil([&] { return m_types.size() >= n; });
    }

    // The message boxes are recorded, not shown: nobody answers them here.
    class Window : public CMyMainWindow {
    protected:
        void ShowMessage(const std::string&, const std::string&) override {}
    };
    std::vector<LONG> m_types; // of the packets that reached the window, in their order
    Window m_window;
    ServiceProcess m_service;
};

class EveryTypeTest : public NotiSocketTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EveryTypeTest, EveryTypeTheNotifierReadsReachesThePacketEntryInOrder)
{
    SignIn();
    const bool bytewise = GetParam();
    std::vector<LONG> expected = {noti::NP_LOGIN};
    for (const auto& [type, body] : noticonn_test::kEveryType) {
        // The disconnect signs out and shows its message: the dispatch tests take it.
        if (type == noti::NP_DISCONNECT)
            continue;
        const std::string path = std::string("/control/raw") + (bytewise ? "?bytewise=1" : "");
        ASSERT_EQ(m_service.Control(path, noticonn_test::Packet(type, body))["reached"], 1);
        expected.push_back(type);
    }
    ASSERT_TRUE(WaitForPackets(expected.size()));
    EXPECT_EQ(m_types, expected);
}

INSTANTIATE_TEST_SUITE_P(WholeAndOneByteAtATime, EveryTypeTest, ::testing::Values(false, true));

TEST_F(NotiSocketTest, AServerCloseReachesTheWindowAfterItsLastPacket)
{
    SignIn();
    ASSERT_EQ(m_service.Control("/control/raw", noticonn_test::Packet(noti::NP_BOX_READ, "1001\n-\n20"))["reached"], 1);
    ASSERT_EQ(m_service.Control("/control/disconnect")["reached"], 1);
    // The packets are looked at the moment the window learns of the close: the notice is
    // among them, as the server sent it first.
    ASSERT_TRUE(PumpUntil([&] { return !m_window.NotiConnected(); }));
    EXPECT_EQ(m_types, (std::vector<LONG>{noti::NP_LOGIN, noti::NP_BOX_READ}));
    EXPECT_EQ(m_window.ConnectionState(), 103);
    EXPECT_FALSE(m_window.NotiSocket().IsReaderRunning());
}

TEST_F(NotiSocketTest, ACloseStillQueuedWhenANewConnectionBeganIsNotItsClose)
{
    SignIn();
    ASSERT_EQ(m_service.Control("/control/disconnect")["reached"], 1);
    MSG msg;
    ASSERT_TRUE(PumpUntilWithout(WMZ_NOTI_SOCKET_CLOSED, [&] {
        return PeekMessage(&msg, m_window, WMZ_NOTI_SOCKET_CLOSED, WMZ_NOTI_SOCKET_CLOSED, PM_NOREMOVE) != FALSE;
    }));
    // The new connect's own loop meets the old close.
    ASSERT_EQ(m_window.ConnectNotiServer(kMember, kPassword), 1);
    ASSERT_TRUE(PumpUntil([&] {
        return PeekMessage(&msg, m_window, WMZ_NOTI_SOCKET_CLOSED, WMZ_NOTI_SOCKET_CLOSED, PM_NOREMOVE) == FALSE;
    }));
    EXPECT_TRUE(m_window.NotiConnected());
    EXPECT_EQ(m_window.ConnectionState(), kSignedInToServer); // the new sign-in's answer, not the old close
}

TEST_F(NotiSocketTest, AServerOnlyOnPort80IsReachedAtTheThirdPort)
{
    StartService({"--noti-ports", "80"});
    ASSERT_EQ(m_service.NotiPorts().size(), 1u) << "run in a network namespace of its own";
    ASSERT_EQ(m_window.ConnectNotiServer(kMember, kPassword), 1);
    ASSERT_TRUE(WaitForPackets(1));
    EXPECT_EQ(m_service.Received()["connections"][0]["port"], 80);
}

TEST_F(NotiSocketTest, NoPortAcceptingShowsTheLoginPanelMessage)
{
    StartService({"--noti-ports", "9"});
    EXPECT_EQ(m_window.ConnectNotiServer(kMember, kPassword), 0);
    EXPECT_FALSE(m_window.NotiConnected());
    EXPECT_EQ(m_window.LoginPanelMessage(), CMyMainWindow::kConnectFailedMessage);
    EXPECT_EQ(m_window.NotiSocket().m_hSocket, INVALID_SOCKET);
}

// Runs a second sign-in from inside the loop of the first one's connect.
class NestedSignIn {
public:
    explicit NestedSignIn(CMyMainWindow& window) : m_window(window)
    {
        s_current = this;
        WNDCLASS wc{};
        wc.lpszClassName = "NotiSocketTestNested";
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
            if (message == WM_USER && s_current) {
                s_current->result = s_current->m_window.ConnectNotiServer(kMember, kPassword);
                s_current->ran = true;
                return 0;
            }
            return DefWindowProc(hwnd, message, wparam, lparam);
        };
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~NestedSignIn()
    {
        DestroyWindow(m_hwnd);
        s_current = nullptr;
    }
    // Posted before the first connect starts, so its loop meets it before the connect's end.
    void PostBeforeConnect() { PostMessage(m_hwnd, WM_USER, 0, 0); }

    bool ran = false;
    int result = -1;

private:
    static inline NestedSignIn* s_current = nullptr;
    CMyMainWindow& m_window;
    HWND m_hwnd = nullptr;
};

TEST_F(NotiSocketTest, ASignInFromInsideTheConnectsLoopLeavesTheConnectAlone)
{
    StartService();
    ASSERT_EQ(m_service.NotiPorts().size(), 3u) << "run in a network namespace of its own";
    NestedSignIn nested(m_window);
    nested.PostBeforeConnect();
    ASSERT_EQ(m_window.ConnectNotiServer(kMember, kPassword), 1);
    EXPECT_TRUE(nested.ran);
    EXPECT_EQ(nested.result, 0);
    EXPECT_TRUE(m_window.NotiConnected());
    ASSERT_TRUE(WaitForPackets(1));
    EXPECT_EQ(m_service.Received()["connections"].size(), 1u);
}

// Runs an action from inside the loop of a connect under way, as a message that its wait lets
// through would.
class InsideTheConnect {
public:
    explicit InsideTheConnect(std::function<void()> action) : m_action(std::move(action))
    {
        s_current = this;
        WNDCLASS wc{};
        wc.lpszClassName = "NotiSocketTestInside";
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
            if (message == WM_USER && s_current) {
                s_current->m_action();
                return 0;
            }
            return DefWindowProc(hwnd, message, wparam, lparam);
        };
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        PostMessage(m_hwnd, WM_USER, 0, 0);
    }
    ~InsideTheConnect()
    {
        DestroyWindow(m_hwnd);
        s_current = nullptr;
    }

private:
    static inline InsideTheConnect* s_current = nullptr;
    std::function<void()> m_action;
    HWND m_hwnd = nullptr;
};

// The notification connections of this network namespace as its TCP table shows them, at the
// client's end (connecting or connected to a server port) and at the server's (connected, or
// closed by the client but still held): each end counted apart, the larger count returned.
int ConnectionsInTheTable(const std::vector<int>& serverPorts)
{
    enum : unsigned { kEstablished = 0x01, kSynSent = 0x02, kCloseWait = 0x08 };
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    int clients = 0, servers = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto portOf = [](const std::string& address) {
            return static_cast<int>(std::stoul(address.substr(address.find(':') + 1), nullptr, 16));
        };
        const unsigned st = static_cast<unsigned>(std::stoul(state, nullptr, 16));
        const auto isServerPort = [&](int port) {
            return std::find(serverPorts.begin(), serverPorts.end(), port) != serverPorts.end();
        };
        if (isServerPort(portOf(remote)) && (st == kEstablished || st == kSynSent))
            ++clients;
        if (isServerPort(portOf(local)) && (st == kEstablished || st == kCloseWait))
            ++servers;
    }
    return std::max(clients, servers);
}

// However sign-ins meet (one from inside another's connect, a reconnect tick or the network's
// return while a connect is under way, one more once signed in), neither end ever holds more
// than one notification connection: the one a new sign-in replaced is gone at the notifier and
// at the service alike, with the service listening on all three ports.
TEST_F(NotiSocketTest, OneNotificationConnectionAtATime)
{
    struct Case {
        const char* name;
        bool signedInFirst;
        std::function<void(CMyMainWindow&)> action;
    };
    const Case cases[] = {
        {"a sign-in", false, [](CMyMainWindow& w) { w.ConnectNotiServer(kMember, kPassword); }},
        {"the network's return", false, [](CMyMainWindow& w) { w.OnWebLoginDone("1", false); }},
        {"a reconnect tick", false,
         [](CMyMainWindow& w) { SendMessage(w, WM_TIMER, CMyMainWindow::kReconnectTimer, 0); }},
        {"a sign-in once signed in", true, [](CMyMainWindow& w) { w.ConnectNotiServer(kMember, kPassword); }},
        {"the network's return once signed in", true, [](CMyMainWindow& w) { w.OnWebLoginDone("1", false); }},
    };
    StartService();
    ASSERT_EQ(m_service.NotiPorts().size(), 3u) << "run in a network namespace of its own";
    for (const Case& c : cases) {
        if (c.signedInFirst) {
            ASSERT_EQ(m_window.ConnectNotiServer(kMember, kPassword), 1) << c.name;
            c.action(m_window);
        } else {
            InsideTheConnect inside([&] { c.action(m_window); });
            m_window.ConnectNotiServer(kMember, kPassword);
        }
        // What the client closed the service sees closed a moment later.
        int open = -1;
        const DWORD start = GetTickCount();
        PumpUntil([&] {
            open = std::max(m_service.OpenConnections(), ConnectionsInTheTable(m_service.NotiPorts()));
            return open <= 1 || GetTickCount() - start > 3000;
        });
        EXPECT_LE(open, 1) << c.name;
        m_window.NotiSocket().Close();
        PumpUntil([&] { return m_service.OpenConnections() == 0; });
    }
}

// A sign-out or the window's close, posted before the connect starts, so that the connect's own
// loop meets it before the connect's end.
class EndDuringConnectTest : public NotiSocketTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndDuringConnectTest, EndsTheWholeConnectAndLeavesNothingRunning)
{
    const bool signOut = GetParam();
    StartService();
    ASSERT_EQ(m_service.NotiPorts().size(), 3u) << "run in a network namespace of its own";
    ASSERT_TRUE(PostMessage(m_window, signOut ? WMZ_LOGOUT : WM_CLOSE, 0, 0));
    EXPECT_EQ(m_window.ConnectNotiServer(kMember, kPassword), 0);
    EXPECT_FALSE(m_window.NotiConnected());
    EXPECT_EQ(m_window.LoginPanelMessage(), 0);
    EXPECT_EQ(m_window.NotiSocket().m_hSocket, INVALID_SOCKET);
    EXPECT_FALSE(m_window.NotiSocket().IsReaderRunning());
    EXPECT_EQ(m_window.GetSafeHwnd() == nullptr, !signOut);
    // Whatever reached the server, no sign-in did.
    EXPECT_FALSE(m_service.Received().contains("noti_logins"));
}

INSTANTIATE_TEST_SUITE_P(SignOutAndWindowClose, EndDuringConnectTest, ::testing::Values(true, false));

TEST_F(NotiSocketTest, PacketsStillQueuedWhenTheWindowGoesAreFreed)
{
    SignIn();
    ASSERT_EQ(m_service.Control("/control/raw", noticonn_test::Packet(noti::NP_DAY_CHANGE, "-\n1\n0\x1B"
                                                                                           "0\n"))["reached"],
              1);
    // The loop runs for everything but the packet, which the window then leaves behind; the
    // sanitizer build sees one that is not freed.
    MSG msg;
    ASSERT_TRUE(PumpUntilWithout(WMZ_PACKET_RECEIVED, [&] {
        return PeekMessage(&msg, m_window, WMZ_PACKET_RECEIVED, WMZ_PACKET_RECEIVED, PM_NOREMOVE) != FALSE;
    }));
    m_window.DestroyWindow();
    EXPECT_EQ(m_types.size(), 1u);
}

} // namespace

namespace {

// The connection's messages only say "look": one that no packet or close of the connection
// stands behind changes nothing, whatever it carries, and one still queued when the window goes
// frees nothing.
TEST_F(NotiSocketTest, ALookThatNothingStandsBehindChangesNothing)
{
    SignIn();
    for (LPARAM number : {0, 1, 2}) {
        ASSERT_TRUE(PostMessage(m_window, WMZ_NOTI_SOCKET_CLOSED, 10054, number));
        ASSERT_TRUE(PostMessage(m_window, WMZ_PACKET_RECEIVED, 0x1000, number));
    }
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start > 300; });
    EXPECT_TRUE(m_window.NotiConnected());
    EXPECT_EQ(m_window.ConnectionState(), kSignedInToServer);
    EXPECT_EQ(m_types, (std::vector<LONG>{noti::NP_LOGIN}));
    ASSERT_TRUE(PostMessage(m_window, WMZ_PACKET_RECEIVED, 0x1000, 0));
    m_window.DestroyWindow();
}

} // namespace

namespace {

// What another process posts to look like the connection's end: the main window's close notice
// with the numbers the connections take, and the socket window's close for every small socket
// handle. The desktop tool posts each from a process of its own; afterwards the member is still
// signed in and the reader still delivers the server's packets.
TEST_F(NotiSocketTest, ClosesForgedByAnotherProcessLeaveTheConnectionReading)
{
    SignIn();
    HWND socket_window = FindWindow("ZuntSocketNotifyWindow", nullptr);
    ASSERT_NE(socket_window, nullptr);
    struct Forgery {
        HWND target;
        UINT message;
        std::vector<std::pair<WPARAM, LPARAM>> parameters;
    };
    std::vector<std::pair<WPARAM, LPARAM>> closes_of_sockets;
    // Handles are numbered through the process's life: the connection's own is among them
    // however many sockets the tests before this one made.
    const auto own = static_cast<WPARAM>(m_window.NotiSocket().m_hSocket);
    for (WPARAM handle = 1; handle <= 64; ++handle)
        closes_of_sockets.emplace_back(handle, FD_CLOSE);
    if (own > 64)
        closes_of_sockets.emplace_back(own, FD_CLOSE);
    const Forgery forgeries[] = {
        {m_window, WMZ_NOTI_SOCKET_CLOSED, {{0, 1}, {0, 0}, {10054, 1}, {0, 2}}},
        {socket_window, fw::SocketWindow::kNotifyMessage, closes_of_sockets},
    };
    // The tools run side by side: one after another they took longer than the connection's own
    // keep-alive period under the sanitizers, and what that brings is not what this test asks.
    std::vector<std::unique_ptr<testsupport::ChildProcess>> tools;
    for (const Forgery& forgery : forgeries)
        for (const auto& [wparam, lparam] : forgery.parameters)
            tools.push_back(std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
                DESKTOP_TOOL, "post", std::to_string(reinterpret_cast<std::uintptr_t>(forgery.target)),
                std::to_string(forgery.message), std::to_string(wparam), std::to_string(lparam)}));
    for (const auto& tool : tools)
        ASSERT_EQ(tool->WaitPumping(std::chrono::seconds(60)), 0) << tool->output();
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start > 300; });
    EXPECT_TRUE(m_window.NotiConnected());
    EXPECT_EQ(m_window.ConnectionState(), kSignedInToServer);
    EXPECT_FALSE(m_window.Reconnecting());
    ASSERT_EQ(m_service.Control("/control/raw", noticonn_test::Packet(noti::NP_BOX_READ, "1001\n-\n20"))["reached"], 1);
    ASSERT_TRUE(WaitForPackets(2));
    EXPECT_EQ(m_types, (std::vector<LONG>{noti::NP_LOGIN, noti::NP_BOX_READ}));
}

} // namespace
