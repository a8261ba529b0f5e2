// Tooltips driven by the injected mouse: the delays, the texts (given, updated, asked for), the
// notifications, buttons, relayed events, tracking and balloon tips.

#include "CommonControlSupport.h"

#include <platform/user/Injection.h>
#include <platform/user/Tooltip.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace win;
using cctest::WaitFor;

namespace {

// The id of the tool added by AddSaveTool; it is the id expected back from TTM_GETCURRENTTOOL,
// TTM_HITTEST and the parent's notices, and the id TTM_UPDATETIPTEXT, TTM_GETTEXT and TTM_DELTOOL
// use to find that tool.
constexpr UINT_PTR kSaveTool = 1;
constexpr int kButtonId = 40;

// Each test gets a parent window, a button inside it and a tooltip owned by the parent. The save
// tool covers client rectangle 10..110 by 10..60 and the button covers 150..250 by 10..60, so
// MoveTo(50, 30) lands on the save tool, MoveTo(200, 30) on the button, and MoveTo(60, 150) on
// neither.
class Tooltips : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = CreateWindowEx(0, WC_BUTTON, "올리기", WS_CHILD | WS_VISIBLE, 150, 10, 100, 50, parent.hwnd(),
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButtonId)), nullptr, nullptr);
        // The button's procedure is kept from before any tool subclasses it, so tests can tell
        // whether it is subclassed and later check that it is restored.
        button_proc = GetWindowLongPtr(button, GWLP_WNDPROC);
        tip = MakeTip(0);
        cctest::Pump();
    }
    void TearDown() override
    {
        DestroyWindow(tip);
        // The cursor is parked near the screen corner so the next test does not start with the
        // mouse resting on a tool.
        desktop::MouseMove({5, 5});
        cctest::Pump();
    }
    HWND MakeTip(DWORD style)
    {
        HWND t = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | style,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent.hwnd(), nullptr,
                                nullptr, nullptr);
        // The delays are in milliseconds. A short initial and reshow delay lets WaitFor see the
        // tip quickly, and a long autopop keeps a shown tip from hiding itself in the middle of a
        // check.
        SendMessage(t, TTM_SETDELAYTIME, TTDT_INITIAL, 20);
        SendMessage(t, TTM_SETDELAYTIME, TTDT_RESHOW, 10);
        SendMessage(t, TTM_SETDELAYTIME, TTDT_AUTOPOP, 20000);
        return t;
    }
    // Builds a tool owned by the parent window. The default rectangle is the save tool's area in
    // parent client coordinates, and the text pointer is stored as given, so LPSTR_TEXTCALLBACK or
    // a caller's buffer can pass through.
    TOOLINFO Info(UINT flags, UINT_PTR id, LPSTR text, RECT rect = {10, 10, 110, 60})
    {
        TOOLINFO info{};
        info.cbSize = sizeof info;
        info.uFlags = flags;
        info.hwnd = parent.hwnd();
        info.uId = id;
        info.rect = rect;
        info.lpszText = text;
        return info;
    }
    bool Add(HWND t, TOOLINFO info) { return SendMessage(t, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)); }
    void AddSaveTool(UINT flags = TTF_SUBCLASS)
    {
        ASSERT_TRUE(Add(tip, Info(flags, kSaveTool, const_cast<LPSTR>("저장합니다"))));
    }
    void AddButtonTool()
    {
        // With TTF_IDISHWND the id is the button's handle and the tool's area is the button
        // itself. TTF_SUBCLASS lets the tip see the button's mouse messages without relaying.
        ASSERT_TRUE(Add(tip, Info(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(button), LPSTR_TEXTCALLBACK)));
    }
    POINT Screen(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(parent.hwnd(), &p);
        return p;
    }
    void MoveTo(int x, int y)
    {
        desktop::MouseMove(Screen(x, y));
        cctest::Pump();
    }
    bool Shown(HWND t) { return IsWindowVisible(t); }
    std::string Text(HWND t)
    {
        char text[256];
        // The tip's window text is the text it currently shows, which is how the tests read
        // callback and updated texts.
        GetWindowText(t, text, sizeof text);
        return text;
    }
    RECT Rect(HWND t)
    {
        RECT r;
        GetWindowRect(t, &r);
        return r;
    }

    cctest::Parent parent{100, 100, 320, 200};
    HWND button = nullptr;
    LONG_PTR button_proc = 0;
    HWND tip = nullptr;
};

} // namespace

