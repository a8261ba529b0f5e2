// The notification area: the record rules, icons of other processes, the strip's layout and
// picture, and the clicks the taskbar delivers.

#include <platform/shell/Shell.h>
#include <platform/user/User.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace win;

namespace {

// Tests the shell's notification area through a hidden popup owner window whose procedure records
// each callback message the shell delivers for its icons. SetUp creates the owner and a solid
// 16×16 icon and clears the record. TearDown deletes identifiers 1 and 2 so no icon outlives its
// test. Record builds the request each test passes to Shell_NotifyIcon, Mine narrows the session's
// icon list to this owner, and PumpUntil dispatches messages until enough callbacks have come in.
// Child processes, the tray helper and the desktop tool, check behaviour across processes.
constexpr UINT kCallback = WM_APP + 1;
// Each entry is the (wparam, lparam) pair of one kCallback message, in arrival order. Tests clear
// it before acting and read it after PumpUntil.
std::vector<std::pair<WPARAM, LPARAM>> g_calls;

// Only kCallback is recorded. Every other message falls through to default handling, so the owner
// still behaves as an ordinary popup.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kCallback) {
        g_calls.emplace_back(wparam, lparam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

class NotifyIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SessionRoot();
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "ShellTestOwner";
        // A later test's registration of the same class may fail because the class exists already.
        // The result is ignored, and creating the window by class name still works.
        RegisterClass(&wc);
        m_hwnd = CreateWindowEx(0, "ShellTestOwner", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // 256 pixels fill the 16×16 icon. TheStripIsDrawnWithItsIcons looks for this same pixel
        // value on the drawn strip.
        m_icon = CreateIconFromPixels(16, 16, std::vector<std::uint32_t>(256, 0xFFD42020).data());
        g_calls.clear();
    }
    void TearDown() override
    {
        // Identifiers 1 and 2 are the only ones the tests add. Deleting one that was never added
        // just returns FALSE, which is ignored here.
        for (UINT id : {1u, 2u}) {
            NOTIFYICONDATA data = Record(id, 0);
            Shell_NotifyIcon(NIM_DELETE, &data);
        }
        DestroyIcon(m_icon);
        DestroyWindow(m_hwnd);
    }
    // Every request carries this owner, the recording callback and the fixture icon. Only the
    // fields named in flags should take effect, which ModifyChangesOnlyWhatItsFlagsName checks.
    NOTIFYICONDATA Record(UINT id, UINT flags, const char* tip = "")
    {
        NOTIFYICONDATA data;
        data.hWnd = m_hwnd;
        data.uID = id;
        data.uFlags = flags;
        data.uCallbackMessage = kCallback;
        data.hIcon = m_icon;
        // After a short tip, strncpy zero-fills up to size − 1 bytes, so the tip ends inside the
        // array.
        std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
        return data;
    }
    // Icons of other processes share the session's list, so the list is filtered by owner window.
    // TrayIcons' order is kept, and the layout test depends on that order.
    std::vector<shell::TrayIcon> Mine()
    {
        std::vector<shell::TrayIcon> mine;
        for (auto& icon : shell::TrayIcons())
            if (icon.hwnd == m_hwnd)
                mine.push_back(icon);
        return mine;
    }
    // Waits for callbacks posted from another process. It drains the queue and sleeps 2 ms until
    // the count is reached or 20 seconds pass. On a timeout g_calls stays short, and the size
    // assertion that follows fails.
    void PumpUntil(size_t calls)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        MSG msg;
        while (g_calls.size() < calls && std::chrono::steady_clock::now() < until) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    HWND m_hwnd = nullptr;
    HICON m_icon = nullptr;
};

TEST_F(NotifyIconTest, RecordRules)
{
    NOTIFYICONDATA full = Record(1, NIF_MESSAGE | NIF_ICON | NIF_TIP, "tip");
    NOTIFYICONDATA other = Record(2, NIF_TIP, "x");
    struct Case {
        DWORD message;
        NOTIFYICONDATA* data;
        BOOL expected;
    } cases[] = {
        {NIM_MODIFY, &full, FALSE}, // not there yet
        {NIM_DELETE, &full, FALSE},
        {NIM_ADD, &full, TRUE},
        {NIM_ADD, &full, FALSE},    // the pair is there already
        {NIM_MODIFY, &full, TRUE},
        {NIM_DELETE, &other, FALSE}, // another identifier of the same window
        {NIM_DELETE, &full, TRUE},
        {NIM_DELETE, &full, FALSE},
        {7, &full, FALSE},           // no such request
    };
    // Each row runs on the state the rows before it left, so the table's order matters. Add
    // succeeds once, modify needs the pair present, and delete succeeds once.
    for (const Case& c : cases)
        EXPECT_EQ(Shell_NotifyIcon(c.message, c.data), c.expected) << c.message;

    // A copy of the full record with only the owner changed to a made-up handle. NIM_ADD refuses
    // it, as it refuses a null record.
    NOTIFYICONDATA foreign = full;
    foreign.hWnd = reinterpret_cast<HWND>(0x7FFF0000);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &foreign));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
}

