// The notifier's own panels fed by the service stand-in: the box tree built from the box-tree
// and box-list packets, the billboard reading the new-post page and turning its notices, the
// clicks on the tree and the billboard reaching the server and the pages they open, the mini bar
// following the window in front, and the screenshots of each that a person looks at.

// The window's headers come before the service's (whose HTTP library brings the system's socket
// names).
#include <ZuntNotiClient/ForegroundWatch.h>
#include <tests/support/PictureFolder.h>
#include <ZuntNotiClient/panels/CMyBoardWindow.h>
#include <ZuntNotiClient/panels/CMyBoxWindow.h>
#include <ZuntNotiClient/panels/CMyMiniSnabber.h>
#include <ZuntNotiClient/panels/NotiPanelsInstall.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/NotiStandIns.h>

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/tests/PacketBytes.h>
#include <ZuntNotiClient/connection/tests/ServiceProcess.h>
#include <platform/base/Text.h>
#include <platform/base/Tick.h>
#include <platform/registry/Registry.h>
#include <platform/user/Controls.h>
#include <platform/user/Injection.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace win;
using noticonn_test::ServiceProcess;

namespace {

constexpr char kMember[] = "member";
constexpr char kPassword[] = "secret";
constexpr DWORD kPatienceMs = 20000;
constexpr LONG kMe = 1001; // the stand-in's service number
constexpr long kFriend = 3003;

bool PumpUntil(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kPatienceMs); }

void PumpAll()
{
    for (MSG msg; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessage(&msg);
}

class PanelFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        StandInLog().clear();
        std::vector<std::string> arguments = {"--web-port", "0", "--account", std::string(kMember) + ":" + kPassword};
        for (const std::string& extra : Extra())
            arguments.push_back(extra);
        ASSERT_TRUE(m_service.Start(arguments));
        for (const char* name : {"SignInServer", "ServiceBase", "StatisticsBase"})
            SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_SZ, m_service.WebBase().c_str(),
                       static_cast<DWORD>(m_service.WebBase().size() + 1));
        InstallNotifierPanels();
        m_window = std::make_unique<CMyMainWindow>();
        m_window->SetPacketObserver([this](LONG type) { m_types.push_back(type); });
        ASSERT_TRUE(m_window->CreateMainWindow());
        SetStandInLoginEntries(kMember, kPassword);
        ASSERT_TRUE(PostMessage(*m_window, WMZ_LOGIN, 0, 0));
        ASSERT_TRUE(PumpUntil([&] { return m_window->ConnectionState() == kSignedInToServer; }));
    }
    void TearDown() override
    {
        m_window.reset();
        PanelFactory() = NotiPanelFactory{};
        for (HWND browser = FindWindow(kBrowserFrameClass, nullptr); browser; browser = FindWindow(kBrowserFrameClass, nullptr))
            DestroyWindow(browser);
        m_service.Stop();
    }

    // A packet as the server sends it: the fields, then items of texts joined by ESC.
    void Send(LONG type, const std::vector<std::string>& fields, const std::vector<std::vector<std::string>>& items = {})
    {
        std::string body;
        for (const std::string& f : fields)
            body += f + "\n";
        for (const auto& item : items) {
            for (std::size_t i = 0; i < item.size(); ++i)
                body += item[i] + (i + 1 < item.size() ? "\x1B" : "\n");
        }
        const std::size_t before = m_types.size();
        const std::string wire = noticonn_test::Packet(type, CP949(body));
        ASSERT_EQ(m_service.Control("/control/raw", wire)["reached"], 1);
        ASSERT_TRUE(PumpUntil([&] { return m_types.size() > before; })) << type;
    }
    static std::string CP949(const std::string& utf8) { return Utf8ToCp949(utf8).value_or(utf8); }

    void AddNotices(long box, const nlohmann::json& notices)
    {
        httplib::Client web("127.0.0.1", m_service.WebPort());
        auto answer = web.Post(("/board/notices?box=" + std::to_string(box)).c_str(), notices.dump(), "application/json");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
    }
    bool ServerGot(LONG type, const std::vector<std::string>& fields)
    {
        const nlohmann::json received = m_service.Received();
        for (const auto& p : received["packets"])
            if (p["type"] == type && p["fields"].get<std::vector<std::string>>() == fields)
                return true;
        return false;
    }
    bool Logged(const std::string& entry)
    {
        return std::find(StandInLog().begin(), StandInLog().end(), entry) != StandInLog().end();
    }
    void Screenshot(const std::string& name, const std::string& what = "")
    {
        PumpAll();
        const std::string command = std::string(DESKTOP_TOOL) + " screenshot " + testsupport::PictureFolder() + "/" + name + " " + what;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    CMyBoxWindow& Boxes() { return dynamic_cast<CMyBoxWindow&>(m_window->BoxPanel()); }
    CMyBoardWindow& Board() { return dynamic_cast<CMyBoardWindow&>(m_window->Board()); }
    CMyMiniSnabber& Bar() { return dynamic_cast<CMyMiniSnabber&>(m_window->MiniBar()); }
    POINT IconOf(HTREEITEM item)
    {
        RECT r{};
        TreeView_GetItemRect(Boxes().Tree(), item, &r, TRUE);
        POINT p{r.left - 3 - CMyTreeCtrl::kImageWidth / 2, (r.top + r.bottom) / 2};
        ClientToScreen(Boxes().Tree(), &p);
        return p;
    }

    virtual std::vector<std::string> Extra() const { return {}; }

    ServiceProcess m_service;
    std::vector<LONG> m_types; // of the packets that reached the window, in their order
    std::unique_ptr<CMyMainWindow> m_window;
};