TEST_F(Tooltips, ARestingMouseShowsTheTipBelowTheCursorAndLeavingHidesIt)
{
    AddSaveTool();
    MoveTo(50, 30);
    // The tip only appears after the initial delay, so the test polls instead of checking at once.
    ASSERT_TRUE(WaitFor([&] { return Shown(tip); }));
    EXPECT_EQ(Text(tip), "저장합니다");
    POINT cursor = Screen(50, 30);
    RECT r = Rect(tip);
    // The tip's left edge lines up with the cursor, and its top is below the cursor, not on it.
    EXPECT_EQ(r.left, cursor.x);
    EXPECT_GT(r.top, cursor.y);
    // The save tool has its own text, so showing it sends no text request, and exactly one notice
    // has reached the parent so far.
    EXPECT_EQ(parent.notices, (std::vector<cctest::Notice>{{kSaveTool, TTN_SHOW}}));
    TOOLINFO current{};
    current.cbSize = sizeof current;
    EXPECT_TRUE(SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, kSaveTool);

    MoveTo(60, 35); // moving inside the tool keeps the tip
    EXPECT_TRUE(Shown(tip));
    MoveTo(60, 150);
    ASSERT_TRUE(WaitFor([&] { return !Shown(tip); }));
    EXPECT_EQ(parent.Count(TTN_POP), 1);
    // Once the tip pops there is no current tool, so the call fails even with no structure to
    // fill.
    EXPECT_FALSE(SendMessage(tip, TTM_GETCURRENTTOOL, 0, 0));
}

TEST_F(Tooltips, CallbackToolsAskForTheirTextEachTimeAndUpdatesReshapeTheTip)
{
    AddSaveTool();
    AddButtonTool();
    int asked = 0;
    // Only the button tool uses LPSTR_TEXTCALLBACK, so every text request must name the button.
    // The counter goes into the text so each fresh request shows a new number.
    parent.on_notify = [&](NMHDR* header) -> LRESULT {
        if (header->code == TTN_GETDISPINFO) {
            auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
            EXPECT_EQ(header->idFrom, reinterpret_cast<UINT_PTR>(button));
            std::snprintf(info->szText, sizeof info->szText, "사진 올리기 %d", ++asked);
        }
        return 0;
    };
    MoveTo(200, 30);
    ASSERT_TRUE(WaitFor([&] { return Shown(tip) && Text(tip) == "사진 올리기 1"; }));
    MoveTo(50, 30); // over the other tool: the reshow delay, then its text
    ASSERT_TRUE(WaitFor([&] { return Shown(tip) && Text(tip) == "저장합니다"; }));
    MoveTo(200, 30);
    // The second visit reads "2", which shows that the text is requested again each time the
    // tool's tip comes up and is not cached from the first request.
    ASSERT_TRUE(WaitFor([&] { return Shown(tip) && Text(tip) == "사진 올리기 2"; }));

    MoveTo(50, 30);
    ASSERT_TRUE(WaitFor([&] { return Shown(tip) && Text(tip) == "저장합니다"; }));
    int narrow = Rect(tip).right - Rect(tip).left;
    TOOLINFO update = Info(0, kSaveTool, const_cast<LPSTR>("다른 이름으로 저장합니다"));
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&update));
    EXPECT_EQ(Text(tip), "다른 이름으로 저장합니다");
    // The updated text is longer, so the visible tip is resized wider on the spot, without waiting
    // for the mouse to move.
    EXPECT_GT(Rect(tip).right - Rect(tip).left, narrow);
    char buffer[80] = {};
    TOOLINFO read = Info(0, kSaveTool, buffer);
    // 35 is the text's length in bytes if it is held as UTF-8: eleven Hangul syllables at three
    // bytes each plus two spaces.
    EXPECT_EQ(SendMessage(tip, TTM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(&read)), 35);
    EXPECT_STREQ(buffer, "다른 이름으로 저장합니다");
}

