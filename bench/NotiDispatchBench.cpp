// The notification road from the server's socket to what the member sees: the main window signed
// in to a notification server of the benchmark's own (the web sign-in goes to the service
// stand-in, in this process), then
// - one counter-change packet at a time: its dispatch, from the socket's packet message taken by
//   the main window to its badge counted and the tray icon blinking, has a bar of a median under
//   100 µs; the whole road from the server's send is reported beside it and held under 1 ms (it
//   also crosses three wake-ups of a waiting thread: the socket's notification to the window, the
//   window to the reader thread, the reader's packet back to the window, each some tens of
//   microseconds on a virtual machine);
// - a burst of 10,000 mixed packets written at once: every packet handled, in the order sent,
//   and nothing left behind (ring buffer and message queue empty, the time per burst and the
//   memory flat from burst to burst).
// The notification ports are fixed, so the program runs itself again under `unshare -rn` when
// it has no network namespace of its own. It ends with 1 when a bar is missed.

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/NotiStandIns.h>
#include <platform/gdiplus/Gdiplus.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <tests/support/FreshSession.h>
#include <tools/service/ServiceCore.h>
#include <tools/service/WirePacket.h>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The notification server's side: takes the notifier's connection on the first port, answers
// its sign-in, and writes what the benchmark gives it. Everything else the notifier sends
// (box-tree and unread requests, keep-alives) is read and let go by a thread of its own.
class NotiServer {
public:
    bool Start()
    {
        m_listener = ::socket(PF_INET, ::SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::sockaddr_in address{};
        address.sin_family = PF_INET;
        address.sin_port = ::htons(noti::kServerPorts[0]);
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<::sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 4) != 0)
            return false;
        m_thread = std::thread([this] { Serve(); });
        return true;
    }
    ~NotiServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection >= 0)
            ::close(m_connection);
    }
    bool Send(const std::string& bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(m_connection, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    void Serve()
    {
        m_connection = ::accept(m_listener, nullptr, nullptr);
        if (m_connection < 0)
            return;
        int on = 1;
        ::setsockopt(m_connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        service::WireDecoder decoder;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            decoder.Feed(buffer, static_cast<std::size_t>(n));
            service::WirePacket packet;
            while (decoder.Next(&packet))
                if (packet.type == noti::NP_LOGIN)
                    Send(service::EncodePacket(noti::NP_LOGIN, service::JoinBody({"0", "1001;home"}, {{"0", "0"}})));
        }
    }

    int m_listener = -1;
    std::atomic<int> m_connection{-1};
    std::thread m_thread;
};

} // namespace

using namespace win;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kNamespaceMark[] = "ZUNT_NOTIDISPATCH_BENCH_NAMESPACE";
constexpr char kMember[] = "member";
constexpr char kPassword[] = "secret";
constexpr double kMedianBarUs = 100;
constexpr double kRoadMedianBarUs = 1000;
constexpr int kBurstPackets = 10000;

bool g_missed = false;

// False when done() did not come within 20 s. With `taken`, tells when the socket's packet
// message was taken off the queue.
bool Pump(const std::function<bool()>& done, Clock::time_point* taken = nullptr)
{
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    MSG msg;
    while (!done()) {
        if (Clock::now() > give_up)
            return false;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (taken && msg.message == WMZ_PACKET_RECEIVED)
                *taken = Clock::now();
            DispatchMessage(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
    }
    return true;
}

// Runs the queue dry without waiting: what the loop of the program does between packets.
void Drain()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Road {
    std::unique_ptr<service::ServiceCore> web;
    NotiServer noti;
    std::vector<LONG> types; // of the packets that reached the window, in their order
    std::unique_ptr<CMyMainWindow> window;
    bool ready = false;

    // Made at the first benchmark that runs and kept to the end of the program.
    static Road*& Made()
    {
        static Road* road = nullptr;
        return road;
    }
    static Road& Get()
    {
        if (!Made()) {
            Made() = new Road;
            Made()->ready = Made()->Open();
        }
        return *Made();
    }

private:
    bool Open()
    {
        service::ServiceOptions options;
        options.webPort = 0;
        options.notiPorts = {0}; // the benchmark is the notification server
        options.accounts[kMember] = kPassword;
        web = std::make_unique<service::ServiceCore>(options);
        std::string error;
        if (!web->Start(&error) || !noti.Start()) {
            std::fprintf(stderr, "the servers did not start: %s\n", error.c_str());
            return false;
        }
        const std::string base = "http://127.0.0.1:" + std::to_string(web->ReadyLine()["web"].get<int>());
        for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
            SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, base.c_str(),
                       static_cast<DWORD>(base.size() + 1));
        window = std::make_unique<CMyMainWindow>();
        window->SetPacketObserver([this](LONG type) { types.push_back(type); });
        if (!window->CreateMainWindow())
            return false;
        SetStandInLoginEntries(kMember, kPassword);
        PostMessage(*window, WMZ_LOGIN, 0, 0);
        return Pump([&] { return window->ConnectionState() == kSignedInToServer; });
    }
};

