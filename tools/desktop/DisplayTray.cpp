// The notification area on the display: docked in the display's system tray where it has one
// (the freedesktop system-tray protocol, XEmbed), else the taskbar strip below the work area.

#include "DisplayMirror.h"
#include "DisplayParts.h"

#include <platform/shell/Shell.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/User.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <set>

using namespace win;

namespace desktop_show {

namespace {

// The notification area's face, behind a docked icon until it is drawn.
uint32_t TrayFacePixel()
{
    std::uint32_t pixel = 0;
    shell::DrawTrayIcon(shell::TrayIcon{}, 1, 1, &pixel);
    return pixel & 0xFFFFFFu;
}

// The strip is the session's own picture below the work area, not a window of any process.
std::unique_ptr<Mirror> CreateStrip(XDisplay& x, const RECT& bar)
{
    desktop::WindowRow row{};
    row.rect = bar;
    row.style = WS_POPUP | WS_VISIBLE;
    row.title = "taskbar";
    auto m = CreateMirror(x, row);
    xcb_map_window(x.c, m->window);
    m->width = bar.right - bar.left;
    m->height = bar.bottom - bar.top;
    m->shown.assign(static_cast<size_t>(m->width) * m->height, 0);
    AttachShared(x, *m);
    return m;
}

// The side the tray asks its icons to take, where it says one (a newer tray sets it on its
// selection window); the notification area's own otherwise.
int IconSide(XDisplay& x, xcb_window_t tray)
{
    int side = shell::kTrayIconSide;
    auto cookie = xcb_get_property(x.c, 0, tray, x.tray_icon_size, XCB_ATOM_CARDINAL, 0, 1);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(x.c, cookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            const uint32_t given = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
            if (given >= 1 && given <= 256)
                side = static_cast<int>(given);
        }
        std::free(reply);
    }
    return side;
}

} // namespace

void DisplayMirror::DropStrip()
{
    if (m_strip)
        m_strip->Destroy(*m_x);
    m_strip.reset();
    m_strip_key.clear();
}

void DisplayMirror::SyncStrip()
{
    // The display's own tray takes the icons; the strip would only show them twice.
    if (m_tray_owner && m_seen_window) {
        DropStrip();
        SyncDocked();
        return;
    }
    UndockAll();
    RECT bar = shell::TaskbarRect();
    RECT screen = desktop::ScreenRect();
    if (bar.right <= bar.left || bar.bottom <= bar.top || !m_seen_window) {
        DropStrip();
        return;
    }
    // Drawn again only when the strip or an icon changed: the icons' places and pixels say all.
    std::vector<std::uint32_t> key{static_cast<std::uint32_t>(bar.left), static_cast<std::uint32_t>(bar.top),
                                   static_cast<std::uint32_t>(bar.right), static_cast<std::uint32_t>(bar.bottom)};
    for (const shell::TrayIcon& icon : shell::TrayIcons()) {
        key.insert(key.end(), {static_cast<std::uint32_t>(icon.rect.left), static_cast<std::uint32_t>(icon.rect.top),
                               static_cast<std::uint32_t>(icon.width), static_cast<std::uint32_t>(icon.height)});
        key.insert(key.end(), icon.pixels.begin(), icon.pixels.end());
    }
    bool moved = m_strip && std::memcmp(&m_strip->row.rect, &bar, sizeof bar) != 0;
    if (moved) {
        m_strip->Destroy(*m_x);
        m_strip.reset();
    }
    if (!m_strip) {
        m_strip = CreateStrip(*m_x, bar);
        m_strip_key.clear();
    }
    if (key == m_strip_key)
        return;
    m_strip_key = std::move(key);
    int width = screen.right - screen.left, height = screen.bottom - screen.top;
    m_strip_screen.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    shell::DrawTaskbar(width, height, m_strip_screen.data());
    Mirror& m = *m_strip;
    for (int y = 0; y < m.height; ++y) {
        int sy = bar.top - screen.top + y;
        if (sy < 0 || sy >= height)
            continue;
        for (int x = 0; x < m.width; ++x) {
            int sx = bar.left - screen.left + x;
            m.shown[static_cast<size_t>(y) * m.width + x] =
                sx >= 0 && sx < width ? m_strip_screen[static_cast<size_t>(sy) * width + sx] : 0xFF000000u;
        }
    }
    PutRows(*m_x, m, 0, m.height);
}

