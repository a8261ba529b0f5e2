/*
 * Carries input both ways. The injection functions in win::desktop confine a point, route it to
 * the capture window or the hit-tested window, and have Deliver queue an InputEvent to that
 * window's thread, waiting up to kInputTimeoutMs. On the receiving thread, InputToMessage turns
 * each event into a MSG. When taking (remove) rather than peeking, it updates the thread's key
 * bytes, menu key and last press, and runs mouse activation, WM_SETCURSOR, drops, placement and
 * mouse-leave. State between processes lives in desktop settings kept as text ("foreground",
 * "capture", "hover", "cursor", "clip"). Each thread's ThreadQueue holds its own active, focus and
 * capture windows and key bytes.
 */
#include "InternalMessages.h"
#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/kernel/Thread.h>
#include <platform/user/Injection.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace user {

// Parses the "clip" setting as "left,top,right,bottom" and cuts it to the screen. An empty,
// unparsable or off-screen setting means no confinement. Example: "-10,0,50,40" on a 0,0,1024,768
// screen gives 0,0,50,40.
std::optional<RECT> CursorClip()
{
    const RECT screen = desktop::ScreenRect();
    RECT clip{};
    if (std::sscanf(desktop::Setting("clip").c_str(), "%d,%d,%d,%d", &clip.left, &clip.top, &clip.right,
                    &clip.bottom) != 4 ||
        !IntersectRect(&clip, &clip, &screen))
        return std::nullopt;
    return clip;
}

// A free cursor goes wherever it is put, off the screen too, as it always has here.
POINT ConfinedPoint(POINT point)
{
    const std::optional<RECT> clip = CursorClip();
    if (!clip)
        return point;
    // Right and bottom are exclusive, hence the -1. With clip 0,0,50,40 the point (80,-5) becomes
    // (49,0).
    return {std::clamp(point.x, clip->left, clip->right - 1), std::clamp(point.y, clip->top, clip->bottom - 1)};
}

} // namespace user

using user::kActivateRequest;
using user::kDeactivated;
using user::kDropFiles;
using user::LocalWindow;
using user::ThreadQueue;

namespace {

// Bound on each WM_NCHITTEST sent while routing; a window that does not answer in time counts as
// HTCLIENT.
constexpr UINT kHitTestTimeoutMs = 2000;
// Client and non-client mouse messages keep one fixed offset, so subtracting this maps each client
// message to its non-client twin, e.g. WM_LBUTTONDBLCLK to WM_NCLBUTTONDBLCLK.
constexpr UINT kMouseToNonClient = WM_MOUSEMOVE - WM_NCMOUSEMOVE;

// Handles are kept in settings as decimal text; null is the empty string, which HandleFromText
// turns back into null.
std::string HandleText(HWND hwnd) { return hwnd ? std::to_string(reinterpret_cast<uintptr_t>(hwnd)) : std::string(); }

HWND HandleFromText(const std::string& text)
{
    if (text.empty())
        return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(text)));
}

// A handle setting read back, or null when it no longer names a live window, so entries left by
// destroyed windows are ignored.
HWND SettingWindow(const char* name)
{
    HWND hwnd = HandleFromText(desktop::Setting(name));
    return hwnd && IsWindow(hwnd) ? hwnd : nullptr;
}

// True only around the SetActiveWindow call a mouse press makes, so that WM_ACTIVATE reports
// WA_CLICKACTIVE.
thread_local bool t_click_activation = false;

// The last button press of this thread, which a second one close by in time and place makes a
// double click.
struct Press {
    HWND hwnd = nullptr;
    UINT message = 0;
    int hit = 0;
    DWORD time = 0;
    POINT pt{};
};
thread_local Press t_last_press;

