/*
 * Sets and reads window titles: SetWindowText goes through WM_SETTEXT, so the window's own
 * procedure sees each change, and DefaultText stores the text with SetTitle and copies it to the
 * desktop table through desktop::UpdateTitle. Readers try the local window object first, under its
 * lock, and then the desktop row that windows of other processes keep. CopyText cuts the result,
 * so a short buffer takes whole characters only.
 */
#include "UserInternal.h"

#include <platform/base/Errors.h>

namespace win {

using user::CopyText;
using user::LocalWindow;

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A null text is sent as an empty string, so a handler never gets a null pointer; the result
    // is whatever the window's procedure returns for WM_SETTEXT.
    return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    if (auto w = LocalWindow(hwnd))
        return CopyText(user::TitleOf(*w), buffer, size);
    if (auto row = desktop::FindRow(hwnd))
        return CopyText(row->title, buffer, size);
    // A handle neither table knows still leaves an empty, terminated string in any usable buffer.
    if (buffer && size > 0)
        buffer[0] = 0;
    return 0;
}

int GetWindowTextLength(HWND hwnd)
{
    if (auto w = LocalWindow(hwnd)) {
        std::lock_guard guard(w->lock);
        return static_cast<int>(w->title.size());
    }
    if (auto row = desktop::FindRow(hwnd))
        return static_cast<int>(row->title.size());
    return 0;
}

namespace user {

void SetTitle(WindowObject& w, std::string title)
{
    // The old text is freed after the guard, and the guard covers only the swap.
    std::lock_guard guard(w.lock);
    w.title.swap(title);
}

std::string TitleOf(const WindowObject& w)
{
    std::lock_guard guard(w.lock);
    return w.title;
}

LRESULT DefaultText(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = LocalWindow(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
        SetTitle(*w, lparam ? reinterpret_cast<const char*>(lparam) : "");
        desktop::UpdateTitle(hwnd, w->title);
        return TRUE;
    case WM_GETTEXT:
        // wparam is the buffer size including the terminator, the form CopyText expects.
        return CopyText(w->title, reinterpret_cast<LPSTR>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->title.size());
    default:
        return 0;
    }
}

} // namespace user

} // namespace win
