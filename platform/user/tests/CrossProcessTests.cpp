// Messages between the processes of one desktop session.

#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>
#include <tests/support/ChildProcess.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace win;

namespace {

struct Helper : testsupport::ChildProcess {
    explicit Helper(const char* mode) : ChildProcess({USER_TEST_HELPER, mode}), line(FirstLine()) {}
    const std::string& first_line() const { return line; }
    int Wait() { return WaitPumping(); }
    std::string line;
};

} // namespace

namespace {

struct Server {
    HWND hwnd = nullptr;
    UINT ping = 0;
};

Server Parse(const Helper& helper)
{
    unsigned long long handle = 0;
    unsigned ping = 0;
    Server s;
    if (std::sscanf(helper.first_line().c_str(), "ready %llu %u", &handle, &ping) == 2) {
        s.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
        s.ping = ping;
    }
    return s;
}

std::uint32_t Fnv(const std::vector<BYTE>& bytes, DWORD code)
{
    std::uint32_t hash = 2166136261u;
    for (BYTE b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash ^ static_cast<std::uint32_t>(bytes.size()) ^ (code << 24);
}

LRESULT AnswerBack(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER + 2)
        return 41;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

bool Listed(HWND hwnd)
{
    struct Look {
        HWND hwnd;
        bool found;
    } look{hwnd, false};
    EnumWindows(
        [](HWND h, LPARAM p) {
            auto* l = reinterpret_cast<Look*>(p);
            l->found |= h == l->hwnd;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&look));
    return look.found;
}

} // namespace

TEST(CrossProcess, AnotherProcessWindowIsFoundAnsweredAndEndsByAPostedQuit)
{
    Helper helper("server");
    Server server = Parse(helper);
    ASSERT_NE(server.hwnd, nullptr) << helper.first_line();

    EXPECT_EQ(FindWindow("usertestserver", nullptr), server.hwnd);
    EXPECT_EQ(FindWindow("UserTestServer", "server"), server.hwnd);
    EXPECT_EQ(FindWindow("UserTestServer", "Server"), nullptr);
    EXPECT_TRUE(Listed(server.hwnd));
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(server.hwnd, &pid), 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(helper.pid()));
    char name[64];
    EXPECT_EQ(GetClassName(server.hwnd, name, sizeof name), 14);
    EXPECT_STREQ(name, "UserTestServer");

    EXPECT_EQ(RegisterWindowMessage("usertest.ping"), server.ping);
    EXPECT_EQ(SendMessage(server.hwnd, server.ping, 0, 0), 77);
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 3, 0, -21), -42);

    // WM_COPYDATA payloads of every shape arrive byte for byte.
    std::vector<std::vector<BYTE>> payloads = {{}, {'a', 0, 'b', 0, 'c'}, std::vector<BYTE>(3 << 20)};
    for (size_t i = 0; i < payloads[2].size(); ++i)
        payloads[2][i] = static_cast<BYTE>(i * 31 + (i >> 9));
    for (const auto& payload : payloads) {
        COPYDATASTRUCT data{3, static_cast<DWORD>(payload.size()), const_cast<BYTE*>(payload.data())};
        EXPECT_EQ(static_cast<std::uint32_t>(SendMessage(server.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data))),
                  Fnv(payload, 3))
            << payload.size() << " bytes";
    }

    // The server asks back while our send is outstanding: both sends complete.
    WNDCLASS wc{};
    wc.lpfnWndProc = AnswerBack;
    wc.lpszClassName = "CrossProcessClient";
    RegisterClass(&wc);
    HWND client = CreateWindowEx(0, "CrossProcessClient", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 1, reinterpret_cast<WPARAM>(client), 0), 42);
    DestroyWindow(client);

    ASSERT_TRUE(PostMessage(server.hwnd, WM_QUIT, 7, 0));
    EXPECT_EQ(helper.Wait(), 7);
    EXPECT_FALSE(IsWindow(server.hwnd));
    EXPECT_EQ(FindWindow("UserTestServer", nullptr), nullptr);
}

