// The keys of popup menus and the system menu: the rules as a table, then menus tracked on this
// thread while another thread presses keys, as a person would.

#include "../MenuKeys.h"
#include <tests/support/PictureFolder.h>

#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/Injection.h>
#include <platform/user/Menu.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tools/desktop/PngWriter.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace win;

namespace {

[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

const std::vector<user::MenuKeyItem> kItems = {
    {false, true, "열기(&O)"}, {true, false, ""}, {false, false, "닫기(&C)"}, {false, true, "복사(&C)"}, {false, true, "지우기(&E)"},
};

// Presses the keys (a negative key is held down until the end) from another thread.
struct Keys {
    std::vector<int> keys;
};

// A letter typed while Alt is held goes down as a key, so that it comes as WM_SYSCHAR.
DWORD Press(LPVOID param)
{
    Sleep(0);
    bool alt = false;
    for (int key : static_cast<Keys*>(param)->keys) {
        if (key == VK_MENU || key == -VK_MENU)
            desktop::Key(VK_MENU, alt = key > 0);
        else if (key >= 'A' && key <= 'Z' && !alt)
            desktop::Type(std::u16string(1, static_cast<char16_t>(key - 'A' + 'a')));
        else
            desktop::PressKey(key);
    }
    return 0;
}

HWND Window(DWORD style)
{
    HWND hwnd = CreateWindowEx(0, "Static", "창", style | WS_VISIBLE, 200, 200, 300, 200, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    return hwnd;
}

void PumpUntil(HANDLE thread)
{
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    CloseHandle(thread);
}

} // namespace

TEST(MenuKeys, MoveChooseAndCloseAsTheClassicMenusDo)
{
    struct Case {
        int hot;
        UINT message;
        WPARAM key;
        int then_hot;
        bool close, choose;
    } cases[] = {
        {-1, WM_KEYDOWN, VK_DOWN, 0, false, false},
        {0, WM_KEYDOWN, VK_DOWN, 2, false, false}, // over the separator, onto a greyed item
        {4, WM_KEYDOWN, VK_DOWN, 0, false, false}, // wraps
        {-1, WM_KEYDOWN, VK_UP, 4, false, false},
        {0, WM_KEYDOWN, VK_UP, 4, false, false},
        {3, WM_KEYDOWN, VK_HOME, 0, false, false},
        {0, WM_KEYDOWN, VK_END, 4, false, false},
        {3, WM_KEYDOWN, VK_RETURN, 3, false, true},
        {2, WM_KEYDOWN, VK_RETURN, 2, false, false}, // greyed: nothing
        {-1, WM_KEYDOWN, VK_RETURN, -1, false, false},
        {1, WM_KEYDOWN, VK_ESCAPE, 1, true, false},
        {1, WM_SYSKEYDOWN, VK_F10, 1, true, false},
        {-1, WM_CHAR, 'o', 0, false, true},
        {-1, WM_CHAR, 'E', 4, false, true},          // without regard to case
        {-1, WM_CHAR, 'c', 2, false, false},         // two share it: visited in turn
        {2, WM_CHAR, 'c', 3, false, false},
        {3, WM_CHAR, 'c', 2, false, false},
        {0, WM_CHAR, 'z', 0, false, false},          // no such mnemonic
    };
    for (const Case& c : cases) {
        auto answer = user::MenuKey(kItems, c.hot, c.message, c.key);
        EXPECT_EQ(answer.hot, c.then_hot) << c.hot << " " << c.key;
        EXPECT_EQ(answer.close, c.close) << c.hot << " " << c.key;
        EXPECT_EQ(answer.choose, c.choose) << c.hot << " " << c.key;
    }
    EXPECT_EQ(user::MenuKey({}, -1, WM_KEYDOWN, VK_DOWN).hot, -1);
}

TEST(MenuKeys, AnswerAPopupMenuTrackedOnThisThread)
{
    HWND owner = Window(WS_POPUP);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 101, "열기(&O)");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 102, "닫기(&C)");
    AppendMenu(menu, MF_STRING, 103, "지우기(&E)");
    struct Case {
        std::vector<int> keys;
        UINT chosen;
    } cases[] = {
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 103},
        {{VK_UP, VK_RETURN}, 103},
        {{'O'}, 101},
        {{VK_DOWN, VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        Keys keys{c.keys};
        HANDLE thread = CreateThread(nullptr, 0, Press, &keys, 0, nullptr);
        UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 250, 250, 0, owner, nullptr));
        PumpUntil(thread);
        EXPECT_EQ(chosen, c.chosen);
    }
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST(MenuKeys, OpenTheSystemMenuWithAltSpaceToMinimiseOrClose)
{
    HWND framed = Window(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    Keys minimise{{VK_MENU, VK_SPACE, -VK_MENU, VK_DOWN, VK_RETURN}};
    PumpUntil(CreateThread(nullptr, 0, Press, &minimise, 0, nullptr));
    EXPECT_TRUE(IsIconic(framed));
    ShowWindow(framed, SW_RESTORE);
    SetForegroundWindow(framed);
    SetFocus(framed);
    Keys close{{VK_MENU, VK_SPACE, -VK_MENU, 'C'}};
    PumpUntil(CreateThread(nullptr, 0, Press, &close, 0, nullptr));
    EXPECT_FALSE(IsWindow(framed));

    HWND plain = Window(WS_POPUP); // no system menu: Alt+Space does nothing
    Keys nothing{{VK_MENU, VK_SPACE, -VK_MENU, 'C'}};
    PumpUntil(CreateThread(nullptr, 0, Press, &nothing, 0, nullptr));
    EXPECT_TRUE(IsWindow(plain));
    DestroyWindow(plain);
}

namespace {

struct BarHeard {
    std::vector<WPARAM> commands;
    int popups = 0;      // WM_INITMENUPOPUP
    std::string letters; // WM_CHAR that reached the window
};
BarHeard g_heard;

LRESULT BarOwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND)
        g_heard.commands.push_back(LOWORD(wparam));
    else if (message == WM_INITMENUPOPUP)
        ++g_heard.popups;
    else if (message == WM_CHAR && wparam < 128)
        g_heard.letters += static_cast<char>(wparam);
    return DefWindowProc(hwnd, message, wparam, lparam);
}

