// The sign-in life cycle and the packet dispatch against the service stand-in, in a network
// namespace of its own: the sign-in through the login panel's entry, every packet type's effect
// on the badges, the tray icon and the panels (the panels still to come are the stand-ins, whose
// log the cases read), the forced disconnect's message answered through the desktop tool, and
// the reconnection after the server went away.

// The window's headers come before the service's (whose HTTP library brings the system's socket
// names).
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <tests/support/PictureFolder.h>
#include <ZuntNotiClient/window/NotiStandIns.h>

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/tests/PacketBytes.h>
#include <ZuntNotiClient/connection/tests/ServiceProcess.h>
#include <platform/base/Tick.h>
#include <platform/registry/Registry.h>
#include <shared/channels/ZuntChannels.h>
#include <shared/skin/CMyMessageDlg.h>

#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>
#include <tests/support/Slowdown.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace win;
using noticonn_test::ServiceProcess;

namespace {

constexpr char kMember[] = "member";
constexpr char kPassword[] = "secret";
constexpr DWORD kPatienceMs = 20000;
constexpr LONG kServiceNumber = 1001; // the stand-in's

bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kPatienceMs); }

bool Logged(const std::string& entry)
{
    const auto& log = StandInLog();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

void PointTheServiceAt(const std::string& base)
{
    for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, base.c_str(),
                   static_cast<DWORD>(base.size() + 1));
}

// The main window with short reconnect periods; the message boxes are shown only when a case
// asks for them (then the desktop tool answers them), else recorded.
class Window : public CMyMainWindow {
public:
    bool modal = false;
    std::vector<std::string> messages;
    UINT reconnect_ms = 150;

protected:
    UINT PeriodFor(Timer id) const override
    {
        return id == kReconnectTimer ? reconnect_ms : CMyMainWindow::PeriodFor(id);
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back(text);
        if (modal)
            CMyMainWindow::ShowMessage(text, caption);
    }
    void ShowNotice(const std::string& text) override
    {
        messages.push_back(text);
        if (modal)
            CMyMainWindow::ShowNotice(text);
    }
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        StandInLog().clear();
        ASSERT_TRUE(m_service.Start({"--web-port", "0", "--account", std::string(kMember) + ":" + kPassword}));
        ASSERT_EQ(m_service.NotiPorts().size(), 3u) << "run in a network namespace of its own";
        PointTheServiceAt(m_service.WebBase());
        m_window.SetPacketObserver([this](LONG type) { m_types.push_back(type); });
        ASSERT_TRUE(m_window.CreateMainWindow());
    }
    void TearDown() override
    {
        m_window.DestroyWindow();
        m_service.Stop();
        PointTheServiceAt("http://127.0.0.1:9");
    }

    // What the login panel does with the member's entries: WMZ_LOGIN runs its sign-in.
    void SignIn()
    {
        SetStandInLoginEntries(kMember, kPassword);
        ASSERT_TRUE(PostMessage(m_window, WMZ_LOGIN, 0, 0));
        ASSERT_TRUE(Pump([&] { return m_window.ConnectionState() == kSignedInToServer; }));
    }

    // Through the service's packet builder; the box tree and the day change (types the notifier
    // sends as well) as bytes built here, with ASCII texts.
    void Send(LONG type, const nlohmann::json& fields, const nlohmann::json& items = nlohmann::json::array())
    {
        const std::size_t before = m_types.size();
        nlohmann::json spec = {{"fields", fields}, {"items", items}};
        if (type == noti::NP_BOX_TREE || type == noti::NP_DAY_CHANGE) {
            std::string body;
            for (const auto& field : fields)
                body += field.get<std::string>() + "\n";
            // Two-text items read as an object's pairs in the case table.
            for (const auto& [first, second] : items.items())
                body += (items.is_object() ? first : second[0].get<std::string>()) + "\x1B" +
                        (items.is_object() ? second : second[1]).get<std::string>() + "\n";
            ASSERT_EQ(m_service.Control("/control/raw", noticonn_test::Packet(type, body))["reached"], 1);
        } else {
            ASSERT_EQ(m_service.Control("/control/send?type=" + std::to_string(type), spec.dump())["reached"], 1);
        }
        ASSERT_TRUE(Pump([&] { return m_types.size() > before; })) << type;
    }

    int BadgeOf(int kind) { return m_window.Badge(kind)->GetNumber(); }

    std::vector<LONG> m_types; // of the packets that reached the window, in their order
    Window m_window;
    ServiceProcess m_service;
};