TEST(CrossProcess, ADeadProcessAnswersNothingAtOnceAndLeavesTheSession)
{
    Helper helper("server");
    Server server = Parse(helper);
    ASSERT_NE(server.hwnd, nullptr);
    // Open a connection first, so that the death is seen on a live connection too; and look the
    // window up, so that the session's table was read while the process lived.
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 3, 0, 1), 2);
    EXPECT_EQ(FindWindow("UserTestServer", nullptr), server.hwnd);
    helper.Kill();
    // A killed process writes nothing into the table: its windows go all the same.
    EXPECT_EQ(FindWindow("UserTestServer", nullptr), nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 3, 0, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(PostMessage(server.hwnd, WM_USER, 0, 0));
    EXPECT_FALSE(Listed(server.hwnd));
    EXPECT_FALSE(IsWindow(server.hwnd));
}

TEST(CrossProcess, MessagesThatWouldHandAPointerOrTellOfDestructionToAnotherProcessLeaveItUnharmed)
{
    Helper helper("server");
    Server server = Parse(helper);
    ASSERT_NE(server.hwnd, nullptr) << helper.first_line();
    // Whatever this process puts in lParam means nothing in the server's memory.
    constexpr LPARAM kForeignPointer = 0x10;
    struct Hostile {
        bool send;
        UINT message;
        WPARAM wparam;
        const char* what;
    };
    const Hostile hostile[] = {
        {true, 0x03FB, 0, "the window layer's own set-position request"},
        {true, 0x03FC, SW_SHOWNORMAL, "the window layer's own show request"},
        {false, 0x03FB, 0, "a posted set-position request"},
        {false, WM_TIMER, 1, "a posted timer whose lParam would be called"},
        {true, WM_GETTEXT, 100, "a text request whose buffer would be written"},
        {false, WM_GETTEXT, 100, "a posted text request"},
        {true, WM_WINDOWPOSCHANGING, 0, "a position notice whose WINDOWPOS would be read"},
        {true, WM_DESTROY, 0, "a destruction notice sent"},
        {false, WM_DESTROY, 0, "a destruction notice posted"},
        {true, WM_NCDESTROY, 0, "a last-message notice sent"},
        {false, WM_NCDESTROY, 0, "a last-message notice posted"},
    };
    for (const Hostile& h : hostile) {
        if (h.send)
            EXPECT_EQ(SendMessage(server.hwnd, h.message, h.wparam, kForeignPointer), 0) << h.what;
        else
            EXPECT_TRUE(PostMessage(server.hwnd, h.message, h.wparam, kForeignPointer)) << h.what;
        EXPECT_EQ(SendMessage(server.hwnd, server.ping, 0, 0), 77) << "after " << h.what;
    }
    EXPECT_FALSE(IsWindowVisible(server.hwnd)) << "a request from outside showed the window";
    ASSERT_TRUE(PostMessage(server.hwnd, WM_QUIT, 7, 0));
    EXPECT_EQ(helper.Wait(), 7);
}

TEST(CrossProcess, TheReceiverIsToldWhichProcessAndThreadSentOrPostedAMessage)
{
    Helper helper("server");
    Server server = Parse(helper);
    ASSERT_NE(server.hwnd, nullptr) << helper.first_line();
    const auto origin = static_cast<std::uint64_t>(SendMessage(server.hwnd, WM_USER + 6, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(origin), GetCurrentProcessId());
    EXPECT_EQ(static_cast<DWORD>(origin >> 32), GetCurrentThreadId());
    ASSERT_TRUE(PostMessage(server.hwnd, WM_USER + 7, 0, 0));
    // A send overtakes a post: ask until the post was handled.
    DWORD posted_from = 0;
    for (int i = 0; i < 400 && !posted_from; ++i, Sleep(5))
        posted_from = static_cast<DWORD>(SendMessage(server.hwnd, WM_USER + 8, 0, 0));
    EXPECT_EQ(posted_from, GetCurrentProcessId());
    // The server's send to itself inside ours comes from the server (bit 1); ours, around it,
    // stays another process's (bit 0).
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 9, 0, 0), 0b10);
    ASSERT_TRUE(PostMessage(server.hwnd, WM_QUIT, 7, 0));
    EXPECT_EQ(helper.Wait(), 7);
}