std::string CounterPacket(int kind, int value)
{
    return service::EncodePacket(noti::NP_COUNTER_DELTA,
                                 service::JoinBody({"-", "1"}, {{std::to_string(kind), "p", std::to_string(value)}}));
}

// One packet at a time: from its message, and from the server's send, to the badge counted and
// the tray icon blinking.
void BM_PacketToBadgeAndTray(benchmark::State& state)
{
    Road& road = Road::Get();
    if (!road.ready) {
        state.SkipWithError("the main window did not sign in");
        g_missed = true;
        return;
    }
    CMyMainWindow& window = *road.window;
    std::vector<double> dispatch_us, road_us;
    for (auto _ : state) {
        window.TrayIcon().StopBlink();
        Drain();
        const int before = window.Badge(0)->GetNumber();
        const std::string packet = CounterPacket(0, 1);
        const auto start = Clock::now();
        Clock::time_point taken{};
        if (!road.noti.Send(packet) ||
            !Pump([&] { return window.Badge(0)->GetNumber() == before + 1 && window.TrayIcon().Blinking(); },
                        &taken) ||
            taken == Clock::time_point{}) {
            state.SkipWithError("the packet never reached its badge");
            g_missed = true;
            return;
        }
        const auto end = Clock::now();
        dispatch_us.push_back(std::chrono::duration<double, std::micro>(end - taken).count());
        road_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        state.SetIterationTime(dispatch_us.back() / 1e6);
    }
    const auto median = [](std::vector<double>& v) { std::sort(v.begin(), v.end()); return v[v.size() / 2]; };
    const double dispatch = median(dispatch_us), whole = median(road_us);
    state.counters["median_us"] = dispatch;
    state.counters["p99_us"] = dispatch_us[dispatch_us.size() * 99 / 100];
    state.counters["road_median_us"] = whole;
    state.counters["road_p99_us"] = road_us[road_us.size() * 99 / 100];
    if (dispatch >= kMedianBarUs) {
        std::fprintf(stderr, "a packet took %.1f µs from its message to its badge (median), the bar is %.0f µs\n",
                     dispatch, kMedianBarUs);
        g_missed = true;
    }
    if (whole >= kRoadMedianBarUs) {
        std::fprintf(stderr, "a packet took %.1f µs from the server to its badge (median), the bar is %.0f µs\n", whole,
                     kRoadMedianBarUs);
        g_missed = true;
    }
}
BENCHMARK(BM_PacketToBadgeAndTray)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Ten thousand packets of the types the server sends most, in one write.
std::string Burst(std::vector<LONG>* types)
{
    std::string bytes;
    types->clear();
    for (int i = 0; i < kBurstPackets; ++i) {
        std::string packet;
        LONG type = 0;
        switch (i % 6) {
        case 0:
            type = noti::NP_COUNTER_DELTA;
            packet = CounterPacket(i % 5, 1);
            break;
        case 1:
            type = noti::NP_NEW_POST;
            packet = service::EncodePacket(type, service::JoinBody({std::to_string(i), service::ToWireText("새 글"), "20",
                                                                   service::ToWireText("여행"), "3", "a", "b", "c"},
                                                                  {}));
            break;
        case 2:
            type = noti::NP_GUESTBOOK_POST;
            packet = service::EncodePacket(
                type, service::JoinBody({std::to_string(i), service::ToWireText("안녕하세요"), "2",
                                         service::ToWireText("손님"), "-", "x", "y"},
                                        {}));
            break;
        case 3:
            type = noti::NP_BOX_READ;
            packet = service::EncodePacket(type, service::JoinBody({"1001", "-", "20"}, {}));
            break;
        case 4:
            type = noti::NP_BOX_ADDED;
            packet = service::EncodePacket(type, service::JoinBody({"-", std::to_string(100 + i % 50),
                                                                   service::ToWireText("상자")},
                                                                  {}));
            break;
        default:
            type = noti::NP_DAY_CHANGE;
            packet = service::EncodePacket(type, service::JoinBody({"-", "2"}, {{"6", "5"}, {"3", "1"}}));
            break;
        }
        types->push_back(type);
        bytes += packet;
    }
    return bytes;
}

