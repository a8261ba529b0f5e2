// The panels on their own, under a plain parent window in a fresh session: the feed parser and
// the title shortening as rules, the box tree's entries and clicks, the mini bar's widths, kept
// place and watcher, the guide tip's placement, the billboard's rotation and removals, the
// comment panel with the stand-in dialog, and the login field's keys.

#include <ZuntNotiClient/ForegroundWatch.h>
#include <tests/support/PictureFolder.h>
#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/panels/BoardFeed.h>
#include <ZuntNotiClient/panels/CMyBoardWindow.h>
#include <ZuntNotiClient/panels/CMyBoxWindow.h>
#include <ZuntNotiClient/panels/CMyCommentWindow.h>
#include <ZuntNotiClient/panels/CMyEdit.h>
#include <ZuntNotiClient/panels/CMyMiniSnabber.h>
#include <ZuntNotiClient/panels/CZuntToolTipWnd.h>
#include <ZuntNotiClient/window/MainWindowSettings.h>
#include <ZuntNotiClient/window/NotiStandIns.h>
#include <platform/base/Tick.h>
#include <platform/user/Controls.h>
#include <platform/user/Injection.h>
#include <platform/user/WindowSurface.h>
#include <shared/channels/ZuntChannels.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Pump.h>
#include <tests/support/SlowHost.h>

#include <httplib.h>

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/CServiceRequest.h>
#include <platform/registry/Registry.h>

#include <chrono>
#include <cstdio>

#include <algorithm>
#include <memory>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

struct Posted {
    UINT message;
    WPARAM wparam;
    bool operator==(const Posted&) const = default;
};
std::vector<Posted> g_posted;
std::vector<WPARAM> g_chars;
IMiniBar* g_bar = nullptr;

// Stands in for the main window: records what the panels post, and turns the watcher's
// WMZ_MINISNABBER into the bar's commands as the main window does.
LRESULT HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WMZ_MINISNABBER && g_bar) {
        g_bar->Command(wparam ? 2037 : 2036, 999);
        return 0;
    }
    if (message == WM_CHAR) {
        g_chars.push_back(wparam);
        return 0;
    }
    if (message >= WM_APP && message < WM_APP + 16)
        g_posted.push_back({message, wparam});
    return DefWindowProc(hwnd, message, wparam, lparam);
}

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = zunt::kNotifierWindowClass;
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        RegisterClass(&wc);
        host = CreateWindowEx(0, zunt::kNotifierWindowClass, "준트 알림이", WS_POPUP | WS_VISIBLE, 100, 100, 280, 355,
                              nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        g_posted.clear();
        g_chars.clear();
        g_bar = nullptr;
    }
    void TearDown() override
    {
        g_bar = nullptr;
        DestroyWindow(host);
        for (HWND browser = FindWindow(kBrowserFrameClass, nullptr); browser; browser = FindWindow(kBrowserFrameClass, nullptr))
            DestroyWindow(browser);
    }
    // A window of the browser's frame class, brought to the front.
    HWND OpenBrowser(const char* title = "브라우저")
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kBrowserFrameClass;
        RegisterClass(&wc);
        HWND browser = CreateWindowEx(0, kBrowserFrameClass, title, WS_POPUP | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                                      nullptr, nullptr, nullptr);
        SetForegroundWindow(browser);
        return browser;
    }

    HWND host = nullptr;
};

} // namespace

