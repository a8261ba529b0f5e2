#include "DisplayMirror.h"

#include "DisplayParts.h"
#include "XKeys.h"

#include <platform/base/Text.h>
#include <platform/shell/Shell.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/Injection.h>
#include <platform/user/SessionWatch.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/shm.h>
#include <unistd.h>

using namespace win;

namespace desktop_show {

namespace {

// Without the session's change notification (no inotify), how often the session is looked at.
constexpr int kFallbackPollMs = 30;
constexpr int kEndedRetryMs = 20;
// A commit writes its log before it shows in the shared index, so a look woken by the log can come
// before the change can be read; one that finds the table as it was looks again after 2, 4, 8 ...
// ms, for about half a second in all (on a busy machine the writer may be preempted between the
// two).
constexpr int kUnseenCommitFirstMs = 2;
constexpr int kUnseenCommitLooks = 8;
// Surfaces above this size go through ordinary image requests instead of a shared segment.
constexpr size_t kMaxSharedBytes = 64u << 20;
constexpr int kWheelDelta = 120;

volatile std::sig_atomic_t g_signalled = 0;
void OnSignal(int) { g_signalled = 1; }

int IgnoreXError(Display*, XErrorEvent*)
{
    // Requests on windows a window manager reparented, or that the session closed meanwhile,
    // fail harmlessly; the next pass puts things right.
    return 0;
}

int DisplayGone(Display*)
{
    std::fprintf(stderr, "desktop show: the display went away\n");
    _exit(1);
}

// X speaks 16-bit coordinates and sizes; the session may place a window (or a region's
// rectangle) anywhere, and the display clips what lies beyond.
int16_t XCoord(LONG v) { return static_cast<int16_t>(std::clamp<LONG>(v, INT16_MIN, INT16_MAX)); }
uint16_t XExtent(LONG v) { return static_cast<uint16_t>(std::clamp<LONG>(v, 1, INT16_MAX)); }
uint32_t ConfigureValue(int v) { return static_cast<uint32_t>(v); }

// What kind of window the display is told a session window is. Menus, drop-down lists, tooltips
// and the tool windows that pop up by themselves (notices, tips, the mini bar) are placed by us
// alone and never take the keyboard; every other top-level window is the window manager's to
// focus, stack and move, as a program's own windows are on that desktop.
enum class Kind { Normal, Dialog, PopupMenu, DropDown, Tooltip, Notification };

Kind KindOf(const desktop::WindowRow& row)
{
    if (row.class_name == "#32768")
        return Kind::PopupMenu;
    if (row.class_name == "ComboLBox")
        return Kind::DropDown;
    if (row.class_name == "tooltips_class32")
        return Kind::Tooltip;
    const bool captioned = (row.style & WS_CAPTION) == WS_CAPTION;
    if (!captioned && (row.style & WS_POPUP) && (row.ex_style & WS_EX_TOOLWINDOW))
        return Kind::Notification;
    if (row.owner && (captioned || row.class_name == "#32770"))
        return Kind::Dialog;
    return Kind::Normal;
}

bool Managed(Kind kind) { return kind == Kind::Normal || kind == Kind::Dialog; }

const char* WindowTypeName(Kind kind)
{
    switch (kind) {
    case Kind::Dialog:
        return "_NET_WM_WINDOW_TYPE_DIALOG";
    case Kind::PopupMenu:
        return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    case Kind::DropDown:
        return "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU";
    case Kind::Tooltip:
        return "_NET_WM_WINDOW_TYPE_TOOLTIP";
    case Kind::Notification:
        return "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    case Kind::Normal:
        break;
    }
    return "_NET_WM_WINDOW_TYPE_NORMAL";
}

// The program's file name, as the session's windows of one process share it.
std::string ProgramName(DWORD pid)
{
    char path[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    if (n > 0) {
        path[n] = 0;
        const char* slash = std::strrchr(path, '/');
        return slash ? slash + 1 : path;
    }
    return "desktop-show";
}

bool Shown(const desktop::WindowRow& row)
{
    return (row.style & WS_VISIBLE) && !(row.style & WS_MINIMIZE) && row.rect.right > row.rect.left &&
           row.rect.bottom > row.rect.top;
}

bool SameRegion(const desktop::WindowRow& a, const desktop::WindowRow& b)
{
    if (a.has_region != b.has_region || a.region.size() != b.region.size())
        return false;
    for (size_t i = 0; i < a.region.size(); ++i)
        if (std::memcmp(&a.region[i], &b.region[i], sizeof(RECT)) != 0)
            return false;
    return true;
}

// The window's text names it on the display; a window without text goes by its class, so that a
// window list or a tool such as xdotool can still tell the session's windows apart.
const std::string& NameOf(const desktop::WindowRow& row) { return row.title.empty() ? row.class_name : row.title; }

void SetTitle(XDisplay& x, const Mirror& m) { SetName(x, m.window, NameOf(m.row)); }

// A managed window draws its own frame, so the manager is asked for no decorations and for the
// session's position: the gravity keeps the window itself there, whatever border the manager
// puts around it. It takes the keyboard when the manager gives it, and says so when asked.
void DescribeManaged(XDisplay& x, Mirror& m)
{
    const xcb_atom_t protocols[] = {x.wm_delete, x.wm_take_focus};
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, m.window, x.wm_protocols, XCB_ATOM_ATOM, 32, 2, protocols);
    const uint32_t motif[5] = {2, 0, 0, 0, 0}; // flags: decorations given; decorations: none
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, m.window, x.motif_hints, x.motif_hints, 32, 5, motif);
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PPosition | PSize | PWinGravity;
    hints.x = m.row.rect.left;
    hints.y = m.row.rect.top;
    hints.width = m.row.rect.right - m.row.rect.left;
    hints.height = m.row.rect.bottom - m.row.rect.top;
    hints.win_gravity = StaticGravity;
    XSetWMNormalHints(x.dpy, m.window, &hints);
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XSetWMHints(x.dpy, m.window, &wm);
}

void DescribeKind(XDisplay& x, Mirror& m, Kind kind)
{
    const xcb_atom_t type = x.Atom(WindowTypeName(kind));
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, m.window, x.net_wm_window_type, XCB_ATOM_ATOM, 32, 1, &type);
    DescribeOwner(x, m.window, m.row.pid);
    if (m.managed)
        DescribeManaged(x, m);
}

