/*
 * Tests Wnd and App: the handlers and the fall-through to the default or to a subclassed window's
 * old procedure, the loop's WM_QUIT and exit code, and the quit that the main window's end posts.
 * It also covers profile settings, CentredOnScreen's split, and signals ending a child program
 * through its loop. Counter records what its handlers receive, OriginalProc answers one message of
 * its own, and QuitWatcher counts the quits shown to its PreTranslateMessage.
 */
#include <platform/framework/App.h>
#include <platform/framework/CentredOnScreen.h>
#include <platform/framework/Wnd.h>

#include <gtest/gtest.h>
#include <tests/support/ChildProcess.h>
#include <tests/support/FreshSession.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace win;

namespace {

// Called when the test program starts, before any test runs; the reference itself goes unused.
[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

class Counter : public fw::Wnd {
public:
    std::vector<UINT> seen;
    bool destroyed_after_detach = false;

protected:
    int OnCreate(CREATESTRUCT* cs) override
    {
        seen.push_back(WM_CREATE);
        // A non-null create parameter refuses creation, which CreateEx then reports as FALSE.
        return cs->lpCreateParams ? -1 : 0;
    }
    // Encodes the timer ID in the recorded value: ID 3 is stored as WM_TIMER + 3.
    void OnTimer(UINT_PTR id) override { seen.push_back(static_cast<UINT>(WM_TIMER + id)); }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message == WM_USER)
            return 5;
        return Wnd::WindowProc(message, wparam, lparam);
    }
    // True only if the handle was already detached when PostNcDestroy ran.
    void PostNcDestroy() override { destroyed_after_detach = m_hWnd == nullptr; }
};

LRESULT OriginalProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The answer 11 marks a reply that came from this procedure rather than from the object.
    if (message == WM_USER + 1)
        return 11;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

class QuitWatcher : public fw::App {
public:
    int quits_seen = 0;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_QUIT)
            ++quits_seen;
        return FALSE;
    }
};

} // namespace

TEST(Framework, HandlersRunAndTheRestFallsThroughToTheDefault)
{
    fw::Wnd::RegisterClass("FrameworkCounter");
    Counter w;
    ASSERT_TRUE(w.CreateEx(0, "FrameworkCounter", "title", WS_POPUP, 0, 0, 10, 10, nullptr));
    EXPECT_EQ(fw::Wnd::FromHandle(w), &w);
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 5);
    SendMessage(w, WM_TIMER, 3, 0);
    char text[16];
    // "title" is five characters, read back through DefWindowProc, since Counter handles no
    // WM_GETTEXT.
    EXPECT_EQ(GetWindowText(w, text, sizeof text), 5); // WM_GETTEXT fell through
    EXPECT_EQ(w.seen, (std::vector<UINT>{WM_CREATE, WM_TIMER + 3}));
    SendMessage(w, WM_CLOSE, 0, 0); // OnClose destroys
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_TRUE(w.destroyed_after_detach);

    Counter refused;
    int refuse = 1;
    EXPECT_FALSE(refused.CreateEx(0, "FrameworkCounter", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, &refuse));
}

TEST(Framework, ASubclassedWindowKeepsItsOldProcedureBelowTheObject)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = OriginalProc;
    wc.lpszClassName = "FrameworkOriginal";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "FrameworkOriginal", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Counter w;
    ASSERT_TRUE(w.SubclassWindow(hwnd));
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 5);
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 0, 0), 11);
    EXPECT_EQ(w.UnsubclassWindow(), hwnd);
    // With the object gone, WM_USER reaches OriginalProc, which hands it to DefWindowProc and gets
    // 0.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
    DestroyWindow(hwnd);
}

TEST(Framework, TheLoopShowsWmQuitToPreTranslateAndReturnsItsCode)
{
    QuitWatcher app;
    PostQuitMessage(9);
    EXPECT_EQ(app.Run(), 9);
    EXPECT_EQ(app.quits_seen, 1);
    EXPECT_EQ(app.ExitInstance(), 9);
}

