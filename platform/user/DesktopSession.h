#pragma once

// The desktop session seen from a process: the shared window table, the atom table and the
// session's settings, in one SQLite database in the session folder. Every process of the session
// opens it; rows of processes that died are dropped when they are met.
//
// Settings (text values, set with `desktop set NAME VALUE`):
//   "screen"      "WIDTHxHEIGHT", default "1280x1024";
//   "work-area"   "LEFT,TOP,RIGHT,BOTTOM", default the screen less 30 pixels at the bottom;
//   "os-version"  "MAJOR.MINOR[.BUILD][ PLATFORM]", default "5.1.2600 2" (PLATFORM as
//                 VER_PLATFORM_*: 0 Win32s, 1 the 95 family, 2 NT);
//   "clip"        "LEFT,TOP,RIGHT,BOTTOM" while ClipCursor confines the cursor, empty when it is
//                 free.

#include <platform/base/Types.h>

#include <optional>
#include <string>
#include <vector>

namespace win::desktop {

struct WindowRow {
    HWND hwnd = nullptr;
    DWORD pid = 0;
    DWORD tid = 0;
    std::string class_name;
    std::string title;
    HWND parent = nullptr;
    HWND owner = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT rect{}; // relative to the parent's client area; screen coordinates for top-level windows
    double z = 0;
    bool has_region = false;
    std::vector<RECT> region; // relative to the window's top-left corner
    LONG_PTR id = 0;          // a child's control ID, as the dialog functions find it
};

// The Linux folder of the session (made when missing); empty, with the last error set, when the
// folder belongs to another user or is open to others.
std::string SessionFolder();

// Reading and writing the table. All of these take the session's lock; none sends a message.
// Each returns false (or nothing) when the session cannot be opened.
HWND InsertWindow(WindowRow row);
void DeleteWindow(HWND hwnd);
std::optional<WindowRow> FindRow(HWND hwnd);
// Children of parent (NULL: the top-level windows) in z-order, topmost first.
std::vector<WindowRow> ChildRows(HWND parent);
// Every window below root, children, grandchildren and further, in one read of the table: the
// children of each parent in z-order, topmost first, as ChildRows gives them.
std::vector<WindowRow> DescendantRows(HWND root);
// The table's version as this process can read it now: it moves with every commit of another
// process once that commit can be read (-1 when it cannot be told).
long long TableVersion();
void UpdateRect(HWND hwnd, const RECT& rect);
void UpdateStyles(HWND hwnd, DWORD style, DWORD ex_style);
void UpdateTitle(HWND hwnd, const std::string& title);
void UpdateParent(HWND hwnd, HWND parent, HWND owner);
void UpdateRegion(HWND hwnd, const std::vector<RECT>* region);
// Z-order among siblings: to the top of its band (topmost windows or the others), to the bottom,
// or right below `after`.
void MoveToTop(HWND hwnd);
void MoveToBottom(HWND hwnd);
void MoveBelow(HWND hwnd, HWND after);

UINT AtomFor(const std::string& name);
std::string Setting(const std::string& name);
bool SetSetting(const std::string& name, const std::string& value);

// The session's screen and work area, from its settings.
RECT ScreenRect();
RECT WorkArea();

// The Unix socket address of a thread's queue inside the session folder.
std::string QueueSocketPath(DWORD thread_id);

} // namespace win::desktop