void ApplyShape(XDisplay& x, const Mirror& m)
{
    if (!m.row.has_region) {
        xcb_shape_mask(x.c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m.window, 0, 0, XCB_NONE);
        return;
    }
    std::vector<xcb_rectangle_t> rects;
    for (const RECT& r : m.row.region) {
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        rects.push_back({XCoord(r.left), XCoord(r.top), XExtent(r.right - r.left), XExtent(r.bottom - r.top)});
    }
    xcb_shape_rectangles(x.c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, m.window, 0, 0,
                         static_cast<uint32_t>(rects.size()), rects.data());
}

void UpdateMirror(XDisplay& x, Mirror& m, const desktop::WindowRow& row)
{
    const RECT& a = m.row.rect;
    const RECT& b = row.rect;
    // A place the window manager gave is already where the X window is; so are the places it gave
    // before it, which the session passes through on its way.
    auto asked = std::find_if(m.asked.begin(), m.asked.end(), [&](const RECT& r) { return EqualRect(&r, &b); });
    const bool given = asked != m.asked.end();
    if (given)
        m.asked.erase(m.asked.begin(), asked + 1);
    if (!given && std::memcmp(&a, &b, sizeof(RECT)) != 0) {
        const uint32_t values[] = {ConfigureValue(XCoord(b.left)), ConfigureValue(XCoord(b.top)), ConfigureValue(XExtent(b.right - b.left)),
                                   ConfigureValue(XExtent(b.bottom - b.top))};
        m.sent.push_back(b);
        xcb_configure_window(x.c, m.window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    bool reshape = !SameRegion(m.row, row);
    bool retitle = NameOf(row) != NameOf(m.row);
    m.row = row;
    if (reshape)
        ApplyShape(x, m);
    if (retitle)
        SetTitle(x, m);
}

void PassButton(const XButtonEvent& event)
{
    bool down = event.type == ButtonPress;
    POINT point{event.x_root, event.y_root};
    // X reports each notch of the wheel as a press and release of buttons 4 (up) and 5 (down).
    if (event.button == Button4 || event.button == Button5) {
        if (down)
            desktop::Wheel(point, event.button == Button4 ? kWheelDelta : -kWheelDelta);
        return;
    }
    UINT message = 0;
    if (event.button == Button1)
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    else if (event.button == Button3)
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    if (!message)
        return;
    desktop::MouseMove(point);
    desktop::MouseButton(message, point);
}

// Keys without text (Enter, arrows, function keys, modifiers) and shortcuts with Control or Alt
// go in as key strokes; everything that produces text goes in as the characters the display's
// input method composed, Korean included.
void PassKey(Mirror& m, XKeyEvent& event)
{
    bool down = event.type == KeyPress;
    char text[64] = {};
    KeySym keysym = NoSymbol;
    Status status = XLookupNone;
    int length = 0;
    if (down && m.ic)
        length = Xutf8LookupString(m.ic, &event, text, sizeof text - 1, &keysym, &status);
    else
        length = XLookupString(&event, text, sizeof text - 1, &keysym, nullptr);
    if (status == XBufferOverflow)
        length = 0;
    int vk = VirtualKeyOf(keysym, event.state);
    if (vk) {
        desktop::Key(vk, down);
        return;
    }
    if (down && length > 0 && status != XLookupKeySym)
        if (auto utf16 = ToUtf16(std::string_view(text, static_cast<size_t>(length))))
            desktop::Type(*utf16);
}

} // namespace

std::unique_ptr<Mirror> CreateMirror(XDisplay& x, const desktop::WindowRow& row)
{
    auto m = std::make_unique<Mirror>();
    m->hwnd = row.hwnd;
    m->row = row;
    m->window = xcb_generate_id(x.c);
    const Kind kind = KindOf(row);
    m->managed = Managed(kind);
    const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    const uint32_t values[] = {
        x.screen->black_pixel, m->managed ? 0u : 1u,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
            XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(x.c, x.screen->root_depth, m->window, x.screen->root, XCoord(row.rect.left),
                      XCoord(row.rect.top), XExtent(row.rect.right - row.rect.left),
                      XExtent(row.rect.bottom - row.rect.top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      x.screen->root_visual, mask, values);
    SetTitle(x, *m);
    DescribeKind(x, *m, kind);
    ApplyShape(x, *m);
    m->gc = xcb_generate_id(x.c);
    xcb_create_gc(x.c, m->gc, m->window, 0, nullptr);
    if (x.im)
        m->ic = XCreateIC(x.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                          static_cast<Window>(m->window), XNFocusWindow, static_cast<Window>(m->window), nullptr);
    return m;
}

void SetName(XDisplay& x, xcb_window_t window, const std::string& utf8)
{
    // WM_NAME's own encodings are Latin-1 (STRING) and compound text: Xlib makes the latter from
    // UTF-8 in any locale, and a reader that knows only the old property still sees the text.
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(x.dpy, list, 1, XCompoundTextStyle, &property) >= 0) {
        XSetWMName(x.dpy, static_cast<Window>(window), &property);
        XFree(property.value);
    }
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, window, x.net_wm_name, x.utf8, 8,
                        static_cast<uint32_t>(utf8.size()), utf8.data());
}

void DescribeOwner(XDisplay& x, xcb_window_t window, DWORD pid)
{
    const std::string program = ProgramName(pid);
    // Instance and class: the program's name, the class with a capital as the convention has it.
    std::string klass = program + '\0' + program + '\0';
    klass[program.size() + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(klass[program.size() + 1])));
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(klass.size()), klass.data());
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(std::strlen(host)), host);
    const uint32_t number = pid;
    xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, window, x.net_wm_pid, XCB_ATOM_CARDINAL, 32, 1, &number);
}