namespace {

struct Seen {
    HWND server = nullptr;
    LRESULT dialog_listed = 0;
    LRESULT control_listed = 0;
    bool other_writes = false;
};
Seen g_seen;

// A dialog being made holds its table writes back in one batch; another process asked about it
// from inside finds it, and may write the table while this one waits.
INT_PTR AskingDialog(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    HWND control = GetDlgItem(dialog, 100);
    g_seen.dialog_listed = SendMessage(g_seen.server, WM_USER + 4, reinterpret_cast<WPARAM>(dialog), 0);
    g_seen.control_listed = SendMessage(g_seen.server, WM_USER + 4, reinterpret_cast<WPARAM>(control), 0);
    PostMessage(g_seen.server, WM_USER + 5, 0, 0);
    SetWindowText(control, "기다리는 중"); // a write of ours after the post
    for (int i = 0; i < 500 && !g_seen.other_writes; ++i) {
        Sleep(10);
        g_seen.other_writes = FindWindow("UserTestServer", "made") != nullptr;
    }
    return TRUE;
}

} // namespace

TEST(CrossProcess, ADialogBeingMadeIsSeenByAnotherProcessThatMayWriteMeanwhile)
{
    Helper helper("server");
    Server server = Parse(helper);
    ASSERT_NE(server.hwnd, nullptr) << helper.first_line();
    static const DIALOGITEM kItems[] = {
        {WC_STATIC, "이름:", 100, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 7, 60, 10},
    };
    static const DIALOGTEMPLATE kDialog{kDialogTemplateMark, WS_POPUP | WS_CAPTION, 0, 10, 10, 120, 40, "설정",
                                        nullptr, 9, kItems, 1};
    g_seen = {server.hwnd};
    auto started = std::chrono::steady_clock::now();
    HWND dialog = CreateDialogIndirectParam(nullptr, &kDialog, nullptr, AskingDialog, 0);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_seen.dialog_listed, 1);
    EXPECT_EQ(g_seen.control_listed, 1);
    EXPECT_TRUE(g_seen.other_writes);
    EXPECT_LT(took, std::chrono::seconds(4)); // the other process never waited out the table's time-out
    DestroyWindow(dialog);
    ASSERT_TRUE(PostMessage(server.hwnd, WM_QUIT, 0, 0));
    EXPECT_EQ(helper.Wait(), 0);
}

// A queue takes at most kPostedMessageLimit posted messages from another process too: the posts
// past it are dropped where they arrive, so a flood from outside cannot grow it without end, and
// once they are taken there is room again.
TEST(CrossProcess, PostsFromAnotherProcessPastTheQueueLimitAreDropped)
{
    Helper helper("server");
    const Server server = Parse(helper);
    ASSERT_NE(server.hwnd, nullptr);
    // The helper holds what is posted to it (WM_USER + 11), then takes and counts it (+ 12).
    auto held = [&](DWORD posts) {
        if (!PostMessage(server.hwnd, WM_USER + 11, 0, 0))
            return LRESULT{-1};
        bool holding = false;
        for (int i = 0; i < 2000 && !holding; ++i)
            holding = SendMessage(server.hwnd, WM_USER + 14, 0, 0) == 1;
        if (!holding)
            return LRESULT{-1};
        for (DWORD i = 0; i < posts; ++i)
            if (!PostMessage(server.hwnd, WM_USER + 13, i, 0))
                return LRESULT{-2};
        return SendMessage(server.hwnd, WM_USER + 12, 0, 0);
    };
    EXPECT_EQ(held(kPostedMessageLimit + 50), static_cast<LRESULT>(kPostedMessageLimit));
    EXPECT_EQ(held(1), 1);
    ASSERT_TRUE(PostMessage(server.hwnd, WM_QUIT, 0, 0));
    EXPECT_EQ(helper.Wait(), 0);
}
