// Messages between the processes of one desktop session.

#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/PropertySheet.h>
#include <platform/user/RichEdit.h>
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
    // The base class starts the helper with the given mode before `line` is initialised, so
    // FirstLine() reads from a process that is already running. Each test reads that line once,
    // here, and keeps it for Parse and for failure messages.
    explicit Helper(const char* mode) : ChildProcess({USER_TEST_HELPER, mode}), line(FirstLine()) {}
    const std::string& first_line() const { return line; }
    // Each test posts WM_QUIT with a wParam (7 or 0) and expects that same number back from here.
    int Wait() { return WaitPumping(); }
    std::string line;
};

} // namespace

namespace {

struct Server {
    HWND hwnd = nullptr;
    UINT ping = 0;
};

// Expects the helper's first line as "ready <handle> <ping>" in decimal, for example "ready 65538
// 49152". If either number is missing, sscanf returns less than 2 and hwnd stays null, which each
// test asserts against before going further.
Server Parse(const Helper& helper)
{
    unsigned long long handle = 0;
    unsigned ping = 0;
    Server s;
    if (std::sscanf(helper.first_line().c_str(), "ready %llu %u", &handle, &ping) == 2) {
        // The handle travels as a plain integer, so it is widened through uintptr_t and turned
        // back into an HWND; it names a window of the helper, not of this process.
        s.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
        s.ping = ping;
    }
    return s;
}

// FNV-1a over the bytes (well-known offset basis and prime), then folded with the length and with
// `code` shifted into the top byte, so equal bytes sent under another dwData or with a different
// length give another value. For the empty payload with code 3 it yields 0x811C9DC5 ^ 0x03000000 =
// 0x821C9DC5.
std::uint32_t Fnv(const std::vector<BYTE>& bytes, DWORD code)
{
    std::uint32_t hash = 2166136261u;
    for (BYTE b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash ^ static_cast<std::uint32_t>(bytes.size()) ^ (code << 24);
}

// Window procedure of the client window that the server sends to while our own send to it is still
// outstanding; the test expects 42 back, one more than the 41 given here.
LRESULT AnswerBack(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER + 2)
        return 41;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Walks the top-level windows and reports whether `hwnd` is among them; the callback always
// returns TRUE, so every window is visited and `found` is only ever set, never cleared.
bool Listed(HWND hwnd)
{
    struct Look {
        HWND hwnd;
        bool found;
    } look{hwnd, false};
    // The lambda captures nothing, so it converts to the plain callback pointer EnumWindows needs;
    // the state reaches it through the LPARAM instead.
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

    // Class names match regardless of case, while the title "server" matches and "Server" does
    // not, so titles compare case by case.
    EXPECT_EQ(FindWindow("usertestserver", nullptr), server.hwnd);
    EXPECT_EQ(FindWindow("UserTestServer", "server"), server.hwnd);
    EXPECT_EQ(FindWindow("UserTestServer", "Server"), nullptr);
    EXPECT_TRUE(Listed(server.hwnd));
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(server.hwnd, &pid), 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(helper.pid()));
    char name[64];
    // 14 is the length of "UserTestServer" without its terminator.
    EXPECT_EQ(GetClassName(server.hwnd, name, sizeof name), 14);
    EXPECT_STREQ(name, "UserTestServer");

    // The helper registered the same string and printed the number it got; both processes must
    // agree on it for the ping to be understood.
    EXPECT_EQ(RegisterWindowMessage("usertest.ping"), server.ping);
    EXPECT_EQ(SendMessage(server.hwnd, server.ping, 0, 0), 77);
    // The test expects -42 for lParam -21 here, and 2 for lParam 1 in the next test, so negative
    // lParam values must survive the trip intact.
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 3, 0, -21), -42);

    // WM_COPYDATA payloads of every shape arrive byte for byte.
    std::vector<std::vector<BYTE>> payloads = {{}, {'a', 0, 'b', 0, 'c'}, std::vector<BYTE>(3 << 20)};
    // Fills the 3 MiB payload (3 << 20 bytes) with a pattern whose i >> 9 term shifts every 512
    // bytes, so a block copied to the wrong offset changes the hash. For example, i = 1000 gives
    // 31000 + 1 = 31001, stored as 25.
    for (size_t i = 0; i < payloads[2].size(); ++i)
        payloads[2][i] = static_cast<BYTE>(i * 31 + (i >> 9));
    for (const auto& payload : payloads) {
        // dwData is 3 to match the code given to Fnv. The empty payload checks that a zero-length
        // copy still arrives, and the five-byte one checks that embedded zero bytes do not cut the
        // data short.
        COPYDATASTRUCT data{3, static_cast<DWORD>(payload.size()), const_cast<BYTE*>(payload.data())};
        // LRESULT is wider than the 32-bit hash, so only the low 32 bits are compared.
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
    // Our window's handle goes to the server in wParam. 42 can only come back if this thread
    // handles the server's nested send while it waits for its own.
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 1, reinterpret_cast<WPARAM>(client), 0), 42);
    DestroyWindow(client);

    // The posted WM_QUIT ends the helper's loop, and its wParam 7 becomes the exit code that Wait
    // returns.
    ASSERT_TRUE(PostMessage(server.hwnd, WM_QUIT, 7, 0));
    EXPECT_EQ(helper.Wait(), 7);
    // Once the process has gone, its window must be gone from the session for both lookups.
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
    // The process is killed rather than asked to quit, so it never runs its own cleanup.
    helper.Kill();
    // A killed process writes nothing into the table: its windows go all the same.
    EXPECT_EQ(FindWindow("UserTestServer", nullptr), nullptr);
    auto start = std::chrono::steady_clock::now();
    // A send to the dead window must fail with 0 and must not wait; it is allowed at most one
    // second.
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 3, 0, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(PostMessage(server.hwnd, WM_USER, 0, 0));
    EXPECT_FALSE(Listed(server.hwnd));
    EXPECT_FALSE(IsWindow(server.hwnd));
}

