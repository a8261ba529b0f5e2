// Menu item states (grey, checked, default), menus from resources, and menu bars on frames, with a
// picture of an open menu.

#include "CommonControlSupport.h"

#include <platform/base/Errors.h>
#include <platform/resources/Resource.h>
#include <platform/user/Frame.h>
#include <platform/user/Injection.h>
#include <platform/user/Menu.h>
#include <platform/user/WindowSurface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace win;
using cctest::WaitFor;

namespace {

// Command ids shared by both templates below; kTop and kLater appear in each, so a test can look
// them up through either menu.
enum : UINT { kOpen = 32776, kOptions = 32795, kLogout = 32793, kTop = 32790, kSoon = 32828, kLater = 32829 };

// MF_POPUP opens a level and MF_END marks the last item of the level it sits in. This table nests
// two levels: the top holds the "알림이" popup and "홈"; the popup holds five items, among them the
// nested "캡쳐" popup, which "긁어서 캡쳐" closes, while "로그아웃" closes the popup's level and "홈" closes
// the top.
const MENUTEMPLATEITEM kTrayMenu[] = {
    {MF_POPUP, 0, "알림이"},
    {MF_STRING, kOpen, "알림이 열기"},
    {MF_STRING, kOptions, "환경설정"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_POPUP, 0, "캡쳐"},
    {MF_STRING, kSoon, "찍어서 캡쳐"},
    {MF_STRING | MF_END, kLater, "긁어서 캡쳐"},
    {MF_STRING | MF_END, kLogout, "로그아웃"},
    {MF_STRING | MF_END, kTop, "홈"},
};

// Three items at the top, the popup at position 1, so GetSubMenu(bar, 1) below reaches it; the
// plain "홈" at position 0 gives a bar item that commands without opening anything.
const MENUTEMPLATEITEM kBarMenu[] = {
    {MF_STRING, kTop, "홈"},
    {MF_POPUP, 0, "알림이"},
    {MF_STRING, kOpen, "알림이 열기"},
    {MF_STRING, kOptions, "환경설정"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, kLogout, "로그아웃"},
    {MF_STRING | MF_END, kLater, "끝"},
};

// Waits for a tracked menu to show, lets the test look at it, and ends it with a press beside it.
void DismissWhenShown(const std::function<void(HWND)>& look)
{
    // The menu's window can exist before it is shown, so the search goes on until it is visible,
    // for at most 1000 tries of 10 ms each.
    HWND popup = nullptr;
    for (int i = 0; i < 1000 && !(popup && IsWindowVisible(popup)); ++i) {
        popup = FindWindow(kPopupMenuClass, nullptr);
        if (!popup || !IsWindowVisible(popup))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Only a search that found no window at all skips `look`.
    if (!popup)
        return;
    look(popup);
    RECT r;
    GetWindowRect(popup, &r);
    // A press may land before the menu holds the capture, so it is repeated until the window is
    // hidden or gone.
    for (int i = 0; i < 500 && IsWindow(popup) && IsWindowVisible(popup); ++i) {
        desktop::MouseButton(WM_LBUTTONDOWN, {r.right + 5, r.bottom + 5});
        desktop::MouseButton(WM_LBUTTONUP, {r.right + 5, r.bottom + 5});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

TEST(MenuStates, ChangeByCommandInSubmenusOrByPositionAndTellWhatTheyWere)
{
    HMENU bar = LoadMenuIndirect(kTrayMenu, std::size(kTrayMenu));
    ASSERT_NE(bar, nullptr);
    HMENU tray = GetSubMenu(bar, 0);
    struct Case {
        const char* what;
        UINT result;
        UINT expected;
    } cases[] = {
        {"grey a nested item: it was enabled", EnableMenuItem(bar, kSoon, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED},
        {"enable it again: it was grey", EnableMenuItem(bar, kSoon, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED},
        {"by position", EnableMenuItem(tray, 1, MF_BYPOSITION | MF_DISABLED), MF_ENABLED},
        {"no such command", EnableMenuItem(bar, 4242, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1)},
        {"no such position", EnableMenuItem(tray, 9, MF_BYPOSITION | MF_GRAYED), static_cast<UINT>(-1)},
        {"check: it was not", static_cast<UINT>(CheckMenuItem(bar, kOpen, MF_BYCOMMAND | MF_CHECKED)), MF_UNCHECKED},
        {"uncheck: it was", static_cast<UINT>(CheckMenuItem(tray, 0, MF_BYPOSITION | MF_UNCHECKED)), MF_CHECKED},
        {"check no such item", static_cast<UINT>(CheckMenuItem(bar, 4242, MF_CHECKED)), static_cast<UINT>(-1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // Position 1 of `tray` is kOptions, disabled by the "by position" case, which set no other
    // state on it.
    EXPECT_EQ(GetMenuState(tray, kOptions, MF_BYCOMMAND), MF_DISABLED);

    EXPECT_EQ(GetMenuDefaultItem(tray, FALSE, 0), static_cast<UINT>(-1));
    EXPECT_TRUE(SetMenuDefaultItem(tray, kOpen, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(tray, FALSE, 0), kOpen);
    // Position 1 is kOptions; setting it as the default takes the default from kOpen, as the next
    // two checks show.
    EXPECT_TRUE(SetMenuDefaultItem(tray, 1, TRUE)); // one default at a time
    EXPECT_EQ(GetMenuDefaultItem(tray, TRUE, 0), 1u);
    EXPECT_FALSE(GetMenuState(tray, kOpen, MF_BYCOMMAND) & MF_DEFAULT);
    EXPECT_TRUE(GetMenuState(tray, kOptions, MF_BYCOMMAND) & MF_DEFAULT);
    // Position 2 is the separator, which cannot be the default.
    EXPECT_FALSE(SetMenuDefaultItem(tray, 2, TRUE)); // a separator
    EXPECT_FALSE(SetMenuDefaultItem(tray, 4242, FALSE));
    // -1 clears the default, so the menu is left with none.
    EXPECT_TRUE(SetMenuDefaultItem(tray, static_cast<UINT>(-1), FALSE));
    EXPECT_EQ(GetMenuDefaultItem(tray, FALSE, 0), static_cast<UINT>(-1));
    DestroyMenu(bar);
}

TEST(MenuStates, LoadMenuReadsAResourceTableAndRefusesOthers)
{
    static const BYTE odd[5] = {1, 2, 3, 4, 5};
    static const MENUTEMPLATEITEM unended[] = {{MF_POPUP, 0, "x"}, {MF_STRING, 1, "y"}};
    // Only 129 is a well-formed table. 130 is five bytes, fewer than one item, and 131 opens a
    // popup that no MF_END closes.
    static const ResourceEntry entries[] = {
        {RT_MENU, MAKEINTRESOURCE(129), kTrayMenu, sizeof kTrayMenu},
        {RT_MENU, MAKEINTRESOURCE(130), odd, sizeof odd},
        {RT_MENU, MAKEINTRESOURCE(131), unended, sizeof unended},
    };
    ResourceRegistration registration(&entries, entries, std::size(entries));
    HINSTANCE module = reinterpret_cast<HINSTANCE>(ModuleOfAddress(&entries));
    HMENU menu = LoadMenu(module, MAKEINTRESOURCE(129));
    ASSERT_NE(menu, nullptr);
    // Both counts follow from kTrayMenu: two items at the top and five in its popup.
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 5);
    DestroyMenu(menu);
    // 132 was never registered. SetLastError(0) first, so each check sees the error of that very
    // LoadMenu call.
    for (WORD id : {130, 131, 132}) {
        SetLastError(0);
        EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(id)), nullptr) << id;
        EXPECT_NE(GetLastError(), 0u) << id;
    }
}

TEST(MenuBars, TakeARowBelowTheCaptionAndOpenTheirSubmenus)
{
    cctest::Parent parent{120, 120, 320, 200, "메뉴"};
    RECT before;
    GetClientRect(parent.hwnd(), &before);
    HMENU bar = LoadMenuIndirect(kBarMenu, std::size(kBarMenu));
    ASSERT_TRUE(SetMenu(parent.hwnd(), bar));
    EXPECT_EQ(GetMenu(parent.hwnd()), bar);
    RECT after;
    GetClientRect(parent.hwnd(), &after);
    // The bar takes exactly one row of kMenuBarHeight from the client area's bottom coordinate.
    EXPECT_EQ(after.bottom, before.bottom - kMenuBarHeight);
    POINT client{0, 0};
    ClientToScreen(parent.hwnd(), &client);
    HMENU tray = GetSubMenu(bar, 1);
    // A default, a checked and a greyed item, so the picture below shows each state.
    SetMenuDefaultItem(tray, kOpen, FALSE);
    CheckMenuItem(bar, kOptions, MF_CHECKED);
    EnableMenuItem(bar, kLogout, MF_GRAYED);
    // The middle of the bar's row, half a row above the client area's top edge.
    int row_y = client.y - kMenuBarHeight / 2;
    EXPECT_EQ(SendMessage(parent.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(client.x + 10, row_y)), HTMENU);

    // A plain item of the bar commands at once.
    desktop::Click({client.x + 8, row_y});
    EXPECT_TRUE(WaitFor([&] { return !parent.commands.empty(); }));
    EXPECT_EQ(parent.commands, (std::vector<WPARAM>{kTop}));

    // The second item opens its submenu below itself.
    RECT opened{};
    std::atomic<bool> finished{false};
    // The menu is tracked on this thread while it handles the press, so it is inspected and
    // dismissed from another thread.
    std::thread dismiss([&] {
        DismissWhenShown([&](HWND popup) {
            GetWindowRect(popup, &opened);
            // The picture once the items are painted: the window is no longer one colour.
            for (int i = 0; i < 200; ++i) {
                desktop::Image image;
                desktop::CaptureWindow(popup, &image);
                if (std::any_of(image.pixels.begin(), image.pixels.end(),
                                [&](std::uint32_t p) { return p != image.pixels.front(); }))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            cctest::SaveWindow(nullptr, "menu-bar.png");
        });
        finished = true;
    });
    desktop::MouseButton(WM_LBUTTONDOWN, {client.x + 45, row_y});
    WaitFor([&] { return finished.load(); }); // the injector waits for this thread to take its input
    dismiss.join();
    cctest::Pump();
    // The submenu drops straight below the bar, and its left edge lies after the first item and no
    // further right than the pressed point.
    EXPECT_EQ(opened.top, client.y);
    EXPECT_LE(opened.left, client.x + 45);
    EXPECT_GT(opened.left, client.x + 10);
    // Taking the bar away gives the row back to the client area.
    EXPECT_TRUE(SetMenu(parent.hwnd(), nullptr));
    GetClientRect(parent.hwnd(), &after);
    EXPECT_EQ(after.bottom, before.bottom);
    DestroyMenu(bar);
}
