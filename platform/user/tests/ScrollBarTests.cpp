// Scroll bars of windows and the SCROLLBAR control: range, page and position kept in bounds, bars
// that hide when the page covers the range, and the arrows, shaft and thumb driven by the mouse.

#include "CommonControlSupport.h"

#include <platform/user/Injection.h>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using namespace win;
using cctest::WaitFor;

namespace {

WORD Code(WPARAM w) { return LOWORD(w); }

std::vector<WORD> Codes(const std::vector<WPARAM>& scrolls)
{
    std::vector<WORD> codes;
    for (WPARAM w : scrolls)
        codes.push_back(Code(w));
    return codes;
}

class WindowBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ShowScrollBar(parent.hwnd(), SB_BOTH, TRUE));
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 50, 0};
        EXPECT_EQ(SetScrollInfo(parent.hwnd(), SB_VERT, &info, TRUE), 50);
        cctest::Pump();
        parent.scrolls.clear();
    }
    RECT Bar()
    {
        RECT client;
        GetClientRect(parent.hwnd(), &client);
        POINT corner{client.right, client.top};
        ClientToScreen(parent.hwnd(), &corner);
        return {corner.x, corner.y, corner.x + kScrollBarSize, corner.y + client.bottom};
    }
    SCROLLINFO Info()
    {
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(parent.hwnd(), SB_VERT, &info);
        return info;
    }
    cctest::Parent parent{50, 50, 300, 220, "스크롤"};
};

} // namespace

TEST_F(WindowBars, TakeRoomInTheFrameAndKeepThePositionInTheRange)
{
    RECT client;
    GetClientRect(parent.hwnd(), &client);
    RECT window;
    GetWindowRect(parent.hwnd(), &window);
    RECT plain{0, 0, 100, 100};
    AdjustWindowRect(&plain, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE);
    EXPECT_EQ(client.right, window.right - window.left - (plain.right - plain.left - 100) - kScrollBarSize);
    struct Case {
        int pos;
        int expected;
    } cases[] = {{-5, 0}, {400, 400}, {950, 900}, {900, 900}};
    for (const Case& c : cases) {
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, c.pos, 0};
        EXPECT_EQ(SetScrollInfo(parent.hwnd(), SB_VERT, &info, TRUE), c.expected) << c.pos;
        EXPECT_EQ(GetScrollPos(parent.hwnd(), SB_VERT), c.expected) << c.pos;
    }
    // A page that covers the range hides the bar and gives its room to the client area...
    SCROLLINFO all{sizeof all, SIF_PAGE, 0, 0, 1000, 0, 0};
    SetScrollInfo(parent.hwnd(), SB_VERT, &all, TRUE);
    EXPECT_FALSE(GetWindowLong(parent.hwnd(), GWL_STYLE) & WS_VSCROLL);
    RECT wider;
    GetClientRect(parent.hwnd(), &wider);
    EXPECT_EQ(wider.right, client.right + kScrollBarSize);
    EXPECT_EQ(GetScrollPos(parent.hwnd(), SB_VERT), 0);
    // ...unless it is asked to stay, disabled.
    SCROLLINFO stay{sizeof stay, SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 1000, 0, 0};
    SetScrollInfo(parent.hwnd(), SB_VERT, &stay, TRUE);
    EXPECT_TRUE(GetWindowLong(parent.hwnd(), GWL_STYLE) & WS_VSCROLL);
    int low = 1, high = 1;
    EXPECT_TRUE(GetScrollRange(parent.hwnd(), SB_VERT, &low, &high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 999);

    SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(parent.hwnd(), 7, &out));
    EXPECT_FALSE(GetScrollInfo(reinterpret_cast<HWND>(0x7777), SB_VERT, &out));
    EXPECT_EQ(SetScrollInfo(parent.hwnd(), SB_VERT, nullptr, TRUE), 0);
}

TEST_F(WindowBars, ArrowsShaftAndThumbTellTheWindow)
{
    RECT bar = Bar();
    int x = (bar.left + bar.right) / 2;
    desktop::Click({x, bar.bottom - 4}); // the down arrow
    desktop::Click({x, bar.bottom - kScrollBarSize - 6}); // the shaft below the thumb
    cctest::Pump();
    EXPECT_EQ(Codes(parent.scrolls), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
    parent.scrolls.clear();

    // The thumb: a tenth of the shaft long, at 50 of the 900 it can travel.
    int shaft = bar.bottom - bar.top - 2 * kScrollBarSize;
    int thumb = shaft * 100 / 1000;
    int thumb_y = bar.top + kScrollBarSize + (shaft - thumb) * 50 / 900 + thumb / 2;
    desktop::Drag({x, thumb_y}, {x, thumb_y + 60}, 6);
    cctest::Pump();
    ASSERT_GE(parent.scrolls.size(), 3u);
    std::vector<WORD> codes = Codes(parent.scrolls);
    EXPECT_EQ(codes.front(), SB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    int last_track = -1;
    for (WPARAM w : parent.scrolls)
        if (Code(w) == SB_THUMBTRACK) {
            EXPECT_GT(static_cast<int>(HIWORD(w)), last_track);
            last_track = HIWORD(w);
        }
    EXPECT_EQ(HIWORD(parent.scrolls[parent.scrolls.size() - 2]), last_track);
    EXPECT_GT(last_track, 50);
    // The window moves the position itself; the bar left it where it was.
    EXPECT_EQ(Info().nPos, 50);
    cctest::SaveWindow(parent.hwnd(), "scroll-bars.png");
}

std::atomic<int> g_lines_up{0};
WNDPROC g_parent_proc = nullptr;

LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_VSCROLL && LOWORD(wparam) == SB_LINEUP)
        ++g_lines_up;
    return CallWindowProc(g_parent_proc, hwnd, message, wparam, lparam);
}