TEST(CrossProcess, MessagesThatWouldHandAPointerOrTellOfAChangeToAnotherProcessLeaveItUnharmed)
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
    // Each entry is sent (expecting 0) or posted (expecting the post to be accepted) with
    // kForeignPointer as lParam. The "what" text names the harm that would follow if the server
    // used that lParam as one of its own pointers.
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
        {true, WM_SIZE, SIZE_RESTORED, "a size notice sent"},
        {false, WM_SIZE, SIZE_RESTORED, "a size notice posted"},
        {true, WM_MOVE, 0, "a move notice sent"},
        {false, WM_MOVE, 0, "a move notice posted"},
    };
    for (const Hostile& h : hostile) {
        if (h.send)
            EXPECT_EQ(SendMessage(server.hwnd, h.message, h.wparam, kForeignPointer), 0) << h.what;
        else
            EXPECT_TRUE(PostMessage(server.hwnd, h.message, h.wparam, kForeignPointer)) << h.what;
        // After every hostile message the ping must still answer 77, which shows the server
        // process is still alive and handling messages.
        EXPECT_EQ(SendMessage(server.hwnd, server.ping, 0, 0), 77) << "after " << h.what;
    }
    // Neither the show request nor anything else in the table may have made the hidden server
    // window visible.
    EXPECT_FALSE(IsWindowVisible(server.hwnd)) << "a request from outside showed the window";
    EXPECT_EQ(SendMessage(server.hwnd, WM_USER + 15, 0, 0), 0)
        << "a size or move notice from outside reached the window";
    ASSERT_TRUE(PostMessage(server.hwnd, WM_QUIT, 7, 0));
    EXPECT_EQ(helper.Wait(), 7);
}

