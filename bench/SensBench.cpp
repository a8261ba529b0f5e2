// How soon a network that comes back reaches the notifier's main window: from the kernel taking
// the default route that brings the network back to the WMZ_LOGOUT that the network-event
// receiver sends the window (the first thing it does on the UI thread). The link is a veth
// pair of a network namespace of the benchmark's own: the program runs itself again under
// `unshare -rn` when it has none. The bar: under 10 ms.

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/ZuntSensNet.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/com/Com.h>
#include <platform/sens/NetworkSource.h>
#include <platform/user/User.h>
#include <shared/channels/ZuntChannels.h>
#include <tests/support/FreshSession.h>
#include <tests/support/NetworkNamespace.h>

#include <benchmark/benchmark.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace win;

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kNamespaceMark[] = "ZUNT_SENS_BENCH_NAMESPACE";
Clock::time_point g_logout;
bool g_logged_out = false;

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WMZ_LOGOUT) {
        g_logout = Clock::now();
        g_logged_out = true;
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// One netlink request, acknowledged: adds the default route through the interface.
bool AddDefaultRoute(int fd, int interface)
{
    struct {
        nlmsghdr header;
        rtmsg route;
        char attributes[64];
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_NEWROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_REPLACE | NLM_F_ACK;
    request.route.rtm_family = AF_INET;
    request.route.rtm_table = RT_TABLE_MAIN;
    request.route.rtm_protocol = RTPROT_BOOT;
    request.route.rtm_scope = RT_SCOPE_LINK;
    request.route.rtm_type = RTN_UNICAST;
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&request) + NLMSG_ALIGN(request.header.nlmsg_len));
    attribute->rta_type = RTA_OIF;
    attribute->rta_len = RTA_LENGTH(sizeof(int));
    std::memcpy(RTA_DATA(attribute), &interface, sizeof interface);
    request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
    if (::send(fd, &request, request.header.nlmsg_len, 0) < 0)
        return false;
    char answer[256];
    return ::recv(fd, answer, sizeof answer, 0) > 0;
}

// False when done() did not come within 5 s.
bool Pump(const std::function<bool()>& done)
{
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > give_up)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessage(&msg);
    }
    return true;
}

void BM_NetworkBackReachesTheMainWindow(benchmark::State& state)
{
    if (!testsupport::InFreshNamespace() ||
        std::system("ip link add zt0 type veth peer name zt1 && ip link set zt1 up && "
                    "ip addr add 198.51.100.1/24 dev zt0 && ip link set zt0 up") != 0) {
        state.SkipWithError("no veth link can be made in this namespace");
        return;
    }
    const int interface = static_cast<int>(if_nametoindex("zt0"));
    const int route = ::socket(AF_NETLINK, ::SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    CoInitialize(nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = zunt::kNotifierWindowClass;
    RegisterClass(&wc);
    HWND main = CreateWindowEx(0, zunt::kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DWORD cookie = 0;
    IClassFactory* factory = CreateZuntSensNetFactory();
    CoRegisterClassObject(CLSID_ZuntSensNet, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    factory->Release();
    // The network is there when the subscriptions are stored; each round takes its route away
    // and gives it back.
    AddDefaultRoute(route, interface);
    sens::UseNetworkSource(nullptr);
    if (!RegisterSubscription()) {
        state.SkipWithError("the subscriptions were not stored");
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::system("ip route del default dev zt0 2>/dev/null");
        if (!Pump([] { return ProcessNetworkState() == kNetworkLost; })) {
            state.SkipWithError("the loss never arrived");
            break;
        }
        g_logged_out = false;
        state.ResumeTiming();
        const auto start = Clock::now();
        AddDefaultRoute(route, interface);
        if (!Pump([] { return g_logged_out; })) {
            state.SkipWithError("the return never arrived");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(g_logout - start).count();
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        Pump([] { return ProcessNetworkState() == kNetworkBack; });
        // The sign-in the receiver schedules comes 100 ms later; it lands before the next round.
        const auto settle = Clock::now() + std::chrono::milliseconds(kReloginDelayMs + 50);
        Pump([&] { return Clock::now() > settle; });
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    UnregisterSubscription();
    CoRevokeClassObject(cookie);
    DestroyWindow(main);
    close(route);
    std::system("ip link del zt0");
    CoUninitialize();
}
BENCHMARK(BM_NetworkBackReachesTheMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    // A namespace of its own, where links may be made without touching the machine's.
    if (!std::getenv(kNamespaceMark)) {
        setenv(kNamespaceMark, "1", 1);
        std::vector<char*> args{const_cast<char*>("unshare"), const_cast<char*>("-rn"), argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("unshare", args.data());
        std::perror("unshare");
        return 1;
    }
    testsupport::SessionRoot();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