// The timers' own periods, not the tests' shortened ones.
class Periods : public CMyMainWindow {
public:
    UINT Of(Timer id) const { return CMyMainWindow::PeriodFor(id); }
};

// Each timer's period as its rule gives it: a base and, for those spread over time, the tick
// count's remainder by the spread, read around the call.
TEST(MainWindowTimers, EachPeriodIsItsBasePlusTheTicksRemainder)
{
    const Periods window;
    const struct {
        CMyMainWindow::Timer timer;
        DWORD base;
        DWORD spread; // 0: none
    } cases[] = {
        {CMyMainWindow::kKeepAliveTimer, 600000, 300000}, {CMyMainWindow::kDayCheckTimer, 3600000, 0},
        {CMyMainWindow::kUpdateCheckTimer, 0, 60000},     {CMyMainWindow::kUsageUploadTimer, 3600000, 0},
        {CMyMainWindow::kReconnectTimer, 60000, 60000},   {CMyMainWindow::kUnreadRequestTimer, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        const DWORD before = GetTickCount();
        const DWORD period = window.Of(c.timer);
        const DWORD after = GetTickCount();
        bool matches = false;
        for (DWORD t = before; t != after + 1 && !matches; ++t)
            matches = period == c.base + (c.spread ? t % c.spread : 0);
        EXPECT_TRUE(matches) << period;
    }
}

TEST_F(DispatchTest, TheLoginEntrySignsInAndTheServerSignInSetsTheScreenAndTimers)
{
    SignIn();
    EXPECT_TRUE(m_window.SignedIn());
    EXPECT_EQ(m_window.ServiceNumber(), kServiceNumber);
    EXPECT_EQ(m_window.HomeName(), "home");
    EXPECT_TRUE(Logged("Login.Login"));
    EXPECT_TRUE(Logged("Html3.LoginWithAccount member"));
    EXPECT_FALSE(m_window.LoginPanel().IsVisible());
    EXPECT_TRUE(m_window.Board().IsVisible()); // BoardWindowState defaults to 1
    for (UINT shown : {1101u, 1102u, 2005u, 2010u, 2021u, 2022u, 2023u})
        EXPECT_TRUE(IsWindowVisible(*m_window.Button(shown))) << shown;
    // The sign-in answer's counters: kind 0 three, kind 1 none.
    EXPECT_EQ(BadgeOf(0), 3);
    EXPECT_EQ(BadgeOf(1), 0);
    EXPECT_EQ(m_window.TrayIcon().ShownIcon(), 0);
    Send(noti::NP_COUNTER_DELTA, {"-", "2"}, nlohmann::json::array({{"6", "p", "12"}, {"4", "p", "5"}}));
    for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);) // the badges paint
        DispatchMessage(&msg);
    const std::string shot = std::string("desktop screenshot ") + testsupport::PictureFolder() + "/notifier-signed-in.png";
    EXPECT_EQ(std::system((std::string(DESKTOP_TOOL) + shot.substr(7)).c_str()), 0);
    // The keep-alive between 10 and 15 minutes, fixed when started.
    const UINT keep_alive = m_window.TimerPeriod(CMyMainWindow::kKeepAliveTimer);
    EXPECT_GE(keep_alive, 600000u);
    EXPECT_LT(keep_alive, 900000u);
    EXPECT_EQ(m_window.TimerPeriod(CMyMainWindow::kDayCheckTimer), 3600000u);
    EXPECT_TRUE(m_window.TimerRunning(CMyMainWindow::kUnreadRequestTimer));
    // The box tree is asked for at once; the unread list once the box list has arrived.
    ASSERT_TRUE(Pump([&] {
        const nlohmann::json received = m_service.Received();
        for (const auto& p : received["packets"])
            if (p["type"] == noti::NP_BOX_TREE)
                return p["fields"][0] == std::to_string(kServiceNumber);
        return false;
    }));
    Send(noti::NP_BOX_LIST, {"-", "1"}, {{"10", "1001", "20", "내 박스", "0"}});
    EXPECT_TRUE(Logged("Box.AddBox 10 20 내 박스 1001 0"));
    ASSERT_TRUE(Pump([&] { return !m_window.TimerRunning(CMyMainWindow::kUnreadRequestTimer); }));
    ASSERT_TRUE(Pump([&] {
        const nlohmann::json received = m_service.Received();
        for (const auto& p : received["packets"])
            if (p["type"] == noti::NP_UNREAD_LIST)
                return true;
        return false;
    }));
}

