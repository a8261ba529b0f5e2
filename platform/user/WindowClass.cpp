#include "UserInternal.h"

#include <platform/user/Icon.h>

#include <platform/base/Errors.h>

#include <algorithm>

namespace win {

using user::ClassObject;
using user::CopyText;
using user::LocalWindow;
using user::Lower;
using user::ThreadQueue;

namespace {

std::mutex g_lock;
std::map<std::string, std::shared_ptr<ClassObject>> g_classes; // by lower-case name
ATOM g_next_atom = 0xC000;

} // namespace

namespace user {

std::shared_ptr<ClassObject> FindClass(const char* name)
{
    std::lock_guard guard(g_lock);
    auto it = g_classes.find(Lower(name));
    return it == g_classes.end() ? nullptr : it->second;
}

} // namespace user

namespace {

ATOM Register(const WNDCLASSEX* wc, user::PointerMessages pointer_messages, bool control)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard guard(g_lock);
    std::string key = Lower(wc->lpszClassName);
    if (g_classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // A class made from a control's own (GetClassInfo, then a name of its own) is that control
    // under another name: its procedure takes the same pointers, and another process must not
    // hand them to it.
    if (!pointer_messages)
        for (const auto& [name, existing] : g_classes)
            if (existing->proc == wc->lpfnWndProc && existing->pointer_messages) {
                pointer_messages = existing->pointer_messages;
                control = existing->control;
                break;
            }
    auto cls = std::make_shared<ClassObject>();
    cls->name = wc->lpszClassName;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->wnd_extra = std::max(0, wc->cbWndExtra);
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    cls->atom = g_next_atom++;
    cls->pointer_messages = pointer_messages;
    cls->control = control;
    g_classes[key] = cls;
    return cls->atom;
}

WNDCLASSEX Extended(const WNDCLASS& wc)
{
    return WNDCLASSEX{sizeof(WNDCLASSEX), wc.style,         wc.lpfnWndProc,  wc.cbClsExtra,
                      wc.cbWndExtra,      wc.hInstance,     wc.hIcon,        wc.hCursor,
                      wc.hbrBackground,   wc.lpszMenuName,  wc.lpszClassName, nullptr};
}

} // namespace

namespace user {

ATOM RegisterClassWithPointers(const WNDCLASS* wc, PointerMessages pointer_messages, bool control)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEX ex = Extended(*wc);
    return Register(&ex, pointer_messages, control);
}

} // namespace user

ATOM RegisterClassEx(const WNDCLASSEX* wc) { return Register(wc, nullptr, false); }

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEX ex = Extended(*wc);
    return RegisterClassEx(&ex);
}

BOOL UnregisterClass(LPCSTR class_name, HINSTANCE)
{
    // Looked at outside the class lock, which then is not held across the window table's, and
    // let go of after it: a reference here may be the last of a window another thread just forgot.
    const auto windows = user::LocalWindows();
    std::lock_guard guard(g_lock);
    std::string key = Lower(class_name);
    auto it = g_classes.find(key);
    if (it == g_classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (const auto& w : windows) {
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
    if (it == g_classes.end() || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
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

HCURSOR LoadCursor(HINSTANCE, UINT_PTR id) { return reinterpret_cast<HCURSOR>(id); }
HICON LoadIcon(HINSTANCE instance, UINT_PTR id)
{
    if (!instance)
        return reinterpret_cast<HICON>(id); // the system's icons are drawn by their number
    return user::LoadModuleIcon(instance, id);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    auto& queue = ThreadQueue::Current();
    HCURSOR old = queue.cursor;
    queue.cursor = cursor;
    return old;
}

} // namespace win
