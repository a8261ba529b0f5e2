// The non-client frame: the client area its style leaves, hit testing, the caption's drag and the
// close box, and children placed in the client area.

#include <platform/kernel/Sync.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace win;

namespace {

// Shared by every window whose procedure is FrameProc. Tests reset closes and holds before they
// count them; size is never reset and always holds the last WM_SIZE seen.
struct Record {
    // The lParam of the last WM_SIZE: client width in the low word and height in the high word. It
    // is compared whole against MAKELPARAM(width, height).
    WPARAM size = 0;
    int closes = 0;
    int holds = 0; // moves, sizes and scroll bar drags begun
};
Record g_record;

// Records a few messages, then always hands every message to DefWindowProc. So the hit testing,
// caption drag and close that the tests check are the default frame's own.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_SIZE)
        g_record.size = static_cast<WPARAM>(lparam);
    if (message == WM_CLOSE)
        ++g_record.closes;
    // WM_ENTERSIZEMOVE counts a move or size loop begun, and WM_VSCROLL counts a scroll bar drag.
    if (message == WM_ENTERSIZEMOVE || message == WM_VSCROLL)
        ++g_record.holds;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

HWND Framed(DWORD style, DWORD ex_style, RECT r, HWND parent = nullptr)
{
    // The class is registered only on the first call, and every later call reuses that result. A
    // failed first registration therefore fails the EXPECT below on every call.
    static bool once = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "FrameTest";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(once);
    // Every framed window is created visible. The rect becomes position and size, so {100, 100,
    // 400, 300} is a 300 x 200 window at 100, 100.
    return CreateWindowEx(ex_style, "FrameTest", "Frame", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parent, nullptr, nullptr, nullptr);
}

// Dispatches everything already queued for this thread without waiting, and returns once the queue
// is empty. Tests call it after injected input so that the posted messages reach the procedures
// before the checks.
void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

} // namespace

TEST(Frame, ClientAreaAdjustWindowRectAndWmSizeAgree)
{
    struct Case {
        DWORD style, ex_style;
        RECT insets; // left, top, right, bottom
    } cases[] = {
        {WS_POPUP, 0, {0, 0, 0, 0}},
        {WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {3, 22, 3, 3}},
        {WS_OVERLAPPEDWINDOW, 0, {4, 23, 4, 4}},
        {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {3, 19, 3, 3}},
        {WS_POPUP | WS_DLGFRAME, WS_EX_CLIENTEDGE, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        RECT outer{100, 100, 400, 300};
        HWND hwnd = Framed(c.style, c.ex_style, outer);
        ASSERT_NE(hwnd, nullptr);
        RECT client;
        GetClientRect(hwnd, &client);
        // For WS_OVERLAPPEDWINDOW, insets {4, 23, 4, 4} give a client of 300 - 8 = 292 by 200 - 27
        // = 173.
        LONG width = 300 - c.insets.left - c.insets.right, height = 200 - c.insets.top - c.insets.bottom;
        EXPECT_EQ(client, (RECT{0, 0, width, height})) << std::hex << c.style;
        RECT adjusted{0, 0, width, height};
        // Going from the client size back through the style must give the same 300 x 200 outer
        // size the window was made with.
        AdjustWindowRectEx(&adjusted, c.style, FALSE, c.ex_style);
        EXPECT_EQ(adjusted.right - adjusted.left, 300) << std::hex << c.style;
        EXPECT_EQ(adjusted.bottom - adjusted.top, 200) << std::hex << c.style;
        // Growing the outer size by 20 each way grows the client by 20 each way: 292 x 173 becomes
        // 312 x 193 in the WM_SIZE that follows.
        SetWindowPos(hwnd, nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(g_record.size, static_cast<WPARAM>(MAKELPARAM(width + 20, height + 20))) << std::hex << c.style;
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        // The client origin on screen is the window's corner moved by the left and top insets,
        // e.g. 104, 123 for the overlapped case.
        EXPECT_EQ(origin, (POINT{100 + c.insets.left, 100 + c.insets.top}));
        DestroyWindow(hwnd);
    }
}

TEST(Frame, HitTestingFindsCaptionBoxesBordersAndChildrenInTheClientArea)
{
    HWND hwnd = Framed(WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST, {200, 200, 500, 400});
    struct Case {
        POINT at;
        LRESULT hit;
    } cases[] = {
        {{260, 210}, HTCAPTION},   {{500 - 4 - 2 - 8, 212}, HTCLOSE}, {{500 - 24 - 8, 212}, HTMINBUTTON},
        {{300, 300}, HTCLIENT},    {{201, 300}, HTLEFT},              {{498, 398}, HTBOTTOMRIGHT},
        {{201, 201}, HTTOPLEFT},   {{600, 300}, HTNOWHERE},
    };
    // Each point is in screen coordinates, packed into lParam. The point 600, 300 lies beyond the
    // window's right edge at 500, so it hits nothing.
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.at.x, c.at.y)), c.hit) << c.at.x << "," << c.at.y;

    // The child's 10, 10 is in the parent's client coordinates. The parent's client origin is 204,
    // 223 (insets 4 and 23), so the child's outer rect runs from 214, 233 and is 50 x 30.
    HWND child = Framed(WS_CHILD | WS_BORDER, 0, {10, 10, 60, 40}, hwnd);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r, (RECT{214, 233, 264, 263}));
    int hit = 0;
    // RouteMouse returns the window under a screen point together with its hit code. A point well
    // inside the child is its client, while the child's own top-left pixel lies on its one-pixel
    // WS_BORDER.
    EXPECT_EQ(desktop::RouteMouse({220, 240}, &hit), child);
    EXPECT_EQ(hit, HTCLIENT);
    EXPECT_EQ(desktop::RouteMouse({214, 233}, &hit), child);
    EXPECT_EQ(hit, HTBORDER);
    DestroyWindow(hwnd);
}

