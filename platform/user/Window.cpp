/*
 * Implements the window side of a Win32-style user API for windows created in this process: class
 * registration, creation and destruction, position, visibility, activation, hierarchy queries,
 * text, window longs, properties and regions. Each local window is a WindowObject in a
 * lock-guarded map keyed by HWND. Changes other processes should see are also written to a shared
 * desktop table of rows through the desktop:: calls, and queries fall back to those rows for
 * handles this process does not hold. SetWindowPos and ShowWindow on another thread's window are
 * sent as private messages, which RunInternal replays on the owning thread. CreateWindowEx inserts
 * the desktop row before registering the object and sending the create messages, and DestroyWindow
 * removes owned windows and then the child tree before the row goes.
 */
#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Thread.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace win {

using user::ClassObject;
using user::LocalWindow;
using user::ThreadQueue;
using user::WindowObject;

namespace {

// Used by CreateWindowEx for CW_USEDEFAULT; a default x also replaces y, and a default width also
// replaces height.
constexpr int kDefaultX = 100;
constexpr int kDefaultY = 100;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Left and top a window is moved to when minimised; its earlier rect is kept in restore for
// SW_RESTORE.
constexpr LONG kMinimisedPosition = -32000;
// GetDesktopWindow returns this value; IsDesktop and TableParent turn it into the null parent that
// desktop::ChildRows uses for top-level rows.
constexpr uintptr_t kDesktopHandle = 0x10000;
// Both are sent with SendMessage and unpacked by RunInternal on the owning thread; the WINDOWPOS
// travels as a pointer to the sender's stack, so it relies on the send waiting for the reply.
constexpr UINT kSetWindowPos = 0x03FB; // runs SetWindowPos on the window's own thread
constexpr UINT kShowWindow = 0x03FC;   // runs ShowWindow on the window's own thread

// Guards g_windows, g_classes, g_remote_owner and g_next_atom; it is held only for lookups and
// edits, never across a window procedure call.
std::recursive_mutex g_lock;
// Shared ownership lets a caller that already fetched a window keep using the object after
// destruction erases its entry.
std::map<HWND, std::shared_ptr<WindowObject>> g_windows;
// Lookups pass the name through Lower, so class names match regardless of ASCII case.
std::map<std::string, std::shared_ptr<ClassObject>> g_classes; // by lower-case name
// Windows of other processes never change thread; handles are never reused.
std::map<HWND, std::pair<DWORD, DWORD>> g_remote_owner;
// Each successful registration takes the next atom; atoms are not handed back by UnregisterClass.
ATOM g_next_atom = 0xC000;

// Null yields an empty string, so a null name acts as the empty key.
std::string Lower(const char* text)
{
    std::string s = text ? text : "";
    // Only A to Z are lowered; other bytes, including non-ASCII ones, are kept as they are.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsDesktop(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd) == kDesktopHandle; }
HWND TableParent(HWND hwnd) { return IsDesktop(hwnd) ? nullptr : hwnd; }

// Copies at most size - 1 bytes and always terminates; for "hello" with size 4 the buffer gets
// "hel" and 3 is returned. A null buffer or non-positive size writes nothing and returns 0.
int CopyText(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// Mutating calls use this instead of LocalWindow so that a handle owned by another process fails
// with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<WindowObject> OwnWindow(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return window;
}

// Copies the style bits into the desktop row so row-based queries and other processes see them;
// call it after each change to style or ex_style.
void Mirror(const WindowObject& w) { desktop::UpdateStyles(w.hwnd, w.style, w.ex_style); }

// Climbs parent links while the window has WS_CHILD, reading local objects or desktop rows; for
// child C of child B of top-level A it returns A. An unknown handle anywhere on the way gives
// null.
HWND RootOf(HWND hwnd)
{
    HWND current = hwnd;
    while (current) {
        HWND parent = nullptr;
        DWORD style = 0;
        if (auto w = LocalWindow(current)) {
            parent = w->parent;
            style = w->style;
        } else if (auto row = desktop::FindRow(current)) {
            parent = row->parent;
            style = row->style;
        } else {
            return nullptr;
        }
        // A window without WS_CHILD, or a child with no parent, ends the walk as the root.
        if (!(style & WS_CHILD) || !parent)
            return current;
        current = parent;
    }
    return nullptr;
}

// The next visible top-level window of this thread below hwnd, which becomes active when hwnd
// is hidden, minimised or destroyed.
HWND NextToActivate(HWND hwnd)
{
    DWORD tid = GetCurrentThreadId();
    // Skips hwnd itself, windows of other threads and hidden, minimised or disabled windows; the
    // first remaining top-level row in ChildRows order is chosen.
    for (const auto& row : desktop::ChildRows(nullptr)) {
        if (row.hwnd == hwnd || row.tid != tid || !(row.style & WS_VISIBLE) || (row.style & WS_MINIMIZE) ||
            (row.style & WS_DISABLED))
            continue;
        return row.hwnd;
    }
    return nullptr;
}

void Deactivate(HWND hwnd)
{
    auto& queue = ThreadQueue::Current();
    // Activation is only handed on when hwnd is this thread's active window; otherwise it is left
    // alone.
    if (queue.active != hwnd)
        return;
    HWND next = NextToActivate(hwnd);
    // With nothing else eligible, activation is cleared.
    if (next)
        SetActiveWindow(next);
    else
        SetActiveWindow(nullptr);
}

} // namespace

namespace user {

// Returns null for handles of other processes and for windows already removed by DestroyTree or
// ForgetThreadWindows.
std::shared_ptr<WindowObject> LocalWindow(HWND hwnd)
{
    std::lock_guard guard(g_lock);
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second;
}

LRESULT CallProc(const std::shared_ptr<WindowObject>& window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The procedure is read at each call, so a GWL_WNDPROC change applies from the next message; a
    // null procedure falls back to DefWindowProc.
    WNDPROC proc = window->proc;
    return proc ? proc(window->hwnd, message, wparam, lparam) : DefWindowProc(window->hwnd, message, wparam, lparam);
}

// Looks first in the local map (the pid is this process), then in the cache of remote owners, then
// in the desktop row; an unknown handle returns 0 and leaves *pid unset.
DWORD OwnerThread(HWND hwnd, DWORD* pid)
{
    if (auto w = LocalWindow(hwnd)) {
        if (pid)
            *pid = static_cast<DWORD>(getpid());
        return w->tid;
    }
    {
        std::lock_guard guard(g_lock);
        if (auto it = g_remote_owner.find(hwnd); it != g_remote_owner.end()) {
            if (pid)
                *pid = it->second.first;
            return it->second.second;
        }
    }
    auto row = desktop::FindRow(hwnd);
    if (!row)
        return 0;
    if (pid)
        *pid = row->pid;
    // Only rows owned by another process are cached, since only those are covered by the rule that
    // their thread never changes.
    if (row->pid != static_cast<DWORD>(getpid())) {
        std::lock_guard guard(g_lock);
        g_remote_owner[hwnd] = {row->pid, row->tid};
    }
    return row->tid;
}

// Drops each local window of thread tid without sending WM_DESTROY or WM_NCDESTROY; region and
// paint state are released under the lock.
void ForgetThreadWindows(DWORD tid)
{
    std::vector<HWND> gone;
    {
        std::lock_guard guard(g_lock);
        for (auto it = g_windows.begin(); it != g_windows.end();) {
            if (it->second->tid == tid) {
                gone.push_back(it->first);
                if (it->second->region)
                    DeleteObject(it->second->region);
                user::PaintDestroyed(*it->second);
                it = g_windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Desktop rows are deleted after the lock is released.
    for (HWND hwnd : gone)
        desktop::DeleteWindow(hwnd);
}

// Linear scan; true as soon as one window of the thread has a non-null update.
bool AnyPaintPending(DWORD tid)
{
    std::lock_guard guard(g_lock);
    for (const auto& [hwnd, w] : g_windows)
        if (w->tid == tid && w->update)
            return true;
    return false;
}

// Child rects are stored relative to the parent, so this adds each ancestor's screen origin
// recursively; a child at (10,20) inside a parent at screen (100,100) yields left 110, top 120.
// Fails if any ancestor is unknown.
bool ScreenRectOf(HWND hwnd, RECT* rect)
{
    HWND parent = nullptr;
    DWORD style = 0;
    if (IsDesktop(hwnd)) {
        *rect = desktop::ScreenRect();
        return true;
    }
    if (auto w = LocalWindow(hwnd)) {
        *rect = w->rect;
        parent = w->parent;
        style = w->style;
    } else if (auto row = desktop::FindRow(hwnd)) {
        *rect = row->rect;
        parent = row->parent;
        style = row->style;
    } else {
        return false;
    }
    if ((style & WS_CHILD) && parent) {
        RECT outer;
        if (!ScreenRectOf(parent, &outer))
            return false;
        OffsetRect(rect, outer.left, outer.top);
    }
    return true;
}

} // namespace user

ATOM RegisterClassEx(const WNDCLASSEX* wc)
{
    // A null structure, null name or empty name is rejected.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard guard(g_lock);
    std::string key = Lower(wc->lpszClassName);
    // A name differing only in case from an existing class counts as a duplicate.
    if (g_classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<ClassObject>();
    cls->name = wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    // A negative cbWndExtra is clamped to 0 so the per-window extra buffer size is never negative;
    // cbClsExtra and the menu name are not stored.
    cls->wnd_extra = std::max(0, wc->cbWndExtra);
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    cls->atom = g_next_atom++;
    g_classes[key] = cls;
    return cls->atom;
}

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Converts to WNDCLASSEX with cbSize set and no small icon, so both entry points share the
    // checks in RegisterClassEx.
    WNDCLASSEX ex{sizeof ex,        wc->style,         wc->lpfnWndProc,  wc->cbClsExtra,
                  wc->cbWndExtra,   wc->hInstance,     wc->hIcon,        wc->hCursor,
                  wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassEx(&ex);
}

// The instance argument is ignored; only windows of this process are checked for use of the class.
BOOL UnregisterClass(LPCSTR class_name, HINSTANCE)
{
    std::lock_guard guard(g_lock);
    std::string key = Lower(class_name);
    auto it = g_classes.find(key);
    if (it == g_classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class still used by any local window cannot be removed and reports ERROR_ACCESS_DENIED.
    for (auto& [hwnd, w] : g_windows) {
        if (w->cls == it->second) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    g_classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, LPCSTR class_name, WNDCLASSEX* wc)
{
    std::lock_guard guard(g_lock);
    auto it = g_classes.find(Lower(class_name));
    // A null output pointer is reported as a missing class.
    if (it == g_classes.end() || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The caller's own class_name pointer is returned rather than the stored name; class extra
    // bytes and the menu name come back as 0 and null.
    const ClassObject& c = *it->second;
    *wc = WNDCLASSEX{sizeof(WNDCLASSEX), c.style, c.proc, 0, c.wnd_extra, c.instance, c.icon, c.cursor,
                     c.background, nullptr, class_name, nullptr};
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size)
{
    if (auto w = LocalWindow(hwnd))
        return CopyText(w->cls->name, buffer, size);
    if (auto row = desktop::FindRow(hwnd))
        return CopyText(row->class_name, buffer, size);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// The id itself is used as the handle; no resource is loaded and the instance is ignored.
HCURSOR LoadCursor(HINSTANCE, UINT_PTR id) { return reinterpret_cast<HCURSOR>(id); }
HICON LoadIcon(HINSTANCE, UINT_PTR id) { return reinterpret_cast<HICON>(id); }

// The cursor is kept per thread in its queue; the previous one is returned.
HCURSOR SetCursor(HCURSOR cursor)
{
    auto& queue = ThreadQueue::Current();
    HCURSOR old = queue.cursor;
    queue.cursor = cursor;
    return old;
}

HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    std::shared_ptr<ClassObject> cls;
    {
        std::lock_guard guard(g_lock);
        auto it = g_classes.find(Lower(class_name));
        if (it != g_classes.end())
            cls = it->second;
    }
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // HWND_MESSAGE and the desktop handle both mean no parent.
    if (parent == HWND_MESSAGE || IsDesktop(parent))
        parent = nullptr;
    // A child needs an existing parent; a top-level window may have none.
    if ((style & WS_CHILD) && (!parent || !IsWindow(parent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto& queue = ThreadQueue::Current();
    auto w = std::make_shared<WindowObject>();
    w->tid = queue.tid();
    w->cls = cls;
    w->proc = cls->proc;
    // WS_VISIBLE is removed here and applied by ShowWindow at the end, so WM_SHOWWINDOW and
    // activation come after WM_CREATE.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    // For a child the menu argument is its control id; for a top-level window the parent becomes
    // the owner, lifted to its top-level root.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parent) {
        w->owner = RootOf(parent);
    }
    // Only x is tested; y is replaced along with it and its own value is ignored.
    if (x == CW_USEDEFAULT) {
        x = kDefaultX;
        y = kDefaultY;
    }
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    // Negative sizes clamp to 0; width -5 at x 100 gives right 100.
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    w->title = title ? title : "";
    w->instance = instance;
    // Extra bytes for GetWindowLongPtr start zeroed, sized by the class.
    w->extra.assign(static_cast<size_t>(cls->wnd_extra), 0);

    desktop::WindowRow row;
    row.tid = w->tid;
    row.class_name = cls->name;
    row.title = w->title;
    row.parent = w->parent;
    row.owner = w->owner;
    row.style = w->style;
    row.ex_style = w->ex_style;
    row.rect = w->rect;
    // The row is inserted first because it supplies the handle; if that fails nothing has been
    // registered yet.
    w->hwnd = desktop::InsertWindow(row);
    if (!w->hwnd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::lock_guard guard(g_lock);
        // Registered before any message so the procedure can call LocalWindow-based functions such
        // as GetWindowLongPtr during WM_NCCREATE.
        g_windows[w->hwnd] = w;
    }
    user::PaintCreated(w);
    HWND hwnd = w->hwnd;
    // The struct carries the position and size after defaults were applied, but the original style
    // including WS_VISIBLE.
    CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title, class_name,
                    ex_style};
    // WM_NCCREATE returning 0 or WM_CREATE returning -1 aborts creation and destroys the
    // half-built window.
    if (!user::CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        user::CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The procedure may have destroyed the window while handling the create messages; null is then
    // returned.
    if (!IsWindow(hwnd))
        return nullptr;
    // Sizes and positions are cast to WORD, so only their low 16 bits reach the procedure.
    user::CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(w->rect.right - w->rect.left),
                                                         static_cast<WORD>(w->rect.bottom - w->rect.top)));
    user::CallProc(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->rect.left), static_cast<WORD>(w->rect.top)));
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    return hwnd;
}

HWND CreateWindow(LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}

namespace {

// WM_DESTROY goes to a window before its children are torn down and WM_NCDESTROY after, giving the
// parent-first then child-first order of the two messages.
void DestroyTree(const std::shared_ptr<WindowObject>& w)
{
    // Marking first makes re-entrant DestroyWindow calls return early and stops this tree walk
    // from visiting the window twice.
    w->destroying = true;
    user::CallProc(w, WM_DESTROY, 0, 0);
    // Only children held by this process are destroyed here; rows of other processes are skipped.
    for (const auto& row : desktop::ChildRows(w->hwnd))
        if (auto child = LocalWindow(row.hwnd); child && !child->destroying)
            DestroyTree(child);
    // Capture, focus and timers of the window are cleared before WM_NCDESTROY, so nothing is
    // delivered to it afterwards.
    auto& queue = ThreadQueue::Current();
    if (queue.capture == w->hwnd)
        ReleaseCapture();
    if (queue.focus == w->hwnd)
        queue.focus = nullptr;
    user::KillWindowTimers(queue, w->hwnd);
    user::CallProc(w, WM_NCDESTROY, 0, 0);
    {
        // The map entry goes before the region and row, so LocalWindow stops finding the handle
        // first.
        std::lock_guard guard(g_lock);
        g_windows.erase(w->hwnd);
    }
    if (w->region)
        DeleteObject(w->region);
    w->region = nullptr;
    user::PaintDestroyed(*w);
    desktop::DeleteWindow(w->hwnd);
}

} // namespace

BOOL DestroyWindow(HWND hwnd)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return FALSE;
    // Only the creating thread may destroy a window.
    if (w->tid != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A call made while this window is already being destroyed succeeds without doing anything.
    if (w->destroying)
        return TRUE;
    // Set before the owned windows are handled so that their destruction cannot start this
    // window's destruction again.
    w->destroying = true;
    // Owned windows go first, as they would otherwise outlive their owner.
    std::vector<std::shared_ptr<WindowObject>> owned;
    {
        std::lock_guard guard(g_lock);
        for (auto& [h, other] : g_windows)
            if (other->owner == hwnd && !other->destroying)
                owned.push_back(other);
    }
    for (auto& other : owned)
        DestroyWindow(other->hwnd);
    // Hiding goes through SetWindowPos so visibility, paint state and the position messages follow
    // the usual path before destruction.
    if (w->style & WS_VISIBLE)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto& queue = ThreadQueue::Current();
    // The successor is chosen before the active slot is cleared; the shared foreground setting,
    // stored as the decimal handle value, is cleared if it names this window.
    if (queue.active == hwnd) {
        HWND next = NextToActivate(hwnd);
        queue.active = nullptr;
        if (desktop::Setting("foreground") == std::to_string(reinterpret_cast<uintptr_t>(hwnd)))
            desktop::SetSetting("foreground", "");
        if (next)
            SetActiveWindow(next);
    }
    DestroyTree(w);
    return TRUE;
}

// The desktop handle counts as a window; handles of other processes are found through their rows.
BOOL IsWindow(HWND hwnd)
{
    if (!hwnd)
        return FALSE;
    if (IsDesktop(hwnd) || LocalWindow(hwnd))
        return TRUE;
    return desktop::FindRow(hwnd) ? TRUE : FALSE;
}

namespace {

// One view over either a local object or a desktop row; exists stays false for unknown handles.
struct Snapshot {
    HWND parent = nullptr;
    HWND owner = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    DWORD tid = 0;
    bool exists = false;
};

Snapshot Look(HWND hwnd)
{
    Snapshot s;
    if (auto w = LocalWindow(hwnd)) {
        s = {w->parent, w->owner, w->style, w->ex_style, w->tid, true};
    } else if (auto row = desktop::FindRow(hwnd)) {
        s = {row->parent, row->owner, row->style, row->ex_style, row->tid, true};
    }
    return s;
}

} // namespace

// Follows only parent links of WS_CHILD windows, so an owned window is not a child of its owner;
// an unknown link ends the search with FALSE.
BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!parent || !hwnd)
        return FALSE;
    Snapshot s = Look(hwnd);
    while (s.exists && (s.style & WS_CHILD) && s.parent) {
        if (s.parent == parent)
            return TRUE;
        s = Look(s.parent);
    }
    return FALSE;
}

// Visible only if the window and each ancestor up to the first non-child window has WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd)
{
    Snapshot s = Look(hwnd);
    if (!s.exists)
        return FALSE;
    while (s.exists) {
        if (!(s.style & WS_VISIBLE))
            return FALSE;
        if (!(s.style & WS_CHILD) || !s.parent)
            return TRUE;
        s = Look(s.parent);
    }
    return FALSE;
}

// Checks only the window's own WS_DISABLED bit, not its ancestors.
BOOL IsWindowEnabled(HWND hwnd)
{
    Snapshot s = Look(hwnd);
    return s.exists && !(s.style & WS_DISABLED);
}

BOOL IsIconic(HWND hwnd)
{
    Snapshot s = Look(hwnd);
    return s.exists && (s.style & WS_MINIMIZE);
}

// Returns the previous disabled state; enabling an already enabled window returns FALSE and sends
// no WM_ENABLE.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return FALSE;
    BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (bool(enable) == !was_disabled)
        return was_disabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // Focus and capture are dropped before WM_ENABLE, since a disabled window keeps neither.
        auto& queue = ThreadQueue::Current();
        if (queue.focus == hwnd)
            SetFocus(nullptr);
        if (queue.capture == hwnd)
            ReleaseCapture();
    }
    Mirror(*w);
    user::CallProc(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return FALSE;
    if (w->tid != GetCurrentThreadId()) {
        WINDOWPOS wp{hwnd, insert_after, x, y, cx, cy, flags};
        // The whole call is replayed on the owning thread and its result returned here.
        return static_cast<BOOL>(SendMessage(hwnd, kSetWindowPos, 0, reinterpret_cast<LPARAM>(&wp)));
    }
    WINDOWPOS wp{hwnd, insert_after, x, y, cx, cy, flags};
    // The procedure may edit wp in WM_WINDOWPOSCHANGING; the code below reads wp, so those edits
    // take effect.
    if (!(flags & SWP_NOSENDCHANGING))
        user::CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    // The procedure may have destroyed the window while handling the message.
    if (!IsWindow(hwnd))
        return FALSE;
    RECT old = w->rect;
    RECT now = old;
    // Coordinates are in the same space as rect, parent-relative for children; old {10,10,110,60}
    // moved to (20,30) with SWP_NOSIZE becomes {20,30,120,80}.
    if (!(wp.flags & SWP_NOMOVE))
        OffsetRect(&now, wp.x - old.left, wp.y - old.top);
    if (!(wp.flags & SWP_NOSIZE)) {
        now.right = now.left + std::max(0, wp.cx);
        now.bottom = now.top + std::max(0, wp.cy);
    }
    // Both are found by comparing rects, so a call that lands in the same place reports neither.
    bool moved = now.left != old.left || now.top != old.top;
    bool sized = (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
    if (moved || sized) {
        w->rect = now;
        desktop::UpdateRect(hwnd, now);
    }
    bool top_level = !(w->style & WS_CHILD);
    if (!(wp.flags & SWP_NOZORDER)) {
        HWND after = wp.hwndInsertAfter;
        // Topmost flags change only on top-level windows, but the window is raised in either case.
        if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            if (top_level) {
                if (after == HWND_TOPMOST)
                    w->ex_style |= WS_EX_TOPMOST;
                else
                    w->ex_style &= ~WS_EX_TOPMOST;
                Mirror(*w);
            }
            desktop::MoveToTop(hwnd);
        } else if (after == HWND_TOP) {
            desktop::MoveToTop(hwnd);
        } else if (after == HWND_BOTTOM) {
            // Sending a topmost window to the bottom also clears its topmost flag.
            if (top_level && (w->ex_style & WS_EX_TOPMOST)) {
                w->ex_style &= ~WS_EX_TOPMOST;
                Mirror(*w);
            }
            desktop::MoveToBottom(hwnd);
        } else {
            desktop::MoveBelow(hwnd, after);
        }
    }
    bool shown = false, hidden = false;
    // Show and hide only act when the visibility really changes.
    if ((wp.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        Mirror(*w);
        shown = true;
    } else if ((wp.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        Mirror(*w);
        hidden = true;
    }
    if (moved || sized || shown || hidden)
        user::PaintMoved(w, old, sized, shown, hidden);
    // Activation here applies only to visible top-level windows without SWP_NOACTIVATE or
    // WS_EX_NOACTIVATE.
    if (top_level && !(wp.flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !(w->ex_style & WS_EX_NOACTIVATE))
        SetActiveWindow(hwnd);
    // Reports the final geometry; SWP_NOMOVE and SWP_NOSIZE are added when nothing changed so
    // handlers can tell real moves from requests.
    WINDOWPOS done{hwnd, wp.hwndInsertAfter, static_cast<int>(now.left), static_cast<int>(now.top),
                   static_cast<int>(now.right - now.left), static_cast<int>(now.bottom - now.top), wp.flags};
    if (!moved)
        done.flags |= SWP_NOMOVE;
    if (!sized)
        done.flags |= SWP_NOSIZE;
    user::CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // A false repaint maps to SWP_NOREDRAW.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE this also activates a visible top-level window.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Returns whether the window was visible before the call; another thread's window is handled by
// forwarding to its owner.
BOOL ShowWindow(HWND hwnd, int command)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return FALSE;
    if (w->tid != GetCurrentThreadId())
        return static_cast<BOOL>(SendMessage(hwnd, kShowWindow, static_cast<WPARAM>(command), 0));
    BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool top_level = !(w->style & WS_CHILD);
    UINT keep = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    switch (command) {
    case SW_HIDE:
        if (!was_visible)
            return FALSE;
        // WM_SHOWWINDOW is sent before the window is hidden, then activation passes to the next
        // window of the thread.
        user::CallProc(w, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_HIDEWINDOW | SWP_NOACTIVATE);
        if (top_level)
            Deactivate(hwnd);
        return was_visible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        if (!was_visible)
            user::CallProc(w, WM_SHOWWINDOW, TRUE, 0);
        // The restore rect is saved only on the first minimise, so repeated minimise calls keep
        // the original geometry.
        if (!(w->style & WS_MINIMIZE)) {
            w->restore = w->rect;
            w->style |= WS_MINIMIZE;
            Mirror(*w);
            SetWindowPos(hwnd, nullptr, kMinimisedPosition, kMinimisedPosition, 0, 0,
                         SWP_NOZORDER | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
            user::CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
        } else if (!was_visible) {
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        }
        // Only SW_SHOWMINIMIZED activates the minimised window; the other two commands pass
        // activation on.
        if (top_level && command != SW_SHOWMINIMIZED)
            Deactivate(hwnd);
        else if (top_level)
            SetActiveWindow(hwnd);
        return was_visible;
    }
    default:
        break;
    }
    // Every remaining command shows the window; only SW_SHOWNA and SW_SHOWNOACTIVATE skip
    // activation.
    bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    if (!was_visible)
        user::CallProc(w, WM_SHOWWINDOW, TRUE, 0);
    // Only these three commands undo a minimise; any other show command leaves a minimised window
    // minimised.
    if ((w->style & WS_MINIMIZE) && (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED)) {
        w->style &= ~WS_MINIMIZE;
        Mirror(*w);
        RECT r = w->restore;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        user::CallProc(w, WM_SIZE, SIZE_RESTORED,
                       MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
    } else {
        // Activation is left out of SetWindowPos and done below, after raising the window.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }
    if (top_level && activate && !(w->ex_style & WS_EX_NOACTIVATE)) {
        desktop::MoveToTop(hwnd);
        SetActiveWindow(hwnd);
    }
    return was_visible;
}

namespace user {

// Runs on the owning thread; returns true and sets *result when the message is one of the two
// private ones, and false otherwise.
bool RunInternal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    if (message == kSetWindowPos) {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lparam);
        *result = SetWindowPos(hwnd, wp->hwndInsertAfter, wp->x, wp->y, wp->cx, wp->cy, wp->flags);
        return true;
    }
    if (message == kShowWindow) {
        *result = ShowWindow(hwnd, static_cast<int>(wparam));
        return true;
    }
    return false;
}

} // namespace user

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!rect || !user::ScreenRectOf(hwnd, rect)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// The client area is the whole window rect moved to origin 0; a 100 by 50 window gives
// {0,0,100,50}.
BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    RECT r;
    if (!rect || !user::ScreenRectOf(hwnd, &r)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = {0, 0, r.right - r.left, r.bottom - r.top};
    return TRUE;
}

// Uses the window's screen origin as the client origin.
BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    RECT r;
    if (!point || !user::ScreenRectOf(hwnd, &r))
        return FALSE;
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    RECT r;
    if (!point || !user::ScreenRectOf(hwnd, &r))
        return FALSE;
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

// A null from or to means screen coordinates because the rect stays zeroed. From at (30,40) and to
// at (10,10) shift each point by (20,30); points must hold count entries.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    RECT a{}, b{};
    if (from && !user::ScreenRectOf(from, &a))
        return 0;
    if (to && !user::ScreenRectOf(to, &b))
        return 0;
    LONG dx = a.left - b.left;
    LONG dy = a.top - b.top;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Packs dx in the low word and dy in the high word.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HWND GetParent(HWND hwnd)
{
    Snapshot s = Look(hwnd);
    if (!s.exists)
        return nullptr;
    // A child reports its parent, a top-level window its owner.
    return (s.style & WS_CHILD) ? s.parent : s.owner;
}

HWND SetParent(HWND hwnd, HWND parent)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return nullptr;
    // The old parent is read before the change; no parent reports the desktop window.
    HWND old = w->parent ? w->parent : GetDesktopWindow();
    if (IsDesktop(parent))
        parent = nullptr;
    w->parent = parent;
    // Gaining a parent sets WS_CHILD and clears WS_POPUP; losing it clears WS_CHILD.
    if (parent)
        w->style = (w->style & ~WS_POPUP) | WS_CHILD;
    else
        w->style &= ~WS_CHILD;
    Mirror(*w);
    desktop::UpdateParent(hwnd, w->parent, w->owner);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    if (!IsWindow(hwnd))
        return nullptr;
    if (flags == GA_PARENT) {
        Snapshot s = Look(hwnd);
        // Top-level windows report the desktop as their parent.
        return (s.style & WS_CHILD) && s.parent ? s.parent : GetDesktopWindow();
    }
    HWND root = RootOf(hwnd);
    // Any other flag returns the root; GA_ROOTOWNER then follows the owner chain of that root
    // upward.
    if (flags == GA_ROOTOWNER) {
        for (HWND owner = GetWindow(root, GW_OWNER); owner; owner = GetWindow(root, GW_OWNER))
            root = owner;
    }
    return root;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    Snapshot s = Look(hwnd);
    if (!s.exists && !IsDesktop(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Children have no owner here.
    if (command == GW_OWNER)
        return (s.style & WS_CHILD) ? nullptr : s.owner;
    if (command == GW_CHILD) {
        auto rows = desktop::ChildRows(TableParent(hwnd));
        return rows.empty() ? nullptr : rows.front().hwnd;
    }
    // For a child the siblings are its parent's children; for a top-level window they are all
    // top-level rows.
    auto siblings = desktop::ChildRows((s.style & WS_CHILD) ? s.parent : nullptr);
    if (siblings.empty())
        return nullptr;
    if (command == GW_HWNDFIRST)
        return siblings.front().hwnd;
    if (command == GW_HWNDLAST)
        return siblings.back().hwnd;
    // A handle not found among its siblings, or an unsupported command, gives null.
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].hwnd != hwnd)
            continue;
        if (command == GW_HWNDNEXT)
            return i + 1 < siblings.size() ? siblings[i + 1].hwnd : nullptr;
        if (command == GW_HWNDPREV)
            return i > 0 ? siblings[i - 1].hwnd : nullptr;
    }
    return nullptr;
}

// Null means the desktop, so its first top-level window is returned.
HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(kDesktopHandle); }

// Only direct children held by this process are checked, and the first with a matching id wins.
HWND GetDlgItem(HWND parent, int id)
{
    for (const auto& row : desktop::ChildRows(parent)) {
        if (auto w = LocalWindow(row.hwnd); w && w->id == id)
            return row.hwnd;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    // Windows of other processes report 0.
    return w ? static_cast<int>(w->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id)
{
    DWORD pid = 0;
    DWORD tid = user::OwnerThread(hwnd, &pid);
    // The process id is reported as 0 when the handle is unknown.
    if (process_id)
        *process_id = tid ? pid : 0;
    return tid;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through WM_SETTEXT so the procedure can intercept it; DefaultText is what stores the
    // title.
    return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

// Reads the stored title directly without sending WM_GETTEXT; an unknown handle clears the buffer.
int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    if (auto w = LocalWindow(hwnd))
        return CopyText(w->title, buffer, size);
    if (auto row = desktop::FindRow(hwnd))
        return CopyText(row->title, buffer, size);
    if (buffer && size > 0)
        buffer[0] = 0;
    return 0;
}

int GetWindowTextLength(HWND hwnd)
{
    if (auto w = LocalWindow(hwnd))
        return static_cast<int>(w->title.size());
    if (auto row = desktop::FindRow(hwnd))
        return static_cast<int>(row->title.size());
    return 0;
}

namespace user {

// Default text handling: it stores and reads the title and approves WM_NCCREATE so creation
// continues.
LRESULT DefaultText(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
        w->title = lparam ? reinterpret_cast<const char*>(lparam) : "";
        desktop::UpdateTitle(hwnd, w->title);
        return TRUE;
    case WM_GETTEXT:
        // wparam is the buffer size, following CopyText's limit and terminator rule.
        return CopyText(w->title, reinterpret_cast<LPSTR>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->title.size());
    default:
        return 0;
    }
}

} // namespace user

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    auto w = LocalWindow(hwnd);
    // For windows of other processes only the style and extended style can be read from the row.
    if (!w) {
        if (auto row = desktop::FindRow(hwnd)) {
            if (index == GWL_STYLE)
                return static_cast<LONG>(row->style);
            if (index == GWL_EXSTYLE)
                return static_cast<LONG>(row->ex_style);
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->owner);
    case GWL_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->ex_style);
    case GWL_USERDATA:
        return w->user_data;
    default:
        break;
    }
    // Other indexes are byte offsets into the extra bytes and must fit a whole LONG_PTR; with 16
    // extra bytes and an 8-byte LONG_PTR, offset 8 works and 9 fails.
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR value;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return 0;
    // The old value is read through the getter first so each case can return it.
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWL_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWL_HWNDPARENT:
        w->owner = reinterpret_cast<HWND>(value);
        desktop::UpdateParent(hwnd, w->parent, w->owner);
        return old;
    case GWL_ID:
        w->id = value;
        return old;
    // The style is replaced directly, without SetWindowPos or messages; Mirror only updates the
    // desktop row.
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        Mirror(*w);
        return old;
    case GWL_EXSTYLE:
        w->ex_style = static_cast<DWORD>(value);
        Mirror(*w);
        return old;
    case GWL_USERDATA:
        w->user_data = value;
        return old;
    default:
        break;
    }
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// Both narrow the value to LONG.
LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data)
{
    auto w = OwnWindow(hwnd);
    if (!w || !name)
        return FALSE;
    // Names are lowered, so lookups ignore ASCII case; setting an existing name overwrites its
    // value.
    w->props[Lower(name)] = data;
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name)
{
    auto w = LocalWindow(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(Lower(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name)
{
    auto w = LocalWindow(hwnd);
    if (!w || !name)
        return nullptr;
    auto it = w->props.find(Lower(name));
    if (it == w->props.end())
        return nullptr;
    HANDLE data = it->second;
    w->props.erase(it);
    return data;
}

HWND FindWindowEx(HWND parent, HWND child_after, LPCSTR class_name, LPCSTR title)
{
    // Matching starts after child_after; if child_after is never found nothing is returned.
    bool passed = child_after == nullptr;
    for (const auto& row : desktop::ChildRows(TableParent(parent))) {
        if (!passed) {
            passed = row.hwnd == child_after;
            continue;
        }
        // A null class or title matches anything; the class compares without case, the title
        // exactly.
        if (class_name && strcasecmp(row.class_name.c_str(), class_name) != 0)
            continue;
        if (title && row.title != title)
            continue;
        return row.hwnd;
    }
    return nullptr;
}

HWND FindWindow(LPCSTR class_name, LPCSTR title) { return FindWindowEx(nullptr, nullptr, class_name, title); }

// Visits the top-level rows of all threads and processes, stopping when the callback returns
// FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param)
{
    for (const auto& row : desktop::ChildRows(nullptr))
        if (!proc(row.hwnd, param))
            return FALSE;
    return TRUE;
}

namespace {

// Depth first: each window is passed to the callback before its own children, and a FALSE from any
// callback stops the whole walk.
bool EnumTree(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    for (const auto& row : desktop::ChildRows(parent)) {
        if (!proc(row.hwnd, param))
            return false;
        if (!EnumTree(row.hwnd, proc, param))
            return false;
    }
    return true;
}

} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    return EnumTree(TableParent(parent), proc, param) ? TRUE : FALSE;
}

// Only top-level windows of the given thread are visited.
BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM param)
{
    for (const auto& row : desktop::ChildRows(nullptr))
        if (row.tid == thread_id && !proc(row.hwnd, param))
            return FALSE;
    return TRUE;
}

// The window takes the region; the previous one is deleted, and a null region clears the shape.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return 0;
    if (w->region)
        DeleteObject(w->region);
    w->region = region;
    if (!region) {
        desktop::UpdateRegion(hwnd, nullptr);
        return 1;
    }
    // The region is turned into a list of rects for the desktop row; if no data is available the
    // list stays empty.
    std::vector<RECT> rects;
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size) {
        std::vector<BYTE> data(size);
        auto* rd = reinterpret_cast<RGNDATA*>(data.data());
        if (GetRegionData(region, size, rd)) {
            const auto* r = reinterpret_cast<const RECT*>(rd->Buffer);
            rects.assign(r, r + rd->rdh.nCount);
        }
    }
    desktop::UpdateRegion(hwnd, &rects);
    // The redraw flag is ignored; a visible window is always invalidated.
    if (w->style & WS_VISIBLE)
        InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region)
{
    auto w = LocalWindow(hwnd);
    if (!w || !w->region || !region)
        return 0; // ERROR
    // Copies the window's region into the caller's region and returns CombineRgn's result type.
    return CombineRgn(region, w->region, nullptr, RGN_COPY);
}

} // namespace win
