// Windows: z-order, hit testing, regions, the move loop, activation, monitors and the version.

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/Handles.h>
#include <platform/kernel/Sync.h>
#include <platform/kernel/Thread.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace win;

namespace {

// Procedure of the WindowTestPlain class: only the hit test of that one title is changed, so every
// other answer is the layer's default behaviour.
LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Windows titled "see-through" let the mouse pass to what lies below.
    if (message == WM_NCHITTEST) {
        // The 32-byte buffer cuts longer titles short; "see-through" fits whole, so only an exact
        // title matches.
        char title[32];
        GetWindowText(hwnd, title, sizeof title);
        if (std::string(title) == "see-through")
            return HTTRANSPARENT;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// The function-local static makes registration run once per process, however many popups the tests
// make; a failed registration is remembered and fails each later caller.
void RegisterPlain()
{
    static bool once = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "WindowTestPlain";
        return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(once);
}

// A visible top-level popup; it registers the class first, so Child may only be called under a
// window made by Popup.
HWND Popup(int x, int y, int w, int h, DWORD ex_style = 0, const char* title = "")
{
    RegisterPlain();
    return CreateWindowEx(ex_style, "WindowTestPlain", title, WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                          nullptr, nullptr);
}

// Coordinates are relative to the parent, as the rectangle checks of the child tests show.
HWND Child(HWND parent, int x, int y, int w, int h, const char* title = "")
{
    return CreateWindowEx(0, "WindowTestPlain", title, WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr,
                          nullptr);
}

// Collects top-level windows in EnumWindows order, which the tests compare as the z-order, topmost
// first; the vector travels through LPARAM and TRUE keeps the enumeration going.
std::vector<HWND> TopLevel()
{
    std::vector<HWND> all;
    EnumWindows(
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

} // namespace

TEST(Windows, ZOrderKeepsTopmostWindowsAboveAndFollowsSetWindowPos)
{
    HWND a = Popup(0, 0, 100, 100);
    HWND b = Popup(0, 0, 100, 100);
    HWND topmost = Popup(0, 0, 100, 100, WS_EX_TOPMOST);
    HWND c = Popup(0, 0, 100, 100);
    // Each new window lands above the plain ones but below any topmost one, so c sits under
    // topmost and above b and a.
    EXPECT_EQ(TopLevel(), (std::vector<HWND>{topmost, c, b, a}));
    // HWND_BOTTOM sends c below a.
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(TopLevel(), (std::vector<HWND>{topmost, b, a, c}));
    // Given a window instead of a flag, c goes directly below b.
    SetWindowPos(c, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(TopLevel(), (std::vector<HWND>{topmost, b, c, a}));
    // Making a topmost puts it above the window that was topmost already.
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(TopLevel(), (std::vector<HWND>{a, topmost, b, c}));
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
    for (HWND h : {a, b, topmost, c})
        DestroyWindow(h);
}

// An owned window (a dialog, and the one it opened in turn) stays above its owner whichever way
// the owner comes to the top.
TEST(Windows, OwnedWindowsStayAboveTheirOwnerWhenItIsRaised)
{
    // Each case raises the owner in a different way; the same result is expected from all three.
    struct Case {
        const char* how;
        void (*raise)(HWND);
    } cases[] = {
        {"SetWindowPos", [](HWND h) { SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
        {"BringWindowToTop", [](HWND h) { BringWindowToTop(h); }},
        {"SetForegroundWindow", [](HWND h) { SetForegroundWindow(h); }},
    };
    for (const Case& c : cases) {
        // Fresh windows per case, so one case's order never carries into the next.
        HWND owner = Popup(0, 0, 100, 100);
        // WS_POPUP with a window in the parent slot makes an owned window, not a child, as the
        // GW_OWNER check confirms.
        HWND dialog = CreateWindowEx(0, "WindowTestPlain", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner, nullptr,
                                     nullptr, nullptr);
        HWND inner = CreateWindowEx(0, "WindowTestPlain", "", WS_POPUP | WS_VISIBLE, 20, 20, 20, 20, dialog, nullptr,
                                    nullptr, nullptr);
        HWND other = Popup(0, 0, 100, 100);
        ASSERT_EQ(GetWindow(dialog, GW_OWNER), owner) << c.how;
        // Before the raise, other is on top because it was created last.
        EXPECT_EQ(TopLevel(), (std::vector<HWND>{other, inner, dialog, owner})) << c.how;
        c.raise(owner);
        // After the raise, the whole owned chain sits above the owner: inner over dialog over
        // owner, and other drops to the bottom.
        EXPECT_EQ(TopLevel(), (std::vector<HWND>{inner, dialog, owner, other})) << c.how;
        for (HWND h : {other, inner, dialog, owner})
            DestroyWindow(h);
    }
}

TEST(Windows, ALookUpRepeatedAfterAChangeFindsTheWindowAsItIsNow)
{
    HWND w = Popup(0, 0, 100, 100);
    SetWindowText(w, "before");
    // The class is matched regardless of case; the title has to match exactly.
    EXPECT_EQ(FindWindow("windowtestplain", "before"), w);
    SetWindowText(w, "after");
    EXPECT_EQ(FindWindow("windowtestplain", "before"), nullptr);
    EXPECT_EQ(FindWindow("windowtestplain", "after"), w);
    DestroyWindow(w);
    // A destroyed window is no longer found.
    EXPECT_EQ(FindWindow("windowtestplain", "after"), nullptr);
}

TEST(Windows, ChildrenAreEnumeratedDepthFirstInZOrder)
{
    HWND top = Popup(0, 0, 200, 200);
    HWND first = Child(top, 0, 0, 50, 50);
    HWND inner = Child(first, 0, 0, 10, 10);
    HWND second = Child(top, 60, 0, 50, 50); // created last: on top of its siblings
    std::vector<HWND> order;
    EnumChildWindows(
        top,
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&order));
    // Depth-first in z-order: second is the top sibling, then first, then first's own child inner.
    EXPECT_EQ(order, (std::vector<HWND>{second, first, inner}));
    EXPECT_TRUE(IsChild(top, inner));
    EXPECT_FALSE(IsChild(inner, top));
    // With no child given to start after, the search begins at the topmost child, which is second.
    EXPECT_EQ(FindWindowEx(top, nullptr, "windowtestplain", nullptr), second);
    RECT r;
    GetWindowRect(inner, &r);
    // GetWindowRect gives screen coordinates: 0 + 0 + 0 for each edge here.
    EXPECT_EQ(r, (RECT{0, 0, 10, 10}));
    MoveWindow(top, 300, 40, 200, 200, TRUE);
    GetWindowRect(inner, &r);
    // Moving the parent moves every descendant: the origin is 300 + 0 + 0, 40 + 0 + 0.
    EXPECT_EQ(r, (RECT{300, 40, 310, 50}));
    DestroyWindow(top);
    // Destroying a window destroys its descendants too.
    EXPECT_FALSE(IsWindow(inner));
}

TEST(Windows, SetParentMovesAWindowButNeverUnderItself)
{
    HWND top = Popup(10, 10, 100, 100);
    HWND child = Child(top, 5, 5, 50, 50);
    HWND grandchild = Child(child, 2, 2, 10, 10);
    HWND other = Popup(300, 300, 100, 100);
    // A window's own descendant is refused as its new parent, and the parent is left unchanged.
    EXPECT_EQ(SetParent(child, grandchild), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetParent(child, child), nullptr);
    EXPECT_EQ(GetParent(child), top);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(grandchild, &r));
    // Screen position of the grandchild: 10 + 5 + 2 = 17 on each axis.
    EXPECT_EQ(r, (RECT{17, 17, 27, 27}));
    // SetParent returns the old parent.
    EXPECT_EQ(SetParent(child, other), top);
    ASSERT_TRUE(GetWindowRect(grandchild, &r));
    // The child keeps its offset inside the new parent: 300 + 5 + 2 = 307.
    EXPECT_EQ(r, (RECT{307, 307, 317, 317}));
    DestroyWindow(other);
    DestroyWindow(top);
}

namespace {

// Shared between the test thread and the reader; the counters and the stop flag are atomic because
// both threads touch them without a lock.
struct Retitled {
    HWND hwnd = nullptr;
    HWND child = nullptr;
    std::string titles[2];
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
};

// Reads the window as another thread of the process does (a watcher of the window in front).
DWORD ReadRetitled(LPVOID param)
{
    // Each read of text, length, user data and child style is a separate call, so each alone must
    // see one whole state, though not necessarily the same state as the others.
    auto* r = static_cast<Retitled*>(param);
    char text[512];
    while (!r->stop.load()) {
        const int n = GetWindowText(r->hwnd, text, sizeof text);
        const int length = GetWindowTextLength(r->hwnd);
        const LONG_PTR mark = GetWindowLongPtr(r->hwnd, GWLP_USERDATA);
        // The text must equal one title exactly; a mix of both titles, or a cut-off one, counts as
        // wrong.
        const bool whole = std::string(text, static_cast<size_t>(n)) == r->titles[0] ||
                           std::string(text, static_cast<size_t>(n)) == r->titles[1];
        // The length is checked against either title's length, because the title may change
        // between the two reads.
        const bool sized = length == static_cast<int>(r->titles[0].size()) ||
                           length == static_cast<int>(r->titles[1].size());
        // The child's style is rewritten constantly; a read must never catch WS_VISIBLE briefly
        // gone.
        if (!whole || !sized || (mark != 1 && mark != 2) || !IsWindowVisible(r->child))
            ++r->wrong;
        ++r->reads;
    }
    return 0;
}

} // namespace

TEST(Windows, AnotherThreadReadsAWindowBeingRetitledOnlyWhole)
{
    Retitled r;
    // Of different lengths, both past any short-string buffer.
    r.titles[0] = std::string(300, 'a');
    r.titles[1] = std::string(100, 'b');
    r.hwnd = Popup(0, 0, 50, 50, 0, r.titles[0].c_str());
    r.child = Child(r.hwnd, 0, 0, 10, 10);
    // The mark starts at 1 before the reader starts, so its first read already sees a valid value.
    SetWindowLongPtr(r.hwnd, GWLP_USERDATA, 1);
    HANDLE reader = CreateThread(nullptr, 0, ReadRetitled, &r, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    const DWORD start = GetTickCount();
    // Runs for at least one second and until the reader has made 1000 reads, whichever ends later.
    for (int i = 0; GetTickCount() - start < 1000 || r.reads.load() < 1000; ++i) {
        SetWindowText(r.hwnd, r.titles[i % 2].c_str());
        // Keeps the mark in step with the title: 1 for titles[0], 2 for titles[1].
        SetWindowLongPtr(r.hwnd, GWLP_USERDATA, 1 + i % 2);
        // XOR flips only WS_TABSTOP, but the whole style word is written back each time.
        SetWindowLongPtr(r.child, GWL_STYLE, GetWindowLongPtr(r.child, GWL_STYLE) ^ WS_TABSTOP);
    }
    r.stop = true;
    // Waits up to ten seconds for the reader to see the stop flag.
    ASSERT_EQ(WaitForSingleObject(reader, 10000), WAIT_OBJECT_0);
    CloseHandle(reader);
    EXPECT_EQ(r.wrong.load(), 0) << "of " << r.reads.load() << " reads";
    DestroyWindow(r.hwnd);
}

namespace {

// State shared with the helper thread; counters are atomic because both threads touch them.
struct Propped {
    HWND hwnd = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<int> wrong{0};
};

// A distinct handle value for each index, never null for the indexes used here (down to -1), so a
// found property is told apart from a missing one.
HANDLE Mark(int i) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1000 + i)); }

// Sets, reads and removes properties of its own on a window of another thread, and reads one
// that stays, as a control's helper thread keeps its state on the control.
DWORD UsePropsOfAnotherThread(LPVOID param)
{
    // The helper's names never clash with the test thread's "own." names, so every mismatch means
    // one thread disturbed the other's properties.
    auto* p = static_cast<Propped*>(param);
    char name[32];
    while (!p->stop.load()) {
        for (int i = 0; i < 16; ++i) {
            std::snprintf(name, sizeof name, "helper.%d", i);
            if (!SetProp(p->hwnd, name, Mark(i)))
                ++p->wrong;
        }
        for (int i = 0; i < 16; ++i) {
            // Capitalised on purpose: property names are looked up regardless of case, so
            // "Helper.3" must find "helper.3".
            std::snprintf(name, sizeof name, "Helper.%d", i);
            // RemoveProp returns the value it removes, so the read and the removal are checked
            // against the same mark.
            if (GetProp(p->hwnd, name) != Mark(i) || RemoveProp(p->hwnd, name) != Mark(i))
                ++p->wrong;
        }
        // "kept" was set before this thread started and is never removed, so it must be readable
        // in every round.
        if (GetProp(p->hwnd, "kept") != Mark(-1))
            ++p->wrong;
        ++p->rounds;
    }
    return 0;
}

} // namespace

TEST(Windows, PropertiesOfAWindowAreSetAndReadByTwoThreadsAtOnce)
{
    Propped p;
    p.hwnd = Popup(0, 0, 50, 50);
    // Set before the helper starts, so the helper's first round can already expect it.
    ASSERT_TRUE(SetProp(p.hwnd, "kept", Mark(-1)));
    HANDLE helper = CreateThread(nullptr, 0, UsePropsOfAnotherThread, &p, 0, nullptr);
    ASSERT_NE(helper, nullptr);
    char name[32];
    int wrong = 0;
    const DWORD start = GetTickCount();
    // Runs for at least one second and until the helper has done 1000 rounds, whichever ends
    // later.
    while (GetTickCount() - start < 1000 || p.rounds.load() < 1000) {
        for (int i = 0; i < 16; ++i) {
            std::snprintf(name, sizeof name, "own.%d", i);
            // The set is not checked here; a lost set shows up as a wrong value in the removal
            // below.
            SetProp(p.hwnd, name, Mark(100 + i));
        }
        for (int i = 0; i < 16; ++i) {
            std::snprintf(name, sizeof name, "own.%d", i);
            // The comparison adds 1 for each removal that returns the wrong value.
            wrong += RemoveProp(p.hwnd, name) != Mark(100 + i);
        }
    }
    p.stop = true;
    ASSERT_EQ(WaitForSingleObject(helper, 10000), WAIT_OBJECT_0);
    CloseHandle(helper);
    EXPECT_EQ(wrong + p.wrong.load(), 0) << "in " << p.rounds.load() << " rounds of the helper";
    // Upper case on purpose: the lookup ignores case, so "KEPT" finds "kept".
    EXPECT_EQ(GetProp(p.hwnd, "KEPT"), Mark(-1));
    DestroyWindow(p.hwnd);
}

namespace {

// A window whose frame grows with it: its client area is the same whatever its size, so a client
// area read from one size and the frame of another shows.
constexpr LONG kClientWidth = 60, kClientHeight = 40;

// Answers the frame calculation by centring a fixed 60-by-40 client area in any window rectangle.
// For 0,0,200,100: dx = 70, dy = 30, so the client area is 70,30,130,70.
LRESULT FixedClientProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCALCSIZE && lparam) {
        auto* r = reinterpret_cast<RECT*>(lparam);
        // Integer halves: with an odd margin, the extra pixel stays on the right or bottom.
        const LONG dx = (r->right - r->left - kClientWidth) / 2, dy = (r->bottom - r->top - kClientHeight) / 2;
        *r = {r->left + dx, r->top + dy, r->left + dx + kClientWidth, r->top + dy + kClientHeight};
        // A frame that takes its time to lay out (a skinned one), as long as a reader needs.
        Sleep(1);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// The two places the window takes by turns: a move and a resize at once, each side different.
constexpr RECT kShapes[2] = {{0, 0, 200, 100}, {30, 20, 130, 320}};

// Shared with the reader thread; only the atomics are written while it runs.
struct Reshaped {
    HWND hwnd = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
};

// One way of reading the window's geometry, paired with what that read must give for a whole
// shape.
struct GeometryCase {
    const char* what;
    BOOL (*read)(HWND, RECT*);
    RECT (*expected)(const RECT& shape); // what the read gives while the window has that shape
};

// Packs the client origin in screen coordinates into an empty RECT, so every case is compared as a
// RECT.
BOOL ReadClientOrigin(HWND hwnd, RECT* out)
{
    POINT p{0, 0};
    if (!ClientToScreen(hwnd, &p))
        return FALSE;
    *out = {p.x, p.y, p.x, p.y};
    return TRUE;
}

// The screen origin in client coordinates: the negative of the client origin.
BOOL ReadScreenOrigin(HWND hwnd, RECT* out)
{
    POINT p{0, 0};
    if (!ScreenToClient(hwnd, &p))
        return FALSE;
    *out = {p.x, p.y, p.x, p.y};
    return TRUE;
}

// The same centring as FixedClientProc, so the two must change together. For kShapes[1]: 30 + (100
// - 60) / 2 = 50, and 20 + (300 - 40) / 2 = 150.
RECT ClientOriginOf(const RECT& shape)
{
    const LONG x = shape.left + (shape.right - shape.left - kClientWidth) / 2;
    const LONG y = shape.top + (shape.bottom - shape.top - kClientHeight) / 2;
    return {x, y, x, y};
}

// A read that mixes one shape's position with the other's size gives a value that matches neither
// expected result, so it is caught.
const GeometryCase kGeometryCases[] = {
    {"GetWindowRect", GetWindowRect, [](const RECT& shape) { return shape; }},
    {"GetClientRect", GetClientRect, [](const RECT&) { return RECT{0, 0, kClientWidth, kClientHeight}; }},
    {"ClientToScreen", ReadClientOrigin, ClientOriginOf},
    {"ScreenToClient", ReadScreenOrigin,
     [](const RECT& shape) {
         // For kShapes[0] the origin is 70,30, so the expected read is -70,-30.
         RECT o = ClientOriginOf(shape);
         return RECT{-o.left, -o.top, -o.left, -o.top};
     }},
};

} // namespace

TEST(Windows, AnotherThreadReadsTheGeometryOfAWindowBeingMovedOnlyWhole)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = FixedClientProc;
    wc.lpszClassName = "WindowTestFixedClient";
    // Static, so the class is registered once per process even if the test runs again.
    static const bool registered = RegisterClass(&wc) != 0;
    ASSERT_TRUE(registered);
    // Each case gets a fresh window, reader and counters.
    for (const GeometryCase& c : kGeometryCases) {
        SCOPED_TRACE(c.what);
        Reshaped r;
        const RECT& first = kShapes[0];
        // Not visible, and created at kShapes[0], one of the two allowed shapes.
        r.hwnd = CreateWindowEx(0, "WindowTestFixedClient", "", WS_POPUP, first.left, first.top,
                                first.right - first.left, first.bottom - first.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(r.hwnd, nullptr);
        // Lives on the test's stack; the thread is waited for before the loop ends, so the pointer
        // stays valid.
        struct Reader {
            Reshaped* r;
            const GeometryCase* c;
            std::atomic<int> wrong{0};
            RECT seen{};
        } reader{&r, &c};
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID param) -> DWORD {
                auto* me = static_cast<Reader*>(param);
                // Only these two results are allowed; anything in between is a torn read.
                const RECT allowed[2] = {me->c->expected(kShapes[0]), me->c->expected(kShapes[1])};
                while (!me->r->stop.load()) {
                    RECT got{};
                    if (!me->c->read(me->r->hwnd, &got) || (got != allowed[0] && got != allowed[1])) {
                        // Keeps the last wrong read for the failure message.
                        me->seen = got;
                        ++me->wrong;
                    }
                    ++me->r->reads;
                }
                return 0;
            },
            &reader, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        const DWORD start = GetTickCount();
        // Starts at 1 so that the first move goes to kShapes[1], away from where the window was
        // created. Runs for at least 500 ms and until the reader has made 1000 reads.
        for (int i = 1; GetTickCount() - start < 500 || r.reads.load() < 1000; ++i) {
            const RECT& shape = kShapes[i % 2];
            // Position and size change in one call, which is what the reader must never see half
            // done.
            SetWindowPos(r.hwnd, nullptr, shape.left, shape.top, shape.right - shape.left, shape.bottom - shape.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        r.stop = true;
        ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
        EXPECT_EQ(reader.wrong.load(), 0) << "of " << r.reads.load() << " reads; one gave " << reader.seen.left << ","
                                          << reader.seen.top << "," << reader.seen.right << "," << reader.seen.bottom;
        DestroyWindow(r.hwnd);
    }
}

TEST(Windows, HitTestingHonoursRegionsVisibilityAndTransparentAnswers)
{
    HWND below = Popup(500, 500, 100, 100);
    HWND above = Popup(500, 500, 100, 100);
    // above was created last, so it lies over below.
    EXPECT_EQ(WindowFromPoint({550, 550}), above);
    // The left half only: the right half reaches the window below.
    SetWindowRgn(above, CreateRectRgn(0, 0, 50, 100), TRUE);
    EXPECT_EQ(WindowFromPoint({520, 550}), above);
    // 570 is outside the region, so the point goes to the window underneath.
    EXPECT_EQ(WindowFromPoint({570, 550}), below);
    HWND glass = Child(above, 0, 0, 50, 50, "see-through");
    // The transparent child passes the point on, and its parent above answers.
    EXPECT_EQ(WindowFromPoint({510, 510}), above);
    HWND solid = Child(above, 0, 60, 50, 40);
    // solid spans y 60 to 100 inside above, that is 560 to 600 on the screen, so 570 falls in it.
    EXPECT_EQ(WindowFromPoint({510, 70 + 500}), solid);
    ShowWindow(above, SW_HIDE);
    // A hidden window is skipped: below gets the point even inside above's region.
    EXPECT_EQ(WindowFromPoint({520, 550}), below);
    (void)glass;
    DestroyWindow(above);
    DestroyWindow(below);
}

namespace {

// What the snapping window saw during the drag.
struct MoveRecord {
    std::vector<UINT> events;
    POINT last_move{};
};
// The window procedure has no other route to the test's record; it is set before the window exists
// and cleared after it is destroyed.
MoveRecord* g_move = nullptr;
constexpr int kSnap = 50;

LRESULT SnappingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // The whole window answers as caption, so a press anywhere on it starts the move loop.
    case WM_NCHITTEST:
        return HTCAPTION;
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lparam);
        // Rounds x down to a multiple of 50 whenever the position changes: 173 / 50 = 3, and 3 *
        // 50 = 150. y is left alone.
        if (!(wp->flags & SWP_NOMOVE))
            wp->x = wp->x / kSnap * kSnap;
        break;
    }
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
        g_move->events.push_back(message);
        break;
    case WM_MOVE:
        // The last position WM_MOVE reported, checked against the snapped x.
        g_move->last_move = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

DWORD DragCaption(LPVOID)
{
    // Drags from 110,110 to 183,140 in five steps; the thread's exit code is 1 when the drag
    // succeeded. The offset of 73,30 takes the window from 100,100 to 173,130.
    return desktop::Drag({110, 110}, {183, 140}, 5) ? 1 : 0;
}

} // namespace

TEST(Windows, TheMoveLoopLetsTheWindowChangeEachPosition)
{
    MoveRecord record;
    g_move = &record;
    WNDCLASS wc{};
    wc.lpfnWndProc = SnappingProc;
    wc.lpszClassName = "WindowTestSnapping";
    RegisterClass(&wc);
    // Topmost, so the press at 110,110 lands on this window.
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, "WindowTestSnapping", "", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
    HANDLE injector = CreateThread(nullptr, 0, DragCaption, nullptr, 0, nullptr);
    // The injector waits for this thread to take each input: pump until it is done.
    while (MsgWaitForMultipleObjects(1, &injector, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    DWORD code = 0;
    GetExitCodeThread(injector, &code);
    CloseHandle(injector);
    EXPECT_EQ(code, 1u);
    RECT r;
    GetWindowRect(hwnd, &r);
    // y keeps its 130, and the size stays 100 by 100.
    EXPECT_EQ(r, (RECT{150, 130, 250, 230})); // 173 snapped to 150
    EXPECT_EQ(record.last_move.x, 150);
    // Exactly one WM_ENTERSIZEMOVE and one WM_EXITSIZEMOVE for the whole drag.
    EXPECT_EQ(record.events, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    // The move loop releases the mouse capture when it ends.
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(hwnd);
    g_move = nullptr;
}

TEST(Windows, ActivationFollowsShowHideAndTheForeground)
{
    HWND a = Popup(0, 0, 10, 10);
    HWND b = Popup(0, 0, 10, 10);
    // A newly shown popup becomes the foreground and active window.
    EXPECT_EQ(GetForegroundWindow(), b);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_TRUE(SetForegroundWindow(a));
    EXPECT_EQ(GetForegroundWindow(), a);
    // Coming to the foreground also brings a to the top of the z-order.
    EXPECT_EQ(TopLevel().front(), a);
    ShowWindow(a, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(a));
    // Minimising a hands the activation back to b.
    EXPECT_EQ(GetActiveWindow(), b);
    ShowWindow(a, SW_RESTORE);
    RECT r;
    GetWindowRect(a, &r);
    // Restoring gives back the rectangle a had before it was minimised.
    EXPECT_EQ(r, (RECT{0, 0, 10, 10}));
    DestroyWindow(a);
    DestroyWindow(b);
    // With both windows gone, no window is in the foreground.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST(Windows, MonitorsWorkAreaAndVersionComeFromTheSessionSettings)
{
    // The size field is set, as GetMonitorInfo expects.
    MONITORINFO info{sizeof info, {}, {}, 0};
    RECT inside{10, 10, 20, 20};
    HMONITOR monitor = MonitorFromRect(&inside, MONITOR_DEFAULTTONULL);
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(GetMonitorInfo(monitor, &info));
    EXPECT_EQ(info.rcMonitor, (RECT{0, 0, 1280, 1024}));
    EXPECT_EQ(info.rcWork, (RECT{0, 0, 1280, 994}));
    RECT outside{5000, 5000, 5010, 5010};
    // A rectangle away from every monitor finds none when asked for null, but the nearest monitor
    // when asked for that.
    EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTONEAREST), monitor);
    RECT work{0, 40, 1280, 1024};
    // The new work area is written, then read back unchanged.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0));
    RECT read{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &read, 0);
    EXPECT_EQ(read, work);
    desktop::SetSetting("work-area", "");

    struct Case {
        const char* setting;
        DWORD major, minor, platform;
    } cases[] = {{"", 5, 1, VER_PLATFORM_WIN32_NT},
                 {"5.2.3790", 5, 2, VER_PLATFORM_WIN32_NT},
                 {"4.90 1", 4, 90, VER_PLATFORM_WIN32_WINDOWS},
                 {"4.0.1381 2", 4, 0, VER_PLATFORM_WIN32_NT}};
    for (const Case& c : cases) {
        desktop::SetSetting("os-version", c.setting);
        OSVERSIONINFOEX v{};
        v.dwOSVersionInfoSize = sizeof v;
        ASSERT_TRUE(GetVersionEx(reinterpret_cast<OSVERSIONINFO*>(&v))) << c.setting;
        EXPECT_EQ(v.dwMajorVersion, c.major) << c.setting;
        EXPECT_EQ(v.dwMinorVersion, c.minor) << c.setting;
        EXPECT_EQ(v.dwPlatformId, c.platform) << c.setting;
    }
    desktop::SetSetting("os-version", "");
    // A structure size the call does not recognise makes it fail.
    OSVERSIONINFO bad{};
    bad.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionEx(&bad));
}

TEST(Windows, InputOutsideAFilterStaysQueued)
{
    HWND hwnd = Popup(600, 600, 40, 40, WS_EX_TOPMOST);
    ASSERT_TRUE(desktop::MouseButton(WM_LBUTTONDOWN, {610, 610})); // this thread's own window: queued at once
    MSG msg;
    // A key-only filter finds nothing, and must leave the mouse press in the queue.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_LBUTTONDOWN);
    // The press goes to the topmost window under 610,610.
    EXPECT_EQ(msg.hwnd, hwnd);
    // Releases the button and drains the queue, so no input is left for the next test.
    desktop::MouseButton(WM_LBUTTONUP, {610, 610});
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    DestroyWindow(hwnd);
}

TEST(Windows, TheConfinedCursorAndInjectedInputStayInsideTheClip)
{
    HWND hwnd = Popup(600, 600, 40, 40, WS_EX_TOPMOST);
    HWND beside = Popup(700, 600, 40, 40, WS_EX_TOPMOST);
    // 900,100 lies outside the clip about to be set.
    ASSERT_TRUE(SetCursorPos(900, 100));
    const RECT clip{600, 600, 640, 640};
    ASSERT_TRUE(ClipCursor(&clip));
    RECT read{};
    ASSERT_TRUE(GetClipCursor(&read));
    EXPECT_EQ(read, clip);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The cursor is pulled to the nearest point inside the clip; its right and bottom edges are
    // exclusive, so x stops at 640 - 1 = 639 and y at 600.
    EXPECT_EQ(cursor, (POINT{639, 600})) << "the cursor goes inside when the clip is set";

    struct Case {
        POINT asked, got;
    } cases[] = {{{610, 620}, {610, 620}}, {{900, 900}, {639, 639}}, {{-5, 610}, {600, 610}}, {{720, 610}, {639, 610}}};
    for (const Case& c : cases) {
        SetCursorPos(c.asked.x, c.asked.y);
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor, c.got) << c.asked.x << "," << c.asked.y;
        // Injected at the point asked, the press reaches the window under the point the cursor
        // stopped at, never the one beside.
        ASSERT_TRUE(desktop::MouseButton(WM_LBUTTONDOWN, c.asked));
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, hwnd);
        // Client coordinates of the stopped point: for 639,610 they are 39,10.
        EXPECT_EQ(msg.lParam, MAKELPARAM(c.got.x - 600, c.got.y - 600));
        desktop::MouseButton(WM_LBUTTONUP, c.asked);
        // Drains the release and anything else, so each case starts with an empty queue.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }

    const RECT overhanging{1200, 1000, 1400, 1100};
    ASSERT_TRUE(ClipCursor(&overhanging));
    GetClipCursor(&read);
    // A clip running off the screen is cut to its 1280-by-1024 area.
    EXPECT_EQ(read, (RECT{1200, 1000, 1280, 1024}));
    const RECT off{2000, 2000, 2100, 2100};
    // A clip lying wholly off the screen is refused, and the previous clip stays.
    EXPECT_FALSE(ClipCursor(&off));
    GetClipCursor(&read);
    EXPECT_EQ(read, (RECT{1200, 1000, 1280, 1024}));

    ASSERT_TRUE(ClipCursor(nullptr));
    GetClipCursor(&read);
    // With no clip, the reported clip is the whole screen.
    EXPECT_EQ(read, (RECT{0, 0, 1280, 1024}));
    SetCursorPos(720, 610);
    GetCursorPos(&cursor);
    // Free again, the cursor can reach 720,610 over beside.
    EXPECT_EQ(cursor, (POINT{720, 610}));
    DestroyWindow(beside);
    DestroyWindow(hwnd);
}