TEST(Frame, TheCaptionDragsTheWindowAndTheCloseBoxClosesIt)
{
    HWND hwnd = Framed(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOPMOST, {300, 300, 500, 400});
    // The press lands in the caption. The window ends up moved by the offset from press to release
    // (50, 40), not by the offset of the intermediate move, so 300, 300 becomes 350, 340.
    ASSERT_TRUE(desktop::MouseButton(WM_LBUTTONDOWN, {350, 310}));
    ASSERT_TRUE(desktop::MouseMove({380, 330}));
    ASSERT_TRUE(desktop::MouseButton(WM_LBUTTONUP, {400, 350}));
    Pump();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r, (RECT{350, 340, 550, 440}));

    // Reset because g_record is shared with the other tests.
    g_record.closes = 0;
    // The point is taken in the moved window: its right edge is 550, and y 350 is 10 below its new
    // top.
    POINT close{550 - 3 - 2 - 8, 350};
    int hit = 0;
    ASSERT_EQ(desktop::RouteMouse(close, &hit), hwnd);
    EXPECT_EQ(hit, HTCLOSE);
    ASSERT_TRUE(desktop::Click(close));
    Pump();
    EXPECT_EQ(g_record.closes, 1);
    // DefWindowProc answers WM_CLOSE by destroying the window, so one close message is all that is
    // needed for the handle to go.
    EXPECT_FALSE(IsWindow(hwnd));
}

// A press on the frame sent by anyone but the pointer (another thread, another process) holds
// nothing: each case would otherwise keep the window in a loop, and the sender waiting, until the
// next real click.
TEST(Frame, APressOnTheFrameSentWithoutTheButtonDownStartsNoMoveSizeOrScrollLoop)
{
    const RECT outer{300, 300, 500, 450};
    // WS_THICKFRAME gives sizing edges and WS_VSCROLL a scroll bar, so that every code in hits
    // below can be found on this frame.
    HWND hwnd = Framed(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VSCROLL, WS_EX_TOPMOST, outer);
    SetScrollRange(hwnd, SB_VERT, 0, 100, FALSE);
    const LRESULT hits[] = {HTCAPTION, HTLEFT, HTBOTTOMRIGHT, HTTOP, HTVSCROLL};
    for (LRESULT want : hits) {
        POINT at{-1, -1};
        // Scans row by row from the outer top-left for the first point whose hit code is the one
        // wanted. at.x stays -1 when none is found, and the assert below reports that.
        for (LONG y = outer.top; y < outer.bottom && at.x < 0; ++y)
            for (LONG x = outer.left; x < outer.right && at.x < 0; ++x)
                if (SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == want)
                    at = {x, y};
        ASSERT_GE(at.x, 0) << want;
        g_record.holds = 0;
        std::atomic<bool> sent{false};
        LRESULT answered = 0;
        // The press comes from another thread, so the window thread gets it as a sent message
        // while no button is down. The call waits at most 1000 ms and returns 0 on a timeout.
        std::thread sender([&] {
            DWORD_PTR result = 0;
            answered = SendMessageTimeout(hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(want),
                                          MAKELPARAM(at.x, at.y), SMTO_NORMAL, 1000, &result);
            if (!answered) // ends a loop that began, so that the failure is reported rather than hung
                desktop::MouseButton(WM_LBUTTONUP, at);
            sent = true;
        });
        // The window belongs to this thread, so the sender's message is handled only while this
        // loop pumps. Without it the send could only time out.
        while (!sent) {
            Pump();
            Sleep(5);
        }
        sender.join();
        // Pumps again after join, so anything posted while the press was handled is dispatched
        // before the record is checked.
        Pump();
        EXPECT_NE(answered, 0) << want;
        EXPECT_EQ(g_record.holds, 0) << want;
        RECT r;
        GetWindowRect(hwnd, &r);
        EXPECT_EQ(r, outer) << want;
    }
    DestroyWindow(hwnd);
}