void AttachShared(XDisplay& x, Mirror& m)
{
    size_t bytes = static_cast<size_t>(m.width) * m.height * 4;
    if (!x.shm || bytes == 0 || bytes > kMaxSharedBytes)
        return;
    m.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m.shmid < 0)
        return;
    m.shm_addr = shmat(m.shmid, nullptr, 0);
    if (m.shm_addr == reinterpret_cast<void*>(-1)) {
        m.shm_addr = nullptr;
        shmctl(m.shmid, IPC_RMID, nullptr);
        return;
    }
    m.seg = xcb_generate_id(x.c);
    auto cookie = xcb_shm_attach_checked(x.c, m.seg, static_cast<uint32_t>(m.shmid), 0);
    xcb_generic_error_t* error = xcb_request_check(x.c, cookie);
    // Once the server holds it, the segment goes when both sides let go, whatever ends us.
    shmctl(m.shmid, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(m.shm_addr);
        m.shm_addr = nullptr;
        x.shm = false; // a server that refuses one segment (a remote display) refuses them all
        return;
    }
    m.shm_bytes = bytes;
}

// Sends rows [top, bottom) of the mirror's pixels.
void PutRows(XDisplay& x, Mirror& m, int top, int bottom)
{
    const std::uint32_t* rows = m.shown.data() + static_cast<size_t>(top) * m.width;
    if (m.shm_addr) {
        x.Settle();
        std::memcpy(static_cast<std::uint32_t*>(m.shm_addr) + static_cast<size_t>(top) * m.width, rows,
                    static_cast<size_t>(bottom - top) * m.width * 4);
        xcb_shm_put_image(x.c, m.window, m.gc, static_cast<uint16_t>(m.width), static_cast<uint16_t>(m.height), 0,
                          static_cast<uint16_t>(top), static_cast<uint16_t>(m.width),
                          static_cast<uint16_t>(bottom - top), 0, static_cast<int16_t>(top), x.screen->root_depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m.seg, 0);
        x.put_pending = true;
        return;
    }
    size_t limit = static_cast<size_t>(xcb_get_maximum_request_length(x.c)) * 4 - 64;
    int chunk = std::max(1, static_cast<int>(limit / (static_cast<size_t>(m.width) * 4)));
    for (int y = top; y < bottom; y += chunk) {
        int n = std::min(chunk, bottom - y);
        xcb_put_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, m.window, m.gc, static_cast<uint16_t>(m.width),
                      static_cast<uint16_t>(n), 0, static_cast<int16_t>(y), 0, x.screen->root_depth,
                      static_cast<uint32_t>(static_cast<size_t>(n) * m.width * 4),
                      reinterpret_cast<const uint8_t*>(m.shown.data() + static_cast<size_t>(y) * m.width));
    }
}