const MENUTEMPLATEITEM kBar[] = {
    {MF_POPUP, 0, "파일(&F)"},
    {MF_STRING, 101, "열기(&O)"},
    {MF_STRING | MF_END, 102, "저장(&S)"},
    {MF_POPUP, 0, "편집(&E)"},
    {MF_STRING, 201, "복사(&C)"},
    {MF_STRING | MF_END, 202, "붙여넣기(&P)"},
    {MF_STRING | MF_END, 301, "홈(&H)"},
};

} // namespace

TEST(MenuKeys, EnterTheMenuBarMoveInItAndLeaveIt)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = BarOwnerProc;
    wc.lpszClassName = "MenuBarOwner";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "MenuBarOwner", "메뉴", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200,
                               200, 320, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetMenu(hwnd, LoadMenuIndirect(kBar, std::size(kBar))));
    struct Case {
        std::vector<int> keys;
        WPARAM command; // 0: none
        int popups;
    } cases[] = {
        {{VK_F10, VK_DOWN, VK_RETURN}, 101, 1},                       // F10 enters at the first menu
        {{VK_MENU, -VK_MENU, VK_RETURN, VK_RETURN}, 101, 1},          // so does Alt alone
        {{VK_MENU, -VK_MENU, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, 202, 1},
        {{VK_MENU, 'E', -VK_MENU, 'C'}, 201, 1},                      // Alt+mnemonic opens its menu
        {{VK_MENU, 'F', -VK_MENU, VK_RIGHT, VK_RETURN}, 201, 2},      // Right opens the next menu
        {{VK_MENU, 'F', -VK_MENU, VK_LEFT, VK_RETURN}, 301, 1},       // Left wraps to the plain item
        {{VK_F10, 'H'}, 301, 0},                                      // a mnemonic in the bar
        {{VK_MENU, 'F', -VK_MENU, VK_ESCAPE, VK_RIGHT, VK_DOWN, VK_RETURN}, 201, 2}, // Escape: back to the bar
        {{VK_F10, VK_ESCAPE}, 0, 0},
        {{VK_MENU, 'F', -VK_MENU, VK_ESCAPE, VK_ESCAPE}, 0, 1},
        {{VK_MENU, -VK_MENU, VK_MENU, -VK_MENU}, 0, 0},               // Alt again leaves
        {{VK_MENU, 'F', -VK_MENU, VK_MENU, -VK_MENU}, 0, 1},          // Alt closes the menu, enters nothing
        {{VK_MENU, 'X', -VK_MENU}, 0, 0},                             // no such mnemonic
        {{VK_MENU, VK_DOWN, -VK_MENU}, 0, 0},                         // Alt with another key is no menu key
    };
    for (const Case& c : cases) {
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
        g_heard = {};
        Keys keys{c.keys};
        // 'Q' reaches the window only once the bar is left; the Escapes end whatever is still open.
        keys.keys.insert(keys.keys.end(), {'Q', VK_ESCAPE, VK_ESCAPE, VK_ESCAPE});
        PumpUntil(CreateThread(nullptr, 0, Press, &keys, 0, nullptr));
        std::string what = ::testing::PrintToString(c.keys);
        EXPECT_EQ(g_heard.commands, c.command ? std::vector<WPARAM>{c.command} : std::vector<WPARAM>{}) << what;
        EXPECT_EQ(g_heard.popups, c.popups) << what;
        EXPECT_NE(g_heard.letters.find('q'), std::string::npos) << what;
    }

    // The bar as the keyboard leaves it highlighted, mnemonics underlined, for a person to look at.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    struct Picture {
        HWND hwnd;
        bool written = false;
    } picture{hwnd};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* picture = static_cast<Picture*>(p);
            desktop::PressKey(VK_F10);
            desktop::PressKey(VK_RIGHT);
            desktop::Image image;
            std::string error;
            picture->written = desktop::CaptureWindow(picture->hwnd, &image) &&
                               WritePng(testsupport::PictureFolder() + "/menu-bar-keys.png", image, &error);
            desktop::PressKey(VK_ESCAPE);
            return 0;
        },
        &picture, 0, nullptr);
    PumpUntil(thread);
    EXPECT_TRUE(picture.written);
    DestroyWindow(hwnd);
}

