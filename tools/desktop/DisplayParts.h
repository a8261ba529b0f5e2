#pragma once

// The pieces of `desktop show` that its files share: the display connection, one session window
// as shown, one icon docked in the display's system tray, and the requests that make and fill a
// shown window.

#include <platform/shell/Shell.h>
#include <platform/user/DesktopSession.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

namespace desktop_show {

struct XDisplay {
    Display* dpy = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    bool shm = false;
    XIM im = nullptr;
    xcb_atom_t wm_protocols = 0, wm_delete = 0, net_wm_name = 0, utf8 = 0, motif_hints = 0;
    xcb_atom_t tray_selection = 0, tray_opcode = 0, manager = 0, xembed_info = 0;
    xcb_atom_t wm_take_focus = 0, net_wm_pid = 0, net_wm_window_type = 0, net_active_window = 0;
    xcb_atom_t net_workarea = 0, tray_icon_size = 0, net_supporting_wm_check = 0;
    bool put_pending = false; // a shared-memory put the server may not have read yet

    ~XDisplay()
    {
        if (im)
            XCloseIM(im);
        if (dpy)
            XCloseDisplay(dpy);
    }

    xcb_atom_t Atom(const char* name) const
    {
        auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // A round trip, after which the server has read every shared segment it was given.
    void Settle()
    {
        if (!put_pending)
            return;
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        put_pending = false;
    }
};

// One session window as shown on the display.
struct Mirror {
    win::HWND hwnd = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    XIC ic = nullptr;
    win::desktop::WindowRow row;
    // Managed by the display's window manager (top-level windows), or placed by us alone
    // (menus, drop-downs, tooltips, notifications).
    bool managed = false;
    xcb_window_t transient_for = 0;
    // Places the window manager gave the window that the session was asked to take and has not
    // shown yet: the session's rows on the way there must not move the window back.
    std::vector<win::RECT> asked;
    // Places we asked of the X window and have not heard back about yet: a notice of one of them
    // is our own move, not the window manager's.
    std::vector<win::RECT> sent;
    // The surface as last sent: its generation and its pixels.
    std::uint64_t generation = 0;
    int width = 0, height = 0;
    std::vector<std::uint32_t> shown;
    std::vector<std::uint32_t> scratch;
    int surface_fd = -1;
    // Shared segment of width × height pixels, when the server takes one.
    int shmid = -1;
    void* shm_addr = nullptr;
    xcb_shm_seg_t seg = 0;
    size_t shm_bytes = 0;

    void DropShared(XDisplay& x)
    {
        if (!shm_addr)
            return;
        x.Settle();
        xcb_shm_detach(x.c, seg);
        shmdt(shm_addr);
        shm_addr = nullptr;
        shm_bytes = 0;
    }

    void Destroy(XDisplay& x)
    {
        DropShared(x);
        if (ic)
            XDestroyIC(ic);
        if (gc)
            xcb_free_gc(x.c, gc);
        if (window)
            xcb_destroy_window(x.c, window);
        if (surface_fd >= 0)
            close(surface_fd);
    }
};

// One notification-area icon docked in the display's system tray: a window of ours that the tray
// took in, drawn at whatever size the tray gives it.
struct DockedIcon {
    win::shell::TrayIcon icon;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    int width = win::shell::kTrayIconSide, height = win::shell::kTrayIconSide;

    void Destroy(XDisplay& x)
    {
        if (gc)
            xcb_free_gc(x.c, gc);
        if (window)
            xcb_destroy_window(x.c, window);
    }
};

// The X window's name (WM_NAME as compound text, _NET_WM_NAME in UTF-8), for a shown window and
// for a docked icon alike.
void SetName(XDisplay& x, xcb_window_t window, const std::string& utf8);
// WM_CLASS, WM_CLIENT_MACHINE and _NET_WM_PID of the process that owns the window, so that a task
// bar groups the windows of one program as its own.
void DescribeOwner(XDisplay& x, xcb_window_t window, win::DWORD pid);
// A new X window for a session window, in its place, shape, name and kind; not mapped yet.
std::unique_ptr<Mirror> CreateMirror(XDisplay& x, const win::desktop::WindowRow& row);
// A shared segment of the mirror's size, when the server takes one.
void AttachShared(XDisplay& x, Mirror& m);
// Sends rows [top, bottom) of the mirror's pixels.
void PutRows(XDisplay& x, Mirror& m, int top, int bottom);

} // namespace desktop_show