// WM_LBUTTONDBLCLK or WM_RBUTTONDBLCLK for a second press, else the press itself. Client-area
// double clicks go to classes with CS_DBLCLKS only; non-client ones to every window, as on
// Windows. With `remove`, the press is remembered for the next one.
UINT PressOrDoubleClick(const user::WindowObject& w, const user::InputEvent& event, int hit, bool remove)
{
    if (event.message != WM_LBUTTONDOWN && event.message != WM_RBUTTONDOWN)
        return event.message;
    const Press& last = t_last_press;
    // A second press only if it is the same window, button and hit code, within kDoubleClickMs,
    // and within kDoubleClickSlop on each axis.
    bool again = last.hwnd == w.hwnd && last.message == event.message && last.hit == hit &&
                 event.time - last.time <= kDoubleClickMs && std::abs(event.pt.x - last.pt.x) <= kDoubleClickSlop &&
                 std::abs(event.pt.y - last.pt.y) <= kDoubleClickSlop;
    bool wanted = hit != HTCLIENT || (w.cls->style & CS_DBLCLKS);
    if (remove)
        t_last_press = (again && wanted) ? Press{} : Press{w.hwnd, event.message, hit, event.time, event.pt};
    // WM_LBUTTONDBLCLK - WM_LBUTTONDOWN is the same offset for the right button, so one addition
    // serves both.
    return again && wanted ? event.message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN) : event.message;
}

// Both are sent synchronously, in Windows' order; the window taking activation goes in lParam.
void SendDeactivate(HWND old, HWND next)
{
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(next));
}

bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

int VirtualKeyOfButton(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return VK_RBUTTON;
    default:
        return 0;
    }
}

// Reads bit 0x80 of this thread's key bytes, which InputToMessage sets as button and key events
// are taken.
WPARAM MouseKeys(const ThreadQueue& queue)
{
    WPARAM keys = 0;
    if (queue.keys[VK_LBUTTON] & 0x80)
        keys |= MK_LBUTTON;
    if (queue.keys[VK_RBUTTON] & 0x80)
        keys |= MK_RBUTTON;
    if (queue.keys[VK_SHIFT] & 0x80)
        keys |= MK_SHIFT;
    if (queue.keys[VK_CONTROL] & 0x80)
        keys |= MK_CONTROL;
    return keys;
}

} // namespace

// The foreground is desktop-wide: one setting for every thread, while the active window is per
// thread.
HWND GetForegroundWindow() { return SettingWindow("foreground"); }

HWND GetActiveWindow() { return ThreadQueue::Current().active; }

