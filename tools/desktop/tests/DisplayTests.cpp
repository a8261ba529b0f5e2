// `desktop show` against an X server of the test's own (Xvfb): the windows of this test's session
// appear on the display pixel for pixel, follow changes, take input from the X side, and go when
// the session closes them or their process dies.

#include <platform/base/Tick.h>
#include <tests/support/PictureFolder.h>
#include <platform/gdi/Gdi.h>
#include <platform/shell/Shell.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>
#include <tests/support/Slowdown.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace win;

namespace {

const std::string& g_root = testsupport::SessionRoot();

std::vector<MSG> g_seen;
// A window that hands the foreground to this one when it is pressed, as a bar hands it to its
// main window.
HWND g_hand_on_press = nullptr;
constexpr UINT kTrayCallback = WM_USER + 77;
COLORREF g_fill = RGB(38, 92, 160);

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Waits for `done`, answering this thread's messages meanwhile. Many waits span the start of
// the show command and of the X server's first drawing, which on a loaded machine take seconds:
// the bound only keeps a test that fails from hanging.
bool PumpUntil(const std::function<bool()>& done, DWORD bound_ms = 30000)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > bound_ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
    return true;
}

LRESULT PanelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH fill = CreateSolidBrush(g_fill);
        FillRect(hdc, &client, fill);
        DeleteObject(fill);
        HFONT font = CreateFont(-20, 0, 0, 0, 700, 0, 0, 0, 129, 0, 0, 4, 0, "NanumGothic");
        HGDIOBJ old = SelectObject(hdc, font);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, RGB(255, 255, 255));
        DrawText(hdc, "준트 화면 보기", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(hdc, old);
        DeleteObject(font);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (g_hand_on_press && g_hand_on_press != hwnd)
            SetForegroundWindow(g_hand_on_press);
        [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL:
    case WM_CLOSE:
    case kTrayCallback:
        g_seen.push_back(MSG{hwnd, message, wparam, lparam, 0, {}});
        if (message == WM_CLOSE)
            return 0;
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

HWND MakeWindow(const char* title, DWORD style, RECT r)
{
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = PanelProc;
        wc.lpszClassName = "ShowTestPanel";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND hwnd = CreateWindowEx(0, "ShowTestPanel", title, style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(hwnd);
    return hwnd;
}

// Puts the 16 x 16 face into the notification area as the window's icon `id`, its clicks coming
// back to the window as kTrayCallback; false when the shell refused it. RemoveTrayIcon takes it
// out again and destroys the icon.
bool AddTrayIcon(HWND hwnd, UINT id, const std::vector<std::uint32_t>& face, const char* tip, NOTIFYICONDATA* data)
{
    *data = NOTIFYICONDATA{};
    data->hWnd = hwnd;
    data->uID = id;
    data->uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data->uCallbackMessage = kTrayCallback;
    data->hIcon = CreateIconFromPixels(16, 16, face.data());
    std::snprintf(data->szTip, sizeof data->szTip, "%s", tip);
    return Shell_NotifyIcon(NIM_ADD, data) != FALSE;
}

void RemoveTrayIcon(NOTIFYICONDATA* data)
{
    Shell_NotifyIcon(NIM_DELETE, data);
    DestroyIcon(data->hIcon);
}

// An X server of the test's own, on a display number it chooses itself.
class Display {
public:
    Display() : m_server({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"})
    {
        std::string number = m_server.FirstLine();
        while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
            number.pop_back();
        if (number.empty())
            return;
        m_name = ":" + number;
        m_c = xcb_connect(m_name.c_str(), nullptr);
        if (xcb_connection_has_error(m_c)) {
            xcb_disconnect(m_c);
            m_c = nullptr;
        }
    }
    ~Display()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }

    bool ok() const { return m_c != nullptr; }
    xcb_atom_t Atom(const char* name) const
    {
        auto* reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    void KillServer() { m_server.Kill(); }
    const std::string& name() const { return m_name; }
    xcb_connection_t* c() const { return m_c; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

    // The display's pixels in a rectangle of the root window, as 0x00RRGGBB.
    std::vector<std::uint32_t> Pixels(RECT r) const
    {
        auto cookie = xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), static_cast<int16_t>(r.left),
                                    static_cast<int16_t>(r.top), static_cast<uint16_t>(r.right - r.left),
                                    static_cast<uint16_t>(r.bottom - r.top), ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(m_c, cookie, nullptr),
                                                                           &std::free);
        std::vector<std::uint32_t> pixels;
        if (!reply)
            return pixels;
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
        pixels.assign(data, data + (r.right - r.left) * (r.bottom - r.top));
        for (auto& p : pixels)
            p &= 0xFFFFFFu;
        return pixels;
    }

    // The mapped children of the root window that show session windows (the taskbar strip aside).
    std::vector<xcb_window_t> Shown() const
    {
        std::vector<xcb_window_t> shown;
        auto* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, root()), nullptr);
        if (!tree)
            return shown;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* a = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && Title(children[i]) != "taskbar")
                shown.push_back(children[i]);
            std::free(a);
        }
        std::free(tree);
        return shown;
    }

    // The window's name as a window list reads it (_NET_WM_NAME, UTF-8).
    std::string Title(xcb_window_t window) const
    {
        auto cookie = xcb_get_property(m_c, 0, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 256);
        auto* reply = xcb_get_property_reply(m_c, cookie, nullptr);
        std::string title;
        if (reply)
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return title;
    }

    // Binds the keysym to a spare key code for good. xdotool binds a character missing from the
    // layout only while it types it, and a reader that looks the code up late finds nothing.
    bool BindSpareKey(xcb_keysym_t keysym) const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto* map = xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, count),
                                                   nullptr);
        if (!map)
            return false;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        int per = map->keysyms_per_keycode;
        bool bound = false;
        for (int i = count - 1; i >= 0 && !bound; --i) {
            bool spare = true;
            for (int j = 0; j < per; ++j)
                spare &= syms[i * per + j] == 0;
            if (!spare)
                continue;
            std::vector<xcb_keysym_t> entry(static_cast<size_t>(per), keysym);
            xcb_change_keyboard_mapping(m_c, 1, static_cast<xcb_keycode_t>(setup->min_keycode + i),
                                        static_cast<uint8_t>(per), entry.data());
            std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
            bound = true;
        }
        std::free(map);
        return bound;
    }