void BM_BurstOf10000MixedPackets(benchmark::State& state)
{
    Road& road = Road::Get();
    if (!road.ready) {
        state.SkipWithError("the main window did not sign in");
        g_missed = true;
        return;
    }
    CMyMainWindow& window = *road.window;
    std::vector<LONG> types;
    const std::string bytes = Burst(&types);
    std::vector<double> burst_ms;
    long rss_after_first = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Drain();
        StandInLog().clear();
        const std::size_t before = road.types.size();
        state.ResumeTiming();
        const auto start = Clock::now();
        // The server writes while the notifier reads: a socket buffer holds less than the burst.
        std::thread writer([&] { road.noti.Send(bytes); });
        const bool all = Pump([&] { return road.types.size() >= before + kBurstPackets; });
        writer.join();
        burst_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        const std::vector<LONG>& received = road.types;
        const bool in_order = all && received.size() == before + kBurstPackets &&
                              std::equal(types.begin(), types.end(), received.begin() + static_cast<long>(before));
        MSG left;
        const bool nothing_left = !PeekMessage(&left, window, WMZ_PACKET_RECEIVED, WMZ_PACKET_RECEIVED, PM_NOREMOVE);
        if (!in_order || !nothing_left) {
            std::fprintf(stderr, "burst: %zu of %d packets handled%s%s\n", received.size() - before, kBurstPackets,
                         in_order ? "" : ", some lost or out of order", nothing_left ? "" : ", packets left queued");
            state.SkipWithError("the burst was not handled whole");
            g_missed = true;
            return;
        }
        if (!rss_after_first)
            rss_after_first = PeakRssKb();
        state.ResumeTiming();
    }
    state.counters["packets_per_s"] = benchmark::Counter(static_cast<double>(kBurstPackets) * state.iterations(),
                                                         benchmark::Counter::kIsRate);
    state.counters["first_burst_ms"] = burst_ms.front();
    state.counters["last_burst_ms"] = burst_ms.back();
    state.counters["rss_growth_kb"] = static_cast<double>(PeakRssKb() - rss_after_first);
    // A queue that grows from burst to burst shows as bursts that take longer and longer.
    if (burst_ms.size() > 2 && burst_ms.back() > 3 * std::max(burst_ms[1], 1.0)) {
        std::fprintf(stderr, "the bursts grow slower: %.1f ms, then %.1f ms\n", burst_ms[1], burst_ms.back());
        g_missed = true;
    }
}
BENCHMARK(BM_BurstOf10000MixedPackets)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// GDI+ for the skin, as the notifier starts it before its main window.
struct GdiplusScope {
    GdiplusScope()
    {
        Gdiplus::GdiplusStartupInput input{};
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusScope() { Gdiplus::GdiplusShutdown(token); }
    ULONG_PTR token = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // The notification ports are fixed: a loopback of the benchmark's own has them free.
    if (!std::getenv(kNamespaceMark)) {
        setenv(kNamespaceMark, "1", 1);
        std::vector<char*> args{const_cast<char*>("unshare"), const_cast<char*>("-rn"), const_cast<char*>("sh"),
                                const_cast<char*>("-c"), const_cast<char*>("ip link set lo up && exec \"$0\" \"$@\""),
                                argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("unshare", args.data());
        std::perror("unshare");
        return 1;
    }
    testsupport::SessionRoot();
    GdiplusScope gdiplus;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Road* road = Road::Made(); road && road->window)
        road->window->DestroyWindow();
    return g_missed ? 1 : 0;
}