TEST(BoardFeed, SplitsEveryFieldExactlyAndDropsWhatIsCutShort)
{
    const std::string E = "\x1b";
    struct Case {
        const char* what;
        std::string page;
        std::vector<std::vector<std::string>> notices; // post, name, body, tag
    } cases[] = {
        {"two notices", "OK\n2\n11" + E + "kim" + E + "hello" + E + "t1\n12" + E + "lee" + E + "bye" + E + "t2\n",
         {{"11", "kim", "hello", "t1"}, {"12", "lee", "bye", "t2"}}},
        {"an empty name keeps the body and the tag in place",
         "OK\n2\n11" + E + E + "hello" + E + "t1\n0" + E + "lee" + E + E + "\n",
         {{"11", "", "hello", "t1"}, {"0", "lee", "", ""}}},
        {"more counted than present: the cut notice goes", "OK\n3\n11" + E + "a" + E + "b" + E + "c\n12" + E + "d" + E,
         {{"11", "a", "b", "c"}}},
        {"the last notice without its line feed", "OK\n2\n11" + E + "kim" + E + "hello" + E + "t1\n12" + E + "lee" + E +
                                                      "bye" + E + "t2",
         {{"11", "kim", "hello", "t1"}, {"12", "lee", "bye", "t2"}}},
        {"cut before its tag", "OK\n1\n11" + E + "kim" + E + "hello" + E, {}},
        {"line ends with carriage returns", "OK\r\n1\r\n5" + E + "한글" + E + "본문" + E + "태그\r\n",
         {{"5", "한글", "본문", "태그"}}},
        {"no count line", "OK", {}},
        {"a count that is not a number", "OK\nmany\n1" + E + "a" + E + "b" + E + "c\n", {}},
        {"an empty page", "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> got;
        for (const FeedNotice& n : ParseBoardFeed(c.page))
            got.push_back({std::to_string(n.post), n.name, n.body, n.tag});
        EXPECT_EQ(got, c.notices) << c.what;
    }
}

// A page cut at the read bound may end inside any field: its unfinished notice goes, the tag of
// the last one included, where a whole page may end its last tag without a line feed.
TEST(BoardFeed, ACutPageKeepsOnlyItsWholeNotices)
{
    const std::string E = "\x1b";
    const std::string two = "OK\n3\n11" + E + "kim" + E + "hello" + E + "t1\n12" + E + "lee" + E + "bye" + E;
    struct Case {
        const char* what;
        std::string page;
        bool whole;
        std::size_t notices;
    } cases[] = {
        {"whole, the last tag without its line feed", two + "t2", true, 2},
        {"cut inside the last tag", two + "t", false, 1},
        {"cut right after a line feed", two.substr(0, two.find("12")), false, 1},
        {"cut inside a body", two.substr(0, two.size() - 3), false, 1},
    };
    for (const Case& c : cases) {
        const std::vector<FeedNotice> got = ParseBoardFeed(c.page, c.whole);
        EXPECT_EQ(got.size(), c.notices) << c.what;
        for (const FeedNotice& n : got)
            EXPECT_EQ(n.tag, "t" + std::to_string(n.post - 10)) << c.what;
    }
}

TEST(TitleShortening, CutsWholeCharactersAndStopsAtAnEmptyTitle)
{
    // The predicate sees the bytes kept; with the three dots they must stay within `bytes`.
    auto within = [](std::size_t bytes) { return [bytes](std::size_t kept) { return kept + 3 <= bytes; }; };
    EXPECT_EQ(ShortenTitle("abcdef", within(6)), "abc...");
    // Each Hangul syllable is three bytes: the cut never leaves part of one.
    EXPECT_EQ(ShortenTitle("가나다라", within(10)), "가나...");
    EXPECT_EQ(ShortenTitle("가나다라", within(8)), "가...");
    // A panel too narrow for anything ends at the dots, not in a loop.
    EXPECT_EQ(ShortenTitle("가나다", [](std::size_t) { return false; }), "...");
}

// The box panel lies in the main window's client area inset 12 left, 161 top, 12 right and 18
// bottom, below the member strip, the badges and the tabs.
TEST_F(Panels, TheBoxPanelSitsBelowTheTabsInsetInTheMainWindow)
{
    CMyBoxWindow boxes;
    ASSERT_TRUE(boxes.Create(host));
    RECT client, r;
    GetClientRect(host, &client);
    GetWindowRect(boxes.m_hWnd, &r);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 161);
    EXPECT_EQ(client.right - r.right, 12);
    EXPECT_EQ(client.bottom - r.bottom, 18);
}

