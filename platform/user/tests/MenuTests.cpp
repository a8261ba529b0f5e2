// Popup menus: templates, items and their labels, and where a tracked menu opens.

#include <platform/base/Errors.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/Injection.h>
#include <platform/user/Menu.h>
#include <platform/user/User.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win;

namespace {

struct TemplateCase {
    const char* what;
    std::vector<MENUTEMPLATEITEM> items;
    int top_count; // -1: the table is refused
};

} // namespace

TEST(Menus, TemplatesNestByPopupAndEnd)
{
    const TemplateCase cases[] = {
        {"flat", {{MF_STRING, 1, "a"}, {MF_END, 2, "b"}}, 2},
        {"a popup ends its level with its own last item",
         {{MF_POPUP, 0, "p"}, {MF_END, 10, "x"}, {MF_END, 3, "c"}},
         2},
        {"the top level may run to the table's end", {{MF_STRING, 1, "a"}}, 1},
        {"a popup cut short", {{MF_POPUP, 0, "p"}, {MF_STRING, 10, "x"}}, -1},
        {"empty", {}, -1},
    };
    for (const TemplateCase& c : cases) {
        HMENU menu = LoadMenuIndirect(c.items.data(), c.items.size());
        if (c.top_count < 0) {
            EXPECT_EQ(menu, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(menu, nullptr) << c.what;
        EXPECT_EQ(GetMenuItemCount(menu), c.top_count) << c.what;
        EXPECT_TRUE(DestroyMenu(menu));
        EXPECT_FALSE(IsMenu(menu));
    }
}

TEST(Menus, ItemsAreFoundByPositionOrCommand)
{
    HMENU popup = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(popup, MF_STRING, 7, "seven"));
    ASSERT_TRUE(AppendMenu(popup, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "more"));
    EXPECT_EQ(GetMenuItemID(popup, 0), 7u);
    EXPECT_EQ(GetMenuItemID(popup, 2), static_cast<UINT>(-1));
    EXPECT_EQ(GetSubMenu(popup, 2), sub);
    EXPECT_TRUE(ModifyMenu(popup, 7, MF_BYCOMMAND | MF_OWNERDRAW, 7, nullptr));
    EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION), MF_OWNERDRAW);
    EXPECT_EQ(GetMenuState(popup, 3, MF_BYPOSITION), static_cast<UINT>(-1));
    EXPECT_TRUE(DestroyMenu(popup));
    EXPECT_FALSE(IsMenu(sub));
}

