#pragma once

// A window object over a window handle: the messages a program handles are virtual functions,
// and everything else falls through to the default procedure (or to the procedure a subclassed
// window had before).

#include <platform/user/User.h>

namespace fw {

class Wnd {
public:
    Wnd() = default;
    virtual ~Wnd();
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    // Registers a class whose windows are driven by Wnd objects (the procedure is StaticWndProc).
    static win::ATOM RegisterClass(const char* name, win::UINT style = 0, win::HCURSOR cursor = nullptr,
                                   win::HBRUSH background = nullptr, win::HICON icon = nullptr);
    static win::LRESULT StaticWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
    static Wnd* FromHandle(win::HWND hwnd);

    // Creates the window and attaches it to this object before its first message.
    win::BOOL CreateEx(win::DWORD ex_style, const char* class_name, const char* title, win::DWORD style, int x,
                       int y, int width, int height, win::HWND parent, win::HMENU menu = nullptr,
                       void* param = nullptr);
    win::BOOL DestroyWindow();
    // Drives an existing window (of this thread) through this object.
    win::BOOL SubclassWindow(win::HWND hwnd);
    win::HWND UnsubclassWindow();

    win::HWND GetSafeHwnd() const { return m_hWnd; }
    operator win::HWND() const { return m_hWnd; }

    win::HWND m_hWnd = nullptr;

protected:
    // Every message of the window. The default hands the usual ones to the handlers below.
    virtual win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
    // The procedure below this object: the one a subclassed window had, else DefWindowProc.
    win::LRESULT Default(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
    // Runs after the last message (WM_NCDESTROY) once the handle is detached.
    virtual void PostNcDestroy() {}

    virtual int OnCreate(win::CREATESTRUCT*) { return 0; }
    virtual void OnDestroy() {}
    virtual void OnClose() { DestroyWindow(); }
    virtual void OnTimer(win::UINT_PTR) {}
    virtual win::BOOL OnCopyData(win::HWND, win::COPYDATASTRUCT*) { return win::FALSE; }

private:
    void Attach(win::HWND hwnd);
    void Detach();

    win::WNDPROC m_previous = nullptr;
};

} // namespace fw