TEST_F(NotifyIconTest, ModifyChangesOnlyWhatItsFlagsName)
{
    NOTIFYICONDATA add = Record(1, NIF_MESSAGE | NIF_ICON | NIF_TIP, "first");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &add));
    std::vector<std::uint32_t> green(8 * 8, 0xFF20A040);
    HICON small = CreateIconFromPixels(8, 8, green.data());
    // With NIF_ICON alone, the tip "ignored" in this record must not replace the "first" stored by
    // NIM_ADD.
    NOTIFYICONDATA icon_only = Record(1, NIF_ICON, "ignored");
    icon_only.hIcon = small;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &icon_only));
    DestroyIcon(small); // the session keeps its own copy

    auto mine = Mine();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].tip, "first");
    EXPECT_EQ(mine[0].callback, kCallback);
    // The stored picture takes the new icon's 8-pixel width and its first pixel value.
    EXPECT_EQ(mine[0].width, 8);
    EXPECT_EQ(mine[0].pixels.front(), 0xFF20A040u);

    // A tip without a terminator is cut to the record's room.
    NOTIFYICONDATA tip = Record(1, NIF_TIP);
    // Every byte of szTip is filled and none is a terminator, so the shell must stop at the
    // record's room: kNotifyTipChars − 1 characters survive.
    std::memset(tip.szTip, 'a', sizeof tip.szTip);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tip));
    EXPECT_EQ(Mine()[0].tip, std::string(kNotifyTipChars - 1, 'a'));
}

TEST_F(NotifyIconTest, IconsAreRejectedOutsideTheirSizes)
{
    std::vector<std::uint32_t> pixels(300 * 300);
    EXPECT_EQ(CreateIconFromPixels(0, 16, pixels.data()), nullptr);
    EXPECT_EQ(CreateIconFromPixels(16, kMaxIconSide + 1, pixels.data()), nullptr);
    EXPECT_EQ(CreateIconFromPixels(16, 16, nullptr), nullptr);
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(0x1234)));
}

TEST_F(NotifyIconTest, TheAreaGrowsRightToLeftWithItsIcons)
{
    // The taskbar sits on the screen's bottom edge and is 30 pixels tall.
    RECT bar = shell::TaskbarRect();
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_EQ(bar.bottom, screen.bottom);
    EXPECT_EQ(bar.bottom - bar.top, 30);
    // Taken before any icon is added, so the comparison shows the area widening leftwards while
    // its right edge stays put.
    RECT empty = shell::TrayNotifyRect();
    NOTIFYICONDATA one = Record(1, NIF_ICON), two = Record(2, NIF_ICON);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &one));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &two));
    RECT area = shell::TrayNotifyRect();
    EXPECT_EQ(area.right, empty.right);
    EXPECT_LE(area.left, empty.left);
    auto mine = Mine();
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_LT(mine[0].rect.left, mine[1].rect.left); // the first added is leftmost
    for (const auto& icon : mine) {
        EXPECT_GE(icon.rect.left, area.left);
        EXPECT_LE(icon.rect.right, area.right);
        EXPECT_GE(icon.rect.top, bar.top);
        EXPECT_LE(icon.rect.bottom, bar.bottom);
        shell::TrayIcon hit;
        // A point 8 pixels into each icon's rectangle must hit that same icon, so the layout and
        // the hit test agree.
        ASSERT_TRUE(shell::TrayIconAt(POINT{icon.rect.left + 8, icon.rect.top + 8}, &hit));
        EXPECT_EQ(hit.id, icon.id);
    }
    shell::TrayIcon none;
    // 5 pixels from the bar's left edge and 15 down lies away from the notification area, so no
    // icon is found there.
    EXPECT_FALSE(shell::TrayIconAt(POINT{bar.left + 5, bar.top + 15}, &none));
}