// Each press and release is the callback message the taskbar posts, as it comes: a second left
// press on the same icon within the double-click time is the double click.
void DisplayMirror::StripButton(const void* x_button_event)
{
    const auto& event = *static_cast<const XButtonEvent*>(x_button_event);
    if (event.button != Button1 && event.button != Button3)
        return;
    POINT point{event.x_root, event.y_root};
    shell::TrayIcon icon;
    if (shell::TrayIconAt(point, &icon))
        TrayButton(icon, &event);
}

void DisplayMirror::TrayButton(const shell::TrayIcon& icon, const void* x_button_event)
{
    const auto& event = *static_cast<const XButtonEvent*>(x_button_event);
    if ((event.button != Button1 && event.button != Button3) || !icon.callback)
        return;
    POINT point{event.x_root, event.y_root};
    bool down = event.type == ButtonPress;
    bool left = event.button == Button1;
    UINT mouse = left ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    if (down && left) {
        bool again = icon.hwnd == m_last_press_owner && icon.id == m_last_press_id &&
                     event.time - m_last_press_time <= GetDoubleClickTime();
        if (again)
            mouse = WM_LBUTTONDBLCLK;
        m_last_press_owner = again ? nullptr : icon.hwnd;
        m_last_press_id = icon.id;
        m_last_press_time = event.time;
    }
    SetCursorPos(point.x, point.y);
    PostMessage(icon.hwnd, icon.callback, icon.id, static_cast<LPARAM>(mouse));
}