TEST_F(WindowBars, AHeldArrowRepeatsUntilTheButtonComesUp)
{
    RECT bar = Bar();
    POINT arrow{(bar.left + bar.right) / 2, bar.top + 4};
    g_lines_up = 0;
    g_parent_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(parent.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    std::atomic<bool> done{false};
    // The loop that holds the arrow runs on this thread, so another one works the mouse.
    std::thread mouse([&] {
        desktop::MouseButton(WM_LBUTTONDOWN, arrow);
        for (int i = 0; i < 4000 && g_lines_up < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        desktop::MouseButton(WM_LBUTTONUP, arrow);
        done = true;
    });
    bool ended = WaitFor([&] { return done.load() && !parent.scrolls.empty() && Code(parent.scrolls.back()) == SB_ENDSCROLL; },
                         30000);
    mouse.join();
    EXPECT_TRUE(ended);
    EXPECT_GE(g_lines_up.load(), 4);
    SetWindowLongPtr(parent.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_parent_proc));
}

TEST(ScrollBarControls, TellTheirParentAndAnswerTheirMessages)
{
    cctest::Parent parent{80, 80, 200, 200, "스크롤 막대"};
    HWND bar = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 150, parent.hwnd(),
                              nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 10, 20, 2, 12, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 12);
    EXPECT_EQ(SendMessage(bar, SBM_SETPOS, 30, TRUE), 12);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 19); // the last page starts at 19
    int low = 0, high = 0;
    SendMessage(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
    cctest::Pump();
    RECT r;
    GetWindowRect(bar, &r);
    desktop::Click({r.left + 8, r.top + 4});
    cctest::Pump();
    EXPECT_EQ(Codes(parent.scrolls), (std::vector<WORD>{SB_LINEUP, SB_ENDSCROLL}));
    // Disabled arrows do nothing.
    EnableScrollBar(bar, SB_CTL, ESB_DISABLE_LTUP);
    desktop::Click({r.left + 8, r.top + 4});
    cctest::Pump();
    EXPECT_EQ(parent.scrolls.size(), 2u);
    DestroyWindow(bar);
}

// Any process may send a bar its numbers. A range from INT_MIN to INT_MAX holds more positions
// than an int counts, and a page may be as long as a UINT; the bar keeps the page within the
// range and the position where a whole page fits, and draws itself, whatever it is given.
TEST(ScrollBarControls, ExtremeNumbersAreKeptInBoundsAndDrawn)
{
    constexpr int kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
    constexpr UINT kLongest = std::numeric_limits<UINT>::max();
    struct Case {
        int min, max;
        UINT page;
        int pos;
        int want_max;
        UINT want_page;
        int want_pos;
    } cases[] = {
        {kLow, kHigh, 0, kHigh, kHigh, 0, kHigh},                       // every int a position
        {kLow, kHigh, 0, kLow, kHigh, 0, kLow},
        {kLow, kHigh, kLongest, 0, kHigh, kLongest, kLow + 1},          // a page of all but two
        {kLow, kHigh, 0x80000000u, kHigh, kHigh, 0x80000000u, 0},       // half of them
        {-1, kHigh, 1, kLow, kHigh, 1, -1},
        {kHigh, kLow, kLongest, kLow, kHigh, 1, kHigh},                 // the end before the start
        {kLow, kLow + 10, kLongest, kHigh, kLow + 10, 11, kLow},        // a page longer than the range
        {kHigh - 1, kHigh, 5, 0, kHigh, 2, kHigh - 1},
    };
    cctest::Parent parent{80, 80, 200, 200, "스크롤 막대"};
    ASSERT_TRUE(ShowScrollBar(parent.hwnd(), SB_VERT, TRUE));
    HWND control = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 150,
                                  parent.hwnd(), nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    struct Bar {
        HWND hwnd;
        int which;
    } bars[] = {{control, SB_CTL}, {parent.hwnd(), SB_VERT}};
    for (const Bar& bar : bars)
        for (const Case& c : cases) {
            SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, c.min, c.max, c.page, c.pos, 0};
            EXPECT_EQ(SetScrollInfo(bar.hwnd, bar.which, &info, TRUE), c.want_pos) << bar.which << " " << c.pos;
            cctest::Pump(); // the bar paints with these numbers
            SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
            ASSERT_TRUE(GetScrollInfo(bar.hwnd, bar.which, &out));
            EXPECT_EQ(out.nMin, c.min) << bar.which;
            EXPECT_EQ(out.nMax, c.want_max) << bar.which << " " << c.min;
            EXPECT_EQ(out.nPage, c.want_page) << bar.which << " " << c.min;
            EXPECT_EQ(out.nPos, c.want_pos) << bar.which << " " << c.min;
        }
    DestroyWindow(control);
}