TEST(CrossProcess, TheReceiverIsToldWhichProcessAndThreadSentOrPostedAMessage)
{
    Helper helper("server");
    Server server = Parse(helper);
    ASSERT_NE(server.hwnd, nullptr) << helper.first_line();
    // The server packs the sender's process id into the low 32 bits of its reply and the thread id
    // into the high 32 bits.
    const auto origin = static_cast<std::uint64_t>(SendMessage(server.hwnd, WM_USER + 6, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(origin), GetCurrentProcessId());
    EXPECT_EQ(static_cast<DWORD>(origin >> 32), GetCurrentThreadId());
    ASSERT_TRUE(PostMessage(server.hwnd, WM_USER + 7, 0, 0));
    // A send overtakes a post: ask until the post was handled.
    DWORD posted_from = 0;
    // Polls up to 400 times, 5 ms apart (about 2 s), because the send asking for the result can be
    // handled before the earlier post. While posted_from is 0, the post has not yet been handled.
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

// Global because AskingDialog runs inside CreateDialogIndirectParam and is given 0 as its
// parameter; the test resets it before creating the dialog and reads it afterwards.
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
    // Everything happens during WM_INITDIALOG, while the dialog is still being created.
    if (message != WM_INITDIALOG)
        return FALSE;
    HWND control = GetDlgItem(dialog, 100);
    // The server replies 1 when it finds the window handed in wParam; the test expects that for
    // both the dialog and its control.
    g_seen.dialog_listed = SendMessage(g_seen.server, WM_USER + 4, reinterpret_cast<WPARAM>(dialog), 0);
    g_seen.control_listed = SendMessage(g_seen.server, WM_USER + 4, reinterpret_cast<WPARAM>(control), 0);
    PostMessage(g_seen.server, WM_USER + 5, 0, 0);
    SetWindowText(control, "기다리는 중"); // a write of ours after the post
    // Polls up to 500 times, 10 ms apart, for a server window titled "made", which is the server's
    // own table write after the post. The test still requires the whole creation to finish within
    // 4 s.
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
    // Only the server handle is set; the results and the flag start as zero and false.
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
        // WM_USER + 14 answers 1 once the server is holding. The loop polls up to 2000 times, so
        // the floods below arrive while nothing is being taken from the queue.
        for (int i = 0; i < 2000 && !holding; ++i)
            holding = SendMessage(server.hwnd, WM_USER + 14, 0, 0) == 1;
        if (!holding)
            return LRESULT{-1};
        for (DWORD i = 0; i < posts; ++i)
            if (!PostMessage(server.hwnd, WM_USER + 13, i, 0))
                return LRESULT{-2};
        return SendMessage(server.hwnd, WM_USER + 12, 0, 0);
    };
    // 50 posts past the limit are sent; exactly kPostedMessageLimit must be counted.
    EXPECT_EQ(held(kPostedMessageLimit + 50), static_cast<LRESULT>(kPostedMessageLimit));
    // After the previous batch was taken, a single post is counted again, which shows the queue
    // has room once more.
    EXPECT_EQ(held(1), 1);
    ASSERT_TRUE(PostMessage(server.hwnd, WM_QUIT, 0, 0));
    EXPECT_EQ(helper.Wait(), 0);
}

namespace {

LRESULT FloodParentProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// The dialog manager gives WM_INITDIALOG once, when it made the dialog, with the creator's
// parameter, which a procedure commonly takes as a pointer.
int g_dialog_inits = 0;

INT_PTR FloodDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    // A WM_INITDIALOG arriving from outside would raise the count above 1 and change DialogState.
    g_dialog_inits += message == WM_INITDIALOG;
    return message == WM_INITDIALOG;
}

