// The network events against the service stand-in: the notifier's five subscriptions, a network
// that goes and comes back (a source set by hand, and a real link of this namespace taken down
// and up), and the sign-out and sign-in again that follow.

// The window's headers come before the service's (whose HTTP library brings the system's socket
// names).
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/NotiStandIns.h>

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/ZuntSensNet.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/tests/ServiceProcess.h>
#include <platform/base/Tick.h>
#include <platform/com/Com.h>
#include <platform/registry/Registry.h>
#include <platform/sens/EventSystem.h>
#include <platform/sens/NetworkSource.h>

#include <gtest/gtest.h>

#include <tests/support/FreshSession.h>
#include <tests/support/NetworkNamespace.h>
#include <tests/support/Pump.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

using namespace win;
using noticonn_test::ServiceProcess;

namespace {

constexpr DWORD kPatienceMs = 20000;

bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kPatienceMs); }

using testsupport::Ip;

class NetworkEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        StandInLog().clear();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        IClassFactory* factory = CreateZuntSensNetFactory();
        ASSERT_EQ(CoRegisterClassObject(CLSID_ZuntSensNet, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookie),
                  S_OK);
        factory->Release();
        ASSERT_TRUE(m_service.Start({"--web-port", "0", "--account", "member:secret"}));
        const std::string base = m_service.WebBase();
        for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
            SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, base.c_str(),
                       static_cast<DWORD>(base.size()));
        ASSERT_TRUE(m_window.CreateMainWindow());
    }
    void TearDown() override
    {
        if (m_subscribed) {
            EXPECT_TRUE(UnregisterSubscription());
        }
        m_window.DestroyWindow();
        sens::UseNetworkSource(nullptr);
        CoRevokeClassObject(m_cookie);
        CoUninitialize();
        m_service.Stop();
    }

    void Subscribe()
    {
        ASSERT_TRUE(RegisterSubscription());
        m_subscribed = true;
        NetworkEventsSubscribed() = true;
    }

    void SignIn()
    {
        SetStandInLoginEntries("member", "secret");
        PostMessage(m_window, WMZ_LOGIN, 0, 0);
        ASSERT_TRUE(Pump([&] { return m_window.ConnectionState() == kSignedInToServer; }));
    }

    int ServerSignIns() { return static_cast<int>(m_service.Received()["noti_logins"].size()); }

    // The network goes (the state records it and nothing else happens) and comes back: the
    // notifier signs out and, a moment later, in again.
    void GoesAndComesBack(const std::function<void()>& lose, const std::function<void()>& restore)
    {
        SignIn();
        lose();
        ASSERT_TRUE(Pump([&] { return m_window.NetworkState() == kNetworkLost; }));
        EXPECT_EQ(m_window.ConnectionState(), kSignedInToServer);
        restore();
        ASSERT_TRUE(Pump([&] { return m_window.NetworkState() == kNetworkBack; }));
        EXPECT_FALSE(m_window.SignedIn()); // signed out first
        ASSERT_TRUE(Pump([&] { return m_window.ConnectionState() == kSignedInToServer; }));
        EXPECT_TRUE(Pump([&] { return ServerSignIns() == 2; }));
        EXPECT_EQ(std::count(StandInLog().begin(), StandInLog().end(), "Login.LoginWithSaved"), 1);
    }

    std::shared_ptr<sens::FakeNetworkSource> m_source = std::make_shared<sens::FakeNetworkSource>();
    CMyMainWindow m_window;
    ServiceProcess m_service;
    DWORD m_cookie = 0;
    bool m_subscribed = false;
};

TEST_F(NetworkEventsTest, ANetworkThatGoesAndComesBackSignsOutAndInAgain)
{
    sens::UseNetworkSource(m_source);
    Subscribe();
    GoesAndComesBack([&] { m_source->Set({false, "eth0"}); }, [&] { m_source->Set({true, "eth0"}); });
}

TEST_F(NetworkEventsTest, ALossSeenByTheMouseSignsOutAtOnceAndTheReturnOnlySignsIn)
{
    sens::UseNetworkSource(m_source);
    Subscribe();
    SignIn();
    m_source->Set({false, "eth0"});
    ASSERT_TRUE(Pump([&] { return m_window.NetworkState() == kNetworkLost; }));
    RECT r{};
    GetWindowRect(m_window, &r);
    SendMessage(m_window, WM_NCHITTEST, 0, MAKELPARAM(r.left + 40, r.top + 60));
    EXPECT_EQ(m_window.NetworkState(), kNetworkLossActedOn);
    EXPECT_EQ(m_window.ConnectionState(), kConnectionLost);
    m_source->Set({true, "eth0"});
    ASSERT_TRUE(Pump([&] { return m_window.ConnectionState() == kSignedInToServer; }));
    EXPECT_EQ(m_window.NetworkState(), kNetworkBack);
}

