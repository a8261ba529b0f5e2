#include "UserInternal.h"

#include <platform/base/Errors.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace win {

using user::IsDesktop;
using user::LocalWindow;
using user::WindowObject;

namespace {

// Outlives every static destructor: a thread still ending while the process ends forgets its
// windows here.
struct Tables {
    std::recursive_mutex lock;
    std::map<HWND, std::shared_ptr<WindowObject>> windows;
    // Windows of other processes never change thread; handles are never reused.
    std::map<HWND, std::pair<DWORD, DWORD>> remote_owner;
};
Tables& TheTables()
{
    static Tables* tables = new Tables;
    return *tables;
}
std::recursive_mutex& g_lock = TheTables().lock;
std::map<HWND, std::shared_ptr<WindowObject>>& g_windows = TheTables().windows;
std::map<HWND, std::pair<DWORD, DWORD>>& g_remote_owner = TheTables().remote_owner;

} // namespace

namespace user {

std::string Lower(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

int CopyText(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    int n = std::min(static_cast<int>(text.size()), size - 1);
    // A cut inside a character would hand on bytes that are no text in any encoding.
    if (n < static_cast<int>(text.size()))
        while (n > 0 && (static_cast<unsigned char>(text[static_cast<size_t>(n)]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

std::string WholeWindowText(HWND hwnd)
{
    std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string WholeAnsweredText(HWND hwnd)
{
    const LRESULT length = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessage(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::min(static_cast<size_t>(std::max<LRESULT>(copied, 0)), std::strlen(text.c_str())));
    return text;
}

std::shared_ptr<WindowObject> OwnWindow(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return window;
}

void Mirror(const WindowObject& w)
{
    // Claimed before the write: another thread may set a style of the window at the same time.
    const DWORD style = w.style;
    const DWORD ex_style = w.ex_style;
    const bool same_style = w.table_style.exchange(style) == style;
    const bool same_ex_style = w.table_ex_style.exchange(ex_style) == ex_style;
    if (same_style && same_ex_style)
        return;
    desktop::UpdateStyles(w.hwnd, style, ex_style);
}

void AddWindow(const std::shared_ptr<WindowObject>& window)
{
    std::lock_guard guard(g_lock);
    g_windows[window->hwnd] = window;
}

void RemoveWindow(HWND hwnd)
{
    std::lock_guard guard(g_lock);
    g_windows.erase(hwnd);
}

std::vector<std::shared_ptr<WindowObject>> LocalWindows()
{
    std::lock_guard guard(g_lock);
    std::vector<std::shared_ptr<WindowObject>> all;
    all.reserve(g_windows.size());
    for (const auto& [hwnd, w] : g_windows)
        all.push_back(w);
    return all;
}

std::shared_ptr<WindowObject> LocalWindow(HWND hwnd)
{
    std::lock_guard guard(g_lock);
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second;
}

LRESULT CallProc(const std::shared_ptr<WindowObject>& window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC proc = window->proc;
    return proc ? proc(window->hwnd, message, wparam, lparam) : DefWindowProc(window->hwnd, message, wparam, lparam);
}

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
    if (row->pid != static_cast<DWORD>(getpid())) {
        std::lock_guard guard(g_lock);
        g_remote_owner[hwnd] = {row->pid, row->tid};
    }
    return row->tid;
}

void ForgetThreadWindows(DWORD tid)
{
    // Taken out under the lock and let go of after it: what a window holds goes by calls into the
    // graphics layer and the file system, and the table's reference may be the window's last.
    std::vector<std::shared_ptr<WindowObject>> gone;
    {
        std::lock_guard guard(g_lock);
        for (auto it = g_windows.begin(); it != g_windows.end();) {
            if (it->second->tid == tid) {
                gone.push_back(std::move(it->second));
                it = g_windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& w : gone) {
        if (HRGN region = w->SwapRegion(nullptr))
            DeleteObject(region);
        user::PaintDestroyed(*w);
        desktop::DeleteWindow(w->hwnd);
    }
}

bool AnyPaintPending(DWORD tid)
{
    std::lock_guard guard(g_lock);
    // Only a window that shows, with every parent of this process, gets WM_PAINT; the update of
    // a hidden one waits for it to show, and must not keep the thread from going idle.
    auto shows = [](const WindowObject* w) {
        while (w) {
            if (!(w->style & WS_VISIBLE))
                return false;
            auto parent = w->parent ? g_windows.find(w->parent) : g_windows.end();
            w = parent == g_windows.end() ? nullptr : parent->second.get();
        }
        return true;
    };
    for (const auto& [hwnd, w] : g_windows)
        if (w->tid == tid && w->update && shows(w.get()))
            return true;
    return false;
}

} // namespace user

BOOL IsWindow(HWND hwnd)
{
    if (!hwnd)
        return FALSE;
    if (IsDesktop(hwnd) || LocalWindow(hwnd))
        return TRUE;
    return desktop::FindRow(hwnd) ? TRUE : FALSE;
}

} // namespace win