namespace {

// The button messages ClickProc has seen, client and non-client, in order of arrival. Each case
// clears it.
std::vector<UINT> g_clicks;

LRESULT ClickProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The first range runs from the client left press to the right double click, the second from
    // the non-client left press to the right release.
    if ((message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK) ||
        (message >= WM_NCLBUTTONDOWN && message <= WM_NCRBUTTONUP))
        g_clicks.push_back(message);
    if (message == WM_NCLBUTTONDOWN)
        return 0; // no move loop: the test looks at the messages only
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Registers a class under the given name and class style on every call, ignoring the result, which
// is why each case uses its own name. The popup covers 600..700 by 100..200, so y 110 lies in the
// caption and y 150 in the client.
HWND ClickWindow(const char* cls, UINT style)
{
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = ClickProc;
    wc.lpszClassName = cls;
    RegisterClass(&wc);
    return CreateWindowEx(WS_EX_TOPMOST, cls, "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 600, 100, 100, 100, nullptr,
                          nullptr, nullptr, nullptr);
}

} // namespace

TEST(Frame, DoubleClicksReachClassesThatAskAndEveryCaption)
{
    struct Case {
        const char* cls;
        UINT style;
        POINT at;
        std::vector<UINT> seen;
    } cases[] = {
        {"DoubleClicks", CS_DBLCLKS, {650, 150},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"SingleClicks", 0, {650, 150},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"CaptionClicks", 0, {650, 110},
         {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, WM_NCLBUTTONUP, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP}},
    };
    for (const Case& c : cases) {
        HWND hwnd = ClickWindow(c.cls, c.style);
        g_clicks.clear();
        for (int i = 0; i < 3; ++i) // the third press starts over
            desktop::Click(c.at);
        Pump();
        EXPECT_EQ(g_clicks, c.seen) << c.cls;
        DestroyWindow(hwnd);
    }
}

TEST(Frame, TheCursorIsTheClassCursorInsideAndTheSizingArrowsOnTheEdges)
{
    HWND hwnd = Framed(WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST, {400, 400, 600, 550});
    // The edit sits at client 10, 10. With the parent's client origin at 404, 423, it covers
    // 414..494 by 433..453, which takes in 425, 440.
    ASSERT_NE(CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, hwnd, nullptr, nullptr, nullptr), nullptr);
    struct Case {
        POINT at;
        UINT_PTR cursor;
    } cases[] = {{{425, 440}, IDC_IBEAM}, {{401, 480}, IDC_SIZEWE}, {{598, 548}, IDC_SIZENWSE}, {{500, 549}, IDC_SIZENS}};
    for (const Case& c : cases) {
        // Clears the cursor so that a cursor left over from the previous case cannot pass this
        // one.
        SetCursor(nullptr);
        ASSERT_TRUE(desktop::MouseMove(c.at));
        Pump();
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, c.cursor)) << c.at.x << "," << c.at.y;
    }
    // The frame's class has no cursor: the client area leaves the cursor as it was.
    SetCursor(LoadCursor(nullptr, IDC_CROSS));
    // 550, 500 lies in the frame's client area but clear of the edit. WNDCLASS was zero-filled, so
    // the class has no cursor.
    desktop::MouseMove({550, 500});
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS));
    DestroyWindow(hwnd);
}
