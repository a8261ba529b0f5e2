/*
 * Finds and enumerates windows by reading the desktop's table of rows rather than local window
 * objects, so windows of other threads are seen too. Each walk visits one parent's rows in table
 * order and stops as soon as the callback returns zero.
 */
#include "UserInternal.h"

#include <strings.h>

namespace win {

using user::TableParent;

HWND FindWindowEx(HWND parent, HWND child_after, LPCSTR class_name, LPCSTR title)
{
    // Rows are skipped up to and including child_after; if it is not among the parent's children,
    // nothing matches and null is returned.
    bool passed = child_after == nullptr;
    for (const auto& row : desktop::ChildRows(TableParent(parent))) {
        if (!passed) {
            passed = row.hwnd == child_after;
            continue;
        }
        // A null filter matches any row; class names compare without regard to case, titles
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

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param)
{
    for (const auto& row : desktop::ChildRows(nullptr))
        if (!proc(row.hwnd, param))
            return FALSE;
    return TRUE;
}

namespace {

bool EnumTree(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    for (const auto& row : desktop::ChildRows(parent)) {
        if (!proc(row.hwnd, param))
            return false;
        // Depth first: a window's whole subtree is walked before its next sibling.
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

BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM param)
{
    // Only top-level rows are checked.
    for (const auto& row : desktop::ChildRows(nullptr))
        if (row.tid == thread_id && !proc(row.hwnd, param))
            return FALSE;
    return TRUE;
}

} // namespace win