TEST(Menus, OwnerDrawnItemsKeepTheirLabels)
{
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(popup, MF_STRING, 7, "Open box"));
    ASSERT_TRUE(AppendMenu(popup, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(ModifyMenu(popup, 0, MF_BYPOSITION | MF_OWNERDRAW, 7, reinterpret_cast<LPCSTR>(0x1234)));
    char label[16] = "x";
    EXPECT_EQ(GetMenuString(popup, 7, label, sizeof label, MF_BYCOMMAND), 8);
    EXPECT_STREQ(label, "Open box");
    EXPECT_EQ(GetMenuString(popup, 7, nullptr, 0, MF_BYCOMMAND), 8);
    EXPECT_EQ(GetMenuString(popup, 0, label, 5, MF_BYPOSITION), 4);
    EXPECT_STREQ(label, "Open");
    EXPECT_EQ(GetMenuString(popup, 1, label, sizeof label, MF_BYPOSITION), 0);
    EXPECT_STREQ(label, "");
    EXPECT_EQ(GetMenuString(popup, 99, label, sizeof label, MF_BYCOMMAND), 0);
    EXPECT_TRUE(DestroyMenu(popup));
}

namespace {

struct Opened {
    RECT rect{};
    bool ok = false;
};

// Waits for the tracked menu's window, notes where it is, and ends the menu with a press beside
// it.
DWORD NoteAndDismiss(LPVOID param)
{
    auto* opened = static_cast<Opened*>(param);
    // The menu's window exists a moment before it is placed, shown and holding the capture.
    HWND popup = nullptr;
    for (int i = 0; i < 500 && !(popup && IsWindowVisible(popup)); ++i) {
        popup = FindWindow(kPopupMenuClass, nullptr);
        if (!popup || !IsWindowVisible(popup))
            Sleep(10);
    }
    if (!popup || !GetWindowRect(popup, &opened->rect))
        return 0;
    const RECT& r = opened->rect;
    POINT beside = r.left > 0 ? POINT{r.left - 1, r.top} : POINT{r.right, r.top};
    // The press ends the menu once the menu holds the capture; before that it may land nowhere,
    // so it is repeated until the menu is gone. Its release may find no window, which is no failure.
    for (int i = 0; i < 500 && IsWindow(popup) && IsWindowVisible(popup); ++i) {
        opened->ok = desktop::MouseButton(WM_LBUTTONDOWN, beside) || opened->ok;
        desktop::MouseButton(WM_LBUTTONUP, beside);
        if (IsWindow(popup) && IsWindowVisible(popup))
            Sleep(10);
    }
    return 0;
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Opens a menu of `items` text items at `at` and gives the rectangle it was shown in.
RECT OpenAt(POINT at, UINT flags, int items)
{
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "MenuTestOwner";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND owner = CreateWindowEx(0, "MenuTestOwner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    for (int i = 0; i < items; ++i)
        AppendMenu(menu, MF_STRING, static_cast<UINT_PTR>(100 + i), "item");
    Opened opened;
    HANDLE thread = CreateThread(nullptr, 0, NoteAndDismiss, &opened, 0, nullptr);
    EXPECT_EQ(TrackPopupMenu(menu, flags | TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr), 0);
    // The injector waits for this thread to take its input: pump until it is done.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    CloseHandle(thread);
    EXPECT_TRUE(opened.ok);
    DestroyMenu(menu);
    DestroyWindow(owner);
    return opened.rect;
}

} // namespace

TEST(Menus, ATrackedMenuStaysInsideTheWorkAreaFlippingAboveOrLeft)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT work = monitor.rcWork;
    const LONG w = kMenuMinimumWidth;
    const LONG h = 3 * kMenuItemHeight;
    struct Case {
        const char* what;
        POINT at;
        UINT flags;
        POINT top_left;
    };
    const Case cases[] = {
        {"room below and to the right", {100, 100}, 0, {100, 100}},
        {"near the bottom: above the point", {100, work.bottom - 10}, 0, {100, work.bottom - 10 - h}},
        {"near the right: left of the point", {work.right - 10, 100}, 0, {work.right - 10 - w, 100}},
        {"right-aligned near the left: right of the point", {10, 100}, TPM_RIGHTALIGN, {10, 100}},
        {"a point below the work area", {100, work.bottom + 40}, 0, {100, work.bottom - h}},
        {"a point left of the screen", {-50, 100}, 0, {work.left, 100}},
        {"bottom-aligned: the point is the bottom edge", {100, 300}, TPM_BOTTOMALIGN, {100, 300 - h}},
        {"bottom-aligned near the top: below the point", {100, work.top + 10}, TPM_BOTTOMALIGN, {100, work.top + 10}},
    };
    for (const Case& c : cases) {
        RECT r = OpenAt(c.at, c.flags, 3);
        EXPECT_EQ(r, (RECT{c.top_left.x, c.top_left.y, c.top_left.x + w, c.top_left.y + h})) << c.what;
    }
}

namespace {

struct UnderThePointer {
    POINT pointer{};
    bool open_after_release = false;
};

HWND ShownPopup()
{
    for (int i = 0; i < 500; ++i) {
        HWND popup = FindWindow(kPopupMenuClass, nullptr);
        if (popup && IsWindowVisible(popup))
            return popup;
        Sleep(10);
    }
    return nullptr;
}

// The release of the press that opened the menu, then a click of the item under the pointer.
DWORD ReleaseThenClick(LPVOID param)
{
    auto* under = static_cast<UnderThePointer*>(param);
    HWND popup = ShownPopup();
    if (!popup)
        return 0;
    desktop::MouseButton(WM_LBUTTONUP, under->pointer);
    under->open_after_release = IsWindow(popup) && IsWindowVisible(popup);
    desktop::MouseButton(WM_LBUTTONDOWN, under->pointer);
    desktop::MouseButton(WM_LBUTTONUP, under->pointer);
    // A menu still open fails the test rather than holding it: a press beside it ends it.
    for (int i = 0; i < 100 && IsWindow(popup) && IsWindowVisible(popup); ++i) {
        RECT r{};
        GetWindowRect(popup, &r);
        desktop::MouseButton(WM_LBUTTONDOWN, POINT{r.right + 5, r.top});
        desktop::MouseButton(WM_LBUTTONUP, POINT{r.right + 5, r.top});
        Sleep(10);
    }
    return 0;
}

} // namespace

// A menu opened by a press (a drop-down button's) may come up under the pointer, as one flipped
// above a button at the bottom of the screen does: the press's own release picks nothing there,
// and a click of the item picks it.
TEST(Menus, TheReleaseOfTheOpeningPressPicksNothingUnderThePointer)
{
    HWND owner = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    HMENU menu = CreatePopupMenu();
    for (int i = 0; i < 3; ++i)
        AppendMenu(menu, MF_STRING, static_cast<UINT_PTR>(100 + i), "item");
    UnderThePointer under;
    under.pointer = POINT{300, 300};
    SetCursorPos(under.pointer.x, under.pointer.y);
    HANDLE thread = CreateThread(nullptr, 0, ReleaseThenClick, &under, 0, nullptr);
    // The second item lies under the pointer.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, under.pointer.x - 10,
                                                         under.pointer.y - kMenuItemHeight - 5, 0, owner, nullptr));
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    CloseHandle(thread);
    EXPECT_TRUE(under.open_after_release);
    EXPECT_EQ(chosen, 101u);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

namespace {

// The text colour the owner was handed for each item it drew, by command.
std::vector<std::pair<UINT, COLORREF>> g_drawn_colours;

LRESULT ColourNotingOwner(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        measure->itemWidth = 80;
        measure->itemHeight = 18;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        g_drawn_colours.emplace_back(draw->itemID, GetTextColor(draw->hDC));
        return TRUE;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

} // namespace

TEST(Menus, AnOwnerDrawsAnUnavailableItemInTheGreyOfUnavailableText)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ColourNotingOwner;
    wc.lpszClassName = "MenuColourOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "MenuColourOwner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_OWNERDRAW, 100, nullptr);
    AppendMenu(menu, MF_OWNERDRAW | MF_GRAYED, 101, nullptr);
    g_drawn_colours.clear();
    Opened opened;
    HANDLE thread = CreateThread(nullptr, 0, NoteAndDismiss, &opened, 0, nullptr);
    TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, owner, nullptr);
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    CloseHandle(thread);
    ASSERT_FALSE(g_drawn_colours.empty());
    for (const auto& [id, colour] : g_drawn_colours)
        EXPECT_EQ(colour, GetSysColor(id == 101 ? COLOR_GRAYTEXT : COLOR_MENUTEXT)) << "item " << id;
    DestroyMenu(menu);
    DestroyWindow(owner);
}