// Against a service that keeps the member's data, as the demo's does.
class MemberDataFlow : public PanelFlow {
    std::vector<std::string> Extra() const override { return {"--member-data", "1"}; }
};

} // namespace

// The member signs in and the panels fill with what the service keeps: the group heading and the
// three boxes, the linked boxes under the first two.
TEST_F(MemberDataFlow, TheSignInFillsTheTreeWithTheMembersBoxes)
{
    // The heading, three boxes, three linked boxes and the third box's placeholder.
    ASSERT_TRUE(PumpUntil([&] {
        return SendMessage(Boxes().Tree(), TVM_GETCOUNT, 0, 0) == 1 + 3 + 3 + 1 && Boxes().FindItem(501).value_or(0) == 1;
    }));
    EXPECT_EQ(Boxes().FindItem(503).value_or(0), 2);
    EXPECT_EQ(Boxes().GetBoxName(501), "친구의 제주도 여행기");
    Screenshot("panels-member-data.png", "class:ZuntNotiClientClass");
}

TEST_F(PanelFlow, PacketsBuildTheTreeAndTheBillboardReadsItsNotices)
{
    // The box tree: a group heading, then two of the member's boxes, in the packet's order.
    Send(noti::NP_BOX_TREE, {"3"}, {{"7", "여행 사진"}, {"G2", "친구들"}, {"2", "일상"}});
    Send(noti::NP_BOX_LIST, {"-", "2"}, {{"7", std::to_string(kFriend), "70", "친구의 제주도 여행기 모음", "0"},
                                          {"2", "4004", "20", "요리", "0"}});
    CMyBoxWindow& boxes = Boxes();
    ASSERT_EQ(boxes.Entries().size(), 3u);
    EXPECT_TRUE(boxes.Entries().at({2, true}).group);
    EXPECT_FALSE(boxes.Entries().at({2, false}).group);
    EXPECT_EQ(boxes.Entries().at({7, false}).boxes.at(70).owner, kFriend);
    std::vector<std::string> top;
    HWND tree = boxes.Tree();
    for (auto i = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); i;
         i = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(i)))) {
        char text[64] = "";
        TVITEM d{TVIF_TEXT, i, 0, 0, text, sizeof text, 0, 0, 0, 0};
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&d));
        top.push_back(text);
    }
    EXPECT_EQ(top, (std::vector<std::string>{"여행 사진", "친구들", "일상"}));

    // A new post in the linked box: the billboard reads the box's page, in many small pieces.
    AddNotices(70, nlohmann::json::array({{{"post", 501}, {"name", "제주 바다"}, {"body", "푸른 바다 사진을 올렸어요"}, {"tag", "사진"}},
                                          {{"post", 502}, {"name", ""}, {"body", "이름 없는 글"}, {"tag", "메모"}},
                                          {{"post", 503}, {"name", "한라산"}, {"body", "정상에 올랐습니다"}, {"tag", "산행"}}}));
    Send(noti::NP_BOX_POST, {"-", "70", "-", std::to_string(kFriend)});
    CMyBoardWindow& board = Board();
    ASSERT_EQ(board.Items().size(), 3u);
    std::vector<long> order;
    for (int i = 0; i < 4; ++i, board.Rotate())
        order.push_back(board.CurrentItem()->post);
    EXPECT_EQ(order, (std::vector<long>{503, 502, 501, 503}));
    EXPECT_EQ(board.Items()[1].name, "");
    EXPECT_EQ(board.Items()[1].tag, "(메모)");
    EXPECT_EQ(board.Items()[0].title, "친구의 제주도 여행기 모음");
    httplib::Client web("127.0.0.1", m_service.WebPort());
    auto requests = web.Get("/board/requests");
    ASSERT_TRUE(requests);
    EXPECT_EQ(nlohmann::json::parse(requests->body)[0], "boxID=70&zuntID=3003&count=1");

    // The marked box, the board docked to the main window's right edge: the screenshots.
    ASSERT_TRUE(boxes.Entries().at({7, false}).boxes.at(70).item);
    RECT main;
    GetWindowRect(*m_window, &main);
    SetWindowPos(board.m_hWnd, HWND_TOP, main.right, main.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    m_window->UpdateDocking();
    InvalidateRect(*m_window, nullptr, TRUE);
    Screenshot("panels-boxes-and-billboard.png");
    Screenshot("billboard.png", "class:MyBoardWindow");

    // The picture of the marked box: the mark goes from the tree and its notices from the
    // billboard, and the server hears the click.
    ASSERT_TRUE(desktop::Click(IconOf(boxes.Entries().at({7, false}).boxes.at(70).item)));
    ASSERT_TRUE(PumpUntil([&] { return board.Items().empty(); }));
    EXPECT_TRUE(boxes.MarkedBoxes().empty());
    ASSERT_TRUE(PumpUntil([&] { return ServerGot(noti::NP_BOX_OPENED, {std::to_string(kMe), "70", "n"}); }));
    // Now an unmarked linked box: a click on its picture sends the read notice.
    ASSERT_TRUE(desktop::Click(IconOf(boxes.Entries().at({2, false}).boxes.at(20).item)));
    ASSERT_TRUE(PumpUntil([&] { return ServerGot(noti::NP_BOX_POST, {std::to_string(kMe), "20", "n"}); }));
}