DisplayMirror::DisplayMirror() = default;

DisplayMirror::~DisplayMirror()
{
    if (!m_x)
        return;
    for (auto& [hwnd, mirror] : m_mirrors)
        mirror->Destroy(*m_x);
    if (m_strip)
        m_strip->Destroy(*m_x);
    for (auto& [key, docked] : m_docked)
        docked->Destroy(*m_x);
    if (m_clip_window) {
        xcb_ungrab_pointer(m_x->c, XCB_CURRENT_TIME);
        xcb_destroy_window(m_x->c, m_clip_window);
    }
    for (const auto& [pid, fd] : m_owners)
        close(fd);
    xcb_flush(m_x->c);
}

bool DisplayMirror::Open(const std::string& display, std::string* error)
{
    auto x = std::make_unique<XDisplay>();
    x->dpy = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!x->dpy) {
        const char* name = display.empty() ? std::getenv("DISPLAY") : display.c_str();
        *error = name && *name ? std::string("cannot open the display ") + name : "no display (DISPLAY is not set)";
        return false;
    }
    XSetErrorHandler(IgnoreXError);
    XSetIOErrorHandler(DisplayGone);
    x->c = XGetXCBConnection(x->dpy);
    x->screen = xcb_setup_roots_iterator(xcb_get_setup(x->c)).data;
    if (x->screen->root_depth != 24 && x->screen->root_depth != 32) {
        *error = "the display's depth is not 24 or 32 bits";
        return false;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(x->c, &xcb_shm_id);
    x->shm = shm && shm->present;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(x->c, &xcb_shape_id);
    if (!shape || !shape->present) {
        *error = "the display has no SHAPE extension";
        return false;
    }
    x->wm_protocols = x->Atom("WM_PROTOCOLS");
    x->wm_delete = x->Atom("WM_DELETE_WINDOW");
    x->net_wm_name = x->Atom("_NET_WM_NAME");
    x->utf8 = x->Atom("UTF8_STRING");
    x->motif_hints = x->Atom("_MOTIF_WM_HINTS");
    x->tray_selection = x->Atom(("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x->dpy))).c_str());
    x->tray_opcode = x->Atom("_NET_SYSTEM_TRAY_OPCODE");
    x->manager = x->Atom("MANAGER");
    x->xembed_info = x->Atom("_XEMBED_INFO");
    x->wm_take_focus = x->Atom("WM_TAKE_FOCUS");
    x->net_wm_pid = x->Atom("_NET_WM_PID");
    x->net_wm_window_type = x->Atom("_NET_WM_WINDOW_TYPE");
    x->net_active_window = x->Atom("_NET_ACTIVE_WINDOW");
    x->net_workarea = x->Atom("_NET_WORKAREA");
    x->tray_icon_size = x->Atom("_NET_SYSTEM_TRAY_ICON_SIZE");
    x->net_supporting_wm_check = x->Atom("_NET_SUPPORTING_WM_CHECK");
    // A tray that starts later says so to the root window's structure listeners; a window manager
    // that starts, or a panel that reserves an edge, changes the root's work area.
    const uint32_t root_events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x->c, x->screen->root, XCB_CW_EVENT_MASK, &root_events);
    XSetLocaleModifiers("");
    x->im = XOpenIM(x->dpy, nullptr, nullptr, nullptr);
    m_x = std::move(x);
    FollowDisplayGeometry();
    FindTray();
    return true;
}

// The session's screen becomes the display's, and its work area the one the window manager
// announces; where none does, the screen less the tray's band when a tray lies along an edge, or
// less the taskbar strip.
void DisplayMirror::FollowDisplayGeometry()
{
    int width = m_x->screen->width_in_pixels, height = m_x->screen->height_in_pixels;
    RECT work{0, 0, width, height - 30};
    RECT tray{};
    bool announced = false;
    auto cookie = xcb_get_property(m_x->c, 0, m_x->screen->root, m_x->net_workarea, XCB_ATOM_CARDINAL, 0, 4);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(m_x->c, cookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
            auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            work = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                        static_cast<LONG>(v[1] + v[3])};
            announced = true;
        }
        std::free(reply);
    }
    if (!announced && TrayRect(&tray)) {
        // A panel's tray holds the band along the edge it stands on, and the rest of the screen
        // is the programs'. The edge it touches tells which (its shape does not: a tray of one
        // icon is taller than wide), the bottom and the top first, where panels mostly stand.
        // The strip is not shown meanwhile: the tray has the icons.
        RECT rest{0, 0, width, height};
        if (tray.bottom >= height)
            rest.bottom = tray.top;
        else if (tray.top <= 0)
            rest.top = tray.bottom;
        else if (tray.right >= width)
            rest.right = tray.left;
        else if (tray.left <= 0)
            rest.left = tray.right;
        const RECT whole{0, 0, width, height};
        if (!EqualRect(&rest, &whole) && rest.right > rest.left && rest.bottom > rest.top)
            work = rest;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height);
    const std::string area = std::to_string(work.left) + "," + std::to_string(work.top) + "," +
                             std::to_string(work.right) + "," + std::to_string(work.bottom);
    // Told again only when it changed: a setting written is a change of the session to all.
    if (screen != m_screen_setting)
        desktop::SetSetting("screen", screen);
    if (area != m_work_setting)
        desktop::SetSetting("work-area", area);
    m_screen_setting = screen;
    m_work_setting = area;
}