std::string Text(HWND hwnd)
{
    // Zeroed, so a WM_GETTEXT that writes nothing yields an empty string instead of garbage.
    char text[256] = {};
    SendMessage(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// Each number is given a leading space, so the pieces of a state string stay apart.
std::string Number(LRESULT value) { return " " + std::to_string(static_cast<long long>(value)); }

std::string DialogState(HWND h) { return Text(h) + Number(g_dialog_inits); }

// What another process must not change of each control: its text, its selection, its items.
std::string EditState(HWND h)
{
    DWORD start = 0, end = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return Text(h) + Number(start) + Number(end);
}

// Shared by list boxes and combo boxes, which differ only in their message numbers. Records the
// title text, the current selection, and each item's text in a 64-byte buffer.
std::string ListState(HWND h, UINT count, UINT get, UINT current)
{
    std::string state = Text(h) + Number(SendMessage(h, current, 0, 0));
    for (LRESULT i = 0, n = SendMessage(h, count, 0, 0); i < n; ++i) {
        char text[64] = {};
        SendMessage(h, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        state += std::string(" ") + text;
    }
    return state;
}

// Records the item count, the text of each top-level item (walked with TVGN_NEXT from the root),
// and 1 or 0 for whether an item holds the caret.
std::string TreeState(HWND h)
{
    std::string state = Number(SendMessage(h, TVM_GETCOUNT, 0, 0));
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (; item; item = reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        char text[64] = {};
        TVITEM get{TVIF_TEXT, item, 0, 0, text, sizeof text, 0, 0, 0, 0};
        SendMessage(h, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&get));
        state += std::string(" ") + text;
    }
    // Only whether a caret item exists is recorded, since the handle itself is not a stable value
    // to compare.
    return state + Number(SendMessage(h, TVM_GETNEXTITEM, TVGN_CARET, 0) != 0);
}

std::string TabState(HWND h)
{
    std::string state = Number(SendMessage(h, TCM_GETCURSEL, 0, 0));
    for (LRESULT i = 0, n = SendMessage(h, TCM_GETITEMCOUNT, 0, 0); i < n; ++i) {
        char text[64] = {};
        TCITEM get{TCIF_TEXT, 0, 0, text, sizeof text, 0, 0};
        SendMessage(h, TCM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&get));
        state += std::string(" ") + text;
    }
    return state;
}

std::string ComboExState(HWND h)
{
    // The field's place: it stands right of the images, when the control has any.
    RECT field{};
    // A change in where the edit field starts on screen shows up through field.left.
    GetWindowRect(reinterpret_cast<HWND>(SendMessage(h, CBEM_GETEDITCONTROL, 0, 0)), &field);
    std::string state = Text(h) + Number(field.left);
    // Reads at most 8 items and stops at the first index that CBEM_GETITEM refuses.
    for (INT_PTR i = 0; i < 8; ++i) {
        char text[64] = {};
        COMBOBOXEXITEM get{CBEIF_TEXT, i, text, sizeof text, 0, 0, 0, 0, 0};
        if (!SendMessage(h, CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&get)))
            break;
        state += std::string(" ") + text;
    }
    return state;
}

std::string ToolbarState(HWND h)
{
    std::string state = Number(SendMessage(h, TB_BUTTONCOUNT, 0, 0));
    // Command ids 1 and 2 are the ones both toolbar fills give their buttons.
    for (int command = 1; command <= 2; ++command) {
        char text[64] = {};
        SendMessage(h, TB_GETBUTTONTEXT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(text));
        state += std::string(" ") + text;
    }
    return state;
}

std::string TooltipState(HWND h)
{
    char text[80] = {};
    // Asks for tool id 1 on the parent window, the same pair that the tooltip's fill registers.
    TOOLINFO tool{sizeof tool, 0, GetParent(h), 1, {}, nullptr, text, 0, nullptr};
    SendMessage(h, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&tool));
    return Number(SendMessage(h, TTM_GETTOOLCOUNT, 0, 0)) + " " + text;
}

void FillList(HWND h, UINT add)
{
    for (const char* text : {"하나", "둘", "셋"})
        SendMessage(h, add, 0, reinterpret_cast<LPARAM>(text));
}

// `fill` may be null when the control has nothing beyond its text. `state` must give the same
// string for an unchanged control, because the test compares it before and after the flood.
struct FloodedControl {
    const char* cls;
    DWORD style;
    const char* text;
    void (*fill)(HWND);
    std::string (*state)(HWND);
};