void DisplayMirror::FindTray()
{
    auto* reply = xcb_get_selection_owner_reply(m_x->c, xcb_get_selection_owner(m_x->c, m_x->tray_selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    if (owner == m_tray_owner)
        return;
    // Icons docked in a tray that went or was replaced start again in the new one.
    UndockAll();
    m_tray_owner = owner;
    if (owner) {
        // Its end comes as the destruction of the window that holds the selection.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_x->c, owner, XCB_CW_EVENT_MASK, &events);
    }
    m_table_changed = true;
}

bool DisplayMirror::TrayRect(RECT* rect)
{
    for (const auto& [key, docked] : m_docked) {
        // Up from the icon to the top-level window that holds it: the tray's panel.
        xcb_window_t window = docked->window;
        bool embedded = false;
        for (int depth = 0; depth < 16; ++depth) {
            auto* tree = xcb_query_tree_reply(m_x->c, xcb_query_tree(m_x->c, window), nullptr);
            if (!tree)
                return false;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == m_x->screen->root || parent == XCB_NONE)
                break;
            window = parent;
            embedded = true;
        }
        if (!embedded)
            continue;
        auto* geometry = xcb_get_geometry_reply(m_x->c, xcb_get_geometry(m_x->c, window), nullptr);
        auto* at = xcb_translate_coordinates_reply(
            m_x->c, xcb_translate_coordinates(m_x->c, window, m_x->screen->root, 0, 0), nullptr);
        const bool found = geometry && at;
        if (found)
            *rect = RECT{at->dst_x, at->dst_y, at->dst_x + geometry->width, at->dst_y + geometry->height};
        std::free(geometry);
        std::free(at);
        if (found)
            return true;
    }
    return false;
}

void DisplayMirror::UndockAll()
{
    for (auto& [key, docked] : m_docked)
        docked->Destroy(*m_x);
    m_docked.clear();
}

// Each icon a window of its own that asks the tray to dock it; a changed picture or tip is drawn
// again, an icon that went leaves the tray.
void DisplayMirror::SyncDocked()
{
    std::set<std::pair<HWND, UINT>> alive;
    for (const shell::TrayIcon& icon : shell::TrayIcons()) {
        if (icon.pixels.empty())
            continue;
        const std::pair<HWND, UINT> key{icon.hwnd, icon.id};
        alive.insert(key);
        auto& docked = m_docked[key];
        if (docked) {
            if (docked->icon.pixels != icon.pixels || docked->icon.tip != icon.tip) {
                docked->icon = icon;
                DrawDocked(*docked);
            }
            docked->icon = icon;
            continue;
        }
        docked = std::make_unique<DockedIcon>();
        docked->icon = icon;
        docked->width = docked->height = IconSide(*m_x, static_cast<xcb_window_t>(m_tray_owner));
        docked->window = xcb_generate_id(m_x->c);
        const uint32_t values[] = {TrayFacePixel(), XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                                       XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(m_x->c, m_x->screen->root_depth, docked->window, m_x->screen->root, 0, 0,
                          static_cast<uint16_t>(docked->width), static_cast<uint16_t>(docked->height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_x->screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        docked->gc = xcb_generate_id(m_x->c);
        xcb_create_gc(m_x->c, docked->gc, docked->window, 0, nullptr);
        // XEmbed version 0, mapped once embedded.
        const uint32_t info[2] = {0, 1};
        xcb_change_property(m_x->c, XCB_PROP_MODE_REPLACE, docked->window, m_x->xembed_info, m_x->xembed_info, 32, 2,
                            info);
        // A tray sizes what it embeds by the size hints (a tray that reads no other would give the
        // icon one pixel): the side it asked for as the least and the base size.
        XSizeHints hints{};
        hints.flags = PMinSize | PBaseSize;
        hints.min_width = hints.base_width = docked->width;
        hints.min_height = hints.base_height = docked->height;
        XSetWMNormalHints(m_x->dpy, static_cast<Window>(docked->window), &hints);
        SetName(*m_x, docked->window, icon.tip);
        if (auto owner = desktop::FindRow(icon.hwnd))
            DescribeOwner(*m_x, docked->window, owner->pid);
        xcb_client_message_event_t dock{};
        dock.response_type = XCB_CLIENT_MESSAGE;
        dock.format = 32;
        dock.window = static_cast<xcb_window_t>(m_tray_owner);
        dock.type = m_x->tray_opcode;
        dock.data.data32[0] = XCB_CURRENT_TIME;
        dock.data.data32[1] = 0; // SYSTEM_TRAY_REQUEST_DOCK
        dock.data.data32[2] = docked->window;
        xcb_send_event(m_x->c, 0, static_cast<xcb_window_t>(m_tray_owner), XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&dock));
    }
    for (auto it = m_docked.begin(); it != m_docked.end();) {
        if (alive.count(it->first)) {
            ++it;
            continue;
        }
        it->second->Destroy(*m_x);
        it = m_docked.erase(it);
    }
}

void DisplayMirror::DrawDocked(DockedIcon& docked)
{
    std::vector<std::uint32_t> pixels(static_cast<size_t>(docked.width) * docked.height);
    shell::DrawTrayIcon(docked.icon, docked.width, docked.height, pixels.data());
    xcb_put_image(m_x->c, XCB_IMAGE_FORMAT_Z_PIXMAP, docked.window, docked.gc, static_cast<uint16_t>(docked.width),
                  static_cast<uint16_t>(docked.height), 0, 0, 0, m_x->screen->root_depth,
                  static_cast<uint32_t>(pixels.size() * 4), reinterpret_cast<const uint8_t*>(pixels.data()));
}

DockedIcon* DisplayMirror::DockedOf(unsigned long window)
{
    for (auto& [key, docked] : m_docked)
        if (docked->window == window)
            return docked.get();
    return nullptr;
}

} // namespace desktop_show