TEST_F(Panels, TheBoxTreeKeepsGroupsAndBoxesApartInThePacketsOrder)
{
    CMyBoxWindow boxes;
    ASSERT_TRUE(boxes.Create(host));
    // A box-tree packet: a group, then box 7, then box 2 beside group 2.
    boxes.SetGroupEntry(2, "그룹", 0);
    boxes.SetBoxEntry(7, "일곱", 1);
    boxes.SetBoxEntry(2, "둘", 2);
    boxes.SortTopLevel();
    HWND tree = boxes.Tree();
    auto next = [&](WPARAM how, HTREEITEM from) {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
    };
    auto text = [&](HTREEITEM item) {
        char buffer[128] = "";
        TVITEM d{TVIF_TEXT | TVIF_STATE, item, 0, 0xFFFF, buffer, sizeof buffer, 0, 0, 0, 0};
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&d));
        return std::string(buffer) + ((d.state & TVIS_BOLD) ? "*" : "");
    };
    auto top_level = [&] {
        std::vector<std::string> names;
        for (HTREEITEM i = next(TVGN_ROOT, nullptr); i; i = next(TVGN_NEXT, i))
            names.push_back(text(i));
        return names;
    };
    EXPECT_EQ(top_level(), (std::vector<std::string>{"그룹*", "일곱", "둘"}));
    EXPECT_EQ(boxes.Entries().size(), 3u);
    const HTREEITEM seven = boxes.Entries().at({7, false}).item;
    EXPECT_EQ(text(next(TVGN_CHILD, seven)), CMyBoxWindow::kPlaceholder);

    // The first linked box replaces the placeholder; removing it does not bring it back.
    boxes.AddBox(7, 70, "남의 박스", 3003, 0);
    boxes.RemoveEmptyTexts();
    EXPECT_EQ(text(next(TVGN_CHILD, seven)), "남의 박스");
    EXPECT_EQ(next(TVGN_NEXT, next(TVGN_CHILD, seven)), nullptr);
    EXPECT_EQ(boxes.FindItem(70), std::optional<long>(7));
    EXPECT_EQ(boxes.FindBox(70), 3003);
    EXPECT_EQ(boxes.GetBoxName(71), CMyBoxWindow::kUnknownName);
    boxes.SetNewMark(70, true);
    EXPECT_EQ(boxes.MarkedBoxes(), std::vector<long>{70});
    boxes.RemoveBox(70, 7);
    EXPECT_EQ(next(TVGN_CHILD, seven), nullptr);

    // Removing group 2 leaves box 2, and the other way round.
    boxes.RemoveGroup(2);
    EXPECT_EQ(top_level(), (std::vector<std::string>{"일곱", "둘"}));
    boxes.SetGroupEntry(2, "그룹", 0);
    boxes.RemoveBox(2, 0);
    EXPECT_EQ(top_level(), (std::vector<std::string>{"일곱", "그룹*"}));

    // After the sign-out's reset the tree is the one Create made: same place, size and style.
    RECT before, after;
    GetWindowRect(tree, &before);
    const LONG style = GetWindowLong(tree, GWL_STYLE);
    boxes.Clear();
    GetWindowRect(boxes.Tree(), &after);
    EXPECT_TRUE(boxes.Entries().empty());
    EXPECT_EQ(SendMessage(boxes.Tree(), TVM_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(GetWindowLong(boxes.Tree(), GWL_STYLE), style);
}

// A linked box's title is cut to the panel on the box's first paint. The cut takes time in
// proportion to the title: ten times the characters take about ten times as long, not a hundred.
TEST_F(Panels, ALongBoxTitleIsCutOnItsFirstPaintInTimeInProportionToItsLength)
{
    CMyBoxWindow boxes;
    ASSERT_TRUE(boxes.Create(host));
    boxes.Show(true);
    boxes.SetBoxEntry(7, "일곱", 1);
    Pump();
    long next_box = 100;
    // Milliseconds from a new linked box with a title of `characters` characters to the end of
    // the tree's paint that shows it.
    auto first_paint = [&](int characters) {
        std::string title;
        for (int i = 0; i < characters; ++i)
            title += i % 8 == 7 ? " " : i % 2 ? "박" : "스";
        const long box = next_box++;
        const auto start = std::chrono::steady_clock::now();
        boxes.AddBox(7, box, title, 3003, 0);
        UpdateWindow(boxes.Tree());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const CMyBoxWindow::BoxItem& linked = boxes.Entries().at({7, false}).boxes.at(box);
        EXPECT_TRUE(linked.fitted) << characters;
        EXPECT_EQ(linked.title, title);
        char shown[256] = "";
        TVITEM item{TVIF_TEXT, linked.item, 0, 0, shown, sizeof shown, 0, 0, 0, 0};
        SendMessage(boxes.Tree(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        const std::string text = shown;
        EXPECT_TRUE(text.size() > 3 && text.size() < 200 && text.ends_with(CMyBoxWindow::kEllipsis)) << text;
        EXPECT_EQ(title.compare(0, text.size() - 3, text, 0, text.size() - 3), 0) << text;
        boxes.RemoveBox(box, 7);
        Pump();
        return ms;
    };
    // The best of three, so that another program's moment on the processor does not count.
    auto best_of_three = [&](int characters) {
        return std::min({first_paint(characters), first_paint(characters), first_paint(characters)});
    };
    const double short_title = best_of_three(2000);
    const double long_title = best_of_three(20000);
    std::printf("first paint of a linked box titled with 2,000 characters: %.2f ms, 20,000: %.2f ms\n", short_title,
                long_title);
    // A floor of a millisecond under the short title keeps a very fast machine from failing.
    EXPECT_LT(long_title, 15 * std::max(short_title, 1.0));

    // The cut title as the panel shows it, for a person to look at.
    std::string title;
    for (int i = 0; i < 500; ++i)
        title += "아주 긴 박스 제목 ";
    boxes.AddBox(7, next_box, title, 3003, 1);
    boxes.SetNewMark(next_box, true);
    boxes.RemoveEmptyTexts();
    UpdateWindow(host);
    desktop::Image shot;
    std::string error;
    ASSERT_TRUE(desktop::CaptureWindow(host, &shot));
    EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/box-tree-long-title.png", shot, &error)) << error;
}

TEST_F(Panels, ClicksOnTheTreeOpenBoxesAndClearMarks)
{
    CMyBoxWindow boxes;
    ASSERT_TRUE(boxes.Create(host));
    boxes.Show(true);
    boxes.SetGroupEntry(1, "그룹", 0);
    boxes.SetBoxEntry(7, "일곱", 1);
    boxes.AddBox(7, 70, "남의 박스", 3003, 1);
    boxes.SetNewMark(70, true);
    boxes.RemoveEmptyTexts();
    Pump();
    auto centre_of = [&](HTREEITEM item, bool icon) {
        RECT r{};
        TreeView_GetItemRect(boxes.Tree(), item, &r, TRUE);
        POINT p{icon ? r.left - 3 - CMyTreeCtrl::kImageWidth / 2 : r.left + 6, (r.top + r.bottom) / 2};
        ClientToScreen(boxes.Tree(), &p);
        return p;
    };
    const HTREEITEM linked = boxes.Entries().at({7, false}).boxes.at(70).item;
    struct Case {
        HTREEITEM item;
        bool icon;
        bool twice;
        std::vector<Posted> posted;
    } cases[] = {
        {linked, false, false, {}},                      // a click on the label sends nothing
        {linked, true, false, {{WM_APP + 4, 70}}},       // on a marked box's picture: the mark goes
        {linked, false, true, {{WM_APP + 2, 70}}},       // a double click opens the linked box
        {boxes.Entries().at({7, false}).item, false, true, {{WM_APP + 2, 7}}},
        {boxes.Entries().at({1, true}).item, false, true, {}}, // a group heading opens nothing
    };
    for (const Case& c : cases) {
        g_posted.clear();
        const POINT at = centre_of(c.item, c.icon);
        ASSERT_TRUE(desktop::Click(at));
        if (c.twice) {
            ASSERT_TRUE(desktop::Click(at));
        }
        Pump();
        EXPECT_EQ(g_posted, c.posted) << (c.icon ? "icon" : "label") << (c.twice ? " twice" : "");
        // A click far away on another window, so the next click does not pair with this one.
        POINT away{270, 345};
        ClientToScreen(host, &away);
        ASSERT_TRUE(desktop::Click(away));
        Pump();
    }
}

TEST_F(Panels, AMiniBarPlacedAboveTheScreenComesBackOnIt)
{
    MainWindowSettings::Write("MiniSnabberWidth", 227);
    MainWindowSettings::Write("MiniSnabberPosition", CMyMiniSnabber::PackPosition(300, -40));
    CMyMiniSnabber bar;
    ASSERT_TRUE(bar.Create(nullptr));
    RECT r;
    GetWindowRect(bar.m_hWnd, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_GE(r.top, 0);
}

// Within 20 pixels of an edge of the work area (1280 x 994) the bar is put on it; at 21 it stays.
TEST_F(Panels, TheMiniBarSnapsToEachEdgeOfTheWorkArea)
{
    CMyMiniSnabber bar;
    ASSERT_TRUE(bar.Create(nullptr));
    const int w = CMyMiniSnabber::kDefaultWidth, h = CMyMiniSnabber::kDefaultHeight;
    const int right = 1280 - w, bottom = 994 - h;
    struct Case {
        const char* edge;
        POINT to, lands;
    } cases[] = {
        {"left", {20, 300}, {0, 300}},          {"left", {21, 300}, {21, 300}},
        {"right", {right - 20, 300}, {right, 300}}, {"right", {right - 21, 300}, {right - 21, 300}},
        {"top", {400, 20}, {400, 0}},           {"top", {400, 21}, {400, 21}},
        {"bottom", {400, bottom - 20}, {400, bottom}}, {"bottom", {400, bottom - 21}, {400, bottom - 21}},
    };
    for (const Case& c : cases) {
        SetWindowPos(bar.m_hWnd, nullptr, c.to.x, c.to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT r;
        GetWindowRect(bar.m_hWnd, &r);
        EXPECT_EQ((POINT{r.left, r.top}), c.lands) << c.edge << " from " << c.to.x << "," << c.to.y;
    }
}

TEST(MiniBarPlace, IsStoredInSignedHalves)
{
    const POINT cases[] = {{10, 20}, {-300, 5}, {40, -12}, {-1, -1}, {32767, -32768}};
    for (POINT p : cases) {
        const POINT back = CMyMiniSnabber::UnpackPosition(static_cast<DWORD>(CMyMiniSnabber::PackPosition(p.x, p.y)));
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
    }
}

TEST_F(Panels, TheMiniBarsWidthFollowsTheStateItGoesTo)
{
    MainWindowSettings::Write("MiniSnabberPosition", CMyMiniSnabber::PackPosition(400, 300));
    MainWindowSettings::Write("MiniSnabberWidth", 227);
    OpenBrowser();
    CMyMiniSnabber bar;
    g_bar = &bar;
    ASSERT_TRUE(bar.Create(nullptr));
    bar.Show(true);
    auto rect = [&] {
        RECT r;
        GetWindowRect(bar.m_hWnd, &r);
        return r;
    };
    EXPECT_EQ(rect().left, 400);
    EXPECT_EQ(rect().right - rect().left, CMyMiniSnabber::kDefaultWidth);
    // A collapse that crosses another collapse, then two expands: the widths never swap.
    for (auto [command, width] : {std::pair{2036, CMyMiniSnabber::kCollapsedWidth}, {2036, CMyMiniSnabber::kCollapsedWidth},
                                  {2037, CMyMiniSnabber::kDefaultWidth}, {2037, CMyMiniSnabber::kDefaultWidth}}) {
        bar.Command(command, 999);
        EXPECT_EQ(rect().right - rect().left, width) << command;
        EXPECT_EQ(rect().right, 400 + CMyMiniSnabber::kDefaultWidth) << command; // the right edge stays
    }
    // A bar at the left edge collapses towards it.
    SetWindowPos(bar.m_hWnd, nullptr, 0, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING);
    bar.Command(2036, 0);
    EXPECT_EQ(rect().left, 0);
    EXPECT_EQ(rect().right, CMyMiniSnabber::kCollapsedWidth);
    EXPECT_EQ(bar.WatchState(), kMiniCollapsedByMember);
}

TEST_F(Panels, TheWatcherCollapsesAndExpandsWithTheWindowInFront)
{
    MainWindowSettings::Write("MiniSnabberWidth", 227);
    MainWindowSettings::Write("MiniSnabberPosition", CMyMiniSnabber::PackPosition(400, 300));
    CMyMiniSnabber bar;
    g_bar = &bar;
    ASSERT_TRUE(bar.Create(nullptr));
    bar.SetEnabled(true);
    auto width = [&] {
        RECT r;
        GetWindowRect(bar.m_hWnd, &r);
        return r.right - r.left;
    };
    struct Step {
        const char* front; // "browser", "own", "other"
        bool browser_open;
        int state;
        LONG width;
    } steps[] = {
        {"other", false, kMiniCollapsedByWatcher, CMyMiniSnabber::kCollapsedWidth},
        {"browser", true, kMiniExpanded, CMyMiniSnabber::kDefaultWidth},
        {"own", true, kMiniExpanded, CMyMiniSnabber::kDefaultWidth},
        {"other", true, kMiniCollapsedByWatcher, CMyMiniSnabber::kCollapsedWidth},
        {"browser", true, kMiniExpanded, CMyMiniSnabber::kDefaultWidth},
    };
    HWND browser = nullptr;
    for (const Step& s : steps) {
        if (s.browser_open && !browser)
            browser = OpenBrowser();
        if (!std::string(s.front).compare("browser"))
            SetForegroundWindow(browser);
        else
            SetWindowText(host, !std::string(s.front).compare("own") ? "글 쓰기 - 준트 스내버" : "메모장"),
                SetForegroundWindow(host);
        ForegroundWatchStep();
        EXPECT_EQ(bar.WatchState(), s.state) << s.front;
        EXPECT_EQ(width(), s.width) << s.front;
    }
    // Collapsed by the member, the bar is left alone; collapsed by the watcher at the end, it is
    // stored as expanded.
    bar.Command(2036, 0);
    SetForegroundWindow(browser);
    ForegroundWatchStep();
    EXPECT_EQ(bar.WatchState(), kMiniCollapsedByMember);
    bar.Command(2037, 0);
    SetForegroundWindow(host);
    ForegroundWatchStep();
    RECT folded;
    GetWindowRect(bar.m_hWnd, &folded);
    bar.DestroyWindow();
    EXPECT_EQ(MainWindowSettings::Read("MiniSnabberWidth", 0), CMyMiniSnabber::kStoredWatcherWidth);
    // It comes back expanded where it stood, its right edge kept and all of it on the screen.
    CMyMiniSnabber again;
    ASSERT_TRUE(again.Create(nullptr));
    RECT back;
    GetWindowRect(again.m_hWnd, &back);
    EXPECT_EQ(back.right, folded.right);
    EXPECT_EQ(back.right - back.left, CMyMiniSnabber::kDefaultWidth);
}

TEST_F(Panels, ExpandingWithNoBrowserShowsTheGuideTipForTwoSeconds)
{
    MainWindowSettings::Write("MiniSnabberWidth", 73); // collapsed by the member last time
    CMyMiniSnabber bar;
    ASSERT_TRUE(bar.Create(nullptr));
    EXPECT_EQ(bar.WatchState(), kMiniCollapsedByMember);
    bar.Command(2037, 0);
    HWND tip = bar.Tip().m_hWnd;
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(bar.WatchState(), kMiniCollapsedByMember);
    // The band's WM_CLOSE leaves the tip as it is.
    SendMessage(tip, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(tip));
    const DWORD start = GetTickCount();
    while (IsWindowVisible(tip) && GetTickCount() - start < 10000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_GE(GetTickCount() - start, 1500u);
    MainWindowSettings::Write("MiniSnabberWidth", 227);
}

TEST(GuideTip, SitsAboveWhenItFitsAndStaysInsideTheWorkArea)
{
    const SIZE balloon{85, 46};
    const RECT work{0, 0, 800, 600};
    struct Case {
        POINT anchor;
        bool above;
        RECT placed;
    } cases[] = {
        {{200, 300}, true, {200 - 42 + 15, 300 - 49, 200 - 42 + 15 + 85, 300 - 3}},
        {{200, 49}, true, {173, 0, 258, 46}},   // just fits above
        {{200, 48}, false, {173, 71, 258, 117}}, // one pixel short: below, never cut at the top
        {{5, 300}, true, {0, 251, 85, 297}},     // pushed right into the area
        {{795, 590}, true, {715, 541, 800, 587}},
    };
    for (const Case& c : cases) {
        bool above = false;
        const RECT r = CZuntToolTipWnd::Placement(c.anchor.x, c.anchor.y, balloon, work, &above);
        EXPECT_EQ(above, c.above) << c.anchor.x << "," << c.anchor.y;
        EXPECT_TRUE(EqualRect(&r, &c.placed)) << c.anchor.x << "," << c.anchor.y << ": " << r.left << "," << r.top;
    }
}

TEST_F(Panels, TheBillboardRotatesNewestFirstAndRemovesByBoxAndPost)
{
    CMyBoardWindow board;
    ASSERT_TRUE(board.Create(nullptr));
    auto shown = [&] { return board.CurrentItem() ? board.CurrentItem()->body : std::string("-"); };
    board.AddItem(0, "", 20, "상자", 1, "가", "oldest", "a");
    board.Rotate();
    EXPECT_EQ(shown(), "oldest"); // one notice stays current
    board.AddItem(0, "", 20, "상자", 2, "나", "middle", "b");
    board.AddItem(0, "", 30, "다른", 3, "다", "newest", "c");
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i, board.Rotate())
        order.push_back(shown());
    EXPECT_EQ(order, (std::vector<std::string>{"newest", "middle", "oldest", "newest"}));
    board.Rotate();
    board.AddItem(0, "", 30, "다른", 0, "라", "jumps in", "d");
    EXPECT_EQ(shown(), "jumps in");
    EXPECT_EQ(board.CurrentItem()->tag, "(d)");
    board.RemovePostItems(0);
    EXPECT_EQ(board.Items().size(), 3u);
    // A box without a record is not removed; one that was opened is.
    board.RemoveBox(20);
    EXPECT_EQ(board.Items().size(), 3u);
    board.ClearBoxes();
    EXPECT_EQ(shown(), "-");
}

// The member's drag of the billboard snaps an edge lying within 10 pixels of the work area's
// edge onto it, and leaves one 11 pixels off where it is.
TEST_F(Panels, TheBillboardSnapsWithinTenPixelsOfTheWorkAreasEdges)
{
    CMyBoardWindow board;
    ASSERT_TRUE(board.Create(nullptr));
    ShowWindow(board.m_hWnd, SW_SHOWNOACTIVATE);
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    RECT r;
    GetWindowRect(board.m_hWnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int middle_x = (work.left + work.right - w) / 2, middle_y = (work.top + work.bottom - h) / 2;
    const struct {
        const char* edge;
        POINT to;
        POINT expected;
    } cases[] = {
        {"left 10", {work.left + 10, middle_y}, {work.left, middle_y}},
        {"left 11", {work.left + 11, middle_y}, {work.left + 11, middle_y}},
        {"top 10", {middle_x, work.top + 10}, {middle_x, work.top}},
        {"top 11", {middle_x, work.top + 11}, {middle_x, work.top + 11}},
        {"right 10", {work.right - w - 10, middle_y}, {work.right - w, middle_y}},
        {"right 11", {work.right - w - 11, middle_y}, {work.right - w - 11, middle_y}},
        {"bottom 10", {middle_x, work.bottom - h - 10}, {middle_x, work.bottom - h}},
        {"bottom 11", {middle_x, work.bottom - h - 11}, {middle_x, work.bottom - h - 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        SendMessage(board.m_hWnd, WM_ENTERSIZEMOVE, 0, 0);
        SetWindowPos(board.m_hWnd, nullptr, c.to.x, c.to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessage(board.m_hWnd, WM_EXITSIZEMOVE, 0, 0);
        GetWindowRect(board.m_hWnd, &r);
        EXPECT_EQ(r.left, c.expected.x);
        EXPECT_EQ(r.top, c.expected.y);
    }
}

// The billboard shows each notice for 8 seconds before the next one.
TEST_F(Panels, TheBillboardTurnsToTheNextNoticeAfterEightSeconds)
{
    CMyBoardWindow board;
    ASSERT_TRUE(board.Create(nullptr));
    board.AddItem(0, "", 20, "상자", 1, "가", "first", "a");
    board.AddItem(0, "", 20, "상자", 2, "나", "second", "b");
    const std::string shown = board.CurrentItem()->body;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return board.CurrentItem()->body != shown; }, 15000));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(ms.count(), 7800);
    EXPECT_LT(ms.count(), 9500);
}

// A notice's tag stays inside the notice area, however long: the window's frame right of it is
// drawn as with a short tag (billboard-long-tag.png in the build folder).
TEST_F(Panels, ALongTagStaysInsideTheNoticeArea)
{
    CMyBoardWindow board;
    ASSERT_TRUE(board.Create(nullptr));
    ShowWindow(board.m_hWnd, SW_SHOWNOACTIVATE);
    auto shot_with = [&](const char* name, const char* tag) {
        board.ClearBoxes();
        board.AddItem(0, "", 20, "상자", 1, name, "본문", tag);
        InvalidateRect(board.m_hWnd, nullptr, TRUE);
        UpdateWindow(board.m_hWnd);
        desktop::Image shot;
        EXPECT_TRUE(desktop::CaptureWindow(board.m_hWnd, &shot));
        return shot;
    };
    const int inside = static_cast<int>(board.NoticeArea().right);
    for (const char* name : {"가", "아주 긴 이름의 회원님께서 남기신 글"}) {
        SCOPED_TRACE(name);
        const desktop::Image plain = shot_with(name, "가");
        const desktop::Image long_tag = shot_with(name, "아주아주아주아주아주아주 긴 꼬리표입니다");
        std::string error;
        EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/billboard-long-tag.png", long_tag, &error)) << error;
        ASSERT_EQ(plain.width, long_tag.width);
        int differing = 0;
        for (int y = 80; y < 105; ++y)
            for (int x = inside; x < plain.width; ++x)
                differing += plain.pixels[static_cast<size_t>(y) * plain.width + x] !=
                             long_tag.pixels[static_cast<size_t>(y) * plain.width + x];
        EXPECT_EQ(differing, 0);
    }
}

// The billboard's two label buttons stand on one row, and each label's ink keeps 4 pixels clear
// of its button's sides (the border and its rounded corner take the first ones).
TEST_F(Panels, TheBillboardsButtonsShareARowAndHoldTheirLabels)
{
    CMyBoardWindow board;
    ASSERT_TRUE(board.Create(nullptr));
    ShowWindow(board.m_hWnd, SW_SHOWNOACTIVATE);
    UpdateWindow(board.m_hWnd);
    RECT window, rects[2];
    GetWindowRect(board.m_hWnd, &window);
    const UINT ids[2] = {CMyBoardWindow::kShowMarked, CMyBoardWindow::kRemoveAll};
    for (int i = 0; i < 2; ++i) {
        HWND button = GetDlgItem(board.m_hWnd, static_cast<int>(ids[i]));
        ASSERT_NE(button, nullptr);
        UpdateWindow(button);
        GetWindowRect(button, &rects[i]);
        OffsetRect(&rects[i], -window.left, -window.top);
    }
    EXPECT_EQ(rects[0].top, rects[1].top);
    EXPECT_EQ(rects[0].bottom, rects[1].bottom);
    EXPECT_LE(rects[0].right, rects[1].left);
    desktop::Image shot;
    ASSERT_TRUE(desktop::CaptureWindow(board.m_hWnd, &shot));
    for (const RECT& r : rects) {
        int left = r.right, right = r.left;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (((shot.pixels[static_cast<size_t>(y) * shot.width + x] >> 16) & 0xFF) < 0x70) { // the label's dark ink
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_LT(left, right) << "no label at " << r.left;
        EXPECT_GE(left - r.left, 4) << "at " << r.left;
        EXPECT_GE(r.right - 1 - right, 4) << "at " << r.left;
    }
}

TEST_F(Panels, AFeedFromASilentOrDrippingServerHoldsNoWindowPastItsDeadline)
{
    using testsupport::SlowHost;
    CMyBoardWindow board;
    ASSERT_TRUE(board.Create(nullptr));
    for (SlowHost::Kind kind : {SlowHost::Kind::Silent, SlowHost::Kind::Dripping}) {
        SCOPED_TRACE(kind == SlowHost::Kind::Silent ? "silent" : "dripping");
        SlowHost feed(kind, 500);
        const std::string base = feed.Base();
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "ServiceBase", REG_SZ, base.c_str(),
                   static_cast<DWORD>(base.size() + 1));
        testsupport::WindowProber probe(board.m_hWnd), parent(host);
        const auto start = std::chrono::steady_clock::now();
        board.OpenNewPost(20, 7, "상자", 1);
        const auto took = std::chrono::steady_clock::now() - start;
        probe.Stop();
        parent.Stop();
        EXPECT_GT(feed.Connections(), 0);
        EXPECT_LT(took, std::chrono::milliseconds(kFeedDeadlineMs + 1500));
        EXPECT_GT(probe.Sent(), 10);
        EXPECT_EQ(probe.Unanswered(), 0);
        EXPECT_EQ(parent.Unanswered(), 0);
        EXPECT_TRUE(board.Items().empty());
    }
    SHDeleteValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "ServiceBase");
}

namespace {

// A feed page of `count` notices numbered from 1, each tag "t<post>", after a first line of
// `padding` blanks (the page's first line is not read).
std::string FeedPage(int count, std::size_t body_bytes, std::size_t padding = 0)
{
    std::string page = "OK" + std::string(padding, ' ') + "\n" + std::to_string(count) + "\n";
    const std::string body(body_bytes, 'b');
    for (int i = 1; i <= count; ++i)
        page += std::to_string(i) + "\x1bname\x1b" + body + "\x1bt" + std::to_string(i) + "\n";
    return page;
}

// The same page with its first line padded so that the read bound falls inside a tag.
std::string FeedCutInATag(int count, std::size_t body_bytes)
{
    const std::string page = FeedPage(count, body_bytes);
    // The last line feed at or before the bound ends a notice; two more bytes put the bound
    // inside that notice's tag ("\x1bt<post>"), which is at least three bytes long.
    const std::size_t end = page.rfind('\n', kMaxFeedBytes - 1);
    return FeedPage(count, body_bytes, kMaxFeedBytes - end + 1);
}

class FeedServer {
public:
    explicit FeedServer(std::string page) : m_page(std::move(page))
    {
        m_server.Get("/TVNewPost.zt", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_page, "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~FeedServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    std::string m_page;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

// A box's new posts are read to the end of their page, past what one service answer may be, and
// a page past the feed's own bound is said to be cut and keeps its whole notices only. Read again,
// a page adds no notice twice, and the billboard keeps its newest kMaxBoardNotices.
TEST_F(Panels, TheBillboardReadsWholeFeedsAndKeepsABoundedListWithoutRepeats)
{
    struct Case {
        const char* what;
        std::string page;
        CMyBoardWindow::FeedRead read;
        long newest; // the post of the notice added last
    } cases[] = {
        {"10000 notices, past one answer's bound", FeedPage(10000, 40), CMyBoardWindow::FeedRead::Whole, 10000},
        {"a page cut inside a tag", FeedCutInATag(100000, 90), CMyBoardWindow::FeedRead::Cut, -1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.page.size(), CServiceRequest::kMaxAnswerBytes);
        FeedServer feed(c.page);
        const std::string base = feed.Base();
        SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "ServiceBase", REG_SZ, base.c_str(),
                   static_cast<DWORD>(base.size() + 1));
        CMyBoardWindow board;
        ASSERT_TRUE(board.Create(nullptr));
        for (int read = 0; read < 2; ++read) {
            board.OpenNewPost(20, 7, "상자", 1);
            EXPECT_EQ(board.LastFeed(), c.read);
        }
        ASSERT_EQ(board.Items().size(), kMaxBoardNotices);
        std::set<long> posts;
        for (const BoardItem& item : board.Items()) {
            EXPECT_EQ(item.tag, "(t" + std::to_string(item.post) + ")");
            posts.insert(item.post);
        }
        EXPECT_EQ(posts.size(), kMaxBoardNotices) << "no notice twice";
        if (c.newest > 0) {
            EXPECT_EQ(board.Items().front().post, c.newest);
        }
        if (c.read == CMyBoardWindow::FeedRead::Cut) {
            // The cut notice's tag was cut: the newest kept is the one before it, whole.
            const std::size_t cut_at = kMaxFeedBytes;
            const std::size_t tag_line = c.page.rfind('\n', cut_at - 1);
            const std::size_t start = c.page.rfind('\n', tag_line - 1) + 1;
            EXPECT_EQ(board.Items().front().post, std::stol(c.page.substr(start)));
        }
    }
    SHDeleteValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, "ServiceBase");
}

TEST_F(Panels, TheBillboardsStayOnTopKeepsTheMainWindowsBit)
{
    MainWindowSettings::Write("AlwaysOnTop", 1);
    CMyBoardWindow board;
    ASSERT_TRUE(board.Create(nullptr));
    EXPECT_FALSE(board.StaysOnTop());
    SendMessage(board.m_hWnd, WM_COMMAND, CMyBoardWindow::kToggleFromOutside, 0);
    EXPECT_TRUE(board.StaysOnTop());
    EXPECT_EQ(MainWindowSettings::Read("AlwaysOnTop", 0), 3);
    SendMessage(board.m_hWnd, WM_COMMAND, CMyBoardWindow::kStayOnTop, 0);
    EXPECT_EQ(MainWindowSettings::Read("AlwaysOnTop", 0), 1);
}

namespace {

// A kind-5 dialog as the panel sees one: a child window of the panel, its reloads counted.
class PageDialog : public IHtmlDialog {
public:
    int reloads = 0;
    HWND page = nullptr;
    bool Create(HWND parent) override
    {
        page = CreateWindowEx(0, WC_STATIC, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        return page != nullptr;
    }
    HWND Window() const override { return page; }
    bool IsReady() const override { return true; }
    void SetStartAddress(const std::string&) override {}
    void SetStartPageFlag() override {}
    void NavigateOnce() override { ++reloads; }
    void Navigate(const std::string&) override {}
    void ShowDialog() override {}
    void Show(bool) override {}
    void Reset() override {}
    void ExecScript(const std::u16string&) override {}
    void SubmitLogin(const std::string&) override {}
    void LoginWithAccount(const std::string&, const std::string&) override {}
    void SetClientSize(int, int) override {}
    void SetSize(int, int) override {}
    void CloseConfirmBox() override {}
    void AddBoxList(long, const std::string&) override {}
};

} // namespace

TEST_F(Panels, TheCommentPanelReloadsOnRefreshBelowItsHeader)
{
    auto owned = std::make_unique<PageDialog>();
    PageDialog* dialog = owned.get();
    CMyCommentWindow comments(std::move(owned));
    ASSERT_TRUE(comments.Create(host));
    for (int press = 0; press < 2; ++press)
        SendMessage(comments.m_hWnd, WM_COMMAND, CMyCommentWindow::kRefresh, 0);
    EXPECT_EQ(dialog->reloads, 2);
    for (auto [width, height] : {std::pair{200, 150}, {256, 181}}) {
        comments.SetSize(width, height);
        RECT r;
        GetWindowRect(dialog->page, &r);
        MapWindowPoints(nullptr, comments.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.top, 26); // the header strip
        EXPECT_EQ(r.bottom, height);
        EXPECT_EQ(r.right, width);
    }
}

TEST_F(Panels, TheLoginFieldHandsTabAndEnterToItsParent)
{
    HWND edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, host, nullptr, nullptr, nullptr);
    CMyEdit field;
    ASSERT_TRUE(field.SubclassWindow(edit));
    for (WPARAM key : {WPARAM('a'), WPARAM(VK_TAB), WPARAM('b'), WPARAM(VK_RETURN)})
        SendMessage(edit, WM_CHAR, key, 1);
    Pump();
    EXPECT_EQ(g_chars, (std::vector<WPARAM>{VK_TAB, VK_RETURN}));
    char text[16] = "";
    GetWindowText(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), "ab");
    DestroyWindow(edit);
}
