// The main window without a server: its creation and skin, its place kept in the settings, the
// hit test, drags and sizing, the commands and messages that need no sign-in, the tray icon and
// its menu, and the program itself in a session of its own.

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/tests/ServiceNowhere.h>
#include <tests/support/PictureFolder.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/NotiStandIns.h>

#include <platform/base/Tick.h>
#include <platform/registry/Registry.h>
#include <platform/shell/Shell.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/Icon.h>
#include <platform/user/Injection.h>
#include <platform/user/Menu.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <shared/channels/ZuntChannels.h>
#include <shared/skin/CMyMenu.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/Pump.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

constexpr DWORD kPatienceMs = 20000;

bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kPatienceMs); }

bool Logged(const std::string& entry)
{
    const auto& log = StandInLog();
    return std::find(log.begin(), log.end(), entry) != log.end();
}

int Setting(const char* name, int fallback = -1)
{
    DWORD value = 0, type = 0, size = sizeof value;
    if (SHGetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, &type, &value, &size) != ERROR_SUCCESS)
        return fallback;
    return static_cast<int>(value);
}

void SetSetting(const char* name, int value)
{
    DWORD v = static_cast<DWORD>(value);
    SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name, REG_DWORD, &v, sizeof v);
}

void ClearWindowSettings()
{
    noti_test::PointTheServiceNowhere();
    for (const char* name : {"MainWindowX", "MainWindowY", "MainWindowHeight", "AlwaysOnTop", "MiniSnabberState",
                             "BoardWindowState", "AutoLogin"})
        SHDeleteValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, name);
}

// The desktop tool, run while this thread keeps answering its windows.
int Tool(std::vector<std::string> args)
{
    args.insert(args.begin(), DESKTOP_TOOL);
    testsupport::ChildProcess tool(args);
    return tool.WaitPumping();
}