TEST_F(NotifyIconTest, TheStripIsDrawnWithItsIcons)
{
    NOTIFYICONDATA add = Record(1, NIF_ICON);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &add));
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // The buffer starts as opaque black, so any pixel the drawing leaves untouched can be told
    // apart.
    std::vector<std::uint32_t> screen(static_cast<size_t>(w) * h, 0xFF000000);
    shell::DrawTaskbar(w, h, screen.data());
    RECT icon = Mine()[0].rect;
    // In the row-major buffer, index (top + 8) * w + left + 8 falls inside the icon and must hold
    // the fixture icon's pixel value.
    EXPECT_EQ(screen[static_cast<size_t>(icon.top + 8) * w + icon.left + 8], 0xFFD42020u);
    RECT bar = shell::TaskbarRect();
    // Column 100 at the middle of the bar must have been painted by the bar itself.
    EXPECT_NE(screen[static_cast<size_t>(bar.top + 15) * w + 100], 0xFF000000u);
    EXPECT_EQ(screen[static_cast<size_t>(bar.top - 1) * w + 100], 0xFF000000u); // the work area is left alone
}

TEST_F(NotifyIconTest, AProcessThatEndsLosesItsIcons)
{
    // The helper adds its icon and then prints "ready" with its window handle in decimal. Reading
    // that line therefore waits until the icon exists.
    testsupport::ChildProcess helper({SHELL_TEST_HELPER});
    unsigned long long handle = 0;
    ASSERT_EQ(std::sscanf(helper.FirstLine().c_str(), "ready %llu", &handle), 1);
    HWND other = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    auto owned_by_other = [&] {
        for (const auto& icon : shell::TrayIcons())
            if (icon.hwnd == other)
                return true;
        return false;
    };
    EXPECT_TRUE(owned_by_other());
    // Right after the helper is killed, its icons must be gone from the list without any message
    // from the helper.
    helper.Kill();
    EXPECT_FALSE(owned_by_other());
}

TEST_F(NotifyIconTest, TheDesktopToolListsAndClicksIcons)
{
    NOTIFYICONDATA add = Record(1, NIF_MESSAGE | NIF_ICON | NIF_TIP, "recorder");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &add));
    // The owner handle, as a decimal string, tells the desktop tool which icon to click.
    std::string owner = std::to_string(reinterpret_cast<uintptr_t>(m_hwnd));

    testsupport::ChildProcess list({DESKTOP_TOOL, "tray"});
    EXPECT_EQ(list.WaitPumping(), 0);
    EXPECT_NE(list.output().find("tip=\"recorder\""), std::string::npos) << list.output();
    // Another picture (a blink) shows as another picture hash.
    const auto picture = [](const std::string& out) { return out.substr(out.find("picture="), 24); };
    HICON other = CreateIconFromPixels(16, 16, std::vector<std::uint32_t>(256, 0xFF20D420).data());
    NOTIFYICONDATA modify = Record(1, NIF_ICON);
    modify.hIcon = other;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &modify));
    testsupport::ChildProcess again({DESKTOP_TOOL, "tray"});
    EXPECT_EQ(again.WaitPumping(), 0);
    ASSERT_NE(again.output().find("picture="), std::string::npos) << again.output();
    EXPECT_NE(picture(again.output()), picture(list.output()));
    // Restores the original picture before the click cases, and before other is destroyed.
    modify.hIcon = m_icon;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &modify));
    DestroyIcon(other);

    // A double click arrives as down, up, double-click, up. The second press is reported as
    // WM_LBUTTONDBLCLK, not as another WM_LBUTTONDOWN.
    struct Case {
        const char* click;
        std::vector<LPARAM> expected;
    } cases[] = {
        {"left", {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"right", {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"double", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        testsupport::ChildProcess tool({DESKTOP_TOOL, "tray-click", owner, c.click});
        EXPECT_EQ(tool.WaitPumping(), 0) << c.click;
        PumpUntil(c.expected.size());
        ASSERT_EQ(g_calls.size(), c.expected.size()) << c.click;
        for (size_t i = 0; i < g_calls.size(); ++i) {
            // wparam carries the icon identifier, 1 here, and lparam carries the mouse message.
            EXPECT_EQ(g_calls[i].first, 1u);
            EXPECT_EQ(g_calls[i].second, c.expected[i]) << c.click << " " << i;
        }
        POINT cursor;
        GetCursorPos(&cursor);
        RECT rect = Mine()[0].rect;
        // The click leaves the cursor at the icon's horizontal centre. For example, an icon
        // spanning 1000 to 1016 leaves it at x = 1008.
        EXPECT_EQ(cursor.x, (rect.left + rect.right) / 2);
    }

    // A plain click at the icon's point is a left click on it.
    g_calls.clear();
    RECT rect = Mine()[0].rect;
    // Clicks 4 pixels inside the icon through the ordinary pointer path rather than the tray
    // command. Only the second call, the release, is checked.
    testsupport::ChildProcess click(
        {DESKTOP_TOOL, "click", std::to_string(rect.left + 4), std::to_string(rect.top + 4)});
    EXPECT_EQ(click.WaitPumping(), 0);
    PumpUntil(2);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].second, static_cast<LPARAM>(WM_LBUTTONUP));
}

} // namespace