TEST_F(NetworkEventsTest, TheReturnIsHandledWithoutSleepingOnTheUiThread)
{
    Subscribe();
    SignIn();
    SetProcessNetworkState(kNetworkLost);
    ComPtr<ISensNetwork> receiver;
    ASSERT_EQ(CoCreateInstance(CLSID_ZuntSensNet, nullptr, CLSCTX_SERVER, IID_ISensNetwork,
                               reinterpret_cast<void**>(receiver.PutVoid())),
              S_OK);
    receiver->ConnectionMade(nullptr, NETWORK_ALIVE_LAN, nullptr);
    receiver->ConnectionMadeNoQOCInfo(nullptr, NETWORK_ALIVE_LAN); // the second call of one return
    // Signed out at once; the sign-in waits in the message loop, not in the call.
    EXPECT_EQ(m_window.ConnectionState(), kConnectionLost);
    EXPECT_EQ(std::count(StandInLog().begin(), StandInLog().end(), "Login.LoginWithSaved"), 0);
    EXPECT_EQ(m_window.NetworkState(), kNetworkBack);
    ASSERT_TRUE(Pump([&] { return m_window.ConnectionState() == kSignedInToServer; }));
    EXPECT_EQ(std::count(StandInLog().begin(), StandInLog().end(), "Login.LoginWithSaved"), 1);

    // A connection made without a loss before it does nothing.
    receiver->ConnectionMade(nullptr, NETWORK_ALIVE_LAN, nullptr);
    EXPECT_EQ(m_window.ConnectionState(), kSignedInToServer);
}

// The sign-in after a return waits a tenth of a second: not yet 90 ms on, done 101 ms on. The
// clock is moved rather than waited for, so the waits of a busy machine count for nothing.
TEST_F(NetworkEventsTest, TheSignInAfterAReturnWaitsATenthOfASecond)
{
    Subscribe();
    ComPtr<ISensNetwork> receiver;
    ASSERT_EQ(CoCreateInstance(CLSID_ZuntSensNet, nullptr, CLSCTX_SERVER, IID_ISensNetwork,
                               reinterpret_cast<void**>(receiver.PutVoid())),
              S_OK);
    struct Case {
        DWORD later_ms;
        int sign_ins;
    } cases[] = {{90, 0}, {101, 1}};
    SignIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.later_ms);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        StandInLog().clear();
        SetTickCountOffset(0);
        SetProcessNetworkState(kNetworkLost);
        receiver->ConnectionMade(nullptr, NETWORK_ALIVE_LAN, nullptr);
        // Only the timers that are due: the sign-out's repaints would let the real clock run on.
        SetTickCountOffset(c.later_ms);
        while (PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            DispatchMessage(&msg);
        SetTickCountOffset(0);
        EXPECT_EQ(std::count(StandInLog().begin(), StandInLog().end(), "Login.LoginWithSaved"), c.sign_ins);
        ASSERT_TRUE(Pump([&] { return m_window.ConnectionState() == kSignedInToServer; }));
    }
}

TEST_F(NetworkEventsTest, ARealLinkOfThisNamespaceTakenDownAndUpSignsOutAndInAgain)
{
    if (!testsupport::InFreshNamespace() || !testsupport::MakeTestLink())
        GTEST_SKIP() << "no link can be made here: run in a network namespace of its own (unshare -rn), "
                        "which this kernel may refuse";
    // TEST-NET-2: nothing is ever sent there; the service stays on the loopback.
    ASSERT_EQ(Ip("addr add 198.51.100.1/24 dev zt0"), 0);
    ASSERT_EQ(Ip("link set zt0 up"), 0);
    ASSERT_EQ(Ip("route add default dev zt0"), 0);
    sens::UseNetworkSource(nullptr);
    Subscribe();
    GoesAndComesBack([] { ASSERT_EQ(Ip("link set zt0 down"), 0); },
                     [] {
                         ASSERT_EQ(Ip("link set zt0 up"), 0);
                         ASSERT_EQ(Ip("route replace default dev zt0"), 0);
                     });
    Ip("link del zt0");
}

} // namespace