RECT RectOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Clicks the item of the tray menu at `row` (item rows of 16 pixels, separators of 8 above it)
// once the menu is open; runs beside the thread that runs the menu.
class MenuClicker {
public:
    MenuClicker(int item_offset) : m_thread([this, item_offset] { Run(item_offset); }) {}
    ~MenuClicker() { m_thread.join(); }
    std::atomic<bool> clicked{false};

private:
    void Run(int item_offset)
    {
        for (int i = 0; i < 4000 && !clicked; ++i) {
            if (HWND menu = FindWindow(kPopupMenuClass, nullptr); menu && IsWindowVisible(menu)) {
                RECT r = RectOf(menu);
                std::string command = std::string(DESKTOP_TOOL) + " click " + std::to_string(r.left + 20) + " " +
                                      std::to_string(r.top + item_offset);
                clicked = std::system(command.c_str()) == 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::thread m_thread;
};

// The picture of the popup menu once it has painted, taken beside the thread that runs it (and a
// screenshot, tray-menu.png in the build folder); the menu is closed with Escape afterwards.
class MenuPicture {
public:
    MenuPicture() : m_thread([this] { Run(); }) {}
    ~MenuPicture() { Join(); }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    desktop::Image image;
    std::atomic<bool> taken{false};

private:
    static COLORREF At(const desktop::Image& image, int x, int y)
    {
        const std::uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    void Run()
    {
        HWND menu = nullptr;
        for (int i = 0; i < 4000 && !menu; ++i) {
            if (HWND found = FindWindow(kPopupMenuClass, nullptr); found && IsWindowVisible(found))
                menu = found;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Painted once the first and the last item carry an item's face.
        auto face = [](COLORREF c) { return c == CMyMenu::kFace || c == CMyMenu::kSelectedFace; };
        for (int i = 0; menu && i < 4000 && !taken; ++i) {
            desktop::Image shot;
            if (desktop::CaptureWindow(menu, &shot) && shot.height > 2 && face(At(shot, 2, 2)) &&
                face(At(shot, 2, shot.height - 2))) {
                image = std::move(shot);
                taken = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (taken)
            (void)std::system((std::string(DESKTOP_TOOL) + " screenshot " + testsupport::PictureFolder() + "/tray-menu.png").c_str());
        if (menu)
            desktop::PressKey(VK_ESCAPE);
    }
    std::thread m_thread;
};

// Pixels that are neither of the menu's faces nor the selected item's frame: the label's ink.
std::vector<bool> InkOf(const std::vector<std::uint32_t>& pixels)
{
    std::vector<bool> ink;
    for (std::uint32_t p : pixels) {
        const COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        ink.push_back(c != CMyMenu::kFace && c != CMyMenu::kSelectedFace && c != CMyMenu::kSelectedFrame);
    }
    return ink;
}

// The ink of `label` as CMyMenu draws it given as item data, in a rectangle of the given size.
std::vector<bool> ReferenceInk(const char* label, bool is_default, int width, int height)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    HGDIOBJ old_font = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(hdc, RGB(0, 0, 0));
    DRAWITEMSTRUCT item{ODT_MENU, 0, 1, ODA_DRAWENTIRE, is_default ? static_cast<UINT>(ODS_DEFAULT) : 0u, nullptr, hdc,
                        RECT{0, 0, width, height}, reinterpret_cast<ULONG_PTR>(label)};
    CMyMenu().DrawItem(&item);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = GetPixel(hdc, x, y);
            pixels[static_cast<size_t>(y) * width + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    SelectObject(hdc, old_font);
    SelectObject(hdc, old);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    return InkOf(pixels);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        ClearWindowSettings();
        StandInLog().clear();
    }
    void TearDown() override
    {
        if (m_window.m_hWnd)
            m_window.DestroyWindow();
        ClearWindowSettings();
    }
    CMyMainWindow m_window;
};

TEST_F(MainWindowTest, AFirstStartOpensSignedOutAtTheDefaultPlaceWithItsTrayIcon)
{
    ASSERT_TRUE(m_window.CreateMainWindow());
    EXPECT_EQ(RectOf(m_window), (RECT{10, 10, 290, 365}));
    EXPECT_TRUE(IsWindowVisible(m_window));
    EXPECT_TRUE(m_window.LoginPanel().IsVisible());
    EXPECT_FALSE(m_window.SignedIn());
    for (UINT always : {2001u, 2002u, 2003u, 2004u})
        EXPECT_TRUE(IsWindowVisible(*m_window.Button(always))) << always;
    for (UINT signed_in : {1101u, 1102u, 2005u, 2010u, 2021u, 2023u})
        EXPECT_FALSE(IsWindowVisible(*m_window.Button(signed_in))) << signed_in;
    EXPECT_TRUE(m_window.MiniBar().IsVisible());
    EXPECT_TRUE(m_window.TimerRunning(CMyMainWindow::kUsageUploadTimer));
    // The program's icon, small and big, with an image for each use.
    const auto icon = reinterpret_cast<HICON>(SendMessage(m_window, WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(SendMessage(m_window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(icon));
    for (int side : {16, 32, 48}) {
        IconImage image;
        ASSERT_TRUE(GetIconImage(icon, side, &image)) << side;
        EXPECT_EQ(image.width, side);
        // The bell's white at the middle, the header's blue beside it, clear corners.
        EXPECT_EQ(image.argb[static_cast<std::size_t>(side / 2) * side + side / 2], 0xFFFFFFFFu) << side;
        const std::uint32_t beside = image.argb[static_cast<std::size_t>(side / 2) * side + side / 6];
        EXPECT_EQ(beside >> 24, 0xFFu) << side;
        EXPECT_GT(static_cast<int>(beside & 0xFF), static_cast<int>((beside >> 16) & 0xFF) + 0x40) << side;
        EXPECT_EQ(image.argb[0] >> 24, 0u) << side;
    }
    // Without automatic sign-in the first thing is the update check.
    EXPECT_TRUE(Pump([] { return Logged("Update.Run"); }));

    std::vector<shell::TrayIcon> icons = shell::TrayIcons();
    auto mine = std::find_if(icons.begin(), icons.end(),
                             [&](const auto& icon) { return icon.hwnd == m_window.TrayIcon().m_hWnd; });
    ASSERT_NE(mine, icons.end());
    EXPECT_EQ(mine->tip, CTrayIcon::kTip);
    EXPECT_EQ(mine->callback, CTrayIcon::kCallbackMessage);
    EXPECT_EQ(mine->width, 16);
    m_window.DestroyWindow();
    icons = shell::TrayIcons();
    EXPECT_TRUE(std::none_of(icons.begin(), icons.end(), [&](const auto& icon) { return icon.id == CTrayIcon::kIconId; }));
}

TEST_F(MainWindowTest, ThePlaceIsKeptAndBroughtBackInsideTheWorkArea)
{
    // The default session: 1280 x 1024, the work area 30 pixels short at the bottom.
    struct Case {
        int x, y, height;
        RECT expected;
    } cases[] = {
        {300, 200, 400, {300, 200, 580, 600}},
        {5000, 4000, 355, {1000, 639, 1280, 994}}, // a screen that shrank, a monitor that went
        {-900, 20, 355, {0, 20, 280, 375}},
        {100, 100, 100, {100, 100, 380, 285}},     // never lower than the sizing allows
    };
    for (const Case& c : cases) {
        SetSetting("MainWindowX", c.x);
        SetSetting("MainWindowY", c.y);
        SetSetting("MainWindowHeight", c.height);
        CMyMainWindow window;
        ASSERT_TRUE(window.CreateMainWindow());
        EXPECT_EQ(RectOf(window), c.expected) << c.x << "," << c.y;
        SetWindowPos(window, nullptr, 50, 60, 280, 300, SWP_NOZORDER);
        window.DestroyWindow();
        EXPECT_EQ(Setting("MainWindowX"), 50);
        EXPECT_EQ(Setting("MainWindowY"), 60);
        EXPECT_EQ(Setting("MainWindowHeight"), 300);
    }
}

TEST_F(MainWindowTest, TheHitTestLeavesTheTopRowsAndTheCornerForSizing)
{
    SetSetting("MainWindowX", 100);
    SetSetting("MainWindowY", 100);
    ASSERT_TRUE(m_window.CreateMainWindow());
    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {{100 + 140, 100, HTCLIENT},         {100 + 140, 103, HTCLIENT},
                 {100 + 140, 104, HTCAPTION},        {100 + 275, 100 + 350, HTCLIENT},
                 {100 + 269, 100 + 350, HTCAPTION},  {100 + 140, 100 + 200, HTCAPTION}};
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(m_window, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;

    // A network loss reported meanwhile is acted on at the next mouse movement.
    m_window.SetNetworkState(kNetworkLost);
    EXPECT_EQ(SendMessage(m_window, WM_NCHITTEST, 0, MAKELPARAM(100 + 140, 101)), HTCAPTION);
    EXPECT_EQ(m_window.NetworkState(), kNetworkLossActedOn);
    EXPECT_EQ(m_window.ConnectionState(), kConnectionLost);
}

TEST_F(MainWindowTest, DragsSnapToTheWorkAreaAndTheTopEdgeStopsAtTheMinimumHeight)
{
    SetSetting("MainWindowX", 300);
    SetSetting("MainWindowY", 300);
    ASSERT_TRUE(m_window.CreateMainWindow());
    // Within 10 pixels of the left edge the window snaps to it; at 11 it stays.
    struct Case {
        int left_after;
        int expected;
    } cases[] = {{10, 0}, {11, 11}, {-7, 0}};
    for (const Case& c : cases) {
        RECT r = RectOf(m_window);
        const int x = r.left + 150, y = r.top + 200;
        ASSERT_EQ(Tool({"drag", std::to_string(x), std::to_string(y), std::to_string(x + c.left_after - r.left),
                        std::to_string(y)}),
                  0);
        EXPECT_EQ(RectOf(m_window).left, c.expected) << c.left_after;
    }
    // The top edge dragged far down stops at 185; the width never changes.
    RECT r = RectOf(m_window);
    ASSERT_EQ(Tool({"drag", std::to_string(r.left + 140), std::to_string(r.top + 1), std::to_string(r.left + 150),
                    std::to_string(r.top + 600)}),
              0);
    RECT sized = RectOf(m_window);
    EXPECT_EQ(sized.bottom - sized.top, CMyMainWindow::kMinimumHeight);
    EXPECT_EQ(sized.bottom, r.bottom);
    EXPECT_EQ(sized.right - sized.left, 280);
}

TEST_F(MainWindowTest, CommandsWithoutASignIn)
{
    SetSetting("AlwaysOnTop", 2); // the billboard's own bit
    ASSERT_TRUE(m_window.CreateMainWindow());
    auto command = [&](UINT id) { return SendMessage(m_window, WM_COMMAND, id, 0); };

    // Always on top pressed twice: bit 1 stays as it was.
    EXPECT_EQ(command(2003), 1);
    EXPECT_TRUE(m_window.AlwaysOnTop());
    EXPECT_EQ(Setting("AlwaysOnTop"), 3);
    EXPECT_EQ(command(2003), 1);
    EXPECT_EQ(Setting("AlwaysOnTop"), 2);

    command(1102);
    EXPECT_TRUE(m_window.Board().IsVisible());
    EXPECT_EQ(Setting("BoardWindowState"), 1);
    command(1102);
    EXPECT_EQ(Setting("BoardWindowState"), 0);

    command(32788);
    EXPECT_FALSE(m_window.MiniBar().IsVisible());
    EXPECT_EQ(Setting("MiniSnabberState"), 0);

    command(2022);
    EXPECT_TRUE(Logged("Comments.NavigateOnce"));
    EXPECT_TRUE(Logged("Comments.Show 1"));
    EXPECT_TRUE(static_cast<CPngPushButton*>(m_window.Button(2022))->GetPushed());
    EXPECT_FALSE(static_cast<CPngPushButton*>(m_window.Button(2021))->GetPushed());

    // The options sheet: the watcher idles while it is open, and OK applies what it wrote.
    SetStandInOptionsResult(true);
    SetSetting("MiniSnabberState", 1);
    command(1101);
    EXPECT_TRUE(Logged("Options.Run"));
    EXPECT_TRUE(m_window.MiniBar().IsVisible());
    EXPECT_EQ(m_window.MiniBar().WatchState(), 0);
    SetStandInOptionsResult(false);

    command(2002);
    EXPECT_TRUE(Pump([&] { return !IsWindowVisible(m_window); }));
    command(32776);
    EXPECT_TRUE(IsWindowVisible(m_window));
}

TEST_F(MainWindowTest, RegisteredMessagesWithoutASignIn)
{
    ASSERT_TRUE(m_window.CreateMainWindow());
    SendMessage(m_window, WMZ_MINISNABBER, 1, 0);
    SendMessage(m_window, WMZ_MINISNABBER, 0, 0);
    EXPECT_TRUE(Logged("Mini.Command 2037 999"));
    EXPECT_TRUE(Logged("Mini.Command 2036 999"));
    SendMessage(m_window, WMZ_MINISNABBERSHOW, 0, 0);
    EXPECT_FALSE(m_window.MiniBar().IsVisible());
    SendMessage(m_window, WMZ_CLOSEMSGBOX, 0, 0);
    EXPECT_TRUE(Logged("Html0.CloseConfirmBox"));
    EXPECT_TRUE(Logged("Html1.CloseConfirmBox"));
    SendMessage(m_window, WMZ_OPENOPTION, 0, 0);
    EXPECT_TRUE(Logged("Options.Run"));
    // Not signed in: no banner, no service number, no box form.
    SendMessage(m_window, WMZ_SHOWALERTMESSAGE, 0, 0);
    EXPECT_EQ(SendMessage(m_window, WMZ_GETZUNTID, 0, 0), 0);
    EXPECT_FALSE(Logged("Html0.ExecScript 0"));
    EXPECT_FALSE(Logged("Html7.ShowDialog"));
    // A scrap while signed out brings the window back and is dropped.
    ShowWindow(m_window, SW_HIDE);
    std::u16string text = u"AddScrappedUrl('http://a/','t')";
    COPYDATASTRUCT data{zunt::kScrapContent, static_cast<DWORD>(text.size() * 2), text.data()};
    SendMessage(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_TRUE(IsWindowVisible(m_window));
    EXPECT_TRUE(m_window.PendingScrap(1).text.empty());
}

TEST_F(MainWindowTest, TheTrayIconBlinksThroughItsFramesAndStopsAtSignOut)
{
    ASSERT_TRUE(m_window.CreateMainWindow());
    CTrayIcon& tray = m_window.TrayIcon();
    EXPECT_EQ(tray.ShownIcon(), 0);
    tray.StartBlink();
    std::vector<int> frames;
    ASSERT_TRUE(Pump([&] {
        if (frames.empty() || frames.back() != tray.ShownIcon())
            if (tray.ShownIcon() != 0)
                frames.push_back(tray.ShownIcon());
        return frames.size() >= 7;
    }));
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 4, 5, 4, 3, 2}));
    SendMessage(m_window, WM_COMMAND, CTrayIcon::kSignOut, 0);
    EXPECT_FALSE(tray.Blinking());
    EXPECT_EQ(tray.ShownIcon(), 0);
}

// A blink runs a frame every 300 ms for ten seconds, then rests on the waiting icon (1), not the
// normal one. The frames' spacing is read as the median of what was seen, which a busy machine
// can only make later, never earlier.
TEST_F(MainWindowTest, TheTrayIconBlinksEvery300MsForTenSecondsAndRestsOnTheWaitingIcon)
{
    ASSERT_TRUE(m_window.CreateMainWindow());
    CTrayIcon& tray = m_window.TrayIcon();
    const auto start = std::chrono::steady_clock::now();
    tray.StartBlink();
    std::vector<std::chrono::steady_clock::time_point> changes;
    int last = tray.ShownIcon();
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            if (tray.ShownIcon() != last) {
                last = tray.ShownIcon();
                changes.push_back(std::chrono::steady_clock::now());
            }
            return !tray.Blinking();
        },
        20000));
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    const auto length = ms(std::chrono::steady_clock::now() - start);
    EXPECT_GE(length, 10000);
    EXPECT_LT(length, 12000);
    EXPECT_EQ(tray.ShownIcon(), 1);
    ASSERT_GT(changes.size(), 10u);
    std::vector<long long> gaps;
    for (std::size_t i = 1; i + 1 < changes.size(); ++i) // the last change is the rest
        gaps.push_back(ms(changes[i] - changes[i - 1]));
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], 280);
    EXPECT_LE(gaps[gaps.size() / 2], 450);
}

// The window comes back from the tray on the icon's double click only: a single click, whose
// button-up comes first in a double click as well, leaves it where it is.
TEST_F(MainWindowTest, OnlyADoubleClickOnTheTrayIconBringsTheWindowBack)
{
    ASSERT_TRUE(m_window.CreateMainWindow());
    const std::string owner = std::to_string(reinterpret_cast<uintptr_t>(m_window.TrayIcon().m_hWnd));
    const struct {
        const char* click;
        bool restores;
    } cases[] = {{"left", false}, {"double", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        ShowWindow(m_window, SW_HIDE);
        ASSERT_EQ(Tool({"tray-click", owner, c.click}), 0);
        if (c.restores) {
            EXPECT_TRUE(Pump([&] { return IsWindowVisible(m_window) != FALSE; }));
        } else {
            testsupport::PumpUntil([] { return false; }, 500);
            EXPECT_FALSE(IsWindowVisible(m_window));
        }
    }
}

TEST_F(MainWindowTest, TheTrayMenuFromAnInjectedRightClickReachesTheMainWindow)
{
    ASSERT_TRUE(m_window.CreateMainWindow());
    UINT sign_in = 0, sign_out = 0, mini = 0, default_item = 0;
    m_window.TrayIcon().OnMenuShown([&](HMENU menu) {
        default_item = GetMenuDefaultItem(menu, FALSE, 0);
        sign_in = GetMenuState(menu, CTrayIcon::kSignIn, MF_BYCOMMAND);
        sign_out = GetMenuState(menu, CTrayIcon::kSignOut, MF_BYCOMMAND);
        mini = GetMenuState(menu, CTrayIcon::kMiniBar, MF_BYCOMMAND);
    });
    m_window.MiniBar().SetWatchState(1);
    {
        MenuClicker clicker(8); // the first item, "미니스내버"
        std::string owner = std::to_string(reinterpret_cast<uintptr_t>(m_window.TrayIcon().m_hWnd));
        ASSERT_EQ(Tool({"tray-click", owner, "right"}), 0);
        ASSERT_TRUE(Pump([&] { return Logged("Mini.Show 0"); }));
    }
    EXPECT_EQ(default_item, static_cast<UINT>(CTrayIcon::kOpen)); // "알림이 열기", drawn bold
    EXPECT_TRUE(sign_out & MF_GRAYED); // signed out: "로그아웃" greyed
    EXPECT_FALSE(sign_in & MF_GRAYED);
    EXPECT_TRUE(mini & MF_CHECKED);
    EXPECT_EQ(Setting("MiniSnabberState"), 0);
    EXPECT_EQ(m_window.MiniBar().WatchState(), 1); // given back after the menu

    // A double click brings the window back from the tray.
    ShowWindow(m_window, SW_HIDE);
    std::string owner = std::to_string(reinterpret_cast<uintptr_t>(m_window.TrayIcon().m_hWnd));
    ASSERT_EQ(Tool({"tray-click", owner, "double"}), 0);
    EXPECT_TRUE(Pump([&] { return IsWindowVisible(m_window) != FALSE; }));
}

// The tray menu as the member sees it: each item's rectangle holds its label's ink, where CMyMenu
// puts it for that label, though the tray menu's items carry no item data; the mini bar's item,
// checked while the bar shows, carries a smooth tick at its right end, and no other item does.
TEST_F(MainWindowTest, TheTrayMenuShowsEachItemsLabel)
{
    ASSERT_TRUE(m_window.CreateMainWindow());
    ASSERT_TRUE(m_window.MiniBar().IsVisible());
    MenuPicture picture;
    const std::string owner = std::to_string(reinterpret_cast<uintptr_t>(m_window.TrayIcon().m_hWnd));
    ASSERT_EQ(Tool({"tray-click", owner, "right"}), 0);
    ASSERT_TRUE(Pump([&] { return picture.taken.load(); }));
    picture.Join();
    const desktop::Image& shot = picture.image;
    const struct {
        const char* label; // null: a separator
        bool is_default;
        bool checked;
    } rows[] = {{"미니스내버", false, true}, {nullptr, false, false}, {"도움말 보기", false, false},
                {nullptr, false, false},     {"로그인", false, false}, {"로그아웃", false, false},
                {nullptr, false, false},     {"환경설정", false, false}, {"알림이 열기", true, false},
                {"끝내기", false, false}};
    // The tick's box, as the item's right end holds it.
    const int box_left = shot.width - CMyMenu::kCheckRight - CMyMenu::kCheckSize;
    const int box_top = (CMyMenu::kItemHeight - CMyMenu::kCheckSize) / 2;
    int top = 0;
    for (const auto& row : rows) {
        if (!row.label) {
            top += kMenuSeparatorHeight;
            continue;
        }
        SCOPED_TRACE(row.label);
        ASSERT_LE(top + CMyMenu::kItemHeight, shot.height);
        std::vector<std::uint32_t> item;
        for (int y = top; y < top + CMyMenu::kItemHeight; ++y)
            for (int x = 0; x < shot.width; ++x)
                item.push_back(shot.pixels[static_cast<size_t>(y) * shot.width + x]);
        const std::vector<bool> ink = InkOf(item);
        const std::vector<bool> expected = ReferenceInk(row.label, row.is_default, shot.width, CMyMenu::kItemHeight);
        int inked = 0, differing = 0;
        // The tick, read in its box by thirds: none at the top left, where a tick has no stroke,
        // some at the middle left, the bottom middle and the top right that its strokes join; and
        // shades between the face and the ink on its slopes.
        int thirds[3][3] = {}, shades = 0, marked = 0;
        for (int y = 0; y < CMyMenu::kItemHeight; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const size_t i = static_cast<size_t>(y) * shot.width + x;
                const bool in_box = x >= box_left && x < box_left + CMyMenu::kCheckSize && y >= box_top &&
                                    y < box_top + CMyMenu::kCheckSize;
                if (in_box && ink[i]) {
                    thirds[(y - box_top) * 3 / CMyMenu::kCheckSize][(x - box_left) * 3 / CMyMenu::kCheckSize]++;
                    marked++;
                    shades += (item[i] & 0xFF) > 0x20 && (item[i] & 0xFF) < 0xE0;
                }
                if (in_box && row.checked)
                    continue;
                inked += expected[i];
                differing += ink[i] != expected[i];
            }
        EXPECT_GT(inked, 40);
        // Anti-aliased edges over the selected face may round to the face itself.
        EXPECT_LE(differing, inked / 10);
        if (row.checked) {
            EXPECT_EQ(thirds[0][0], 0);
            EXPECT_GT(thirds[1][0], 0);
            EXPECT_GT(thirds[2][1], 0);
            EXPECT_GT(thirds[0][2], 0);
            EXPECT_GT(shades, 2);
        } else {
            EXPECT_EQ(marked, 0);
        }
        top += CMyMenu::kItemHeight;
    }
    EXPECT_EQ(top, shot.height);
}

// The program in the test's session: its window and tray icon on the screen, its place kept
// over a restart and brought back when the screen shrinks, and the tray menu's quit.
TEST(NotifierProgram, ShowsItsWindowAndTrayIconAndKeepsItsPlace)
{
    // Kernel objects of its own: a notifier made inside this test program may hold the mutex.
    const std::vector<std::string> objects = {"ZUNT_KERNEL_OBJECTS=" + testsupport::SessionRoot() + "/program-objects"};
    // The program checks for updates as it starts, on its window's thread: the settings point the
    // update host at a closed port too, which answers at once.
    ClearWindowSettings();
    auto wait_window = [] {
        HWND found = nullptr;
        Pump([&] {
            found = FindWindow(zunt::kNotifierWindowClass, nullptr);
            return found && IsWindowVisible(found) && !shell::TrayIcons().empty();
        });
        return found;
    };
    {
        testsupport::ChildProcess program({NOTIFIER_PROGRAM}, objects);
        HWND hwnd = wait_window();
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(RectOf(hwnd), (RECT{10, 10, 290, 365}));
        ASSERT_EQ(Tool({"screenshot", testsupport::PictureFolder() + "/notifier-signed-out.png"}), 0);
        ASSERT_EQ(Tool({"drag", "160", "200", "550", "490"}), 0);
        EXPECT_EQ(RectOf(hwnd), (RECT{400, 300, 680, 655}));
        // "끝내기", the last item: six items of 16 and three separators of 8 above it.
        MenuClicker clicker(6 * 16 + 3 * 8 + 8);
        ASSERT_EQ(Tool({"tray-click", "class:ZuntTrayIconWnd", "right"}), 0);
        // The program ends under the click, so the tool's own answer tells nothing.
        EXPECT_EQ(program.WaitPumping(), 0);
    }
    EXPECT_EQ(Setting("MainWindowX"), 400);
    {
        testsupport::ChildProcess program({NOTIFIER_PROGRAM}, objects);
        HWND hwnd = wait_window();
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(RectOf(hwnd), (RECT{400, 300, 680, 655}));
        PostMessage(hwnd, WM_QUIT, 0, 0);
        EXPECT_EQ(program.WaitPumping(), 0);
    }
    desktop::SetSetting("screen", "800x600");
    desktop::SetSetting("work-area", "0,0,800,570");
    {
        testsupport::ChildProcess program({NOTIFIER_PROGRAM}, objects);
        HWND hwnd = wait_window();
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(RectOf(hwnd), (RECT{400, 215, 680, 570}));
        PostMessage(hwnd, WM_QUIT, 0, 0);
        EXPECT_EQ(program.WaitPumping(), 0);
    }
    desktop::SetSetting("screen", "");
    desktop::SetSetting("work-area", "");
    ClearWindowSettings();
}

} // namespace