// Every control class of the window layer, each with something in it that a stray pointer
// would reach.
const FloodedControl kFloodedControls[] = {
    {WC_BUTTON, BS_PUSHBUTTON, "단추", nullptr, Text},
    {WC_BUTTON, BS_AUTOCHECKBOX, "상자", nullptr, Text},
    {WC_STATIC, SS_LEFT, "글", nullptr, Text},
    {WC_EDIT, ES_AUTOHSCROLL, "입력 칸",
     [](HWND h) { SendMessage(h, EM_SETSEL, 0x1000, 0x1000); }, EditState},
    {WC_EDIT, ES_MULTILINE | ES_WANTRETURN, "여러\r\n줄",
     [](HWND h) { SendMessage(h, EM_SETSEL, 0x1000, 0x1000); }, EditState},
    {RICHEDIT_CLASS, ES_MULTILINE, "서식 글",
     [](HWND h) { SendMessage(h, EM_SETSEL, 0x1000, 0x1000); }, EditState},
    {WC_LISTBOX, LBS_NOTIFY, "", [](HWND h) { FillList(h, LB_ADDSTRING); },
     [](HWND h) { return ListState(h, LB_GETCOUNT, LB_GETTEXT, LB_GETCURSEL); }},
    {WC_COMBOBOX, CBS_DROPDOWN, "", [](HWND h) { FillList(h, CB_ADDSTRING); },
     [](HWND h) { return ListState(h, CB_GETCOUNT, CB_GETLBTEXT, CB_GETCURSEL); }},
    {WC_COMBOBOX, CBS_DROPDOWNLIST, "", [](HWND h) { FillList(h, CB_ADDSTRING); },
     [](HWND h) { return ListState(h, CB_GETCOUNT, CB_GETLBTEXT, CB_GETCURSEL); }},
    {WC_COMBOBOXEX, CBS_DROPDOWN, "",
     [](HWND h) {
         for (const char* text : {"받은 편지함", "보관함"}) {
             // An index of -1 appends each item at the end.
             COMBOBOXEXITEM item{CBEIF_TEXT, -1, const_cast<LPSTR>(text), 0, 0, 0, 0, 0, 0};
             SendMessage(h, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
         }
     },
     ComboExState},
    {PROGRESS_CLASS, 0, "", nullptr, Text},
    {TRACKBAR_CLASS, 0, "", nullptr, Text},
    {WC_SCROLLBAR, SBS_HORZ, "", nullptr, Text},
    {WC_TREEVIEW, TVS_HASLINES, "",
     [](HWND h) {
         for (const char* text : {"편지함", "보관함"}) {
             // Each text is inserted as a top-level item after the last one, so TreeState reads
             // them back in this order.
             TVINSERTSTRUCT insert{TVI_ROOT, TVI_LAST, {TVIF_TEXT, nullptr, 0, 0, const_cast<LPSTR>(text), 0, 0, 0, 0, 0}};
             SendMessage(h, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
         }
     },
     TreeState},
    {WC_TABCONTROL, 0, "",
     [](HWND h) {
         // The tab titles are inserted at indices 0 and 1 in order.
         for (int i = 0; i < 2; ++i) {
             const char* titles[] = {"일반", "알림"};
             TCITEM item{TCIF_TEXT, 0, 0, const_cast<LPSTR>(titles[i]), 0, -1, 0};
             SendMessage(h, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
         }
     },
     TabState},
    {TOOLBARCLASSNAME, TBSTYLE_LIST, "",
     [](HWND h) {
         // The string pointers are cast into iString, one per button, with command ids 1 and 2.
         const TBBUTTON buttons[] = {
             {I_IMAGENONE, 1, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, reinterpret_cast<INT_PTR>("내용")},
             {I_IMAGENONE, 2, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, reinterpret_cast<INT_PTR>("캡쳐")},
         };
         SendMessage(h, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
     },
     ToolbarState},
    // A class made from the toolbar's own under a name of its own, as a band makes its bar.
    {"FloodSuperToolbar", TBSTYLE_LIST, "",
     [](HWND h) {
         const TBBUTTON buttons[] = {
             {I_IMAGENONE, 1, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, reinterpret_cast<INT_PTR>("찾기")},
             {I_IMAGENONE, 2, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, reinterpret_cast<INT_PTR>("담기")},
         };
         SendMessage(h, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
     },
     ToolbarState},
    {TOOLTIPS_CLASS, 0, "",
     [](HWND h) {
         // The tooltip's one tool is id 1 on the parent, over a 10 by 10 rectangle.
         TOOLINFO tool{sizeof tool, 0, GetParent(h), 1, {0, 0, 10, 10}, nullptr, const_cast<LPSTR>("도움말"), 0, nullptr};
         SendMessage(h, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
     },
     TooltipState},
};

} // namespace

TEST(CrossProcess, EveryMessageNumberFromAnotherProcessLeavesEveryControlRunningAndUnchanged)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = FloodParentProc;
    wc.lpszClassName = "FloodParent";
    RegisterClass(&wc);
    // Must run before GetClassInfoEx can find the toolbar class.
    InitCommonControls();
    WNDCLASSEX toolbar{};
    toolbar.cbSize = sizeof toolbar;
    // The toolbar's class is copied under the name "FloodSuperToolbar" before the creation loop,
    // which creates a window of that name.
    ASSERT_TRUE(GetClassInfoEx(nullptr, TOOLBARCLASSNAME, &toolbar));
    toolbar.lpszClassName = "FloodSuperToolbar";
    RegisterClassEx(&toolbar);
    HWND parent = CreateWindowEx(0, "FloodParent", "flood", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    struct Target {
        std::string name;
        HWND hwnd;
        std::string (*state)(HWND);
        std::string before;
    };
    std::vector<Target> targets;
    for (const FloodedControl& c : kFloodedControls) {
        // A tooltip is made as a popup owned by the parent; every other control is a visible
        // child.
        const DWORD child = std::string(c.cls) == TOOLTIPS_CLASS ? WS_POPUP : WS_CHILD | WS_VISIBLE;
        HWND h = CreateWindowEx(0, c.cls, c.text, child | c.style, 10, 10, 200, 100, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(h, nullptr) << c.cls;
        if (c.fill)
            c.fill(h);
        // The style number is part of the name, so the two buttons, the two edits and the two
        // combo boxes can be told apart in failure messages. Each `before` is taken after the
        // control was filled.
        targets.push_back({std::string(c.cls) + " " + std::to_string(c.style), h, c.state, c.state(h)});
    }
    // A dialog, which may be a property sheet, with a field of its own.
    const DIALOGITEM field{WC_EDIT, "칸", 100, WS_VISIBLE | ES_AUTOHSCROLL, 0, 5, 5, 80, 12};
    const DIALOGTEMPLATE dialog{kDialogTemplateMark, WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 40, "대화 상자", nullptr, 0,
                                &field, 1};
    HWND box = CreateDialogIndirectParam(nullptr, &dialog, parent, FloodDialogProc, 0);
    ASSERT_NE(box, nullptr);
    targets.push_back({"dialog", box, DialogState, DialogState(box)});
    HWND field_window = GetDlgItem(box, 100);
    // Gives the dialog's field the same selection request as the edit controls in the table.
    SendMessage(field_window, EM_SETSEL, 0x1000, 0x1000);
    targets.push_back({"dialog's field", field_window, EditState, EditState(field_window)});

    std::vector<std::string> argv{USER_TEST_HELPER, "flood"};
    // Handles are passed in decimal, the same form in which the server reports its own handle.
    for (const Target& t : targets)
        argv.push_back(std::to_string(reinterpret_cast<uintptr_t>(t.hwnd)));
    testsupport::ChildProcess sender(argv);
    // Allows the sender up to 600 seconds; its output goes into the failure message.
    EXPECT_EQ(sender.WaitPumping(std::chrono::seconds(600)), 0) << sender.output();
    // With 18 table controls plus the dialog and its field, the output must contain "flooded 20
    // lost 0".
    EXPECT_NE(sender.output().find("flooded " + std::to_string(targets.size()) + " lost 0"), std::string::npos)
        << sender.output();
    // What was posted last is still queued.
    MSG msg;
    // Dispatches whatever the flood left queued, so its effects happen before the states are
    // compared.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    for (const Target& t : targets) {
        // Every target must still exist and must read back exactly as it did before the flood.
        ASSERT_TRUE(IsWindow(t.hwnd)) << t.name;
        EXPECT_EQ(t.state(t.hwnd), t.before) << t.name;
    }
    DestroyWindow(parent);
}