private:
    testsupport::ChildProcess m_server;
    std::string m_name;
    xcb_connection_t* m_c = nullptr;
};

// The session's own composition of the screen, in the same rectangle and form as Display::Pixels.
std::vector<std::uint32_t> SessionPixels(RECT r)
{
    desktop::Image screen = desktop::CaptureScreen();
    std::vector<std::uint32_t> pixels;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            pixels.push_back(screen.pixels[static_cast<size_t>(y) * screen.width + x] & 0xFFFFFFu);
    return pixels;
}

// Runs an X client of the test (xdotool) while this thread answers the input it causes.
int XClient(const Display& display, std::vector<std::string> argv)
{
    testsupport::ChildProcess client(std::move(argv), {"DISPLAY=" + display.name()});
    return client.WaitPumping();
}

class DesktopShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.ok()) << "Xvfb did not start";
        desktop::SetSetting("screen", "1280x1024");
    }
    void StartShow()
    {
        m_show = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{DESKTOP_TOOL, "show"},
                                                             std::vector<std::string>{"DISPLAY=" + m_display.name()});
    }
    bool DisplayMatchesSession(RECT r)
    {
        return PumpUntil([&] { return m_display.Pixels(r) == SessionPixels(r); });
    }

    Display m_display;
    std::unique_ptr<testsupport::ChildProcess> m_show;
};

