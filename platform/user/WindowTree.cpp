/*
 * Walks the window tree for windows of this process and of other processes alike: Look and RootOf
 * read the local window object first and fall back to the desktop row. A parent link is followed
 * only while WS_CHILD is set, so for a top-level window GetParent reports the owner instead.
 * Sibling and child order comes from desktop::ChildRows, so the GW_* answers follow the table's
 * order. SetParent changes only windows of this process, and it keeps the style and the desktop
 * row in step through Mirror and UpdateParent.
 */
#include "UserInternal.h"

#include <platform/base/Errors.h>

namespace win {

using user::IsDesktop;
using user::LocalWindow;
using user::Look;
using user::Mirror;
using user::OwnWindow;
using user::RootOf;
using user::Snapshot;
using user::TableParent;

namespace user {

// Climbs while the window is a child with a parent. A child C of top-level window T gives T, and T
// gives itself. Any handle on the way that neither table knows gives nullptr.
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
        if (!(style & WS_CHILD) || !parent)
            return current;
        current = parent;
    }
    return nullptr;
}

Snapshot Look(HWND hwnd)
{
    // Left as constructed, with exists false, when neither source knows the handle.
    Snapshot s;
    if (auto w = LocalWindow(hwnd)) {
        s = {w->parent, w->owner, w->style, w->ex_style, w->tid, true};
    } else if (auto row = desktop::FindRow(hwnd)) {
        s = {row->parent, row->owner, row->style, row->ex_style, row->tid, true};
    }
    return s;
}

} // namespace user

BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!parent || !hwnd)
        return FALSE;
    Snapshot s = Look(hwnd);
    // The walk stops at the first window that is not a child, so an owned popup never counts as a
    // child of its owner.
    while (s.exists && (s.style & WS_CHILD) && s.parent) {
        if (s.parent == parent)
            return TRUE;
        s = Look(s.parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd)
{
    Snapshot s = Look(hwnd);
    if (!s.exists)
        return nullptr;
    return (s.style & WS_CHILD) ? s.parent : s.owner;
}

HWND SetParent(HWND hwnd, HWND parent)
{
    auto w = OwnWindow(hwnd);
    if (!w)
        return nullptr;
    // The old parent is reported as the desktop handle when there was none.
    HWND old = w->parent ? w->parent.load() : GetDesktopWindow();
    if (IsDesktop(parent))
        parent = nullptr;
    // A window under itself would make its tree a loop, and every walk up it endless.
    if (parent && (parent == hwnd || IsChild(hwnd, parent) || !IsWindow(parent))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    w->parent = parent;
    // Becoming a child drops WS_POPUP, and leaving a parent drops WS_CHILD, so the style always
    // agrees with the parent link that the walks above rely on.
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
        // A top-level window, or a child with no parent, answers the desktop.
        return (s.style & WS_CHILD) && s.parent ? s.parent : GetDesktopWindow();
    }
    HWND root = RootOf(hwnd);
    if (flags == GA_ROOTOWNER) {
        // Each step re-reads the owner of the current root, climbing the owner chain until a
        // window has none.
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
    if (command == GW_OWNER)
        return (s.style & WS_CHILD) ? nullptr : s.owner;
    if (command == GW_CHILD) {
        auto rows = desktop::ChildRows(TableParent(hwnd));
        return rows.empty() ? nullptr : rows.front().hwnd;
    }
    // Top-level windows are the rows under a null parent, so they are each other's siblings.
    auto siblings = desktop::ChildRows((s.style & WS_CHILD) ? s.parent : nullptr);
    if (siblings.empty())
        return nullptr;
    if (command == GW_HWNDFIRST)
        return siblings.front().hwnd;
    if (command == GW_HWNDLAST)
        return siblings.back().hwnd;
    // When hwnd is not among its siblings, the loop ends and GW_HWNDNEXT and GW_HWNDPREV give
    // nullptr.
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

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(user::kDesktopHandle); }

HWND GetDlgItem(HWND parent, int id)
{
    for (const auto& row : desktop::ChildRows(parent)) {
        auto w = LocalWindow(row.hwnd);
        // For a window of this process the object's id is used rather than the row's.
        if ((w ? w->id.load() : row.id) == id)
            return row.hwnd;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    if (auto w = LocalWindow(hwnd))
        return static_cast<int>(w->id);
    auto row = desktop::FindRow(hwnd);
    return row ? static_cast<int>(row->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id)
{
    DWORD pid = 0;
    DWORD tid = user::OwnerThread(hwnd, &pid);
    // The process id is reported only when a thread was found; an unknown window gives 0 for both.
    if (process_id)
        *process_id = tid ? pid : 0;
    return tid;
}

} // namespace win
