/*
 * Reports and changes a window's visibility, enabled state, minimised state, position, size and
 * z-order. SetWindowPos does the work for the others, with ShowWindow, MoveWindow and
 * BringWindowToTop all reaching it. Called from a thread other than the window's, SetWindowPos and
 * ShowWindow are sent to the owning thread as internal messages, which RunInternal turns back into
 * the same call there.
 */
#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/kernel/Thread.h>

#include <algorithm>

namespace win {

using user::Deactivate;
using user::kSetWindowPos;
using user::kShowWindow;
using user::Look;
using user::Mirror;
using user::OwnWindow;
using user::Snapshot;
using user::ThreadQueue;

namespace {

constexpr LONG kMinimisedPosition = -32000;

} // namespace

BOOL IsWindowVisible(HWND hwnd)
{
    Snapshot s = Look(hwnd);
    if (!s.exists)
        return FALSE;
    // A window is visible only if it and every parent reached through WS_CHILD carry WS_VISIBLE;
    // the walk stops at the first top-level window, and a vanished parent gives FALSE.
    while (s.exists) {
        if (!(s.style & WS_VISIBLE))
            return FALSE;
        if (!(s.style & WS_CHILD) || !s.parent)
            return TRUE;
        s = Look(s.parent);
    }
    return FALSE;
}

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

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return FALSE;
    BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Nothing is sent when the state would not change. The result is the previous disabled state,
    // not success: TRUE means it was disabled.
    if (bool(enable) == !was_disabled)
        return was_disabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // Disabling takes away focus and mouse capture if this window holds them on the calling
        // thread.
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
        // RunInternal rebuilds the call from wp on the window's own thread.
        WINDOWPOS wp{hwnd, insert_after, x, y, cx, cy, flags};
        return static_cast<BOOL>(user::SendInternal(hwnd, kSetWindowPos, 0, reinterpret_cast<LPARAM>(&wp)));
    }
    WINDOWPOS wp{hwnd, insert_after, x, y, cx, cy, flags};
    // The procedure may change wp during WM_WINDOWPOSCHANGING, so only wp's values are used from
    // here on; it may also destroy the window.
    if (!(flags & SWP_NOSENDCHANGING))
        user::CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!IsWindow(hwnd))
        return FALSE;
    RECT old = w->Rect();
    RECT now = old;
    // Example: old (10,10)-(110,60), moved to (30,40) and sized 200 by 100, gives
    // (30,40)-(230,140); negative sizes become zero.
    if (!(wp.flags & SWP_NOMOVE))
        OffsetRect(&now, wp.x - old.left, wp.y - old.top);
    if (!(wp.flags & SWP_NOSIZE)) {
        now.right = now.left + std::max(0, wp.cx);
        now.bottom = now.top + std::max(0, wp.cy);
    }
    bool moved = now.left != old.left || now.top != old.top;
    bool sized = (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
    // The window is asked for its frame in the new rectangle before either is kept, and the two
    // are kept together, so that no thread reads a client area of one size and the frame of another.
    if (sized || (wp.flags & SWP_FRAMECHANGED)) {
        RECT insets = user::AskFrame(w, now);
        w->SetGeometry(now, insets);
    } else if (moved) {
        w->SetRect(now);
    }
    if (moved || sized)
        desktop::UpdateRect(hwnd, now);
    bool top_level = !(w->style & WS_CHILD);
    if (!(wp.flags & SWP_NOZORDER)) {
        HWND after = wp.hwndInsertAfter;
        // TOPMOST and NOTOPMOST set or clear WS_EX_TOPMOST on top-level windows only, and both
        // raise the window to the top of its siblings.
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
            // Sent to the bottom, a top-level window also loses its topmost flag.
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
    // Showing a visible window or hiding a hidden one changes nothing and is not counted as shown
    // or hidden.
    if ((wp.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
        w->style |= WS_VISIBLE;
        Mirror(*w);
        shown = true;
    } else if ((wp.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        Mirror(*w);
        hidden = true;
    }
    if (moved || sized || shown || hidden || (wp.flags & SWP_FRAMECHANGED))
        user::PaintMoved(w, old, sized || (wp.flags & SWP_FRAMECHANGED), shown, hidden);
    // Any visible top-level window repositioned without SWP_NOACTIVATE or WS_EX_NOACTIVATE is
    // activated, even when only moved.
    if (top_level && !(wp.flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !(w->ex_style & WS_EX_NOACTIVATE))
        SetActiveWindow(hwnd);
    WINDOWPOS done{hwnd, wp.hwndInsertAfter, static_cast<int>(now.left), static_cast<int>(now.top),
                   static_cast<int>(now.right - now.left), static_cast<int>(now.bottom - now.top), wp.flags};
    // WM_WINDOWPOSCHANGED carries the rectangle actually set, with SWP_NOMOVE and SWP_NOSIZE added
    // when position or size did not change, whatever the caller asked.
    if (!moved)
        done.flags |= SWP_NOMOVE;
    if (!sized)
        done.flags |= SWP_NOSIZE;
    user::CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND hwnd, int command)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return FALSE;
    if (w->tid != GetCurrentThreadId())
        return static_cast<BOOL>(user::SendInternal(hwnd, kShowWindow, static_cast<WPARAM>(command), 0));
    // The earlier visibility is returned, not success.
    BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool top_level = !(w->style & WS_CHILD);
    UINT keep = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    switch (command) {
    case SW_HIDE:
        if (!was_visible)
            return FALSE;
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
        if (!(w->style & WS_MINIMIZE)) {
            // The rectangle before minimising is kept for restoring; the window is then parked at
            // -32000,-32000 at its current size.
            w->SetRestore(w->Rect());
            w->style |= WS_MINIMIZE;
            Mirror(*w);
            SetWindowPos(hwnd, nullptr, kMinimisedPosition, kMinimisedPosition, 0, 0,
                         SWP_NOZORDER | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
            user::CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
        } else if (!was_visible) {
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        }
        // SW_SHOWMINIMIZED activates the minimised window; SW_MINIMIZE and SW_SHOWMINNOACTIVE
        // deactivate it.
        if (top_level && command != SW_SHOWMINIMIZED)
            Deactivate(hwnd);
        else if (top_level)
            SetActiveWindow(hwnd);
        return was_visible;
    }
    default:
        break;
    }
    bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    if (!was_visible)
        user::CallProc(w, WM_SHOWWINDOW, TRUE, 0);
    // Only SW_RESTORE, SW_SHOWNORMAL and SW_SHOWMAXIMIZED bring a minimised window back to its
    // saved rectangle; other commands show it where it is, still minimised.
    if ((w->style & WS_MINIMIZE) && (command == SW_RESTORE || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED)) {
        w->style &= ~WS_MINIMIZE;
        Mirror(*w);
        RECT r = w->Restore();
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        user::CallProc(w, WM_SIZE, SIZE_RESTORED,
                       MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
    } else {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }
    // The window is raised here because every SetWindowPos call above was given SWP_NOZORDER.
    if (top_level && activate && !(w->ex_style & WS_EX_NOACTIVATE)) {
        desktop::MoveToTop(hwnd);
        SetActiveWindow(hwnd);
    }
    return was_visible;
}

namespace user {

bool RunInternal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    // True means the message was one of the two internal ones and result holds the BOOL the call
    // returned.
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

} // namespace win