TEST_F(DesktopShow, ShowsEveryWindowPixelForPixelAndFollowsItsChanges)
{
    HWND plain = MakeWindow("plain", WS_POPUP, {120, 100, 420, 300});
    HWND framed = MakeWindow("화면 창", WS_POPUP | WS_CAPTION, {380, 260, 700, 460});
    // A cross: the display must show the window's own shape, with what lies below in its corners.
    HRGN cross = CreateRectRgn(0, 40, 320, 160);
    HRGN bar = CreateRectRgn(60, 0, 260, 200);
    CombineRgn(cross, cross, bar, RGN_OR);
    DeleteObject(bar);
    SetWindowRgn(framed, cross, TRUE);
    Pump();
    StartShow();
    RECT both{100, 80, 720, 480};
    EXPECT_TRUE(DisplayMatchesSession(both));
    EXPECT_EQ(m_display.Pixels({200, 150, 201, 151}), (std::vector<std::uint32_t>{0x265CA0}));

    std::vector<std::string> titles;
    for (xcb_window_t w : m_display.Shown())
        titles.push_back(m_display.Title(w));
    EXPECT_NE(std::find(titles.begin(), titles.end(), "화면 창"), titles.end());

    // A change of colour and a move both reach the display.
    g_fill = RGB(214, 120, 40);
    InvalidateRect(plain, nullptr, TRUE);
    UpdateWindow(plain);
    SetWindowPos(framed, nullptr, 500, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    EXPECT_TRUE(DisplayMatchesSession({100, 80, 840, 720}));
    EXPECT_EQ(m_display.Pixels({200, 150, 201, 151}), (std::vector<std::uint32_t>{0xD67828}));
    g_fill = RGB(38, 92, 160);

    // A window the session destroys leaves the display.
    size_t before = m_display.Shown().size();
    DestroyWindow(framed);
    EXPECT_TRUE(PumpUntil([&] { return m_display.Shown().size() == before - 1; }));
    DestroyWindow(plain);
    // With the session's last window gone, the command ends.
    EXPECT_EQ(m_show->WaitPumping(std::chrono::seconds(5)), 0);
}

TEST_F(DesktopShow, PassesClicksTextAndClosingIntoTheSession)
{
    HWND hwnd = MakeWindow("입력", WS_POPUP | WS_CAPTION, {300, 300, 600, 500});
    Pump();
    StartShow();
    ASSERT_TRUE(DisplayMatchesSession({300, 300, 600, 500}));
    g_seen.clear();
    POINT inside{40, 20};
    ClientToScreen(hwnd, &inside);
    ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "mousemove", std::to_string(inside.x), std::to_string(inside.y),
                                  "click", "1"}),
              0);
    ASSERT_TRUE(PumpUntil([] { return g_seen.size() >= 2; }));
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(g_seen[0].lParam, MAKELPARAM(40, 20));
    EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(GetForegroundWindow(), hwnd);

    // Dragged by its caption on the display, the window moves in the session.
    RECT before;
    GetWindowRect(hwnd, &before);
    POINT caption{before.left + 100, before.top};
    while (caption.y < before.bottom &&
           SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)) != HTCAPTION)
        ++caption.y;
    ASSERT_LT(caption.y, before.bottom);
    ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "mousemove", std::to_string(caption.x), std::to_string(caption.y),
                                  "mousedown", "1", "mousemove", std::to_string(caption.x + 60),
                                  std::to_string(caption.y + 40), "mouseup", "1"}),
              0);
    RECT after{};
    EXPECT_TRUE(PumpUntil([&] {
        GetWindowRect(hwnd, &after);
        return after.left == before.left + 60 && after.top == before.top + 40;
    })) << after.left << "," << after.top;
    EXPECT_TRUE(DisplayMatchesSession({300, 300, 680, 560}));

    ASSERT_TRUE(m_display.BindSpareKey(0x100D55C)); // 한
    g_seen.clear();
    ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "type", "--delay", "20", "a한B"}), 0);
    ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "key", "Return"}), 0);
    std::vector<WPARAM> chars;
    PumpUntil([&] {
        chars.clear();
        for (const MSG& m : g_seen)
            if (m.message == WM_CHAR)
                chars.push_back(m.wParam);
        return chars.size() >= 4;
    });
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0xD55C, 'B', '\r'}));

    // One notch away from the member, one towards.
    g_seen.clear();
    ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "click", "4", "click", "5"}), 0);
    ASSERT_TRUE(PumpUntil([] { return g_seen.size() >= 2; }));
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
    EXPECT_EQ(static_cast<short>(HIWORD(g_seen[0].wParam)), 120);
    EXPECT_EQ(static_cast<short>(HIWORD(g_seen[1].wParam)), -120);

    // The window manager's close request (here sent by hand) becomes WM_CLOSE.
    xcb_window_t mirror = 0;
    for (xcb_window_t w : m_display.Shown())
        if (m_display.Title(w) == "입력")
            mirror = w;
    ASSERT_NE(mirror, 0u);
    auto atom = [&](const char* name) {
        auto* reply = xcb_intern_atom_reply(m_display.c(),
                                            xcb_intern_atom(m_display.c(), 0, static_cast<uint16_t>(std::strlen(name)),
                                                            name),
                                            nullptr);
        xcb_atom_t a = reply->atom;
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = mirror;
    close.type = atom("WM_PROTOCOLS");
    close.data.data32[0] = atom("WM_DELETE_WINDOW");
    xcb_send_event(m_display.c(), 0, mirror, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    xcb_flush(m_display.c());
    g_seen.clear();
    EXPECT_TRUE(PumpUntil([] { return !g_seen.empty() && g_seen.back().message == WM_CLOSE; }));
    DestroyWindow(hwnd);
    m_show->WaitPumping(std::chrono::seconds(5));
}

TEST_F(DesktopShow, TakesTheWindowsOfADeadProcessOffTheDisplay)
{
    HWND keeper = MakeWindow("keeper", WS_POPUP, {0, 0, 50, 50});
    testsupport::ChildProcess demo({SKIN_DEMO});
    ASSERT_TRUE(PumpUntil([] { return desktop::ChildRows(nullptr).size() >= 3; }));
    StartShow();
    ASSERT_TRUE(PumpUntil([&] { return m_display.Shown().size() >= 3; }));
    demo.Kill();
    DWORD killed = GetTickCount();
    EXPECT_TRUE(PumpUntil([&] { return m_display.Shown().size() == 1; }, 3000));
    EXPECT_LT(GetTickCount() - killed, 1500u);
    DestroyWindow(keeper);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// X coordinates have 16 bits: a window placed 65536 pixels to the right must stay off the
// display, not wrap round onto it.
TEST_F(DesktopShow, AWindowFarBeyondTheDisplayStaysOffIt)
{
    HWND keeper = MakeWindow("keeper", WS_POPUP, {600, 600, 700, 700});
    HWND far = MakeWindow("far", WS_POPUP, {65536 + 200, 200, 65536 + 400, 300});
    Pump();
    StartShow();
    ASSERT_TRUE(DisplayMatchesSession({600, 600, 700, 700}));
    EXPECT_EQ(m_display.Pixels({250, 250, 251, 251}), (std::vector<std::uint32_t>{0}));
    DestroyWindow(far);
    DestroyWindow(keeper);
    m_show->WaitPumping(std::chrono::seconds(5));
}

TEST_F(DesktopShow, EndsWhenTheDisplayGoesAndLeavesTheSessionAlone)
{
    HWND hwnd = MakeWindow("남는 창", WS_POPUP, {200, 200, 400, 300});
    Pump();
    StartShow();
    ASSERT_TRUE(DisplayMatchesSession({200, 200, 400, 300}));
    m_display.KillServer();
    EXPECT_EQ(m_show->WaitPumping(std::chrono::seconds(5)), 1);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    DestroyWindow(hwnd);
}

// The taskbar strip appears below the work area as the session's screenshots draw it, and the
// display's clicks on an icon are the taskbar's: each press and release posted as it comes, a
// quick second left press as the double click.
TEST_F(DesktopShow, ShowsTheTaskbarAndPassesClicksOnItsIcons)
{
    HWND hwnd = MakeWindow("트레이", WS_POPUP, {100, 100, 300, 200});
    std::vector<std::uint32_t> bell(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 40)
                bell[static_cast<size_t>(y) * 16 + x] = 0xFFFF7A1A;
    NOTIFYICONDATA data;
    ASSERT_TRUE(AddTrayIcon(hwnd, 7, bell, "알림", &data));
    Pump();
    StartShow();
    ASSERT_TRUE(PumpUntil([] { return shell::TaskbarRect().bottom > shell::TaskbarRect().top; }));
    RECT bar = shell::TaskbarRect();
    // Drawn once: the comparison runs at each look, and the icons do not change meanwhile.
    const std::vector<std::uint32_t> strip = [&] {
        desktop::Image screen;
        screen.width = 1280;
        screen.height = 1024;
        screen.pixels.assign(1280 * 1024, 0xFF000000u);
        shell::DrawTaskbar(screen.width, screen.height, screen.pixels.data());
        std::vector<std::uint32_t> pixels;
        for (LONG y = bar.top; y < bar.bottom; ++y)
            for (LONG x = bar.left; x < bar.right; ++x)
                pixels.push_back(screen.pixels[static_cast<size_t>(y) * 1280 + x] & 0xFFFFFFu);
        return pixels;
    }();
    EXPECT_TRUE(PumpUntil([&] { return m_display.Pixels(bar) == strip; }));

    std::vector<shell::TrayIcon> icons = shell::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    POINT centre{(icons[0].rect.left + icons[0].rect.right) / 2, (icons[0].rect.top + icons[0].rect.bottom) / 2};
    auto clicks = [&](std::vector<std::string> buttons, std::vector<LPARAM> expected) {
        g_seen.clear();
        std::vector<std::string> argv{"/usr/bin/xdotool", "mousemove", std::to_string(centre.x),
                                      std::to_string(centre.y)};
        argv.insert(argv.end(), buttons.begin(), buttons.end());
        ASSERT_EQ(XClient(m_display, argv), 0);
        ASSERT_TRUE(PumpUntil([&] { return g_seen.size() >= expected.size(); }));
        std::vector<LPARAM> got;
        for (const MSG& m : g_seen) {
            EXPECT_EQ(m.message, kTrayCallback);
            EXPECT_EQ(m.wParam, 7u);
            got.push_back(m.lParam);
        }
        EXPECT_EQ(got, expected);
    };
    clicks({"click", "3"}, {WM_RBUTTONDOWN, WM_RBUTTONUP});
    // Apart by more than the double-click time, two left clicks are two clicks.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 100));
    clicks({"click", "--repeat", "2", "--delay", "40", "1"},
           {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});

    RemoveTrayIcon(&data);
    DestroyWindow(hwnd);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// What a process has cost so far: its processor time and how often it went to sleep and woke.
struct ProcessCost {
    double cpu_seconds = 0;
    long wakes = 0;
};

ProcessCost CostOf(pid_t pid)
{
    ProcessCost cost;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::stoul(field);
            if (i == 15)
                stime = std::stoul(field);
        }
        cost.cpu_seconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Every thread's voluntary switches: each one is a sleep that ended.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                cost.wakes += std::stol(line.substr(line.find(':') + 1));
    }
    return cost;
}

// Nothing changes, nothing is done: the show sleeps until the session or the display has news,
// and the news still reaches the display at once.
TEST_F(DesktopShow, SleepsWhileNothingHappensAndWakesForAChange)
{
    HWND hwnd = MakeWindow("쉬는 창", WS_POPUP | WS_CAPTION, {200, 200, 500, 400});
    Pump();
    StartShow();
    ASSERT_TRUE(DisplayMatchesSession({200, 200, 500, 400}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ProcessCost before = CostOf(m_show->pid());
    constexpr int kIdleMs = 2000;
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    const ProcessCost after = CostOf(m_show->pid());
    std::printf("desktop show idle over %d ms: %.3f s of processor, %ld wakes\n", kIdleMs,
                after.cpu_seconds - before.cpu_seconds, after.wakes - before.wakes);
    EXPECT_LE(after.wakes - before.wakes, 4);
    EXPECT_LT(after.cpu_seconds - before.cpu_seconds, 0.05);

    g_fill = RGB(214, 120, 40);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    SetWindowPos(hwnd, nullptr, 260, 240, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const DWORD changed = GetTickCount();
    EXPECT_TRUE(DisplayMatchesSession({200, 200, 560, 440}));
    EXPECT_LT(GetTickCount() - changed, 1000u * testsupport::kSlowdown);
    g_fill = RGB(38, 92, 160);
    DestroyWindow(hwnd);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// Each window is named on the display by its text, or by its class when it has none, and the
// name follows the text.
TEST_F(DesktopShow, NamesEachWindowByItsTextOrItsClass)
{
    HWND framed = MakeWindow("준트 알림", WS_POPUP | WS_CAPTION, {100, 100, 300, 200});
    HWND popup = MakeWindow("팝업 이름", WS_POPUP, {400, 100, 500, 200});
    HWND nameless = MakeWindow("", WS_POPUP, {600, 100, 700, 200});
    Pump();
    StartShow();
    ASSERT_TRUE(DisplayMatchesSession({100, 100, 700, 200}));
    auto names = [&] {
        std::vector<std::string> shown;
        for (xcb_window_t w : m_display.Shown())
            shown.push_back(m_display.Title(w));
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    std::vector<std::string> expected{"ShowTestPanel", "준트 알림", "팝업 이름"};
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(PumpUntil([&] { return names() == expected; }));
    SetWindowText(popup, "바뀐 이름");
    expected = {"ShowTestPanel", "준트 알림", "바뀐 이름"};
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(PumpUntil([&] { return names() == expected; }));
    DestroyWindow(nameless);
    DestroyWindow(popup);
    DestroyWindow(framed);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// The session's cursor confinement holds the display's pointer as well, until it is released.
TEST_F(DesktopShow, HoldsThePointerInsideTheSessionsCursorConfinement)
{
    HWND hwnd = MakeWindow("가두기", WS_POPUP, {300, 300, 500, 450});
    Pump();
    StartShow();
    ASSERT_TRUE(DisplayMatchesSession({300, 300, 500, 450}));
    auto pointer = [&] {
        auto* reply = xcb_query_pointer_reply(m_display.c(), xcb_query_pointer(m_display.c(), m_display.root()), nullptr);
        POINT at{reply ? reply->root_x : -1, reply ? reply->root_y : -1};
        std::free(reply);
        return at;
    };
    const RECT clip{300, 300, 500, 450};
    ASSERT_TRUE(ClipCursor(&clip));
    ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "mousemove", "350", "350"}), 0);
    // The grab follows the setting through the session's notification: wait until it holds.
    EXPECT_TRUE(PumpUntil([&] {
        XClient(m_display, {"/usr/bin/xdotool", "mousemove", "900", "900"});
        return pointer() == POINT{499, 449};
    })) << pointer().x << "," << pointer().y;
    ASSERT_TRUE(ClipCursor(nullptr));
    EXPECT_TRUE(PumpUntil([&] {
        XClient(m_display, {"/usr/bin/xdotool", "mousemove", "900", "900"});
        return pointer() == POINT{900, 900};
    })) << pointer().x << "," << pointer().y;
    DestroyWindow(hwnd);
    m_show->WaitPumping(std::chrono::seconds(5));
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A small system tray of the test's own, as a desktop panel keeps one: it owns the tray selection
// of screen 0 and takes in the icon windows that ask to be docked (the freedesktop system-tray
// protocol), in a row of its own window at the bottom right, each as tall as the row and as wide
// as its size hints ask (a GTK tray's rule: an icon without them is one pixel wide).
class TrayHost {
public:
    static constexpr RECT kPlace{1100, 980, 1260, 1020};
    static constexpr int kSide = 24;

    explicit TrayHost(const Display& display) : m_c(display.c())
    {
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {0x303846u, 1u, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, display.root(), kPlace.left, kPlace.top,
                          kPlace.right - kPlace.left, kPlace.bottom - kPlace.top, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(m_c, m_window);
        m_selection = InternAtom(m_c, "_NET_SYSTEM_TRAY_S0");
        m_opcode = InternAtom(m_c, "_NET_SYSTEM_TRAY_OPCODE");
        xcb_set_selection_owner(m_c, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }
    ~TrayHost() { Close(); }

    void Close()
    {
        if (!m_window)
            return;
        xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
        m_window = 0;
    }

    // Takes in the icons whose dock requests have come; how many it holds.
    size_t Dock()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == m_opcode && message->data.data32[1] == 0)
                    Embed(message->data.data32[2]);
            }
            std::free(event);
        }
        return m_icons.size();
    }
    // Where the n-th icon is on the screen.
    RECT IconRect(size_t n) const
    {
        LONG left = kPlace.left + 8;
        for (size_t i = 0; i < n && i < m_widths.size(); ++i)
            left += m_widths[i] + 4;
        const LONG top = kPlace.top + 8;
        return {left, top, left + (n < m_widths.size() ? m_widths[n] : kSide), top + kSide};
    }

private:
    // The width an icon's WM_NORMAL_HINTS ask for: the base size, else the least size, else 1.
    LONG HintedWidth(xcb_window_t icon) const
    {
        auto cookie = xcb_get_property(m_c, 0, icon, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
        auto* reply = xcb_get_property_reply(m_c, cookie, nullptr);
        LONG width = 1;
        if (reply && xcb_get_property_value_length(reply) >= 18 * 4) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            constexpr uint32_t kMinSize = 1u << 4, kBaseSize = 1u << 8;
            if (v[0] & kBaseSize)
                width = static_cast<LONG>(v[15]);
            else if (v[0] & kMinSize)
                width = static_cast<LONG>(v[5]);
        }
        std::free(reply);
        return std::max<LONG>(1, width);
    }

    void Embed(xcb_window_t icon)
    {
        m_widths.push_back(HintedWidth(icon));
        const RECT r = IconRect(m_icons.size());
        xcb_reparent_window(m_c, icon, m_window, static_cast<int16_t>(r.left - kPlace.left),
                            static_cast<int16_t>(r.top - kPlace.top));
        const uint32_t size[] = {static_cast<uint32_t>(r.right - r.left), kSide};
        xcb_configure_window(m_c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_map_window(m_c, icon);
        xcb_flush(m_c);
        m_icons.push_back(icon);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = 0, m_opcode = 0;
    std::vector<xcb_window_t> m_icons;
    std::vector<LONG> m_widths;
};

// Where the display has a system tray, the session's icons are docked in it, drawn as the
// session's notification area draws them, and its clicks reach the icon's owner as the taskbar's
// do; the strip is not shown meanwhile, and comes back when the tray goes.
TEST_F(DesktopShow, DocksTheIconsInTheDisplaysSystemTrayAndPassesItsClicks)
{
    HWND hwnd = MakeWindow("트레이 주인", WS_POPUP, {100, 100, 300, 200});
    std::vector<std::uint32_t> bell(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 40)
                bell[static_cast<size_t>(y) * 16 + x] = 0xFFFF7A1A;
            else if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 56)
                bell[static_cast<size_t>(y) * 16 + x] = 0x80FF7A1A; // a soft edge, blended over the face
    NOTIFYICONDATA data;
    ASSERT_TRUE(AddTrayIcon(hwnd, 9, bell, "준트 알림이", &data));
    Pump();
    TrayHost tray(m_display);
    StartShow();
    ASSERT_TRUE(PumpUntil([&] { return tray.Dock() == 1; })) << "no icon asked to be docked";

    // The docked icon is as wide as the notification area's icons, and its middle 16 x 16 is
    // what the strip shows of it.
    std::vector<shell::TrayIcon> icons = shell::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    desktop::Image screen;
    screen.width = 1280;
    screen.height = 1024;
    screen.pixels.assign(1280 * 1024, 0xFF000000u);
    shell::DrawTaskbar(screen.width, screen.height, screen.pixels.data());
    std::vector<std::uint32_t> expected;
    for (LONG y = icons[0].rect.top; y < icons[0].rect.bottom; ++y)
        for (LONG x = icons[0].rect.left; x < icons[0].rect.right; ++x)
            expected.push_back(screen.pixels[static_cast<size_t>(y) * 1280 + x] & 0xFFFFFFu);
    const RECT docked = tray.IconRect(0);
    EXPECT_EQ(docked.right - docked.left, shell::kTrayIconSide);
    const LONG mx = (docked.left + docked.right) / 2 - 8, my = (docked.top + docked.bottom) / 2 - 8;
    const RECT middle{mx, my, mx + 16, my + 16};
    EXPECT_TRUE(PumpUntil([&] { return m_display.Pixels(middle) == expected; })) << [&] {
        const std::vector<std::uint32_t> got = m_display.Pixels(docked);
        char text[64];
        std::snprintf(text, sizeof text, "shown %06x at the corner, %06x in the middle", got.empty() ? 0 : got[0],
                      got.size() > 300 ? got[300] : 0);
        return std::string(text);
    }();
    const std::vector<std::uint32_t> corner = m_display.Pixels({docked.left, docked.top, docked.left + 1, docked.top + 1});
    EXPECT_EQ(corner, (std::vector<std::uint32_t>{expected[0]})) << "the face of the notification area around it";
    // The tray as the display shows it, four times its size, left in the build folder to look at.
    const std::vector<std::uint32_t> host = m_display.Pixels(TrayHost::kPlace);
    desktop::Image picture;
    picture.width = (TrayHost::kPlace.right - TrayHost::kPlace.left) * 4;
    picture.height = (TrayHost::kPlace.bottom - TrayHost::kPlace.top) * 4;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(0xFF000000u | host[static_cast<size_t>(y / 4) * (picture.width / 4) + x / 4]);
    std::string error;
    EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/desktop-show-tray.png", picture, &error)) << error;
    auto strip_shown = [&] {
        bool shown = false;
        auto* tree = xcb_query_tree_reply(m_display.c(), xcb_query_tree(m_display.c(), m_display.root()), nullptr);
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = xcb_query_tree_children(tree)[i];
            auto* a = xcb_get_window_attributes_reply(m_display.c(), xcb_get_window_attributes(m_display.c(), w), nullptr);
            shown |= a && a->map_state == XCB_MAP_STATE_VIEWABLE && m_display.Title(w) == "taskbar";
            std::free(a);
        }
        std::free(tree);
        return shown;
    };
    EXPECT_FALSE(strip_shown());

    const POINT centre{(docked.left + docked.right) / 2, (docked.top + docked.bottom) / 2};
    auto clicks = [&](std::vector<std::string> buttons, std::vector<LPARAM> expected_messages) {
        g_seen.clear();
        std::vector<std::string> argv{"/usr/bin/xdotool", "mousemove", std::to_string(centre.x),
                                      std::to_string(centre.y)};
        argv.insert(argv.end(), buttons.begin(), buttons.end());
        ASSERT_EQ(XClient(m_display, argv), 0);
        ASSERT_TRUE(PumpUntil([&] { return g_seen.size() >= expected_messages.size(); }));
        std::vector<LPARAM> got;
        for (const MSG& m : g_seen) {
            EXPECT_EQ(m.message, kTrayCallback);
            EXPECT_EQ(m.wParam, 9u);
            got.push_back(m.lParam);
        }
        EXPECT_EQ(got, expected_messages);
    };
    clicks({"click", "3"}, {WM_RBUTTONDOWN, WM_RBUTTONUP});
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor, centre) << "the owner's menu opens where the member clicked";
    std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 100));
    clicks({"click", "--repeat", "2", "--delay", "40", "1"},
           {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});

    tray.Close();
    EXPECT_TRUE(PumpUntil(strip_shown)) << "without a tray the strip shows the icons again";

    RemoveTrayIcon(&data);
    DestroyWindow(hwnd);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// The display as members have it: a window manager (openbox) and a GTK system tray (trayer)
// on the test's own X server, started by the test and ended with it.
class DesktopShowManaged : public DesktopShow {
protected:
    void SetUp() override
    {
        DesktopShow::SetUp();
        const std::vector<std::string> env{"DISPLAY=" + m_display.name(), "HOME=" + g_root};
        if (WithManager()) {
            m_manager = std::make_unique<testsupport::ChildProcess>(
                std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, env);
            ASSERT_TRUE(PumpUntil([&] { return Property(m_display.root(), "_NET_SUPPORTING_WM_CHECK").size() == 4; }))
                << "openbox did not start";
        }
        m_tray = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{"/usr/bin/trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                     "request", "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true"},
            env);
        ASSERT_TRUE(PumpUntil([&] { return TrayOwner() != 0; })) << "trayer did not start";
    }
    void TearDown() override
    {
        if (m_show)
            m_show->Kill();
        m_tray.reset();
        m_manager.reset();
    }
    virtual bool WithManager() const { return true; }

    std::string Property(xcb_window_t window, const char* name, const char* type = nullptr) const
    {
        auto cookie = xcb_get_property(m_display.c(), 0, window, m_display.Atom(name),
                                       type ? m_display.Atom(type) : static_cast<xcb_atom_t>(XCB_GET_PROPERTY_TYPE_ANY), 0, 1024);
        auto* reply = xcb_get_property_reply(m_display.c(), cookie, nullptr);
        std::string value;
        if (reply)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }
    xcb_atom_t PropertyType(xcb_window_t window, const char* name) const
    {
        auto cookie = xcb_get_property(m_display.c(), 0, window, m_display.Atom(name),
                                       static_cast<xcb_atom_t>(XCB_GET_PROPERTY_TYPE_ANY), 0, 0);
        auto* reply = xcb_get_property_reply(m_display.c(), cookie, nullptr);
        const xcb_atom_t type = reply ? reply->type : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return type;
    }
    uint32_t Cardinal(xcb_window_t window, const char* name) const
    {
        const std::string v = Property(window, name);
        uint32_t n = 0;
        if (v.size() >= 4)
            std::memcpy(&n, v.data(), 4);
        return n;
    }
    xcb_window_t TrayOwner() const
    {
        auto* reply = xcb_get_selection_owner_reply(
            m_display.c(), xcb_get_selection_owner(m_display.c(), m_display.Atom("_NET_SYSTEM_TRAY_S0")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : 0;
        std::free(reply);
        return owner;
    }
    // The X window that shows a session window: ours carry its name; the manager's frames do not.
    xcb_window_t MirrorNamed(const std::string& name) const
    {
        std::vector<xcb_window_t> todo{m_display.root()};
        while (!todo.empty()) {
            const xcb_window_t w = todo.back();
            todo.pop_back();
            if (w != m_display.root() && m_display.Title(w) == name)
                return w;
            auto* tree = xcb_query_tree_reply(m_display.c(), xcb_query_tree(m_display.c(), w), nullptr);
            for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i)
                todo.push_back(xcb_query_tree_children(tree)[i]);
            std::free(tree);
        }
        return 0;
    }
    // The managed windows as the manager stacks them, bottom first (_NET_CLIENT_LIST_STACKING).
    std::vector<xcb_window_t> ClientStacking() const
    {
        const std::string v = Property(m_display.root(), "_NET_CLIENT_LIST_STACKING");
        std::vector<xcb_window_t> windows(v.size() / 4);
        std::memcpy(windows.data(), v.data(), windows.size() * 4);
        return windows;
    }
    xcb_window_t Focus() const
    {
        auto* reply = xcb_get_input_focus_reply(m_display.c(), xcb_get_input_focus(m_display.c()), nullptr);
        const xcb_window_t focus = reply ? reply->focus : 0;
        std::free(reply);
        return focus;
    }
    void Picture(const char* name)
    {
        desktop::Image picture;
        picture.width = 1280;
        picture.height = 1024;
        for (std::uint32_t p : m_display.Pixels({0, 0, 1280, 1024}))
            picture.pixels.push_back(0xFF000000u | p);
        std::string error;
        EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/" + name, picture, &error)) << error;
    }

    std::unique_ptr<testsupport::ChildProcess> m_manager;
    std::unique_ptr<testsupport::ChildProcess> m_tray;
};

// A window without a caption (as the notifier's, with its login panel) takes the keyboard under a
// window manager, whether the member clicks into it, the session brings it forward, or the window
// the member pressed hands it the foreground, and what is typed reaches it: the X focus is on its
// window, not on the one that had it or was pressed.
TEST_F(DesktopShowManaged, AClickedWindowWithoutACaptionTakesTheKeyboard)
{
    HWND other = MakeWindow("다른 창", WS_POPUP | WS_CAPTION, {100, 100, 400, 300});
    HWND panel = MakeWindow("알림이", WS_POPUP, {600, 200, 880, 555});
    Pump();
    StartShow();
    ASSERT_TRUE(PumpUntil([&] { return MirrorNamed("알림이") != 0 && MirrorNamed("다른 창") != 0; }));
    ASSERT_TRUE(DisplayMatchesSession({600, 200, 880, 555}));
    struct Case {
        const char* how;
        std::function<void()> bring;
    } cases[] = {
        {"clicked by the member",
         [&] { ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "mousemove", "700", "300", "click", "1"}), 0); }},
        {"brought forward by the session", [&] { SetForegroundWindow(panel); }},
        // The session's foreground goes to the pressed window and back within the one press,
        // while the manager focuses the pressed one.
        {"handed the foreground by the window the member pressed",
         [&] {
             SetForegroundWindow(panel);
             ASSERT_TRUE(PumpUntil([&] { return Focus() == MirrorNamed("알림이"); }));
             g_hand_on_press = panel;
             ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "mousemove", "250", "200", "click", "1"}), 0);
         }},
    };
    struct NoHanding {
        ~NoHanding() { g_hand_on_press = nullptr; }
    };
    for (const Case& c : cases) {
        NoHanding no_handing;
        // The other window has the keyboard first, as the member left it.
        ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "mousemove", "250", "200", "click", "1"}), 0);
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other && Focus() == MirrorNamed("다른 창"); }))
            << c.how;
        g_seen.clear();
        c.bring();
        ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == panel; })) << c.how;
        EXPECT_TRUE(PumpUntil([&] { return Focus() == MirrorNamed("알림이"); })) << c.how << ": the X focus is elsewhere";
        ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "type", "--delay", "30", "demo"}), 0);
        std::string typed;
        PumpUntil([&] {
            typed.clear();
            for (const MSG& m : g_seen)
                if (m.message == WM_CHAR && m.hwnd == panel)
                    typed += static_cast<char>(m.wParam);
            return typed == "demo";
        });
        EXPECT_EQ(typed, "demo") << c.how;
        for (const MSG& m : g_seen)
            EXPECT_FALSE(m.message == WM_CHAR && m.hwnd == other) << c.how << ": a key reached the other window";
    }
    Picture("desktop-show-managed-focus.png");
    DestroyWindow(panel);
    DestroyWindow(other);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// Moved by the window manager (as Alt+drag moves it), the session's window goes where the display
