/*
 * Reads and writes a window's words and properties. The fixed indexes map to atomic fields of the
 * window object; any other index is a byte offset into the class's extra bytes, read and written
 * under the window's lock. Reads also answer style and extended style for windows known only by
 * their desktop row, while writes and SetProp go through OwnWindow. Property names are
 * lower-cased, so lookups ignore case.
 */
#include "UserInternal.h"

#include <platform/base/Errors.h>

#include <cstring>

namespace win {

using user::LocalWindow;
using user::Lower;
using user::Mirror;
using user::OwnWindow;

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    auto w = LocalWindow(hwnd);
    if (!w) {
        // Without a local object only the style words can be read, from the row; any other index
        // fails with an invalid handle.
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
        return reinterpret_cast<LONG_PTR>(w->proc.load());
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance.load());
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->owner.load());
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
    std::lock_guard guard(w->lock);
    // Example: with 16 extra bytes and an 8-byte LONG_PTR, offsets 0 to 8 are accepted; 9 or a
    // negative index fails with ERROR_INVALID_INDEX. memcpy lets the offset be unaligned.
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
    // Each word is swapped as a whole, so that two threads setting one at once each get back the
    // value the other left.
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc.exchange(reinterpret_cast<WNDPROC>(value)));
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance.exchange(reinterpret_cast<HINSTANCE>(value)));
    case GWL_HWNDPARENT: {
        HWND old = w->owner.exchange(reinterpret_cast<HWND>(value));
        // The desktop row is updated with the new owner together with the current parent.
        desktop::UpdateParent(hwnd, w->parent, w->owner);
        return reinterpret_cast<LONG_PTR>(old);
    }
    case GWL_ID:
        return w->id.exchange(value);
    case GWL_STYLE: {
        LONG old = static_cast<LONG>(w->style.exchange(static_cast<DWORD>(value)));
        Mirror(*w);
        return old;
    }
    case GWL_EXSTYLE: {
        LONG old = static_cast<LONG>(w->ex_style.exchange(static_cast<DWORD>(value)));
        Mirror(*w);
        return old;
    }
    case GWL_USERDATA:
        return w->user_data.exchange(value);
    default:
        break;
    }
    std::lock_guard guard(w->lock);
    // Same bounds as the read; the old bytes are copied out and the new ones in under one hold of
    // the lock, so the swap is whole against other readers and writers.
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// The 32-bit forms cut the pointer-sized value to LONG, so on a 64-bit build a procedure or handle
// loses its high half.
LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value)); }

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data)
{
    auto w = OwnWindow(hwnd);
    if (!w || !name)
        return FALSE;
    std::string key = Lower(name);
    std::lock_guard guard(w->lock);
    // A second SetProp with the same name, in any case, replaces the first.
    w->props[std::move(key)] = data;
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name)
{
    auto w = LocalWindow(hwnd);
    if (!w || !name)
        return nullptr;
    const std::string key = Lower(name);
    std::lock_guard guard(w->lock);
    auto it = w->props.find(key);
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name)
{
    auto w = LocalWindow(hwnd);
    if (!w || !name)
        return nullptr;
    const std::string key = Lower(name);
    std::lock_guard guard(w->lock);
    auto it = w->props.find(key);
    if (it == w->props.end())
        return nullptr;
    // Null comes back both when the name is absent and when its stored value was null.
    HANDLE data = it->second;
    w->props.erase(it);
    return data;
}

} // namespace win