TEST_F(Tooltips, AButtonHidesTheTipUntilTheToolIsLeftAndEntered)
{
    AddSaveTool();
    MoveTo(50, 30);
    ASSERT_TRUE(WaitFor([&] { return Shown(tip); }));
    desktop::Click(Screen(50, 30));
    cctest::Pump();
    // After a click the tip stays hidden while the cursor remains on the tool. Leaving the tool
    // and coming back is what allows it to show again.
    EXPECT_FALSE(Shown(tip));
    MoveTo(60, 150);
    MoveTo(50, 30);
    EXPECT_TRUE(WaitFor([&] { return Shown(tip); }));
}

TEST_F(Tooltips, RelayedMouseMessagesDriveToolsThatAreNotSubclassed)
{
    // Without TTF_SUBCLASS the tip sees no mouse messages of its own. The MSG below carries the
    // move in parent client coordinates and the cursor in screen coordinates, as a relayed message
    // needs.
    AddSaveTool(0);
    MoveTo(50, 30); // the parent hears the mouse, the tip only what it is told
    MSG msg{parent.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(50, 30), 0, Screen(50, 30)};
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    EXPECT_TRUE(WaitFor([&] { return Shown(tip); }));
    // Deactivating the tooltip hides a tip that is showing, at once.
    SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    EXPECT_FALSE(Shown(tip));
}

TEST_F(Tooltips, ToolsAreCheckedCountedEnumeratedAndDeleted)
{
    struct Case {
        const char* what;
        TOOLINFO info;
    } refused[] = {
        {"no size", [&] { TOOLINFO i = Info(0, 7, const_cast<LPSTR>("x")); i.cbSize = 0; return i; }()},
        {"no window", [&] { TOOLINFO i = Info(0, 7, const_cast<LPSTR>("x")); i.hwnd = nullptr; return i; }()},
        {"a tool window that is none", Info(TTF_IDISHWND, 12345, const_cast<LPSTR>("x"))},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(Add(tip, c.info)) << c.what;
    AddSaveTool();
    AddButtonTool();
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    // Adding a subclassed window tool replaces the button's window procedure.
    EXPECT_NE(GetWindowLongPtr(button, GWLP_WNDPROC), button_proc); // subclassed
    TOOLINFO second{};
    second.cbSize = sizeof second;
    // Tools are enumerated in the order they were added, so index 1 is the button. Its text reads
    // back as the callback marker, not a string. With two tools, index 2 is out of range.
    ASSERT_TRUE(SendMessage(tip, TTM_ENUMTOOLS, 1, reinterpret_cast<LPARAM>(&second)));
    EXPECT_EQ(second.uId, reinterpret_cast<UINT_PTR>(button));
    EXPECT_EQ(second.lpszText, LPSTR_TEXTCALLBACK);
    EXPECT_FALSE(SendMessage(tip, TTM_ENUMTOOLS, 2, reinterpret_cast<LPARAM>(&second)));
    // Hit testing uses parent client coordinates. (20, 20) lies inside the save tool's rectangle
    // and (20, 150) lies below both tools.
    TTHITTESTINFO hit{parent.hwnd(), {20, 20}, {}};
    EXPECT_TRUE(SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(hit.ti.uId, kSaveTool);
    hit.pt = {20, 150};
    EXPECT_FALSE(SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));

    // Deleting the tool that shows hides its tip; the subclassed window gets its procedure back.
    MoveTo(50, 30);
    ASSERT_TRUE(WaitFor([&] { return Shown(tip); }));
    // A tool is found by its owner window and id. The text is not used for the lookup, so it can
    // be null.
    TOOLINFO save = Info(0, kSaveTool, nullptr);
    SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&save));
    EXPECT_FALSE(Shown(tip));
    TOOLINFO gone = Info(TTF_IDISHWND, reinterpret_cast<UINT_PTR>(button), nullptr);
    SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&gone));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    EXPECT_EQ(GetWindowLongPtr(button, GWLP_WNDPROC), button_proc);
}