// Sleeps until the display, the session (SessionWatch.h) or the end of a process that owns a
// shown window has something to say: a session where nothing happens costs nothing.
int DisplayMirror::Run()
{
    const bool watching = m_watch.Open();
    sigset_t blocked, during_wait;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    // The signals come only inside the wait, so that one arriving between the check and the
    // wait is not slept through.
    sigprocmask(SIG_BLOCK, &blocked, &during_wait);
    sigdelset(&during_wait, SIGINT);
    sigdelset(&during_wait, SIGTERM);
    m_table_changed = true;
    while (!g_signalled) {
        HandleEvents();
        Sync();
        if (xcb_connection_has_error(m_x->c)) {
            std::fprintf(stderr, "desktop show: the display went away\n");
            return 1;
        }
        if (m_seen_window && m_mirrors.empty() && desktop::ChildRows(nullptr).empty())
            return 0;
        // Events that came in with a reply wait in the connection's queue, not on the socket:
        // the wait would sleep through them.
        if (XEventsQueued(m_x->dpy, QueuedAfterReading) > 0)
            continue;
        std::vector<pollfd> fds{{ConnectionNumber(m_x->dpy), POLLIN, 0}};
        if (watching)
            fds.push_back({m_watch.Fd(), POLLIN, 0});
        for (const auto& [pid, fd] : m_owners)
            fds.push_back({fd, POLLIN, 0});
        // A process seen to end may still read as alive for a moment (its exit not finished):
        // its rows are looked at again shortly, until they go.
        const bool retry = !watching || !m_ended.empty() || m_commit_unseen;
        const long retry_ms = !watching ? kFallbackPollMs
                              : m_commit_unseen ? kUnseenCommitFirstMs << std::max(0, m_unseen_looks - 1)
                                                : kEndedRetryMs;
        timespec soon{retry_ms / 1000, (retry_ms % 1000) * 1000000L};
        if (ppoll(fds.data(), fds.size(), retry ? &soon : nullptr, &during_wait) <= 0) {
            m_table_changed = retry;
            continue;
        }
        // A process ended: its rows go at the next read. Its descriptor stays readable, so it is
        // let go at once.
        for (size_t i = watching ? 2 : 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            for (auto it = m_owners.begin(); it != m_owners.end(); ++it)
                if (it->second == fds[i].fd) {
                    m_ended.insert(it->first);
                    close(it->second);
                    m_owners.erase(it);
                    break;
                }
            m_table_changed = true;
        }
        if (watching && fds[1].revents)
            TakeSessionChanges();
    }
    return 0;
}

void DisplayMirror::TakeSessionChanges()
{
    desktop::SessionChanges changes = m_watch.Take();
    if (changes.table || changes.everything) {
        m_table_changed = true;
        m_commit_unseen = true;
        m_unseen_looks = 0;
    }
    // A surface made or replaced for a shown window opens anew.
    for (HWND hwnd : changes.surfaces) {
        auto it = m_mirrors.find(hwnd);
        if (it != m_mirrors.end() && it->second->surface_fd >= 0) {
            struct stat open_one {}, named {};
            if (fstat(it->second->surface_fd, &open_one) != 0 ||
                stat(desktop::SurfacePath(hwnd).c_str(), &named) != 0 || open_one.st_ino != named.st_ino) {
                close(it->second->surface_fd);
                it->second->surface_fd = -1;
            }
        }
    }
}

void DisplayMirror::Sync()
{
    if (m_table_changed) {
        m_table_changed = false;
        const long long version = desktop::TableVersion();
        if (m_commit_unseen && version == m_table_version && m_unseen_looks < kUnseenCommitLooks)
            ++m_unseen_looks;
        else
            m_commit_unseen = false;
        m_table_version = version;
        SyncWindows();
        FollowProcesses();
        FollowClip();
        FollowForeground();
    } else if (m_follow_foreground) {
        FollowForeground();
    }
    m_follow_foreground = false;
    for (auto& [hwnd, mirror] : m_mirrors)
        SyncPixels(*mirror);
    xcb_flush(m_x->c);
}

