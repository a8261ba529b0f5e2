// The desktop tool, run as its own process against windows of this test.

#include <platform/user/User.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace win;

namespace {

// Bound once at namespace scope; the screenshots and the refused folder are placed under this
// root.
const std::string& g_root = testsupport::SessionRoot();

struct Result {
    int code = -1;
    std::string out;
};

// Runs the tool, answering this thread's messages while it runs; `desktop` replaces the session.
Result Tool(std::vector<std::string> args, const char* desktop = nullptr)
{
    // The tool's path goes first so the list becomes its whole command line: {"list"} runs
    // DESKTOP_TOOL list.
    args.insert(args.begin(), DESKTOP_TOOL);
    std::vector<std::string> overrides;
    // ZUNT_DESKTOP is set in the child's environment only when a folder is given, as the
    // refused-folder test does.
    if (desktop)
        overrides.push_back(std::string("ZUNT_DESKTOP=") + desktop);
    testsupport::ChildProcess tool(args, overrides);
    Result result;
    // Pumping matters because the tool's "send" to this thread's window is answered only while
    // this thread dispatches.
    result.code = tool.WaitPumping();
    result.out = tool.output();
    return result;
}

// Holds only what TargetProc records; tests clear it before an action and compare the result
// through Messages().
std::vector<MSG> g_seen;
// Stays 0 until Target registers "ToolTest.Ping".
UINT g_ping = 0;

LRESULT TargetProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The ping's answer, printed by the tool as "99\n".
    if (message == g_ping)
        return 99;
    // Doubles wparam: sending 21 returns 42, printed as "42\n".
    if (message == WM_USER + 5)
        return static_cast<LRESULT>(wparam * 2);
    // Recorded messages still go on to DefWindowProc.
    if (message == WM_USER + 6 || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_KEYDOWN ||
        message == WM_CHAR)
        g_seen.push_back(MSG{hwnd, message, wparam, lparam, 0, {}});
    return DefWindowProc(hwnd, message, wparam, lparam);
}

HWND Target()
{
    // The static lambda registers the class and creates the window once, and every test shares it
    // at 200,150 with size 120x90, which the list test reads back as rect=200,150,320,240.
    static HWND hwnd = [] {
        g_ping = RegisterWindowMessage("ToolTest.Ping");
        WNDCLASS wc{};
        wc.lpfnWndProc = TargetProc;
        // The screenshot test reads this colour back from inside the window.
        wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 255));
        wc.lpszClassName = "ToolTestTarget";
        RegisterClass(&wc);
        return CreateWindowEx(0, "ToolTestTarget", "target", WS_POPUP | WS_VISIBLE, 200, 150, 120, 90, nullptr,
                              nullptr, nullptr, nullptr);
    }();
    return hwnd;
}

std::vector<UINT> Messages()
{
    std::vector<UINT> m;
    for (const MSG& msg : g_seen)
        m.push_back(msg.message);
    return m;
}

} // namespace

TEST(DesktopTool, ListsSendsAndPostsToWindowsOfAnotherProcess)
{
    HWND hwnd = Target();
    Result list = Tool({"list"});
    EXPECT_EQ(list.code, 0);
    EXPECT_NE(list.out.find("class=ToolTestTarget title=\"target\" rect=200,150,320,240 visible"), std::string::npos)
        << list.out;
    EXPECT_EQ(Tool({"send", "class:ToolTestTarget", "WM_USER+5", "21"}).out, "42\n");
    char handle[32];
    // The handle is printed as a decimal number so the window can be named by number rather than
    // by class.
    std::snprintf(handle, sizeof handle, "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    EXPECT_EQ(Tool({"send", handle, "ToolTest.Ping"}).out, "99\n");
    g_seen.clear();
    // A post does not wait, so the message shows up only after the loop below dispatches it.
    EXPECT_EQ(Tool({"post", handle, "WM_USER+6", "1", "2"}).code, 0);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER + 6}));
}

TEST(DesktopTool, GivesAChildWindowsRectangleOnTheScreen)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ToolTestChild";
    RegisterClass(&wc);
    // Placed at 15,20 in the borderless popup Target, so its screen left is 200 + 15 = 215.
    HWND child = CreateWindowEx(0, "ToolTestChild", "", WS_CHILD | WS_VISIBLE, 15, 20, 40, 30, Target(), nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(child);
    RECT expected{};
    GetWindowRect(child, &expected);
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d\n", static_cast<int>(expected.left), static_cast<int>(expected.top),
                  static_cast<int>(expected.right), static_cast<int>(expected.bottom));
    EXPECT_EQ(expected.left, 215);
    EXPECT_EQ(Tool({"rect", "class:ToolTestChild"}).out, text);
    // An unknown class makes the tool exit with 1.
    EXPECT_EQ(Tool({"rect", "class:NoSuchWindow"}).code, 1);
    DestroyWindow(child);
}

TEST(DesktopTool, InjectsClicksKeysAndText)
{
    HWND hwnd = Target();
    g_seen.clear();
    // Screen point 230,160 lies in Target at client 30,10, which is the lParam checked next.
    ASSERT_EQ(Tool({"click", "230", "160"}).code, 0);
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(g_seen[0].lParam, MAKELPARAM(30, 10));
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    g_seen.clear();
    ASSERT_EQ(Tool({"key", "A"}).code, 0);
    // Without TranslateMessage below, the WM_KEYDOWN from "key A" would give no WM_CHAR 'a'.
    ASSERT_EQ(Tool({"type", "가b"}).code, 0);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    std::vector<WPARAM> chars;
    for (const MSG& m : g_seen)
        if (m.message == WM_CHAR)
            chars.push_back(m.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0xAC00, 'b'}));
    // 5000,5000 lies beyond the 1280-pixel-wide screen, so the click fails.
    EXPECT_EQ(Tool({"click", "5000", "5000"}).code, 1);
}

TEST(DesktopTool, WritesScreenshotsOfTheScreenAndOfOneWindow)
{
    Target();
    MSG msg;
    // Pending messages, among them the target's painting, are dispatched before the screen is
    // captured.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    std::string path = g_root + "/screen.png";
    ASSERT_EQ(Tool({"screenshot", path}).code, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 1280u);
    // Byte offset of pixel (250,200), which is inside the target: (200 * 1280 + 250) * 4 bytes per
    // RGBA pixel.
    size_t at = (static_cast<size_t>(200) * image.width + 250) * 4;
    EXPECT_EQ(pixels[at], 0);
    EXPECT_EQ(pixels[at + 1], 128);
    EXPECT_EQ(pixels[at + 2], 255);
    EXPECT_EQ(Tool({"screenshot", g_root + "/one.png", "class:ToolTestTarget"}).code, 0);
    EXPECT_EQ(Tool({"screenshot", g_root + "/none.png", "class:NoSuchClass"}).code, 1);
    EXPECT_EQ(Tool({"frobnicate"}).code, 1);
}

TEST(DesktopTool, ASessionFolderOthersMayEnterIsRefused)
{
    std::string open_folder = g_root + "/open-desktop";
    // The group may read and enter this folder, so the tool refuses it and creates no session.db
    // there.
    std::filesystem::create_directory(open_folder);
    std::filesystem::permissions(open_folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec);
    EXPECT_EQ(Tool({"list"}, open_folder.c_str()).code, 1);
    EXPECT_FALSE(std::filesystem::exists(open_folder + "/session.db"));
}
