// Messages within a thread and between the threads of one process.

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/User.h>
#include <platform/user/UserInternal.h>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <tests/support/FreshSession.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace win;

namespace {

[[maybe_unused]] const std::string& g_root = testsupport::SessionRoot();

std::vector<UINT>* g_seen = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (g_seen && message >= WM_USER)
        g_seen->push_back(message);
    if (message == WM_USER + 10)
        return static_cast<LRESULT>(wparam + lparam);
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        return static_cast<LRESULT>(data->cbData * 1000 + data->dwData);
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

HWND MakeWindow(const char* title = "w")
{
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "MessageTestClass";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowEx(0, "MessageTestClass", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Drains what is queued now without waiting.
void Drain()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

} // namespace

TEST(Messages, PostedMessagesKeepTheirOrderAndFiltersPickAmongThem)
{
    HWND hwnd = MakeWindow();
    std::vector<UINT> seen;
    g_seen = &seen;
    for (UINT m : {WM_USER + 1, WM_USER + 5, WM_USER + 2})
        ASSERT_TRUE(PostMessage(hwnd, m, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    Drain();
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    g_seen = nullptr;
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 10, 1, 2), 0);
}

// A thread's queue takes kPostedMessageLimit posted messages and refuses the next with
// ERROR_NOT_ENOUGH_QUOTA, however it is posted to, and takes posts again once one is taken.
TEST(Messages, AFullQueueRefusesThePostPastTheLimitWithTheQuotaError)
{
    HWND hwnd = MakeWindow();
    const DWORD self = GetCurrentThreadId();
    struct Case {
        const char* name;
        bool to_window;          // PostMessage, else PostThreadMessage
        bool from_other_thread;
    };
    const Case cases[] = {
        {"PostMessage from the thread", true, false},
        {"PostThreadMessage from the thread", false, false},
        {"PostMessage from another thread", true, true},
        {"PostThreadMessage from another thread", false, true},
    };
    using Outcome = std::pair<BOOL, DWORD>; // the result, and the error of a refusal
    auto post = [&](const Case& c) {
        auto once = [&] {
            const BOOL ok = c.to_window ? PostMessage(hwnd, WM_USER + 3, 0, 0) : PostThreadMessage(self, WM_USER + 3, 0, 0);
            return Outcome{ok, ok ? 0 : GetLastError()};
        };
        if (!c.from_other_thread)
            return once();
        Outcome outcome;
        std::thread([&] { outcome = once(); }).join();
        return outcome;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (DWORD i = 0; i + 1 < kPostedMessageLimit; ++i)
            ASSERT_TRUE(PostMessage(hwnd, WM_USER + 3, 0, 0)) << i;
        EXPECT_EQ(post(c), (Outcome{TRUE, 0})) << "the last place";
        EXPECT_EQ(post(c), (Outcome{FALSE, ERROR_NOT_ENOUGH_QUOTA}));
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(post(c), (Outcome{TRUE, 0})) << "room again";
        DWORD queued = 0;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            ++queued;
        EXPECT_EQ(queued, kPostedMessageLimit);
    }
    DestroyWindow(hwnd);
}

TEST(Messages, QuitComesAfterThePostedMessagesWithItsCode)
{
    HWND hwnd = MakeWindow();
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
}

TEST(Messages, TimersFireUntilKilledAndAPeriodOfZeroStillFires)
{
    HWND hwnd = MakeWindow();
    ASSERT_EQ(SetTimer(hwnd, 42, 0, nullptr), 42u);
    int fired = 0;
    MSG msg;
    while (fired < 3 && GetMessage(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == 42)
            ++fired;
    }
    EXPECT_TRUE(KillTimer(hwnd, 42));
    EXPECT_FALSE(KillTimer(hwnd, 42));
    EXPECT_FALSE(PeekMessage(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    DestroyWindow(hwnd);
}

namespace {

struct SendJob {
    HWND target;
    std::atomic<int> answered{0};
};

DWORD SendFromWorker(LPVOID param)
{
    auto* job = static_cast<SendJob*>(param);
    for (int i = 0; i < 50; ++i)
        if (SendMessage(job->target, WM_USER + 10, static_cast<WPARAM>(i), 1000) == i + 1000)
            ++job->answered;
    // The payload reaches the other thread as a copy of its own.
    char text[] = "abcde";
    COPYDATASTRUCT data{9, 5, text};
    if (SendMessage(job->target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) == 5009)
        ++job->answered;
    return 0;
}

} // namespace

TEST(Messages, AJoinOnTheUiThreadStillAnswersSendsFromTheThreadItWaitsFor)
{
    HWND hwnd = MakeWindow();
    SendJob job{hwnd};
    HANDLE thread = CreateThread(nullptr, 0, SendFromWorker, &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObjectDispatchingSends(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(job.answered.load(), 51);
    CloseHandle(thread);
    DestroyWindow(hwnd);
}

namespace {

DWORD g_sender = 0;

// Holds the moment between an answer's claim and its result open, waking the sender meanwhile,
// as a post or another thread's send would at any time.
void WakeSenderWhileAnswering()
{
    for (int i = 0; i < 2; ++i) {
        PostThreadMessage(g_sender, WM_USER + 40, 0, 0);
        Sleep(2);
    }
}

} // namespace

TEST(Messages, ASenderWokenWhileItsAnswerIsWrittenReadsTheAnswer)
{
    HWND hwnd = MakeWindow();
    SendJob job{hwnd};
    user::g_answer_claimed = WakeSenderWhileAnswering;
    HANDLE thread = CreateThread(nullptr, 0, SendFromWorker, &job, 0, &g_sender);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObjectDispatchingSends(thread, 20000), WAIT_OBJECT_0);
    user::g_answer_claimed = nullptr;
    EXPECT_EQ(job.answered.load(), 51);
    CloseHandle(thread);
    DestroyWindow(hwnd);
}

namespace {

// A thread_local object of the program's own that takes its time to go, made after the thread's
// window (and queue), so that it goes before them.
struct SlowToGo {
    ~SlowToGo() { Sleep(150); }
};

DWORD MakeWindowAndEnd(LPVOID param)
{
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    *static_cast<HWND*>(param) = MakeWindow("ending");
    thread_local SlowToGo slow;
    (void)slow;
    return 0;
}

} // namespace

TEST(Messages, AThreadIsSignalledOnlyOnceItsWindowsAndQueueAreGone)
{
    HWND hwnd = nullptr;
    HANDLE thread = CreateThread(nullptr, 0, MakeWindowAndEnd, &hwnd, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    CloseHandle(thread);
}

namespace {

DWORD SendWithTimeout(LPVOID param)
{
    DWORD_PTR result = 99;
    LRESULT ok = SendMessageTimeout(*static_cast<HWND*>(param), WM_USER + 10, 1, 1, SMTO_NORMAL, 50, &result);
    return ok == 0 && GetLastError() == ERROR_TIMEOUT && result == 0 ? 1 : 0;
}

} // namespace

namespace {

// The session's write lock taken by a connection of its own, as another process of the session
// holds it while it writes.
struct OtherWriter {
    sqlite3* db = nullptr;
    OtherWriter()
    {
        const std::string path = testsupport::SessionRoot() + "/desktop/session.db";
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "the session's write lock was not taken";
    }
    void Release()
    {
        if (db)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    ~OtherWriter() { Release(); }
};

struct HeldSession {
    HWND target = nullptr; // a window of the reading thread
    HANDLE go = nullptr;
    OtherWriter* writer = nullptr;
    DWORD send_ms = 0;
};

// Writes to the session (a title) while another process holds its write lock: it waits for it
// with the session's own lock held.
DWORD WriteTitleOfItsOwn(LPVOID param)
{
    auto* held = static_cast<HeldSession*>(param);
    HWND own = MakeWindow("own");
    WaitForSingleObject(held->go, 10000);
    SetWindowText(own, "written while the session is held");
    DestroyWindow(own);
    return 0;
}

// Sends to the reading thread, which is not there to answer, then lets the session go.
DWORD SendThenRelease(LPVOID param)
{
    auto* held = static_cast<HeldSession*>(param);
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    WaitForSingleObject(held->go, 10000);
    Sleep(400); // the reading thread is in its read now
    const DWORD start = GetTickCount();
    DWORD_PTR result = 0;
    SendMessageTimeout(held->target, WM_USER + 40, 0, 0, SMTO_NORMAL, 200, &result);
    held->send_ms = GetTickCount() - start;
    Sleep(held->send_ms < 1500 ? 1500 - held->send_ms : 0);
    held->writer->Release();
    return 0;
}

} // namespace

// A send from another thread is handed to the queue at once while the queue's thread reads with
// a window filter that asks the session (held meanwhile by a write that waits on another
// process): it times out as asked instead of waiting for the read.
TEST(Messages, ASendIsHandedOverWhileAFilteredReadWaitsOnTheSession)
{
    HeldSession held;
    held.target = MakeWindow("target");
    // A message posted to a window that is gone since: whether it is the filter's child is asked
    // of the session.
    HWND gone = MakeWindow("gone");
    ASSERT_TRUE(PostMessage(gone, WM_USER + 41, 0, 0));
    DestroyWindow(gone);
    held.go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE writer_thread = CreateThread(nullptr, 0, WriteTitleOfItsOwn, &held, 0, nullptr);
    HANDLE sender = CreateThread(nullptr, 0, SendThenRelease, &held, 0, nullptr);
    ASSERT_NE(writer_thread, nullptr);
    ASSERT_NE(sender, nullptr);
    Sleep(200);
    OtherWriter writer;
    held.writer = &writer;
    SetEvent(held.go);
    Sleep(200); // the writing thread waits for the session now, holding it
    MSG msg;
    PeekMessage(&msg, held.target, WM_USER + 42, WM_USER + 42, PM_NOREMOVE);
    ASSERT_EQ(WaitForSingleObject(sender, 20000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(writer_thread, 20000), WAIT_OBJECT_0);
    CloseHandle(sender);
    CloseHandle(writer_thread);
    CloseHandle(held.go);
    EXPECT_LT(held.send_ms, 700u);
    Drain();
    DestroyWindow(held.target);
}

namespace {

struct WaitingWriter {
    HWND own = nullptr;
    HANDLE made = nullptr;
    HANDLE go = nullptr;
};

// Makes a window, then retitles it while another process holds the session's write lock: the
// title waits for it.
DWORD RetitleWhileHeld(LPVOID param)
{
    auto* w = static_cast<WaitingWriter*>(param);
    w->own = MakeWindow("own");
    SetEvent(w->made);
    WaitForSingleObject(w->go, 10000);
    SetWindowText(w->own, "written while the session is held");
    Drain();
    DestroyWindow(w->own);
    return 0;
}

struct PostCase {
    const char* what;
    BOOL (*post)(HWND here, HWND there);
};

const PostCase kPostCases[] = {
    {"to a window of this thread", [](HWND here, HWND) { return PostMessage(here, WM_USER + 43, 0, 0); }},
    {"to a window of the thread that waits",
     [](HWND, HWND there) { return PostMessage(there, WM_USER + 43, 0, 0); }},
    {"to this thread", [](HWND, HWND) { return PostThreadMessage(GetCurrentThreadId(), WM_USER + 43, 0, 0); }},
};

} // namespace

// A post reads the session (the cursor goes with every message), and a write of another thread
// waits there for another process's write: the post goes on meanwhile, the writer waits alone.
TEST(Messages, APostGoesOnWhileAnotherThreadsWriteWaitsOnTheSession)
{
    HWND here = MakeWindow("here");
    WaitingWriter w;
    w.made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    w.go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, RetitleWhileHeld, &w, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(w.made, 10000), WAIT_OBJECT_0);
    {
        OtherWriter writer;
        SetEvent(w.go);
        Sleep(200); // the writing thread waits for the session now
        for (const PostCase& c : kPostCases) {
            SCOPED_TRACE(c.what);
            const DWORD start = GetTickCount();
            EXPECT_TRUE(c.post(here, w.own));
            EXPECT_LT(GetTickCount() - start, 200u);
        }
    }
    ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(w.made);
    CloseHandle(w.go);
    Drain();
    DestroyWindow(here);
}

TEST(Messages, ASendToAThreadThatDoesNotLookTimesOut)
{
    HWND hwnd = MakeWindow();
    HANDLE thread = CreateThread(nullptr, 0, SendWithTimeout, &hwnd, 0, nullptr);
    // A plain wait: the send stays unanswered.
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 1u);
    CloseHandle(thread);
    Drain(); // the late send is answered and its answer dropped
    DestroyWindow(hwnd);
}

TEST(Messages, RegisteredMessagesShareOneNumberPerNameWhateverTheCase)
{
    UINT a = RegisterWindowMessage("WMZ_TEST_ONE");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("wmz_test_one"), a);
    EXPECT_NE(RegisterWindowMessage("WMZ_TEST_TWO"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

namespace {

DWORD MoveFromWorker(LPVOID param)
{
    HWND hwnd = *static_cast<HWND*>(param);
    // The public number of the show request is an ordinary message; the real calls still work.
    SendMessage(hwnd, 0x03FC, SW_SHOW, 0);
    bool hidden = !IsWindowVisible(hwnd);
    bool moved = SetWindowPos(hwnd, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hidden && moved ? 1 : 0;
}

int g_timer_calls = 0;
void CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timer_calls; }

} // namespace

TEST(Messages, AnotherThreadMovesAndShowsThroughTheRealCallsOnly)
{
    HWND hwnd = MakeWindow();
    HANDLE thread = CreateThread(nullptr, 0, MoveFromWorker, &hwnd, 0, nullptr);
    ASSERT_EQ(WaitForSingleObjectDispatchingSends(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 1u);
    CloseHandle(thread);
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    DestroyWindow(hwnd);
}

TEST(Messages, APostedTimerCallsOnlyAProcedureSetTimerRegistered)
{
    HWND hwnd = MakeWindow();
    g_timer_calls = 0;
    // Registered, but for another window and number: not called for this one.
    UINT_PTR id = SetTimer(nullptr, 0, 100000, CountTimer);
    MSG msg{hwnd, WM_TIMER, 5, reinterpret_cast<LPARAM>(&CountTimer), 0, {}};
    DispatchMessage(&msg);
    EXPECT_EQ(g_timer_calls, 0);
    msg = MSG{nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(&CountTimer), 0, {}};
    DispatchMessage(&msg);
    EXPECT_EQ(g_timer_calls, 1);
    KillTimer(nullptr, id);
    DestroyWindow(hwnd);
}

namespace {

struct Origins {
    std::vector<DWORD> threads; // the thread of each WM_USER + 20 and + 21, as the handler saw it
    HWND hwnd = nullptr;
};
Origins g_origins;

LRESULT OriginProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    DWORD process = 0, thread = 0;
    GetMessageOrigin(&process, &thread);
    if (message == WM_USER + 20 || message == WM_USER + 21) {
        EXPECT_EQ(process, GetCurrentProcessId());
        g_origins.threads.push_back(thread);
        // A send of our own in the middle is ours, and leaves the outer origin as it was.
        if (message == WM_USER + 21 && wparam)
            SendMessage(hwnd, WM_USER + 20, 0, 0);
        DWORD after = 0;
        GetMessageOrigin(nullptr, &after);
        EXPECT_EQ(after, thread);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

DWORD PostAndSendFromWorker(LPVOID)
{
    PostMessage(g_origins.hwnd, WM_USER + 20, 0, 0);
    SendMessage(g_origins.hwnd, WM_USER + 21, 1, 0);
    return 0;
}

} // namespace

TEST(Messages, AHandlerIsToldWhichThreadSentOrPostedItsMessage)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = OriginProc;
    wc.lpszClassName = "MessageOriginClass";
    RegisterClass(&wc);
    g_origins = {};
    g_origins.hwnd = CreateWindowEx(0, "MessageOriginClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                    nullptr);
    ASSERT_NE(g_origins.hwnd, nullptr);
    const DWORD self = GetCurrentThreadId();
    HANDLE thread = CreateThread(nullptr, 0, PostAndSendFromWorker, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObjectDispatchingSends(thread, 10000), WAIT_OBJECT_0);
    const DWORD worker = GetThreadId(thread);
    Drain();
    PostMessage(g_origins.hwnd, WM_USER + 20, 0, 0);
    Drain();
    // A message the program makes and dispatches itself is its own.
    MSG made{g_origins.hwnd, WM_USER + 20, 0, 0, 0, {}};
    DispatchMessage(&made);
    // The send, with our own send inside it; then the worker's post, ours, and the one made here.
    EXPECT_EQ(g_origins.threads, (std::vector<DWORD>{worker, self, worker, self, self}));
    CloseHandle(thread);
    DestroyWindow(g_origins.hwnd);
}