TEST_F(PanelFlow, DoubleClicksOpenTheBoxAndThePostPages)
{
    Send(noti::NP_BOX_TREE, {"1"}, {{"7", "여행 사진"}});
    Send(noti::NP_BOX_LIST, {"-", "1"}, {{"7", std::to_string(kFriend), "70", "친구 박스", "0"}});
    AddNotices(70, nlohmann::json::array({{{"post", 601}, {"name", "글쓴이"}, {"body", "본문"}, {"tag", "꼬리"}}}));
    Send(noti::NP_BOX_POST, {"-", "70", "-", std::to_string(kFriend)});
    StandInLog().clear();
    // A double click on the box entry's label opens the box page.
    RECT r{};
    TreeView_GetItemRect(Boxes().Tree(), Boxes().Entries().at({7, false}).item, &r, TRUE);
    POINT label{r.left + 8, (r.top + r.bottom) / 2};
    ClientToScreen(Boxes().Tree(), &label);
    ASSERT_TRUE(desktop::DoubleClick(label));
    ASSERT_TRUE(PumpUntil([&] { return Logged("Html3.SubmitLogin /myzunt/myzunt.do?action=main%26boxID=7"); }));
    // A double click on the billboard opens the notice's post and takes the notice away.
    CMyBoardWindow& board = Board();
    board.Show(SW_SHOWNOACTIVATE);
    SetWindowPos(board.m_hWnd, HWND_TOPMOST, 600, 400, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    PumpAll();
    RECT b;
    GetWindowRect(board.m_hWnd, &b);
    // Dragged to within 10 pixels of the main window's right edge, it docks exactly on it.
    RECT main;
    GetWindowRect(*m_window, &main);
    // A step of the member's move loop, as the window layer makes it.
    SendMessage(board.m_hWnd, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(board.m_hWnd, nullptr, main.right + 6, main.top + 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessage(board.m_hWnd, WM_EXITSIZEMOVE, 0, 0);
    PumpAll();
    GetWindowRect(board.m_hWnd, &b);
    EXPECT_EQ(b.left, main.right);
    EXPECT_EQ(b.top, main.top);
    const POINT on_notice{b.left + 120, b.top + 120};
    ASSERT_TRUE(desktop::DoubleClick(on_notice));
    ASSERT_TRUE(PumpUntil([&] { return Logged("Html3.SubmitLogin /myzunt/myzunt.do?action=main%26postID=601"); }));
    EXPECT_TRUE(board.Items().empty());
}

TEST_F(PanelFlow, TheMiniBarFollowsTheBrowserWindowInFront)
{
    CMyMiniSnabber& bar = Bar();
    ASSERT_TRUE(bar.Exists());
    bar.Show(true);
    bar.SetEnabled(true);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kBrowserFrameClass;
    RegisterClass(&wc);
    HWND browser = CreateWindowEx(0, kBrowserFrameClass, "브라우저", WS_POPUP | WS_VISIBLE, 200, 150, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    SetForegroundWindow(browser);
    auto width = [&] {
        RECT r;
        GetWindowRect(bar.m_hWnd, &r);
        return r.right - r.left;
    };
    ForegroundWatchStep();
    EXPECT_EQ(width(), CMyMiniSnabber::kDefaultWidth);
    Screenshot("mini-bar-expanded.png", "class:CZuntMiniSnabberWnd_Class");
    // Another program in front (the notifier's own window would count as a posting window): the
    // bar folds within one look.
    HWND other = CreateWindowEx(0, WC_STATIC, "메모장", WS_POPUP | WS_VISIBLE, 700, 100, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    SetForegroundWindow(other);
    ForegroundWatchStep();
    EXPECT_EQ(bar.WatchState(), kMiniCollapsedByWatcher);
    EXPECT_EQ(width(), CMyMiniSnabber::kCollapsedWidth);
    Screenshot("mini-bar-collapsed.png", "class:CZuntMiniSnabberWnd_Class");
    DestroyWindow(browser);
    DestroyWindow(other);
    // With no browser at all, the member's expand shows the guide tip instead.
    bar.Command(CMyMiniSnabber::kExpand, 0);
    EXPECT_TRUE(IsWindowVisible(bar.Tip().m_hWnd));
    Screenshot("guide-tip.png", "class:CZuntToolTipWnd_Class");
    // The comment tab for its screenshot.
    SendMessage(*m_window, WM_COMMAND, CMyMainWindow::kTabComments, 0);
    Screenshot("panels-comments.png", "class:ZuntNotiClientClass");
}