// shows it, without being activated.
TEST_F(DesktopShowManaged, AMoveByTheWindowManagerMovesTheSessionsWindow)
{
    HWND front = MakeWindow("앞 창", WS_POPUP | WS_CAPTION, {700, 100, 1000, 300});
    HWND moved = MakeWindow("옮길 창", WS_POPUP | WS_CAPTION, {100, 100, 400, 300});
    SetForegroundWindow(front);
    Pump();
    StartShow();
    xcb_window_t mirror = 0;
    ASSERT_TRUE(PumpUntil([&] { return (mirror = MirrorNamed("옮길 창")) != 0; }));
    ASSERT_TRUE(DisplayMatchesSession({100, 100, 400, 300}));
    ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "windowmove", std::to_string(mirror), "250", "420"}), 0);
    RECT after{};
    EXPECT_TRUE(PumpUntil([&] {
        GetWindowRect(moved, &after);
        return after.left == 250 && after.top == 420;
    })) << after.left << "," << after.top;
    EXPECT_EQ(after.right - after.left, 300);
    EXPECT_EQ(after.bottom - after.top, 200);
    EXPECT_EQ(GetForegroundWindow(), front);
    EXPECT_TRUE(DisplayMatchesSession({250, 420, 550, 620}));
    Picture("desktop-show-managed-move.png");
    DestroyWindow(moved);
    DestroyWindow(front);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// What a window manager and a task bar read of each window: its name in both encodings, its kind,