// Several times the ring buffer's size in one write of the server: the socket takes only what
// the ring has room for, so no chunk is thrown away and every counter lands on its badge.
TEST_F(DispatchTest, ABurstLargerThanTheRingBufferIsHandledWhole)
{
    SignIn();
    constexpr int kPackets = 8000;
    const std::string one = noticonn_test::Packet(noti::NP_COUNTER_DELTA, "-\n1\n1\x1Bp\x1B" "1\n");
    std::string burst;
    for (int i = 0; i < kPackets; ++i)
        burst += one;
    ASSERT_GT(burst.size(), 2 * noti::kRingCapacity);
    const int badge = BadgeOf(1);
    const std::size_t before = m_types.size();
    ASSERT_EQ(m_service.Control("/control/raw", burst)["reached"], 1);
    ASSERT_TRUE(Pump([&] { return m_types.size() >= before + kPackets; }));
    EXPECT_EQ(m_types.size(), before + kPackets);
    EXPECT_EQ(BadgeOf(1), badge + kPackets);
}

TEST_F(DispatchTest, EveryPacketTypeReachesItsBadgeTrayAndPanels)
{
    SignIn();
    // A box of the member's, so that the lookups of the box tree find it.
    Send(noti::NP_BOX_LIST, {"-", "1"}, {{"10", "2002", "20", "여행", "0"}});
    struct Case {
        LONG type;
        nlohmann::json fields;
        nlohmann::json items;
        std::vector<std::string> logged;
        std::vector<std::pair<int, int>> badges; // (kind, number) after the packet
        bool blinks;
    } cases[] = {
        {noti::NP_COUNTER_DELTA, {"-", "3"}, {{"2", "P", "4"}, {"4", "p", "2"}, {"5", "p", "9"}}, {}, {{2, 4}, {4, 2}}, true},
        {noti::NP_COUNTER_DELTA, {"-", "1"}, {{"2", "m", "1"}}, {}, {{2, 3}}, true},
        {noti::NP_NEW_POST, {"7", "글", "20", "제목", "3", "a", "b", "c"}, {},
         {"Box.SetBoxState 20 1", "Board.AddItem 7 글 20 제목 3 a b c"}, {}, true},
        {noti::NP_BOX_READ, {std::to_string(kServiceNumber), "-", "20"}, {}, {"Box.SetBoxState 20 0"}, {}, false},
        {noti::NP_GUESTBOOK_POST, {"8", "안녕", "2", "손님", "-", "x", "y"}, {}, {"Board.AddItem 8 안녕 2 방명록 0 손님 x y"},
         {{0, 4}}, true},
        {noti::NP_BOX_TREE, {"2"}, {{"17", "box"}, {"G3", "group"}}, {"Box.SetBoxEntry 17 box 0", "Box.SetGroupEntry 3 group 1",
                                                                        "Box.SortTopLevel"}, {}, false},
        {noti::NP_BOX_ADDED, {"-", "G5", "새 그룹"}, {}, {"Box.SetGroupEntry 5 새 그룹 0"}, {}, false},
        {noti::NP_BOX_ADDED, {"-", "21", "새 상자"}, {}, {"Box.SetBoxEntry 21 새 상자 0"}, {}, false},
        {noti::NP_BOX_REMOVED, {"-", "21"}, {}, {"Box.RemoveBox 21 0", "Board.RemoveBox 21"}, {}, false},
        {noti::NP_BOX_RENAMED, {std::to_string(kServiceNumber), "G5", "이름"}, {}, {"Box.SetGroupEntry 5 이름 0"}, {}, false},
        {noti::NP_BOX_RENAMED, {"2002", "20", "새 이름"}, {}, {"Box.AddBox 20 20 새 이름 0 0", "Board.SetBoxTitle 20 새 이름"},
         {}, false},
        {noti::NP_LINK_ADDED, {"2002", "30", std::to_string(kServiceNumber), "20", "t"}, {}, {"Box.RemoveEmptyTexts"},
         {{2, 4}}, false},
        {noti::NP_LINK_ADDED, {std::to_string(kServiceNumber), "30", "2002", "40", "링크"}, {}, {"Box.AddBox 30 40 링크 2002 0"},
         {}, false},
        {noti::NP_LINK_MOVED, {std::to_string(kServiceNumber), "30", "31", "40"}, {},
         {"Box.AddBox 31 40 링크 2002 0", "Box.RemoveBox 40 30"}, {}, false},
        {noti::NP_LINK_REMOVED, {std::to_string(kServiceNumber), "31", "-", "40"}, {},
         {"Box.RemoveBox 40 31", "Board.RemoveBox 40"}, {}, false},
        {noti::NP_UNREAD_LIST, {"1"}, {{"20", "2002", "안 읽은 글"}}, {"Board.OpenNewPost 20 0 안 읽은 글 2002",
                                                                      "Box.SetNewMark 20 1"}, {}, false},
        {noti::NP_BOX_POST, {"-", "20", "-", "3003"}, {}, {"Board.OpenNewPost 20 0 새 이름 3003"}, {}, false},
        {noti::NP_DAY_CHANGE, {"-", "2"}, {{"6", "5"}, {"3", "1"}}, {}, {{6, 5}, {3, 1}, {0, 0}, {2, 0}}, false},
        {noti::NP_UPDATE_NOTICE, {"-", "0", "새 버전이 나왔습니다"}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        StandInLog().clear();
        m_window.TrayIcon().StopBlink();
        Send(c.type, c.fields, c.items);
        for (const std::string& entry : c.logged)
            EXPECT_TRUE(Logged(entry)) << c.type << ": " << entry;
        for (auto [kind, number] : c.badges)
            EXPECT_EQ(BadgeOf(kind), number) << c.type << " kind " << kind;
        EXPECT_EQ(m_window.TrayIcon().Blinking(), c.blinks) << c.type;
    }
    EXPECT_EQ(m_window.messages, (std::vector<std::string>{"새 버전이 나왔습니다"}));
    // An update notice with the flag shows nothing and checks within a minute, or at the next
    // mouse movement over the window.
    StandInLog().clear();
    Send(noti::NP_UPDATE_NOTICE, {"-", "1", "x"});
    EXPECT_TRUE(m_window.UpdatePending());
    EXPECT_LT(m_window.TimerPeriod(CMyMainWindow::kUpdateCheckTimer), 60000u);
    RECT r;
    GetWindowRect(m_window, &r);
    EXPECT_EQ(SendMessage(m_window, WM_NCHITTEST, 0, MAKELPARAM(r.left + 100, r.top + 100)), HTCAPTION);
    EXPECT_TRUE(Logged("Update.Run"));
    EXPECT_FALSE(m_window.UpdatePending());
    EXPECT_FALSE(m_window.TimerRunning(CMyMainWindow::kUpdateCheckTimer));
    EXPECT_EQ(m_window.messages.size(), 1u);
}

TEST_F(DispatchTest, MessagesOfASignedInMember)
{
    SignIn();
    EXPECT_EQ(SendMessage(m_window, WMZ_ISLOGIN, 1, 0), 1);
    EXPECT_EQ(SendMessage(m_window, WMZ_GETZUNTID, 0, 0), kServiceNumber);
    SendMessage(m_window, WMZ_OPENMYZUNT, 0, 0);
    EXPECT_TRUE(Logged("Html3.SubmitLogin /home"));
    SendMessage(m_window, WM_COMMAND, 2008, 0);
    EXPECT_TRUE(Logged("Html3.SubmitLogin /home/today"));
    SendMessage(m_window, WM_APP + 2, 42, 0);
    EXPECT_TRUE(Logged("Html3.SubmitLogin /myzunt/myzunt.do?action=main%26boxID=42"));
    SendMessage(m_window, WMZ_SHOWALERTMESSAGE, 0, 0);
    EXPECT_TRUE(Logged("Html0.SetClientSize 700x750"));
    SendMessage(m_window, WMZ_OPENNEWPOST, 0, 0);
    EXPECT_TRUE(Logged("Html0.ShowDialog"));
    // A page address scrap goes to its dialog and runs there.
    std::u16string text = u"AddScrappedUrl('http://a/','t')";
    COPYDATASTRUCT data{zunt::kScrapAddress, static_cast<DWORD>(text.size() * 2), text.data()};
    SendMessage(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(m_window.PendingScrap(zunt::kScrapAddress).text, text);
    EXPECT_TRUE(Logged("Html0.ExecScript " + std::to_string(text.size())));
    // The member signs out from the tray menu.
    SendMessage(m_window, WM_COMMAND, CTrayIcon::kSignOut, 0);
    EXPECT_EQ(m_window.ConnectionState(), kSignedOutByMember);
    EXPECT_FALSE(m_window.SignedIn());
    EXPECT_TRUE(m_window.LoginPanel().IsVisible());
    EXPECT_FALSE(IsWindowVisible(*m_window.Button(2005)));
}

// Answers the first message box that shows through the desktop tool, keeping what it said.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer() : m_thread([this] { Run(); }) {}
    ~MessageBoxAnswerer() { Join(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string listing;
    std::atomic<bool> pressed{false};

private:
    void Run()
    {
        HWND box = nullptr;
        for (int i = 0; i < 4000 && !box; ++i) {
            box = FindWindow("#32770", nullptr);
            if (!box || !IsWindowVisible(box)) {
                box = nullptr;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (!box)
            return;
        listing = Output(std::string(DESKTOP_TOOL) + " dialogs");
        // Its skin buttons carry no control identifier for `desktop press`: the box is closed
        // as its close button would, which the notifier takes as the answer.
        pressed = std::system((std::string(DESKTOP_TOOL) + " post " +
                               std::to_string(reinterpret_cast<uintptr_t>(box)) + " WM_CLOSE").c_str()) == 0;
        // A box the tool could not answer is closed, so that a failing case does not hang.
        for (int i = 0; i < 400 && IsWindow(box); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (IsWindow(box))
            PostMessage(box, WM_CLOSE, 0, 0);
    }
    static std::string Output(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
                text.append(buffer, n);
            pclose(pipe);
        }
        return text;
    }
    std::thread m_thread;
};

TEST_F(DispatchTest, AForcedDisconnectSignsOutAndShowsItsMessage)
{
    SignIn();
    m_window.modal = true;
    {
        MessageBoxAnswerer answerer;
        Send(noti::NP_DISCONNECT, {"-", "4"});
    }
    EXPECT_EQ(m_window.messages, (std::vector<std::string>{"\n   준트을 탈퇴하셨습니다."}));
    EXPECT_EQ(m_window.ConnectionState(), kSignedOutByServer);
    EXPECT_FALSE(m_window.SignedIn());
    EXPECT_FALSE(m_window.NotiConnected());
    EXPECT_TRUE(m_window.LoginPanel().IsVisible());
    // The server's close that follows changes nothing and tries no reconnection.
    m_service.Control("/control/disconnect");
    EXPECT_FALSE(m_window.Reconnecting());
}

TEST_F(DispatchTest, TheMessageBoxShowsTheReasonAndIsAnsweredThroughTheDesktopTool)
{
    SignIn();
    m_window.modal = true;
    MessageBoxAnswerer answerer;
    Send(noti::NP_DISCONNECT, {"-", "7"});
    answerer.Join();
    EXPECT_TRUE(answerer.pressed);
    EXPECT_NE(answerer.listing.find("서버에서 접속을 끊었습니다."), std::string::npos) << answerer.listing;
}

// The message boxes of this process that show, in z-order.
std::vector<HWND> ShownBoxes()
{
    std::vector<HWND> boxes;
    EnumWindows(
        [](HWND hwnd, LPARAM p) {
            char name[16];
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (GetClassName(hwnd, name, sizeof name) && std::string(name) == "#32770" && IsWindowVisible(hwnd) &&
                pid == static_cast<DWORD>(getpid()))
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    return boxes;
}

long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What one box, its picture and its fonts add to the resident size; the thread checker's shadow of
// every byte touched counts there too, some four times the bytes themselves.
#if defined(__SANITIZE_THREAD__)
constexpr long kOneBoxKiB = 64 * 1024;
#else
constexpr long kOneBoxKiB = 16 * 1024;
#endif

// A server that floods notices gets one box, which shows the newest; the notices that came while
// it was open neither open boxes of their own nor nest a modal loop each, so the memory stays.
TEST_F(DispatchTest, AFloodOfNoticesShowsOneBoxWithTheNewestText)
{
    constexpr int kNotices = 1000;
    SignIn();
    m_window.modal = true;
    std::atomic<int> notices{0};
    m_window.SetPacketObserver([&](LONG type) { notices += type == noti::NP_UPDATE_NOTICE; });
    std::string burst;
    for (int i = 0; i < kNotices; ++i)
        burst += noticonn_test::Packet(noti::NP_UPDATE_NOTICE, "-\n0\nnotice " + std::to_string(i));
    const long before = ResidentKiB();
    // The boxes are modal: they are looked at and closed from another thread while the window's
    // thread is in their loop.
    std::size_t boxes = 0;
    std::string shown;
    long grown = 0;
    std::atomic<bool> looked{false};
    std::thread looker([&] {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60) * testsupport::kSlowdown;
             notices < kNotices && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The last notice read is shown once the window's thread has come round to it, which a
        // busy machine can hold back for seconds: what is waited for is that text, within a bound.
        const std::string newest = "notice " + std::to_string(kNotices - 1);
        std::vector<HWND> open;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20) * testsupport::kSlowdown;;) {
            open = ShownBoxes();
            shown.clear();
            if (!open.empty()) {
                char text[64] = "";
                GetDlgItemText(open.front(), CMyMessageDlg::kMessageText, text, sizeof text);
                shown = text;
            }
            if (shown == newest || std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        boxes = open.size();
        grown = ResidentKiB() - before;
        for (int i = 0; i < 20000 && !ShownBoxes().empty(); ++i) {
            for (HWND box : ShownBoxes())
                PostMessage(box, WM_CLOSE, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        looked = true;
    });
    ASSERT_EQ(m_service.Control("/control/raw", burst)["reached"], 1);
    const bool done = testsupport::PumpUntil([&] { return looked.load(); }, 180000 * testsupport::kSlowdown);
    looker.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(notices, kNotices);
    EXPECT_EQ(boxes, 1u);
    EXPECT_EQ(shown, "notice " + std::to_string(kNotices - 1));
    EXPECT_LT(grown, kOneBoxKiB) << "KiB";
    EXPECT_TRUE(m_window.SignedIn());
}

TEST_F(DispatchTest, AServerThatGoesAwayIsSignedInAgainByTheReconnectTimer)
{
    m_window.reconnect_ms = 400;
    SignIn();
    ASSERT_EQ(m_service.Control("/control/disconnect")["reached"], 1);
    ASSERT_TRUE(Pump([&] { return m_window.Reconnecting(); }));
    EXPECT_EQ(m_window.ConnectionState(), kConnectionLost);
    // No message, and the signed-in look until the first tick.
    EXPECT_TRUE(m_window.messages.empty());
    EXPECT_TRUE(IsWindowVisible(*m_window.Button(2005)));
    // The band asking meanwhile keeps the account the re-sign-in needs.
    EXPECT_EQ(SendMessage(m_window, WMZ_ISLOGIN, 1, 0), 0);
    EXPECT_EQ(m_window.StoredMember(), kMember);
    // A failed sign-in page while reconnecting tells the member nothing.
    m_window.Logout();
    EXPECT_FALSE(Logged("Login.ShowLoginError 500"));

    ASSERT_TRUE(Pump([&] { return m_window.ConnectionState() == kSignedInToServer; }));
    EXPECT_TRUE(Logged("Login.LoginWithSaved"));
    EXPECT_FALSE(m_window.Reconnecting());
    EXPECT_EQ(m_window.ReconnectCount(), 0);
    EXPECT_EQ(m_service.Received()["noti_logins"].size(), 2u);
    // Once signed in again, a failed sign-in page is told.
    m_window.Logout();
    EXPECT_TRUE(Logged("Login.ShowLoginError 500"));
}

TEST_F(DispatchTest, ThreeReSignInsThatFailLeaveTheWindowSignedOut)
{
    m_window.reconnect_ms = 60;
    SignIn();
    m_service.Stop(); // the web sign-in fails from now on
    // What is waited for is the third try's end, not the reconnecting between: on a slow machine
    // the tries' timers are due again before the message loop drains, and all three run within one
    // pass of it.
    const auto tries = [] { return std::count(StandInLog().begin(), StandInLog().end(), "Login.LoginWithSaved"); };
    ASSERT_TRUE(Pump([&] { return tries() >= 3 && !m_window.Reconnecting(); }));
    EXPECT_EQ(tries(), 3);
    EXPECT_EQ(m_window.ReconnectCount(), 0);
    EXPECT_TRUE(m_window.LoginPanel().IsVisible());
    EXPECT_FALSE(m_window.SignedIn());
}

} // namespace