// The program ends with its main window, whoever destroyed it; other windows end nothing.
TEST(Framework, TheMainWindowsEndPostsTheQuitAndOtherWindowsDoNot)
{
    fw::Wnd::RegisterClass("FrameworkCounter");
    fw::App app;
    Counter other, main;
    ASSERT_TRUE(other.CreateEx(0, "FrameworkCounter", "", WS_POPUP, 0, 0, 1, 1, nullptr));
    ASSERT_TRUE(main.CreateEx(0, "FrameworkCounter", "", WS_POPUP, 0, 0, 1, 1, nullptr));
    app.m_pMainWnd = &main;
    // Whether the queue, dispatched until it is empty, held a quit.
    auto quit_came = [] {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return true;
            DispatchMessage(&msg);
        }
        return false;
    };
    // other is not the main window, so its WM_NCDESTROY posts no quit.
    other.DestroyWindow();
    EXPECT_FALSE(quit_came());
    // Posted, so it runs inside quit_came: Counter keeps the default OnClose, which destroys main,
    // and its WM_NCDESTROY clears m_pMainWnd and posts the quit.
    PostMessage(main, WM_CLOSE, 0, 0); // as another process would
    EXPECT_TRUE(quit_came());
    EXPECT_EQ(main.m_hWnd, nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(Framework, ProfileSettingsLiveUnderTheRegistryKeyAndProfileName)
{
    fw::App app;
    app.SetRegistryKey("Orvane");
    app.SetProfileName("Zunt");
    EXPECT_EQ(app.ProfileKeyPath("Tivaro"), "Software\\Orvane\\Zunt\\Tivaro");
    // Nothing is stored yet, so the default comes back, as a UINT.
    EXPECT_EQ(app.GetProfileInt("Tivaro", "Left", -1), static_cast<UINT>(-1));
    EXPECT_TRUE(app.WriteProfileInt("Tivaro", "Left", 42));
    EXPECT_EQ(app.GetProfileInt("Tivaro", "Left", -1), 42u);
    EXPECT_TRUE(app.WriteProfileString("Tivaro", "Id", "member"));
    EXPECT_EQ(app.GetProfileString("Tivaro", "Id"), "member");
    EXPECT_EQ(app.GetProfileString("Tivaro", "Missing", "x"), "x");
}

// The session's screen is 1280 x 1024; what a window leaves of it is split evenly, an odd pixel
// going below and to the right, and an overhang is split the same way.
TEST(Framework, CentredOnScreenSplitsWhatTheWindowLeavesOfTheScreen)
{
    // Worked cases: (1280 - 280) / 2 = 500 and (1024 - 150) / 2 = 437. For 281 wide, the 999 left
    // over gives 499 on the left and 500 on the right. 1400 wide leaves -120, so x is -60; 1100
    // high leaves -76, so y is -38.
    const struct {
        SIZE size;
        POINT at;
    } cases[] = {
        {{280, 150}, {500, 437}},
        {{281, 151}, {499, 436}},
        {{1280, 1024}, {0, 0}},
        {{1400, 1100}, {-60, -38}},
    };
    for (const auto& c : cases) {
        const POINT at = fw::CentredOnScreen(c.size);
        EXPECT_EQ(at.x, c.at.x) << c.size.cx << " x " << c.size.cy;
        EXPECT_EQ(at.y, c.at.y) << c.size.cx << " x " << c.size.cy;
    }
}

// Ended by a terminal (Ctrl+C, the terminal closed) or asked to end (SIGTERM), a program of the
// class library leaves through its loop: its shut-down runs and the exit code tells the signal.
TEST(Framework, TheEndingSignalsQuitTheLoopSoThatTheShutDownRuns)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        testsupport::ChildProcess program({SIGNAL_QUITTER});
        // The signal is sent only once the child has printed "looping".
        ASSERT_EQ(program.FirstLine(), "looping") << strsignal(signal);
        ASSERT_EQ(kill(program.pid(), signal), 0);
        // The exit code is 128 plus the signal number, for example 143 for SIGTERM, which is 15.
        EXPECT_EQ(program.WaitPumping(std::chrono::seconds(10)), 128 + signal) << strsignal(signal);
        EXPECT_NE(program.output().find("exit instance " + std::to_string(128 + signal)), std::string::npos)
            << strsignal(signal) << ": " << program.output();
    }
}