// its program and process, and a dialog's owner.
TEST_F(DesktopShowManaged, TellsTheWindowManagerEachWindowsNameKindProgramAndOwner)
{
    HWND main = MakeWindow("가을 항구 산책", WS_POPUP | WS_CAPTION, {100, 100, 500, 400});
    HWND dialog = CreateWindowEx(0, "ShowTestPanel", "담기", WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 150, 300, 200,
                                 main, nullptr, nullptr, nullptr);
    HWND notice = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ShowTestPanel", "알림", WS_POPUP | WS_VISIBLE, 900,
                                 700, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND tip = CreateWindowEx(0, "tooltips_class32", "팁", WS_POPUP | WS_VISIBLE, 600, 100, 80, 20, nullptr, nullptr,
                              nullptr, nullptr);
    HWND bare = MakeWindow("제목 없는 창", WS_POPUP, {600, 400, 800, 550});
    Pump();
    StartShow();
    struct Case {
        const char* name;
        const char* type;
        bool override_redirect;
    } cases[] = {
        {"가을 항구 산책", "_NET_WM_WINDOW_TYPE_NORMAL", false},
        {"제목 없는 창", "_NET_WM_WINDOW_TYPE_NORMAL", false}, // a program's own window, caption or not
        {"담기", "_NET_WM_WINDOW_TYPE_DIALOG", false},
        {"알림", "_NET_WM_WINDOW_TYPE_NOTIFICATION", true},
        {"팁", "_NET_WM_WINDOW_TYPE_TOOLTIP", true},
    };
    const std::string program = std::filesystem::path("/proc/self/exe").filename() == "exe"
                                    ? std::filesystem::read_symlink("/proc/self/exe").filename().string()
                                    : std::string();
    for (const Case& c : cases) {
        xcb_window_t w = 0;
        ASSERT_TRUE(PumpUntil([&] { return (w = MirrorNamed(c.name)) != 0; })) << c.name;
        EXPECT_EQ(PropertyType(w, "WM_NAME"), m_display.Atom("COMPOUND_TEXT")) << c.name;
        // xprop decodes the compound text as a window list would.
        testsupport::ChildProcess xprop({"/usr/bin/xprop", "-id", std::to_string(w), "WM_NAME"},
                                        {"DISPLAY=" + m_display.name(), "LC_ALL=C.UTF-8"});
        EXPECT_EQ(xprop.WaitPumping(), 0);
        EXPECT_NE(xprop.output().find(std::string("\"") + c.name + "\""), std::string::npos) << xprop.output();
        uint32_t type = 0;
        const std::string types = Property(w, "_NET_WM_WINDOW_TYPE");
        if (types.size() >= 4)
            std::memcpy(&type, types.data(), 4);
        EXPECT_EQ(type, m_display.Atom(c.type)) << c.name;
        EXPECT_EQ(Property(w, "WM_CLASS").substr(0, program.size() + 1), program + '\0') << c.name;
        EXPECT_EQ(Cardinal(w, "_NET_WM_PID"), static_cast<uint32_t>(getpid())) << c.name;
        auto* a = xcb_get_window_attributes_reply(m_display.c(), xcb_get_window_attributes(m_display.c(), w), nullptr);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->override_redirect != 0, c.override_redirect) << c.name;
        std::free(a);
    }
    EXPECT_EQ(Cardinal(MirrorNamed("담기"), "WM_TRANSIENT_FOR"), MirrorNamed("가을 항구 산책"));
    // The dialog stays above its owner on the display as it does in the session: in the manager's
    // stacking and in what the member sees, when it opens and after the owner is activated.
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"as opened", [] {}},
        {"with the owner activated", [&] { SetForegroundWindow(main); }},
    };
    for (const Step& step : steps) {
        step.act();
        Pump();
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<xcb_window_t> stacking = ClientStacking();
            auto dialog_at = std::find(stacking.begin(), stacking.end(), MirrorNamed("담기"));
            auto owner_at = std::find(stacking.begin(), stacking.end(), MirrorNamed("가을 항구 산책"));
            return dialog_at != stacking.end() && owner_at != stacking.end() && dialog_at > owner_at;
        })) << step.what << ": the manager stacks the dialog below its owner";
        EXPECT_TRUE(DisplayMatchesSession({100, 100, 500, 400})) << step.what;
    }
    Picture("desktop-show-managed-kinds.png");
    DestroyWindow(bare);
    DestroyWindow(tip);
    DestroyWindow(notice);
    DestroyWindow(dialog);
    DestroyWindow(main);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// In trayer the icon is docked as wide as the notification area's icons and as tall as the tray,