// A pidfd for each process that owns a shown window becomes readable when the process ends,
// which is how a window of a process killed without a word leaves the display at once.
void DisplayMirror::FollowProcesses()
{
    std::map<DWORD, bool> wanted;
    for (const auto& [hwnd, mirror] : m_mirrors)
        wanted[mirror->row.pid] = true;
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        close(it->second);
        it = m_owners.erase(it);
    }
    // A number whose rows are gone may come back as another process.
    std::erase_if(m_ended, [&](DWORD pid) { return !wanted.count(pid); });
    for (const auto& [pid, yes] : wanted) {
        if (m_owners.count(pid) || m_ended.count(pid) || pid == 0)
            continue;
        int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
        if (fd >= 0) {
            m_owners[pid] = fd;
        } else if (errno == ESRCH) {
            // Gone already, between the read of its rows and now.
            m_ended.insert(pid);
            m_table_changed = true;
        }
    }
}

// X confines a pointer only to a window, for as long as a grab lasts: the confinement is an
// input-only window of the clip's place below every other, and a grab of the pointer that
// confines it there and reports events to our windows as usual.
void DisplayMirror::FollowClip()
{
    RECT clip{};
    GetClipCursor(&clip);
    const RECT screen = desktop::ScreenRect();
    const bool confined = !EqualRect(&clip, &screen);
    if (confined && m_clip_window && EqualRect(&clip, &m_clip))
        return;
    if (!confined) {
        if (m_clip_window) {
            xcb_ungrab_pointer(m_x->c, XCB_CURRENT_TIME);
            xcb_destroy_window(m_x->c, m_clip_window);
            m_clip_window = 0;
        }
        return;
    }
    if (m_clip_window)
        xcb_destroy_window(m_x->c, m_clip_window);
    m_clip = clip;
    m_clip_window = xcb_generate_id(m_x->c);
    const uint32_t values[] = {1u, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION};
    xcb_create_window(m_x->c, XCB_COPY_FROM_PARENT, m_clip_window, m_x->screen->root, XCoord(clip.left),
                      XCoord(clip.top), XExtent(clip.right - clip.left), XExtent(clip.bottom - clip.top), 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);
    const uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(m_x->c, m_clip_window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_map_window(m_x->c, m_clip_window);
    auto cookie = xcb_grab_pointer(m_x->c, 1, m_clip_window,
                                   XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION,
                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, m_clip_window, XCB_NONE, XCB_CURRENT_TIME);
    // Another client's grab (a menu of another program) wins; the session's own input stays
    // confined all the same.
    std::free(xcb_grab_pointer_reply(m_x->c, cookie, nullptr));
}

void DisplayMirror::SyncWindows()
{
    std::vector<desktop::WindowRow> rows = desktop::ChildRows(nullptr);
    if (!rows.empty())
        m_seen_window = true;
    std::vector<HWND> order;
    std::vector<xcb_window_t> made;
    std::map<HWND, bool> alive;
    for (const auto& row : rows) {
        if (!Shown(row))
            continue;
        alive[row.hwnd] = true;
        order.push_back(row.hwnd);
        auto it = m_mirrors.find(row.hwnd);
        if (it == m_mirrors.end()) {
            auto& m = m_mirrors[row.hwnd] = CreateMirror(*m_x, row);
            made.push_back(m->window);
        } else {
            UpdateMirror(*m_x, *it->second, row);
        }
    }
    for (auto it = m_mirrors.begin(); it != m_mirrors.end();) {
        if (alive.count(it->first)) {
            ++it;
            continue;
        }
        it->second->Destroy(*m_x);
        it = m_mirrors.erase(it);
    }
    // A window manager reads a window's kind and owner once, when the window is first mapped, and
    // stacks it above what it maps before: the owners are named first, and the windows mapped
    // from the bottom of the session's order up.
    FollowOwners();
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        xcb_map_window(m_x->c, *it);
    Restack(order);
    SyncStrip();
}

// A dialog names its owner's window to the manager, which keeps it above the owner and out of
// the task bar. The owner's window may be made in the same pass, after the dialog's.
void DisplayMirror::FollowOwners()
{
    for (auto& [hwnd, mirror] : m_mirrors) {
        Mirror& m = *mirror;
        if (KindOf(m.row) != Kind::Dialog)
            continue;
        auto owner = m_mirrors.find(m.row.owner);
        const xcb_window_t wanted = owner != m_mirrors.end() ? owner->second->window : 0;
        if (wanted == m.transient_for)
            continue;
        m.transient_for = wanted;
        if (wanted)
            xcb_change_property(m_x->c, XCB_PROP_MODE_REPLACE, m.window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                                32, 1, &wanted);
        else
            xcb_delete_property(m_x->c, m.window, XCB_ATOM_WM_TRANSIENT_FOR);
    }
}

void DisplayMirror::Restack(const std::vector<HWND>& order)
{
    if (order == m_stacking)
        return;
    const bool managed_display = ManagerRuns();
    if (managed_display) {
        // A window manager stacks the windows it manages by its own rules: a request to go below
        // a sibling lowers a window to the bottom, and a frame is no sibling of ours. Raising
        // each in turn from the bottom up is what every manager does as asked, and keeps a
        // dialog above its owner as it keeps it; the windows we place alone stay above them.
        for (bool managed : {true, false})
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                Mirror& m = *m_mirrors[*it];
                if (m.managed != managed)
                    continue;
                const uint32_t mode = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(m_x->c, m.window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
            }
    }
    for (size_t i = 0; !managed_display && i < order.size(); ++i) {
        Mirror& m = *m_mirrors[order[i]];
        if (i == 0) {
            const uint32_t mode = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(m_x->c, m.window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
            continue;
        }
        const uint32_t values[] = {m_mirrors[order[i - 1]]->window, XCB_STACK_MODE_BELOW};
        xcb_configure_window(m_x->c, m.window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    m_stacking = order;
    // The taskbar stays above the session's windows.
    if (m_strip) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_x->c, m_strip->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
}

// Looks at the surface's generation; when it moved, reads the pixels and sends the bands of rows
// that differ from what the display already has.
void DisplayMirror::SyncPixels(Mirror& m)
{
    if (m.surface_fd < 0) {
        m.surface_fd = open(desktop::SurfacePath(m.hwnd).c_str(), O_RDONLY | O_CLOEXEC);
        if (m.surface_fd < 0)
            return;
    }
    desktop::SurfaceHeader header{};
    if (!desktop::ReadSurfaceHeader(m.surface_fd, &header) || header.generation == m.generation)
        return;
    if (!desktop::ReadSurfacePixels(m.surface_fd, header, &m.scratch))
        return;
    int width = static_cast<int>(header.width), height = static_cast<int>(header.height);
    bool resized = width != m.width || height != m.height;
    if (resized) {
        m.DropShared(*m_x);
        m.width = width;
        m.height = height;
        m.shown.assign(m.scratch.size(), 0);
        AttachShared(*m_x, m);
    }
    m.generation = header.generation;
    int band = -1;
    for (int y = 0; y <= height; ++y) {
        bool changed = y < height && (resized || std::memcmp(m.scratch.data() + static_cast<size_t>(y) * width,
                                                             m.shown.data() + static_cast<size_t>(y) * width,
                                                             static_cast<size_t>(width) * 4) != 0);
        if (changed && band < 0)
            band = y;
        if (!changed && band >= 0) {
            std::memcpy(m.shown.data() + static_cast<size_t>(band) * width,
                        m.scratch.data() + static_cast<size_t>(band) * width, static_cast<size_t>(y - band) * width * 4);
            PutRows(*m_x, m, band, y);
            band = -1;
        }
    }
}

Mirror* DisplayMirror::MirrorOf(unsigned long window)
{
    for (auto& [hwnd, mirror] : m_mirrors)
        if (mirror->window == window)
            return mirror.get();
    return nullptr;
}

void DisplayMirror::HandleEvents()
{
    while (XPending(m_x->dpy)) {
        XEvent event;
        XNextEvent(m_x->dpy, &event);
        if (XFilterEvent(&event, None))
            continue;
        if (event.type == MappingNotify) {
            // A new keyboard layout (or a program binding a spare key to a character it types).
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (m_strip && event.xany.window == m_strip->window) {
            if (event.type == ButtonPress || event.type == ButtonRelease)
                StripButton(&event.xbutton);
            else if (event.type == Expose && event.xexpose.count == 0)
                m_strip_key.clear();
            continue;
        }
        if (event.type == PropertyNotify && event.xproperty.window == m_x->screen->root) {
            if (event.xproperty.atom == m_x->net_workarea)
                FollowDisplayGeometry();
            continue;
        }
        if (event.type == ClientMessage && event.xclient.message_type == m_x->manager &&
            static_cast<xcb_atom_t>(event.xclient.data.l[1]) == m_x->tray_selection) {
            FindTray();
            continue;
        }
        if (event.type == DestroyNotify && m_tray_owner && event.xdestroywindow.window == m_tray_owner) {
            UndockAll();
            m_tray_owner = 0;
            FindTray();
            FollowDisplayGeometry();
            m_table_changed = true;
            continue;
        }
        if (DockedIcon* docked = DockedOf(event.xany.window)) {
            if (event.type == Expose && event.xexpose.count == 0) {
                DrawDocked(*docked);
            } else if (event.type == ConfigureNotify) {
                docked->width = std::max(1, event.xconfigure.width);
                docked->height = std::max(1, event.xconfigure.height);
                DrawDocked(*docked);
                // Laid out in the tray: where the tray is, the work area ends.
                FollowDisplayGeometry();
            } else if (event.type == ReparentNotify) {
                FollowDisplayGeometry();
            } else if (event.type == ButtonPress || event.type == ButtonRelease) {
                TrayButton(docked->icon, &event.xbutton);
            }
            continue;
        }
        if (m_clip_window && event.xany.window == m_clip_window) {
            // Beside the session's windows but inside the confinement: input all the same.
            if (event.type == MotionNotify)
                desktop::MouseMove({event.xmotion.x_root, event.xmotion.y_root});
            else if (event.type == ButtonPress || event.type == ButtonRelease)
                PassButton(event.xbutton);
            continue;
        }
        Mirror* m = MirrorOf(event.xany.window);
        if (!m)
            continue;
        switch (event.type) {
        case Expose:
            // The display lost what it had: send it all again.
            if (event.xexpose.count == 0)
                m->generation = 0, m->width = -1;
            break;
        case MotionNotify: {
            XEvent next;
            while (XCheckTypedWindowEvent(m_x->dpy, event.xany.window, MotionNotify, &next))
                event = next;
            desktop::MouseMove({event.xmotion.x_root, event.xmotion.y_root});
            break;
        }
        case ButtonPress:
        case ButtonRelease:
            PassButton(event.xbutton);
            // The manager focused the pressed window itself, and the press may have moved the
            // session's foreground there and on again (a window that hands it on when clicked)
            // before the next look: the foreground is passed again whatever it was last.
            if (event.type == ButtonPress) {
                m_foreground = nullptr;
                m_follow_foreground = true;
            }
            break;
        case KeyPress:
        case KeyRelease:
            PassKey(*m, event.xkey);
            break;
        case ClientMessage:
            if (static_cast<xcb_atom_t>(event.xclient.data.l[0]) == m_x->wm_delete)
                PostMessage(m->hwnd, WM_CLOSE, 0, 0);
            else if (static_cast<xcb_atom_t>(event.xclient.data.l[0]) == m_x->wm_take_focus)
                xcb_set_input_focus(m_x->c, XCB_INPUT_FOCUS_PARENT, m->window,
                                    static_cast<xcb_timestamp_t>(event.xclient.data.l[1]));
            break;
        case ConfigureNotify:
            if (m->managed)
                TakePlace(*m, &event.xconfigure);
            break;
        default:
            break;
        }
    }
    PlaceMoved();
}

void DisplayMirror::TakePlace(Mirror& m, const void* x_configure_event)
{
    const auto& event = *static_cast<const XConfigureEvent*>(x_configure_event);
    RECT place{event.x, event.y, event.x + event.width, event.y + event.height};
    // The manager's own notice is in root coordinates; the server's, once the manager has put a
    // frame around the window, is relative to that frame.
    if (!event.send_event) {
        auto* reply = xcb_translate_coordinates_reply(
            m_x->c, xcb_translate_coordinates(m_x->c, m.window, m_x->screen->root, 0, 0), nullptr);
        if (!reply)
            return;
        place = RECT{reply->dst_x, reply->dst_y, reply->dst_x + event.width, reply->dst_y + event.height};
        std::free(reply);
    }
    auto ours = std::find_if(m.sent.begin(), m.sent.end(), [&](const RECT& r) { return EqualRect(&r, &place); });
    if (ours != m.sent.end()) {
        m.sent.erase(m.sent.begin(), ours + 1);
        return;
    }
    m_moved[m.hwnd] = place;
}

// The last place of each window in the batch is passed on, once: a drag by the manager sends a
// notice for every step, and each pass into the session waits for its thread.
void DisplayMirror::PlaceMoved()
{
    std::map<HWND, RECT> moved;
    moved.swap(m_moved);
    for (const auto& [hwnd, place] : moved) {
        auto it = m_mirrors.find(hwnd);
        if (it == m_mirrors.end())
            continue;
        Mirror& m = *it->second;
        const bool known = EqualRect(&place, &m.row.rect) || (!m.asked.empty() && EqualRect(&place, &m.asked.back()));
        if (known)
            continue;
        m.asked.push_back(place);
        desktop::PlaceWindow(hwnd, place);
    }
}

bool DisplayMirror::ManagerRuns()
{
    auto cookie = xcb_get_property(m_x->c, 0, m_x->screen->root, m_x->net_supporting_wm_check, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(m_x->c, cookie, nullptr);
    const bool runs = reply && xcb_get_property_value_length(reply) >= 4;
    std::free(reply);
    return runs;
}

void DisplayMirror::FollowForeground()
{
    HWND foreground = GetForegroundWindow();
    if (foreground == m_foreground)
        return;
    auto it = m_mirrors.find(foreground);
    if (it == m_mirrors.end())
        return; // looked at again when its mirror is made
    m_foreground = foreground;
    Mirror& m = *it->second;
    if (m.managed && ManagerRuns()) {
        // Source 2: the request of the member's own tools, which a manager does not hold back
        // as it may hold back a program that wants attention.
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = m.window;
        activate.type = m_x->net_active_window;
        activate.data.data32[0] = 2;
        activate.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_x->c, 0, m_x->screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&activate));
        return;
    }
    // Without a manager (or for a window that is ours alone) the focus is set directly, once the
    // window can take it.
    xcb_set_input_focus(m_x->c, XCB_INPUT_FOCUS_PARENT, m.window, XCB_CURRENT_TIME);
}

int ShowSession()
{
    DisplayMirror mirror;
    std::string error;
    if (!mirror.Open("", &error)) {
        std::fprintf(stderr, "desktop show: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    return mirror.Run();
}

} // namespace desktop_show
