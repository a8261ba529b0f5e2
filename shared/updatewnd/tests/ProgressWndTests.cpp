// The progress window: its percent (in 64 bits), its title, the cancel through Esc in the pump,
// and the position it keeps; one picture of it for a person to look at.

#include <shared/updatewnd/CUpdateProgressWnd.h>
#include <tests/support/PictureFolder.h>

#include <platform/framework/App.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/FreshSession.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>

#include <string>

using namespace win;

namespace {

constexpr char kTitle[] = "준트스내버 업데이트 중 ...";

std::string Title(HWND hwnd)
{
    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

class ProgressWndTest : public ::testing::Test {
protected:
    // The registry key and profile name chosen here are where the window reads and writes Settings
    // X and Y, so these tests use this program's own profile.
    void SetUp() override
    {
        testsupport::SessionRoot();
        app.SetRegistryKey("ZuntProgressTests");
        app.SetProfileName("ZuntUpdater");
    }
    fw::App app;
};

// Multiplying 25,000,000 by 100 gives 2.5e9, past the 2^31 limit of a 32-bit int, so the 50 MB
// case checks that Percent works in 64 bits.
TEST(ProgressPercent, RoundsAndKeepsLargeSums)
{
    struct Case {
        LONGLONG lower, upper, position;
        int percent;
    } cases[] = {
        {0, 600, 300, 50},
        {0, 600, 299, 50}, // 49.83 rounds up
        {0, 600, 600, 100},
        {0, 0, 0, 0},      // no files
        {0, 50'000'000, 25'000'000, 50}, // past 21 MB, where 32-bit products overflow
        {0, 6'000'000'000LL, 1'500'000'000LL, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUpdateProgressWnd::Percent(c.lower, c.upper, c.position), c.percent)
            << c.lower << ".." << c.upper << " at " << c.position;
}

TEST_F(ProgressWndTest, TitleShowsThePercentAndTheBarFollows)
{
    CUpdateProgressWnd window(nullptr, kTitle, true);
    ASSERT_TRUE(IsWindow(window.m_hWnd));
    EXPECT_TRUE(IsWindowVisible(window.m_hWnd));
    window.SetProgressRange(0, 600, 1);
    // SetProgressPos returns the position it replaces: the first call answers the initial 0, and
    // the next one answers the 300 set here.
    EXPECT_EQ(window.SetProgressPos(300), 0);
    // The percent appears in brackets after the constructor's title text: 300 of 600 shows [50%].
    EXPECT_EQ(Title(window.m_hWnd), std::string(kTitle) + " [50%]");
    HWND bar = GetDlgItem(window.m_hWnd, CUpdateProgressWnd::kBarId);
    // With a range that fits in 32 bits, the bar holds the position unscaled.
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 300);
    EXPECT_EQ(window.SetProgressPos(600), 300);

    // A 6 GB range is scaled into the bar's 32 bits, and its percent stays right.
    window.SetProgressRange(0, 6'000'000'000LL, 1);
    window.SetProgressPos(3'000'000'000LL);
    EXPECT_EQ(Title(window.m_hWnd), std::string(kTitle) + " [50%]");
    // Whatever shift is chosen, the shifted 3,000,000,000 is half the shifted 6,000,000,000, so
    // the check compares with half the bar's own range instead of a fixed number.
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), SendMessage(bar, PBM_GETRANGE, FALSE, 0) / 2);
}

TEST_F(ProgressWndTest, EscapeInThePumpCancelsOnce)
{
    CUpdateProgressWnd window(nullptr, kTitle, true);
    // WM_NULL is posted after the Esc so the queue holds something past it; whether it is still
    // queued shows where the pump stopped.
    PostMessage(window.m_hWnd, WM_CHAR, VK_ESCAPE, 0);
    PostMessage(window.m_hWnd, WM_NULL, 0, 0);
    window.PumpMessages(false);
    EXPECT_FALSE(window.IsCancelled()); // Esc counts only when the run allows it

    PostMessage(window.m_hWnd, WM_CHAR, VK_ESCAPE, 0);
    PostMessage(window.m_hWnd, WM_NULL, 0, 0);
    window.PumpMessages(true);
    EXPECT_TRUE(window.IsCancelled());
    EXPECT_FALSE(IsWindowVisible(window.m_hWnd));
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)); // the pump stopped at the cancel
    window.PumpMessages(true);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)); // and returns at once after it
    // The leftover messages are drained so that a later pump does not find them.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(ProgressWndTest, TheCancelButtonCancels)
{
    CUpdateProgressWnd window(nullptr, kTitle, true);
    // The button's click arrives as WM_COMMAND with the control id in the low word of wParam and
    // notification 0.
    SendMessage(window.m_hWnd, WM_COMMAND, CUpdateProgressWnd::kCancelId, 0);
    EXPECT_TRUE(window.IsCancelled());
}

TEST_F(ProgressWndTest, KeepsItsPositionAndCentresOneOffTheScreen)
{
    RECT rect;
    {
        // Leaving this scope destroys the window with saving on, and the next window relies on
        // that to find 40, 50 in the profile.
        CUpdateProgressWnd window(nullptr, kTitle, true);
        SetWindowPos(window.m_hWnd, nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    {
        CUpdateProgressWnd window(nullptr, kTitle, true);
        GetWindowRect(window.m_hWnd, &rect);
        EXPECT_EQ(rect.left, 40);
        EXPECT_EQ(rect.top, 50);
    }
    // An X of 5000 written straight into the profile puts the stored position off the screen, so
    // the next window must centre itself horizontally.
    app.WriteProfileInt("Settings", "X", 5000);
    CUpdateProgressWnd window(nullptr, kTitle, true);
    // With saving off, this window's centred position does not replace the stored one when it
    // goes.
    window.SetSavePosition(false);
    GetWindowRect(window.m_hWnd, &rect);
    // On a 1920-pixel screen, for example, a window 400 pixels wide is expected at (1920 - 400) /
    // 2 = 760.
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2);
}

TEST_F(ProgressWndTest, Picture)
{
    CUpdateProgressWnd window(nullptr, kTitle, true);
    window.SetSavePosition(false);
    window.SetMessageText("준트스내버를 업데이트 하는중 입니다.\n\n잠시만 기다려 주세요.");
    window.SetProgressRange(0, 600, 1);
    window.SetProgressPos(240);
    // The pump handles what the changes posted, and UpdateWindow then paints any invalid part at
    // once, so the capture sees text, bar and title.
    window.PumpMessages(false);
    UpdateWindow(window.m_hWnd);
    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(window.m_hWnd, &image));
    std::string error;
    // WritePng's error text is printed next to the failure when the file cannot be written.
    EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/progress_window.png", image, &error)) << error;
}

} // namespace