// drawn at that size, and its clicks reach the icon's owner; the work area the session is given
// leaves the tray free.
TEST_F(DesktopShowManaged, TheIconDockedInAGtkTrayHasItsSizeAndPassesItsClicks)
{
    HWND hwnd = MakeWindow("트레이 주인", WS_POPUP, {100, 100, 300, 200});
    std::vector<std::uint32_t> dot(16 * 16, 0xFFFF7A1A);
    NOTIFYICONDATA data;
    ASSERT_TRUE(AddTrayIcon(hwnd, 4, dot, "준트 알림이", &data));
    Pump();
    StartShow();
    xcb_window_t icon = 0;
    xcb_get_geometry_reply_t* geometry = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        icon = MirrorNamed("준트 알림이");
        std::free(geometry);
        geometry = icon ? xcb_get_geometry_reply(m_display.c(), xcb_get_geometry(m_display.c(), icon), nullptr) : nullptr;
        auto* tree = icon ? xcb_query_tree_reply(m_display.c(), xcb_query_tree(m_display.c(), icon), nullptr) : nullptr;
        const bool embedded = tree && tree->parent != m_display.root();
        std::free(tree);
        return embedded && geometry && geometry->width == shell::kTrayIconSide && geometry->height >= 16;
    })) << "docked " << (geometry ? geometry->width : 0) << " x " << (geometry ? geometry->height : 0);
    std::free(geometry);
    // The icon's own orange shows in the middle of the docked window, once the tray has laid its
    // row out.
    POINT centre{};
    EXPECT_TRUE(PumpUntil([&] {
        auto* at = xcb_translate_coordinates_reply(
            m_display.c(), xcb_translate_coordinates(m_display.c(), icon, m_display.root(), 0, 0), nullptr);
        if (at)
            centre = {at->dst_x + 8, at->dst_y + 8};
        std::free(at);
        return m_display.Pixels({centre.x, centre.y, centre.x + 1, centre.y + 1}) == std::vector<std::uint32_t>{0xFF7A1A};
    }));
    RECT work{};
    EXPECT_TRUE(PumpUntil([&] {
        work = desktop::WorkArea();
        return work.bottom <= centre.y - 8;
    })) << "the work area reaches " << work.bottom << ", over the tray at " << centre.y - 8;
    Picture("desktop-show-managed-tray.png");
    g_seen.clear();
    ASSERT_EQ(XClient(m_display, {"/usr/bin/xdotool", "mousemove", std::to_string(centre.x), std::to_string(centre.y),
                                  "click", "3"}),
              0);
    ASSERT_TRUE(PumpUntil([] { return g_seen.size() >= 2; }));
    EXPECT_EQ(g_seen[0].message, kTrayCallback);
    EXPECT_EQ(g_seen[0].lParam, static_cast<LPARAM>(WM_RBUTTONDOWN));
    EXPECT_EQ(g_seen[1].lParam, static_cast<LPARAM>(WM_RBUTTONUP));
    RemoveTrayIcon(&data);
    DestroyWindow(hwnd);
    m_show->WaitPumping(std::chrono::seconds(5));
}