namespace {

// The context-menu key, which programs answer by opening their menu where the focus is.
constexpr int kAppsKey = 0x5D;

// A person's input with the pointer resting where the menu comes up: keys, and the mouse where
// the pointer is (where it rests until it is moved to `to`).
struct Gesture {
    enum Kind { Key, Release, Press, MoveInPlace, MoveTo } kind;
    int key = 0;
};

struct Scripted {
    POINT pointer{};
    POINT to{};
    std::vector<Gesture> steps;
    bool open_after_release = true; // every release that found the menu left it open
};

DWORD Perform(LPVOID param)
{
    auto* s = static_cast<Scripted*>(param);
    for (const Gesture& g : s->steps) {
        switch (g.kind) {
        case Gesture::Key:
            desktop::PressKey(g.key);
            break;
        case Gesture::Release: {
            desktop::MouseButton(WM_LBUTTONUP, s->pointer);
            HWND popup = FindWindow(kPopupMenuClass, nullptr);
            s->open_after_release = s->open_after_release && popup && IsWindowVisible(popup);
            break;
        }
        case Gesture::Press:
            desktop::MouseButton(WM_LBUTTONDOWN, s->pointer);
            break;
        case Gesture::MoveInPlace:
            desktop::MouseMove(s->pointer);
            break;
        case Gesture::MoveTo:
            desktop::MouseMove(s->pointer = s->to);
            break;
        }
    }
    // A menu still open fails the case rather than holding the test.
    for (int i = 0; i < 3 && FindWindow(kPopupMenuClass, nullptr); ++i)
        desktop::PressKey(VK_ESCAPE);
    return 0;
}

constexpr POINT kMenuAt{250, 250};
UINT g_keyboard_chosen = 0;
int g_keyboard_opened = 0;
HMENU g_keyboard_menu = nullptr;

// Opens its menu at kMenuAt when the context-menu key goes down, as a program's keyboard
// handling does.
LRESULT KeyboardMenuOwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KEYDOWN && wparam == static_cast<WPARAM>(kAppsKey)) {
        ++g_keyboard_opened;
        g_keyboard_chosen =
            static_cast<UINT>(TrackPopupMenu(g_keyboard_menu, TPM_RETURNCMD, kMenuAt.x, kMenuAt.y, 0, hwnd, nullptr));
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

} // namespace