// Activation goes to the root of hwnd and only to windows of the calling thread. The old window is
// deactivated before the new one hears WM_NCACTIVATE/WM_ACTIVATE.
HWND SetActiveWindow(HWND hwnd)
{
    auto& queue = ThreadQueue::Current();
    if (hwnd) {
        hwnd = GetAncestor(hwnd, GA_ROOT);
        auto w = LocalWindow(hwnd);
        if (!w || w->tid != queue.tid()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    HWND old = queue.active;
    HWND foreground = GetForegroundWindow();
    // Re-activating the active window sends nothing; it only restores the foreground setting if
    // another window took it.
    if (old == hwnd) {
        if (hwnd && foreground != hwnd)
            desktop::SetSetting("foreground", HandleText(hwnd));
        return old;
    }
    // Stored before the messages go out, so handlers calling GetActiveWindow already see the new
    // window.
    queue.active = hwnd;
    if (old && IsWindow(old))
        SendDeactivate(old, hwnd);
    if (!hwnd) {
        // The foreground is cleared only when this thread's window held it.
        if (foreground == old)
            desktop::SetSetting("foreground", "");
        return old;
    }
    desktop::SetSetting("foreground", HandleText(hwnd));
    // A foreground window of another thread is told by a posted kDeactivated, so its own thread
    // sends its deactivation messages.
    if (foreground && foreground != old && foreground != hwnd)
        PostMessage(foreground, kDeactivated, 0, reinterpret_cast<LPARAM>(hwnd));
    desktop::MoveToTop(hwnd);
    WORD state = t_click_activation ? WA_CLICKACTIVE : WA_ACTIVE;
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    // The high word of wParam says whether the window being activated is minimised.
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(state, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    return old;
}

// For a window of this thread, this activates at once. Otherwise it deactivates this thread's
// window, records the foreground, and posts kActivateRequest, which the root's thread turns into
// SetActiveWindow in HandleInternalPosted. The result is only whether the post succeeded.
BOOL SetForegroundWindow(HWND hwnd)
{
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (!root) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (user::OwnerThread(root) == GetCurrentThreadId()) {
        SetActiveWindow(root);
        return TRUE;
    }
    auto& queue = ThreadQueue::Current();
    if (queue.active) {
        HWND old = queue.active;
        queue.active = nullptr;
        SendDeactivate(old, root);
    }
    HWND foreground = GetForegroundWindow();
    desktop::SetSetting("foreground", HandleText(root));
    // No kDeactivated when the old foreground shares root's thread: that thread's SetActiveWindow
    // deactivates it itself.
    if (foreground && foreground != root && user::OwnerThread(foreground) != user::OwnerThread(root))
        PostMessage(foreground, kDeactivated, 0, reinterpret_cast<LPARAM>(root));
    return PostMessage(root, kActivateRequest, 0, 0);
}

namespace user {

// The next visible top-level window of this thread below hwnd, which becomes active when hwnd
// is hidden, minimised or destroyed.
HWND NextToActivate(HWND hwnd)
{
    DWORD tid = GetCurrentThreadId();
    // An owned window gives the activation back to its owner, as a closed box does.
    HWND owner = GetWindow(hwnd, GW_OWNER);
    // The owner takes it only if it is this thread's and is visible, enabled and not minimised.
    if (owner && user::OwnerThread(owner) == tid && IsWindowVisible(owner) && IsWindowEnabled(owner) && !IsIconic(owner))
        return owner;
    // Otherwise the first top-level row of this thread that is visible, not minimised and not
    // disabled.
    for (const auto& row : desktop::ChildRows(nullptr)) {
        if (row.hwnd == hwnd || row.tid != tid || !(row.style & WS_VISIBLE) || (row.style & WS_MINIMIZE) ||
            (row.style & WS_DISABLED))
            continue;
        return row.hwnd;
    }
    return nullptr;
}

// True only when key is the menu key remembered at its press, with no other key or button pressed
// since. It is reset either way, so a release answers once; a key of 0 never matches.
bool TakeMenuKey(WPARAM key)
{
    auto& queue = ThreadQueue::Current();
    bool alone = key && queue.menu_key == key;
    queue.menu_key = 0;
    return alone;
}

void ForgetMenuKey() { ThreadQueue::Current().menu_key = 0; }

// Does nothing unless hwnd is this thread's active window; otherwise activation moves on, or to no
// window.
void Deactivate(HWND hwnd)
{
    auto& queue = ThreadQueue::Current();
    if (queue.active != hwnd)
        return;
    HWND next = NextToActivate(hwnd);
    if (next)
        SetActiveWindow(next);
    else
        SetActiveWindow(nullptr);
}

// True when msg was one of the internal activation messages and has been handled, so it must not
// be dispatched.
bool HandleInternalPosted(const MSG& msg)
{
    auto& queue = ThreadQueue::Current();
    if (msg.message == kActivateRequest) {
        // A request for a window that has died or is not this thread's is dropped.
        if (auto w = LocalWindow(msg.hwnd); w && w->tid == queue.tid())
            SetActiveWindow(msg.hwnd);
        return true;
    }
    if (msg.message == kDeactivated) {
        // Acts only if the window named is still active here; a later activation on this thread
        // makes the notice stale.
        if (queue.active && queue.active == msg.hwnd) {
            HWND old = queue.active;
            queue.active = nullptr;
            SendDeactivate(old, reinterpret_cast<HWND>(msg.lParam));
        }
        return true;
    }
    return false;
}

namespace {

// Atomic since one thread installs it while the threads receiving drops read it.
std::atomic<desktop::FileDropHandler> g_drop_handler{nullptr};

// Number 255 gives ".../drops/00000000000000ff": 16 hex digits under the session folder.
std::string DropListPath(std::uint64_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(number));
    return desktop::SessionFolder() + "/drops/" + name;
}

// The list is read once, by the thread the drop was queued to, and removed.
void TakeDrop(const InputEvent& event)
{
    // The event's wparam carries the number DropFiles drew for the list's file name.
    const std::string path = DropListPath(event.wparam);
    std::vector<std::string> paths;
    {
        std::ifstream list(path, std::ios::binary);
        for (std::string line; std::getline(list, line);)
            if (!line.empty())
                paths.push_back(line);
    }
    // The file is removed before the handler runs, and also when nothing handles the drop.
    unlink(path.c_str());
    desktop::FileDropHandler handler = g_drop_handler.load();
    if (!handler || paths.empty() || !IsWindow(event.hwnd))
        return;
    POINT client = event.pt;
    ScreenToClient(event.hwnd, &client);
    handler(event.hwnd, client, paths);
}

} // namespace

// Fills msg from an event and returns whether there is a message to hand on. With remove false it
// only peeks and changes no thread state; the one exception is a peeked press that stays
// unrecorded.
bool InputToMessage(ThreadQueue& queue, const InputEvent& event, MSG* msg, bool remove)
{
    HWND hwnd = event.hwnd;
    *msg = MSG{hwnd, event.message, event.wparam, 0, event.time, event.pt};
    if (event.message == kDropFiles) {
        // Looked at, it is there to be taken; taken, it is handed to the drop handler and no
        // message comes of it.
        if (!remove)
            return LocalWindow(hwnd) != nullptr;
        TakeDrop(event);
        return false;
    }
    if (event.message == user::kPlaceWindow) {
        if (!remove)
            return LocalWindow(hwnd) != nullptr;
        // Only top-level windows are placed; width and height come from the low and high 32 bits,
        // as PlaceWindow packs them.
        if (LocalWindow(hwnd) && !GetParent(hwnd)) {
            const auto width = static_cast<int>(event.wparam & 0xFFFFFFFFu);
            const auto height = static_cast<int>(static_cast<std::uint64_t>(event.wparam) >> 32);
            SetWindowPos(hwnd, nullptr, event.pt.x, event.pt.y, width, height,
                         SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER);
        }
        return false;
    }
    // Becomes WM_MOUSELEAVE only while leave tracking is on; taking it ends the tracking, so
    // another TrackMouseEvent is needed.
    if (event.message == kMouseLeft) {
        auto w = LocalWindow(hwnd);
        if (!w || !w->track_leave)
            return false;
        if (remove)
            w->track_leave = false;
        msg->message = WM_MOUSELEAVE;
        msg->wParam = 0;
        return true;
    }
    if (!IsMouseMessage(event.message) || event.message == WM_MOUSEWHEEL) {
        // Keys, and the wheel as on Windows, go to the focus window when it lies in the window the
        // input was routed to.
        if (queue.focus && (queue.focus == hwnd || IsChild(hwnd, queue.focus)))
            msg->hwnd = queue.focus;
        if (event.message == WM_MOUSEWHEEL) {
            // The low word is the current button and key state; the high word is the delta as
            // injected.
            msg->wParam = MAKEWPARAM(static_cast<WORD>(MouseKeys(queue)), HIWORD(event.wparam));
            msg->lParam = MAKELPARAM(static_cast<WORD>(event.pt.x), static_cast<WORD>(event.pt.y));
        }
        if (event.message == WM_KEYDOWN || event.message == WM_KEYUP) {
            bool down = event.message == WM_KEYDOWN;
            // Repeat count 1; a release also sets bits 30 and 31, the previous-state and
            // transition bits.
            msg->lParam = down ? 1 : static_cast<LPARAM>(0xC0000001u);
            // With Alt held (or for Alt itself) keys are system keys, the context bit set; F10 is
            // a system key of its own, as it enters the menu bar.
            bool alt = event.wparam == VK_MENU || (queue.keys[VK_MENU] & 0x80);
            if (alt || event.wparam == VK_F10)
                msg->message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
            if (alt)
                msg->lParam |= 1 << 29;
            if (remove && down) {
                // A held Alt's repeats do not re-arm the menu key, and any other key press clears
                // it. Example: Alt down, then F down, leaves menu_key 0, so Alt up does not enter
                // the menu.
                bool first = event.wparam < 256 && !(queue.keys[event.wparam] & 0x80);
                bool menu_key = event.wparam == VK_MENU || event.wparam == VK_F10;
                if (!menu_key || first)
                    queue.menu_key = menu_key ? event.wparam : 0;
            }
            // Updated after the message is built, so the Alt test above sees the state before this
            // key.
            if (remove && event.wparam < 256)
                queue.keys[event.wparam] = down ? 0x80 : 0;
        }
        // False when LocalWindow finds no window for the final target.
        return LocalWindow(msg->hwnd) != nullptr;
    }
    int hit = event.hit;
    // While a window has capture, every mouse event goes to it as client input.
    if (queue.capture) {
        hwnd = queue.capture;
        hit = HTCLIENT;
    }
    auto w = LocalWindow(hwnd);
    if (!w)
        return false;
    bool down = event.message == WM_LBUTTONDOWN || event.message == WM_RBUTTONDOWN;
    if (remove) {
        if (int vk = VirtualKeyOfButton(event.message))
            queue.keys[vk] = down ? 0x80 : 0;
        if (down)
            queue.menu_key = 0;
        if (down && !queue.capture) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            // Mouse activation runs only when the clicked root is not both this thread's active
            // window and the foreground.
            if (top != queue.active || top != GetForegroundWindow()) {
                LRESULT answer = SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                             MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(event.message)));
                if (answer != MA_NOACTIVATE && answer != MA_NOACTIVATEANDEAT) {
                    t_click_activation = true;
                    SetActiveWindow(top);
                    t_click_activation = false;
                }
                // The eat answers drop the press altogether, after any activation.
                if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
                    return false;
            }
        }
        if (!queue.capture)
            SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                        MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(event.message)));
        // Activation and WM_SETCURSOR handlers may destroy the window; its message is then
        // dropped.
        if (!IsWindow(hwnd))
            return false;
    }
    msg->hwnd = hwnd;
    // When peeking, the press is not recorded, so peeking and then taking gives the same answer.
    msg->message = PressOrDoubleClick(*w, event, hit, remove);
    if (hit == HTCLIENT) {
        POINT client = event.pt;
        ScreenToClient(hwnd, &client);
        msg->wParam = MouseKeys(queue);
        // Client coordinates are cut to 16 bits each; a negative one stays a two's-complement low
        // word.
        msg->lParam = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
    } else {
        // Non-client messages carry the hit code in wParam and screen coordinates in lParam.
        msg->message -= kMouseToNonClient;
        msg->wParam = static_cast<WPARAM>(hit);
        msg->lParam = MAKELPARAM(static_cast<WORD>(event.pt.x), static_cast<WORD>(event.pt.y));
    }
    return true;
}

} // namespace user