TEST_F(Tooltips, DelaysFollowTheAutomaticRule)
{
    struct Case {
        int automatic;
        int initial, autopop, reshow;
    } cases[] = {{100, 100, 1000, 20}, {-1, static_cast<int>(GetDoubleClickTime()),
                                        static_cast<int>(GetDoubleClickTime()) * 10,
                                        static_cast<int>(GetDoubleClickTime()) / 5}};
    for (const Case& c : cases) {
        // The cast keeps -1 as 0xFFFF in the low word. Any other value sets all three delays from
        // it: 100 gives an initial delay of 100, an autopop of 10 × 100 = 1000 and a reshow of 100
        // / 5 = 20. The -1 row expects the same rule applied to the double-click time.
        SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(static_cast<WORD>(c.automatic), 0));
        EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), c.initial) << c.automatic;
        EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), c.autopop) << c.automatic;
        EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), c.reshow) << c.automatic;
    }
}

TEST_F(Tooltips, AReceiverThatPlacesTheTipKeepsItsPlace)
{
    AddSaveTool();
    // Returning TRUE from TTN_SHOW tells the tooltip that the receiver has placed the tip itself,
    // so the screen position 33, 44 set here must not be moved again.
    parent.on_notify = [&](NMHDR* header) -> LRESULT {
        if (header->code != TTN_SHOW)
            return 0;
        SetWindowPos(header->hwndFrom, nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    };
    MoveTo(50, 30);
    ASSERT_TRUE(WaitFor([&] { return Shown(tip); }));
    EXPECT_EQ(Rect(tip).left, 33);
    EXPECT_EQ(Rect(tip).top, 44);
}

TEST_F(Tooltips, TrackingTipsShowWhereTheyAreToldAndIgnoreTheMouse)
{
    HWND balloon = MakeTip(TTS_BALLOON);
    // A tracking tip with TTF_ABSOLUTE puts its top-left corner exactly at the tracked point. The
    // same structure is later used to activate the balloon, because both tools share id 9 and the
    // parent window.
    TOOLINFO track = Info(TTF_TRACK | TTF_ABSOLUTE, 9, const_cast<LPSTR>("마우스 왼쪽 버튼을 누르세요"));
    ASSERT_TRUE(Add(tip, track));
    ASSERT_TRUE(Add(balloon, Info(TTF_TRACK, 9, const_cast<LPSTR>("사진을 끌어다 놓으세요"))));

    SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 380));
    SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&track));
    EXPECT_TRUE(Shown(tip));
    EXPECT_EQ(Rect(tip).left, 300);
    EXPECT_EQ(Rect(tip).top, 380);
    SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(310, 385));
    EXPECT_EQ(Rect(tip).left, 310);
    MoveTo(50, 30);
    MoveTo(60, 150);
    // A tracking tip ignores the mouse entering and leaving tools and stays up, with a current
    // tool, until tracking is turned off.
    EXPECT_TRUE(Shown(tip));
    EXPECT_TRUE(SendMessage(tip, TTM_GETCURRENTTOOL, 0, 0));

    // A balloon puts its stem's tip on the point; its corners are cut round by its region.
    SendMessage(balloon, TTM_TRACKPOSITION, 0, MAKELPARAM(250, 120));
    SendMessage(balloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&track));
    ASSERT_TRUE(Shown(balloon));
    RECT r = Rect(balloon);
    // Without TTF_ABSOLUTE the balloon's stem points up to 250, 120: the window's top sits on the
    // point and its body starts further left.
    EXPECT_EQ(r.top, 120);
    EXPECT_LT(r.left, 250);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(balloon, region), 0);
    // Region coordinates are relative to the balloon window, so the stem's tip is at x = 250 −
    // r.left on the top rows.
    EXPECT_TRUE(PtInRegion(region, 250 - r.left, 1));      // the stem's tip
    EXPECT_FALSE(PtInRegion(region, 0, 0));                 // above the body, left of the stem
    EXPECT_FALSE(PtInRegion(region, r.right - r.left - 1, r.bottom - r.top - 1)); // a round corner
    DeleteObject(region);
    cctest::Pump();
    cctest::SaveWindow(nullptr, "tooltips.png");

    SendMessage(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&track));
    EXPECT_FALSE(Shown(tip));
    DestroyWindow(balloon);
}