// A menu opened from the keyboard may come up under a pointer that rests where it was: the keys
// choose in it, and only a pointer that moves or presses speaks for the mouse.
TEST(MenuKeys, AMenuOpenedFromTheKeyboardTakesTheKeysChoiceAndNoStrayRelease)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = KeyboardMenuOwnerProc;
    wc.lpszClassName = "KeyboardMenuOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "KeyboardMenuOwner", "창", WS_POPUP | WS_VISIBLE, 200, 200, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    g_keyboard_menu = CreatePopupMenu();
    AppendMenu(g_keyboard_menu, MF_STRING, 100, "열기(&O)");
    AppendMenu(g_keyboard_menu, MF_STRING, 101, "복사(&C)");
    AppendMenu(g_keyboard_menu, MF_STRING, 102, "지우기(&E)");
    // The pointer rests over the third item, the second lies a row above it.
    const POINT third{kMenuAt.x + 20, kMenuAt.y + 2 * kMenuItemHeight + kMenuItemHeight / 2};
    const POINT second{third.x, third.y - kMenuItemHeight};
    using G = Gesture;
    const G apps{G::Key, kAppsKey}, down{G::Key, VK_DOWN}, enter{G::Key, VK_RETURN}, escape{G::Key, VK_ESCAPE};
    const G release{G::Release}, press{G::Press}, still{G::MoveInPlace}, moved{G::MoveTo};
    struct Case {
        const char* what;
        std::vector<Gesture> steps;
        UINT chosen;
    } cases[] = {
        {"the keys choose", {apps, down, down, enter}, 101},
        {"a release where the pointer rests picks nothing", {apps, release, escape}, 0},
        {"a release leaves the keys' item to Enter", {apps, down, release, enter}, 100},
        {"a pointer that does not move leaves the keys' item", {apps, down, still, enter}, 100},
        {"a pointer that does not move, then a release", {apps, still, release, escape}, 0},
        {"a click where the pointer rests picks that item", {apps, down, press, release}, 102},
        {"the pointer moved, its release picks", {apps, down, moved, release}, 101},
    };
    for (const Case& c : cases) {
        SetCursorPos(third.x, third.y);
        SetForegroundWindow(owner);
        SetFocus(owner);
        g_keyboard_chosen = 0;
        g_keyboard_opened = 0;
        Scripted script{third, second, c.steps};
        PumpUntil(CreateThread(nullptr, 0, Perform, &script, 0, nullptr));
        EXPECT_EQ(g_keyboard_opened, 1) << c.what;
        EXPECT_EQ(g_keyboard_chosen, c.chosen) << c.what;
        if (c.chosen == 0) {
            EXPECT_TRUE(script.open_after_release) << c.what;
        }
    }
    DestroyMenu(g_keyboard_menu);
    DestroyWindow(owner);
}

// The same for a menu bar's menu that the keyboard opened with its first item lit.
TEST(MenuKeys, ABarsMenuOpenedFromTheKeyboardTakesTheKeysChoiceAndNoStrayRelease)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = BarOwnerProc;
    wc.lpszClassName = "MenuBarOwner";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&wc); // the bar test above may have registered it
    HWND hwnd = CreateWindowEx(0, "MenuBarOwner", "메뉴", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200,
                               200, 320, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetMenu(hwnd, LoadMenuIndirect(kBar, std::size(kBar))));
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    // Where the first menu comes up, found once with the keys.
    struct Probe {
        RECT rect{};
    } probe;
    PumpUntil(CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            desktop::PressKey(VK_F10);
            desktop::PressKey(VK_DOWN);
            if (HWND popup = FindWindow(kPopupMenuClass, nullptr))
                GetWindowRect(popup, &static_cast<Probe*>(p)->rect);
            desktop::PressKey(VK_ESCAPE);
            desktop::PressKey(VK_ESCAPE);
            return 0;
        },
        &probe, 0, nullptr));
    ASSERT_FALSE(IsRectEmpty(&probe.rect));
    // The pointer rests over the second item ("저장", 102).
    const POINT second{probe.rect.left + 20, probe.rect.top + kMenuItemHeight + kMenuItemHeight / 2};
    using G = Gesture;
    const G f10{G::Key, VK_F10}, down{G::Key, VK_DOWN}, enter{G::Key, VK_RETURN}, escape{G::Key, VK_ESCAPE};
    const G release{G::Release}, press{G::Press}, still{G::MoveInPlace};
    struct Case {
        const char* what;
        std::vector<Gesture> steps;
        WPARAM command; // 0: none
    } cases[] = {
        {"a release leaves the lit first item to Enter", {f10, down, release, enter}, 101},
        {"a pointer that does not move leaves it too", {f10, down, still, enter}, 101},
        {"a release where the pointer rests picks nothing", {f10, down, still, release, escape, escape}, 0},
        {"a click where the pointer rests picks that item", {f10, down, press, release}, 102},
    };
    for (const Case& c : cases) {
        SetCursorPos(second.x, second.y);
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
        g_heard = {};
        Scripted script{second, second, c.steps};
        PumpUntil(CreateThread(nullptr, 0, Perform, &script, 0, nullptr));
        EXPECT_EQ(g_heard.commands, c.command ? std::vector<WPARAM>{c.command} : std::vector<WPARAM>{}) << c.what;
        if (!c.command) {
            EXPECT_TRUE(script.open_after_release) << c.what;
        }
    }
    DestroyWindow(hwnd);
}