// The same tray on a display without a window manager, where nobody announces a work area: the
// tray's own rectangle along its edge is where the session's work area ends, so that the mini bar
// and the billboard stand clear of it.
class DesktopShowTrayAlone : public DesktopShowManaged {
protected:
    bool WithManager() const override { return false; }
};

TEST_F(DesktopShowTrayAlone, TheWorkAreaEndsWhereTheTrayBegins)
{
    HWND hwnd = MakeWindow("트레이 주인", WS_POPUP, {100, 100, 300, 200});
    std::vector<std::uint32_t> dot(16 * 16, 0xFFFF7A1A);
    NOTIFYICONDATA data;
    ASSERT_TRUE(AddTrayIcon(hwnd, 5, dot, "준트 알림이", &data));
    Pump();
    StartShow();
    // The tray's panel: the top-level window that holds the docked icon.
    RECT tray{};
    ASSERT_TRUE(PumpUntil([&] {
        xcb_window_t w = MirrorNamed("준트 알림이");
        while (w) {
            auto* tree = xcb_query_tree_reply(m_display.c(), xcb_query_tree(m_display.c(), w), nullptr);
            const xcb_window_t parent = tree ? tree->parent : 0;
            std::free(tree);
            if (parent == m_display.root())
                break;
            w = parent;
        }
        auto* g = w ? xcb_get_geometry_reply(m_display.c(), xcb_get_geometry(m_display.c(), w), nullptr) : nullptr;
        if (g && w != MirrorNamed("준트 알림이"))
            tray = RECT{g->x, g->y, g->x + g->width, g->y + g->height};
        std::free(g);
        return tray.bottom == 1024;
    })) << "the tray holds no icon along the bottom edge";
    ASSERT_TRUE(Property(m_display.root(), "_NET_WORKAREA").empty());
    RECT work{};
    EXPECT_TRUE(PumpUntil([&] {
        work = desktop::WorkArea();
        const RECT above_tray{0, 0, 1280, tray.top};
        return EqualRect(&work, &above_tray) != FALSE;
    })) << "the work area is " << work.left << "," << work.top << "," << work.right << "," << work.bottom
        << " with the tray at " << tray.top;
    Picture("desktop-show-tray-alone.png");
    RemoveTrayIcon(&data);
    DestroyWindow(hwnd);
    m_show->WaitPumping(std::chrono::seconds(5));
}

TEST(DesktopShowWithoutDisplay, FailsWithAMessage)
{
    testsupport::ChildProcess show({DESKTOP_TOOL, "show"}, {"DISPLAY="});
    EXPECT_EQ(show.WaitPumping(), 1);
}

} // namespace
