#pragma once

// `desktop show`: the desktop session presented on an X11 display. Every visible top-level window
// of the session becomes an X window of the same place, size, stacking and shape; the rows of a
// window's surface that changed since the last look are sent to it, through shared memory where
// the server offers it; mouse and keyboard input on those X windows goes back into the session
// through the same injection that `desktop click` and `desktop type` use. The session never
// learns that it is shown. Where the display has a system tray (an owner of the selection
// _NET_SYSTEM_TRAY_S<screen>), each notification-area icon is docked there by the freedesktop
// system-tray protocol (XEmbed), drawn as the session draws it; without one, the taskbar strip
// below the work area is shown with the icons. Either way a click on an icon is the taskbar's
// click.

#include <platform/base/Types.h>
#include <platform/shell/Shell.h>
#include <platform/user/SessionWatch.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace desktop_show {

struct XDisplay;
struct Mirror;
struct DockedIcon;

class DisplayMirror {
public:
    DisplayMirror();
    ~DisplayMirror();
    DisplayMirror(const DisplayMirror&) = delete;
    DisplayMirror& operator=(const DisplayMirror&) = delete;

    // Connects to the display named by `display` (empty: $DISPLAY); false with a message when
    // there is none.
    bool Open(const std::string& display, std::string* error);
    // Shows the session until its last window closes, SIGINT or SIGTERM arrives, or the display
    // goes. Returns the exit status of the command.
    int Run();

private:
    // One pass: takes the session's windows and surfaces as they stand and brings the display to
    // match.
    void Sync();
    void TakeSessionChanges();
    void FollowProcesses();
    // The session's cursor confinement held on the display's pointer too.
    void FollowClip();
    void FollowDisplayGeometry();
    void SyncWindows();
    void SyncPixels(Mirror& mirror);
    void Restack(const std::vector<win::HWND>& order);
    void FollowOwners();
    void HandleEvents();
    Mirror* MirrorOf(unsigned long window);
    // A managed window the window manager moved or sized: the session's window follows it.
    void TakePlace(Mirror& mirror, const void* x_configure_event);
    void PlaceMoved();
    // The session's foreground window takes the display's keyboard focus, through the window
    // manager where one runs.
    void FollowForeground();
    bool ManagerRuns();
    // The taskbar strip with the notification area's icons, drawn as the session's screenshots
    // draw it, in a window of its own above the others; clicks on an icon reach its owner.
    void SyncStrip();
    void DropStrip();
    void StripButton(const void* x_button_event);
    // The display's system tray: who owns it now, the icons docked in it, and their input.
    void FindTray();
    void SyncDocked();
    void UndockAll();
    void DrawDocked(DockedIcon& docked);
    // The rectangle of the tray's own window on the screen, found from an icon docked in it.
    bool TrayRect(win::RECT* rect);
    DockedIcon* DockedOf(unsigned long window);
    void TrayButton(const win::shell::TrayIcon& icon, const void* x_button_event);

    std::unique_ptr<XDisplay> m_x;
    std::map<win::HWND, std::unique_ptr<Mirror>> m_mirrors;
    std::vector<win::HWND> m_stacking; // topmost first, as last sent to the display
    std::map<win::HWND, win::RECT> m_moved; // places the window manager gave, in this batch of events
    // The session's foreground as last passed to the display; null once a press passed from the
    // display may have moved the display's focus by itself, so that the next look passes it again.
    win::HWND m_foreground = nullptr;
    bool m_follow_foreground = false;
    std::unique_ptr<Mirror> m_strip;
    std::vector<std::uint32_t> m_strip_key; // what the strip was last drawn from
    std::vector<std::uint32_t> m_strip_screen;
    unsigned long m_tray_owner = 0;
    std::map<std::pair<win::HWND, win::UINT>, std::unique_ptr<DockedIcon>> m_docked;
    win::HWND m_last_press_owner = nullptr;
    unsigned m_last_press_id = 0;
    unsigned long m_last_press_time = 0;
    bool m_seen_window = false;
    win::desktop::SessionWatch m_watch;
    bool m_table_changed = true;
    // A change of the table's log that the last look did not find in the table yet, and how often
    // it has been looked for since (SessionWatch.h: the log is written before its commit shows).
    bool m_commit_unseen = false;
    int m_unseen_looks = 0;
    long long m_table_version = -1;
    std::map<win::DWORD, int> m_owners; // pid → pidfd of the processes whose windows are shown
    std::set<win::DWORD> m_ended;       // processes whose end was seen
    unsigned long m_clip_window = 0;    // the confining window while the session confines the cursor
    win::RECT m_clip{};
    std::string m_screen_setting, m_work_setting; // as last told to the session
};

// The command's entry: `desktop show`.
int ShowSession();

} // namespace desktop_show