UINT GetDoubleClickTime() { return kDoubleClickMs; }

HWND GetFocus() { return ThreadQueue::Current().focus; }

// Focusing a window first activates its root. WM_KILLFOCUS goes to the old window, then
// WM_SETFOCUS to the new one.
HWND SetFocus(HWND hwnd)
{
    auto& queue = ThreadQueue::Current();
    if (hwnd) {
        auto w = LocalWindow(hwnd);
        if (!w || w->tid != queue.tid()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        HWND root = GetAncestor(hwnd, GA_ROOT);
        if (queue.active != root)
            SetActiveWindow(root);
    }
    HWND old = queue.focus;
    if (old == hwnd)
        return old;
    queue.focus = hwnd;
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // Rechecked because a WM_KILLFOCUS handler may have moved the focus elsewhere; the new window
    // then hears nothing.
    if (hwnd && queue.focus == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetCapture() { return ThreadQueue::Current().capture; }

// Kept both per thread and in the "capture" setting, which the injection side reads to route every
// mouse event to this window.
HWND SetCapture(HWND hwnd)
{
    auto& queue = ThreadQueue::Current();
    auto w = LocalWindow(hwnd);
    if (!w || w->tid != queue.tid())
        return nullptr;
    HWND old = queue.capture;
    queue.capture = hwnd;
    desktop::SetSetting("capture", HandleText(hwnd));
    if (old && old != hwnd && IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

// Always TRUE, with or without capture; WM_CAPTURECHANGED goes to the releasing window.
BOOL ReleaseCapture()
{
    auto& queue = ThreadQueue::Current();
    HWND old = queue.capture;
    if (!old)
        return TRUE;
    queue.capture = nullptr;
    desktop::SetSetting("capture", "");
    if (IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// Only TME_LEAVE is acted on; TME_CANCEL with it turns leave tracking off.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT))
        return FALSE;
    auto w = LocalWindow(track->hwndTrack);
    if (!w)
        return FALSE;
    if (track->dwFlags & TME_LEAVE)
        w->track_leave = !(track->dwFlags & TME_CANCEL);
    return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    int x = 0, y = 0;
    // An empty or unparsable "cursor" setting reads as (0,0).
    std::sscanf(desktop::Setting("cursor").c_str(), "%d,%d", &x, &y);
    *point = {x, y};
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    const POINT at = user::ConfinedPoint({x, y});
    return desktop::SetSetting("cursor", std::to_string(at.x) + "," + std::to_string(at.y));
}

// Null lifts the confinement. Otherwise the rectangle is cut to the screen and fails when nothing
// of it is on the screen.
BOOL ClipCursor(const RECT* rect)
{
    if (!rect)
        return desktop::SetSetting("clip", "");
    const RECT screen = desktop::ScreenRect();
    RECT clip{};
    if (!IntersectRect(&clip, rect, &screen)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!desktop::SetSetting("clip", std::to_string(clip.left) + "," + std::to_string(clip.top) + "," +
                                         std::to_string(clip.right) + "," + std::to_string(clip.bottom)))
        return FALSE;
    // The cursor is inside at once, as it is on Windows, not only at the next move.
    POINT cursor;
    GetCursorPos(&cursor);
    // Setting the cursor to where it is applies the new clip to it.
    return SetCursorPos(cursor.x, cursor.y);
}

BOOL GetClipCursor(RECT* rect)
{
    if (!rect)
        return FALSE;
    *rect = user::CursorClip().value_or(desktop::ScreenRect());
    return TRUE;
}

// Only the down bit, 0x8000, from this thread's key bytes; there is no toggle bit, and the async
// state is the same.
SHORT GetKeyState(int virtual_key)
{
    if (virtual_key < 0 || virtual_key > 255)
        return 0;
    return (ThreadQueue::Current().keys[virtual_key] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtual_key) { return GetKeyState(virtual_key); }

BOOL MessageBeep(UINT) { return TRUE; }


HWND WindowFromPoint(POINT point)
{
    int hit = 0;
    return desktop::RouteMouse(point, &hit);
}

// The point is in the parent's client coordinates. Child rects are offset by the parent's client
// origin. The first visible child that holds the point is returned, disabled or not, and the
// parent when none does.
HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    RECT outer;
    if (!user::ScreenClientOf(parent, &outer))
        return nullptr;
    POINT screen{point.x + outer.left, point.y + outer.top};
    if (!PtInRect(&outer, screen))
        return nullptr;
    for (const auto& row : desktop::ChildRows(parent)) {
        RECT r = row.rect;
        OffsetRect(&r, outer.left, outer.top);
        if ((row.style & WS_VISIBLE) && PtInRect(&r, screen))
            return row.hwnd;
    }
    return parent;
}

namespace desktop {

namespace {

// local is relative to the window's top-left; a window with a region is hit only inside one of its
// rectangles.
bool InRegion(const WindowRow& row, POINT local)
{
    if (!row.has_region)
        return true;
    for (const RECT& r : row.region)
        if (PtInRect(&r, local))
            return true;
    return false;
}

// Depth first: descends into a row only when the point is in its client area. origin is the
// parent's client origin on screen, (0,0) at the top. Disabled children are skipped, but disabled
// top-level windows are hit.
HWND HitChild(HWND parent, POINT origin, POINT point, int* hit)
{
    for (const auto& row : ChildRows(parent)) {
        if (!(row.style & WS_VISIBLE) || (row.style & WS_MINIMIZE))
            continue;
        if (parent && (row.style & WS_DISABLED))
            continue;
        RECT r = row.rect;
        OffsetRect(&r, origin.x, origin.y);
        if (!PtInRect(&r, point) || !InRegion(row, {point.x - r.left, point.y - r.top}))
            continue;
        RECT insets = user::ClientInsets(row.hwnd);
        RECT client{r.left + insets.left, r.top + insets.top, r.right - insets.right, r.bottom - insets.bottom};
        if (PtInRect(&client, point))
            if (HWND deeper = HitChild(row.hwnd, {client.left, client.top}, point, hit))
                return deeper;
        DWORD_PTR code = HTCLIENT;
        if (!SendMessageTimeout(row.hwnd, WM_NCHITTEST, 0,
                                MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)), SMTO_ABORTIFHUNG,
                                kHitTestTimeoutMs, &code))
            code = HTCLIENT;
        // HTTRANSPARENT passes the point on to the next row, the window below.
        if (static_cast<LRESULT>(code) == HTTRANSPARENT)
            continue;
        *hit = static_cast<int>(static_cast<LRESULT>(code));
        return row.hwnd;
    }
    return nullptr;
}

// MK_ bits of the buttons held by injected input, sent as each mouse event's wparam.
WPARAM g_buttons = 0;

// Fails when the target has no owning thread; otherwise it waits up to kInputTimeoutMs for that
// thread to take the event.
bool Deliver(HWND target, UINT message, WPARAM wparam, POINT point, int hit)
{
    DWORD tid = user::OwnerThread(target);
    if (!tid)
        return false;
    user::InputEvent event;
    event.hwnd = target;
    event.message = message;
    event.wparam = wparam;
    event.pt = point;
    event.hit = hit;
    event.time = GetTickCount();
    return ThreadQueue::Current().InjectTo(tid, event, kInputTimeoutMs);
}

// Order matters: confine, move the cursor, then route to the capture window or by hit testing. The
// window the mouse left gets kMouseLeft before the new one gets the event.
bool MouseEvent(UINT message, POINT point)
{
    // Input beyond the confinement arrives where the cursor stops, at its edge.
    point = user::ConfinedPoint(point);
    SetCursorPos(point.x, point.y);
    int hit = HTCLIENT;
    HWND target = SettingWindow("capture");
    if (!target)
        target = RouteMouse(point, &hit);
    if (!target)
        return false;
    HWND hover = SettingWindow("hover");
    if (hover && hover != target)
        Deliver(hover, user::kMouseLeft, 0, point, HTCLIENT);
    if (hover != target)
        SetSetting("hover", HandleText(target));
    return Deliver(target, message, g_buttons, point, hit);
}

} // namespace

HWND RouteMouse(POINT point, int* hit)
{
    *hit = HTNOWHERE;
    return HitChild(nullptr, {0, 0}, point, hit);
}

bool MouseMove(POINT point) { return MouseEvent(WM_MOUSEMOVE, point); }

bool MouseButton(UINT message, POINT point)
{
    // Any message that is not a left-button one counts as the right button.
    WPARAM bit = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) ? MK_LBUTTON : MK_RBUTTON;
    bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
    g_buttons = down ? (g_buttons | bit) : (g_buttons & ~bit);
    return MouseEvent(message, point);
}

bool Click(POINT point, bool right_button)
{
    UINT down = right_button ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    UINT up = right_button ? WM_RBUTTONUP : WM_LBUTTONUP;
    bool moved = MouseMove(point);
    return moved && MouseButton(down, point) && MouseButton(up, point);
}

// Routed once, but capture is re-read for each event, since the first press may set capture.
bool DoubleClick(POINT point)
{
    point = user::ConfinedPoint(point);
    if (!MouseMove(point))
        return false;
    int hit = HTCLIENT;
    const HWND routed = RouteMouse(point, &hit);
    if (!routed)
        return false;
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
        g_buttons = message == WM_LBUTTONDOWN ? (g_buttons | MK_LBUTTON) : (g_buttons & ~MK_LBUTTON);
        const HWND capture = SettingWindow("capture");
        if (!Deliver(capture ? capture : routed, message, g_buttons, point, capture ? HTCLIENT : hit))
            return false;
    }
    return true;
}

bool Drag(POINT from, POINT to, int steps)
{
    if (steps < 1)
        steps = 1;
    if (!MouseMove(from) || !MouseButton(WM_LBUTTONDOWN, from))
        return false;
    bool ok = true;
    for (int i = 1; i <= steps && ok; ++i) {
        // Integer division: from (0,0) to (100,50) in 8 steps, step 3 is (37,18). The last step
        // lands exactly on `to`.
        POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        ok = MouseMove(p);
    }
    // The button is released even after a failed move, so g_buttons does not stay down.
    return MouseButton(WM_LBUTTONUP, to) && ok;
}

bool Key(int virtual_key, bool down)
{
    HWND target = GetForegroundWindow();
    if (!target)
        return false;
    return Deliver(target, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(virtual_key), {}, HTCLIENT);
}

bool PressKey(int virtual_key) { return Key(virtual_key, true) && Key(virtual_key, false); }

void SetFileDropHandler(FileDropHandler handler) { user::g_drop_handler.store(handler); }

bool DropFiles(POINT point, const std::vector<std::string>& paths)
{
    int hit = HTCLIENT;
    HWND target = RouteMouse(point, &hit);
    if (!target || paths.empty())
        return false;
    const std::string folder = SessionFolder() + "/drops";
    // The result is ignored: a folder that already exists is fine.
    mkdir(folder.c_str(), 0700);
    std::uint64_t number = 0;
    // A random number names the list's file; with O_EXCL, an existing file of that name makes the
    // drop fail.
    std::FILE* random = std::fopen("/dev/urandom", "rb");
    const bool drawn = random && std::fread(&number, sizeof number, 1, random) == 1;
    if (random)
        std::fclose(random);
    if (!drawn)
        return false;
    const std::string path = user::DropListPath(number);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::string text;
    for (const std::string& file : paths)
        if (file.find('\n') == std::string::npos)
            text += file + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    // If the list cannot be written or delivered, its file is removed.
    if (!written || !Deliver(target, user::kDropFiles, static_cast<WPARAM>(number), point, hit)) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

bool PlaceWindow(HWND hwnd, const RECT& rect)
{
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || !IsWindow(hwnd))
        return false;
    // Width in the low 32 bits, height in the high 32 bits; InputToMessage unpacks them.
    const auto size = static_cast<WPARAM>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) |
                                          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(height)) << 32));
    return Deliver(hwnd, user::kPlaceWindow, size, {rect.left, rect.top}, HTCAPTION);
}

bool Wheel(POINT point, int delta)
{
    HWND target = GetForegroundWindow();
    if (!target)
        return false;
    SetCursorPos(point.x, point.y);
    // The delta goes in the high word as a signed 16-bit value: -120 becomes 0xFF88.
    return Deliver(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), point, HTCLIENT);
}

bool Type(const std::u16string& text)
{
    HWND target = GetForegroundWindow();
    if (!target)
        return false;
    // Each UTF-16 unit is one WM_CHAR, so a surrogate pair arrives as two; typing stops at the
    // first failed delivery.
    for (char16_t c : text)
        if (!Deliver(target, WM_CHAR, c, {}, HTCLIENT))
            return false;
    return true;
}

} // namespace desktop

} // namespace win
