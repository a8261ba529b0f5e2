/*
 * Creates windows and tears them down. CreateWindowEx finds the class, builds the local window
 * object, inserts its row into the desktop table to get a handle, then sends WM_NCCREATE,
 * WM_CREATE, WM_SIZE and WM_MOVE, and shows the window last if asked. DestroyWindow destroys owned
 * windows, hides and deactivates the window, then DestroyTree notifies it and its children, clears
 * the thread's capture, focus and timers, and removes it from every table.
 */
#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/user/Icon.h>

#include <platform/base/Errors.h>
#include <platform/kernel/Thread.h>

#include <algorithm>

namespace win {

using user::IsDesktop;
using user::LocalWindow;
using user::NextToActivate;
using user::OwnWindow;
using user::RootOf;
using user::ThreadQueue;
using user::WindowObject;

namespace {

constexpr int kDefaultX = 100;
constexpr int kDefaultY = 100;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

} // namespace

HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto cls = user::FindClass(class_name);
    if (!cls) {
        // The system's own classes are registered the first time a program asks for one.
        user::RegisterSystemClasses();
        cls = user::FindClass(class_name);
    }
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A message-only or desktop parent counts as none, so such a window is created top-level.
    if (parent == HWND_MESSAGE || IsDesktop(parent))
        parent = nullptr;
    if ((style & WS_CHILD) && (!parent || !IsWindow(parent))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto& queue = ThreadQueue::Current();
    auto w = std::make_shared<WindowObject>();
    w->tid = queue.tid();
    w->cls = cls;
    w->proc = cls->proc;
    // WS_VISIBLE is held back until creation ends, so the window is shown through ShowWindow only
    // after its procedure has handled WM_CREATE.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child the menu argument carries its id; for a top-level window the window RootOf
        // returns for the given parent becomes the owner.
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parent) {
        w->owner = RootOf(parent);
    }
    // Example: CW_USEDEFAULT for x also replaces y, giving 100,100; for width it also replaces
    // height, giving 640 by 480. Negative sizes become zero.
    if (x == CW_USEDEFAULT) {
        x = kDefaultX;
        y = kDefaultY;
    }
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    w->SetRect({x, y, x + std::max(0, width), y + std::max(0, height)});
    w->title = title ? title : "";
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wnd_extra), 0);

    desktop::WindowRow row;
    row.tid = w->tid;
    row.class_name = cls->name;
    row.title = w->title;
    row.parent = w->parent;
    row.owner = w->owner;
    row.style = w->style;
    row.ex_style = w->ex_style;
    row.rect = w->Rect();
    row.id = w->id;
    // A null handle means the row could not be added, and nothing else has been registered yet.
    w->hwnd = desktop::InsertWindow(row);
    if (!w->hwnd) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    w->table_style = row.style;
    w->table_ex_style = row.ex_style;
    user::AddWindow(w);
    user::PaintCreated(w);
    HWND hwnd = w->hwnd;
    CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title, class_name,
                    ex_style};
    // A zero from WM_NCCREATE skips WM_CREATE; it or a -1 from WM_CREATE destroys the window
    // already in the tables. The procedure may also destroy the window itself, hence the IsWindow
    // checks.
    bool made = user::CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) != 0;
    if (made && IsWindow(hwnd))
        user::RecalcFrame(w);
    if (!made || user::CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    RECT at, in;
    w->Geometry(&at, &in);
    // The first WM_SIZE and WM_MOVE describe the client area: the rectangle less its insets.
    user::CallProc(w, WM_SIZE, SIZE_RESTORED,
                   MAKELPARAM(static_cast<WORD>(at.right - at.left - in.left - in.right),
                              static_cast<WORD>(at.bottom - at.top - in.top - in.bottom)));
    user::CallProc(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(at.left + in.left), static_cast<WORD>(at.top + in.top)));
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

void DestroyTree(const std::shared_ptr<WindowObject>& w)
{
    w->destroying = true;
    // WM_DESTROY reaches a parent before its children and WM_NCDESTROY after them; the destroying
    // flag keeps a child already on its way down from being entered twice.
    user::CallProc(w, WM_DESTROY, 0, 0);
    for (const auto& row : desktop::ChildRows(w->hwnd))
        if (auto child = LocalWindow(row.hwnd); child && !child->destroying)
            DestroyTree(child);
    auto& queue = ThreadQueue::Current();
    if (queue.capture == w->hwnd)
        ReleaseCapture();
    if (queue.focus == w->hwnd)
        queue.focus = nullptr;
    user::KillWindowTimers(queue, w->hwnd);
    user::CallProc(w, WM_NCDESTROY, 0, 0);
    user::ForgetWindowIcons(w->hwnd);
    user::RemoveWindow(w->hwnd);
    if (HRGN region = w->SwapRegion(nullptr))
        DeleteObject(region);
    user::PaintDestroyed(*w);
    desktop::DeleteWindow(w->hwnd);
}

} // namespace

BOOL DestroyWindow(HWND hwnd)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return FALSE;
    // Only the creating thread may destroy the window; a second call while destruction is under
    // way returns TRUE at once.
    if (w->tid != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    // Owned windows go first, as they would otherwise outlive their owner.
    std::vector<std::shared_ptr<WindowObject>> owned;
    for (auto& other : user::LocalWindows())
        if (other->owner == hwnd && !other->destroying)
            owned.push_back(other);
    for (auto& other : owned)
        DestroyWindow(other->hwnd);
    if (w->style & WS_VISIBLE)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto& queue = ThreadQueue::Current();
    if (queue.active == hwnd) {
        // The next window is chosen before active is cleared; the foreground setting holds the
        // handle as a decimal number and is emptied only when it names this window.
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

} // namespace win
