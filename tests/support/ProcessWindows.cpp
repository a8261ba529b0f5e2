/*
 * Reads another process's windows out of the session and compares readings. WindowStates takes one
 * snapshot. SettledWindowStates and StartedWindowStates poll it until a condition holds or a time
 * bound passes. WindowChanges turns two snapshots into printable lines. Windows are matched across
 * snapshots by handle alone, and Describe's text decides whether a window changed.
 */
#include "ProcessWindows.h"

#include <platform/user/DesktopSession.h>
#include <platform/user/User.h>

#include <algorithm>
#include <string>
#include <thread>

namespace testsupport {

using namespace win;

namespace {

struct WindowSearch {
    const char* cls;
    DWORD pid;
    HWND found;
};

// Called for each top-level window and, through the recursive EnumChildWindows, for each
// descendant. FALSE stops only the current level, so the found check passes the stop up through
// every level above.
BOOL FindOfProcess(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Class names are cut at 63 characters, so a longer name never matches.
    char cls[64] = {};
    GetClassName(hwnd, cls, sizeof cls);
    if (pid == search->pid && std::string(cls) == search->cls) {
        search->found = hwnd;
        return FALSE;
    }
    EnumChildWindows(hwnd, &FindOfProcess, param);
    return search->found ? FALSE : TRUE;
}

} // namespace

HWND WindowOf(const char* class_name, pid_t pid)
{
    WindowSearch search{class_name, static_cast<DWORD>(pid), nullptr};
    EnumWindows(&FindOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string WindowState::Describe() const
{
    return cls + " \"" + title + "\" " + (visible ? "visible " : "hidden ") + std::to_string(rect.left) + "," +
           std::to_string(rect.top) + "," + std::to_string(rect.right) + "," + std::to_string(rect.bottom);
}

std::vector<WindowState> WindowStates(pid_t pid)
{
    std::vector<WindowState> windows;
    for (const auto& top : desktop::ChildRows(nullptr)) {
        if (top.pid != static_cast<DWORD>(pid))
            continue;
        std::vector<desktop::WindowRow> rows{top};
        for (auto& row : desktop::DescendantRows(top.hwnd))
            rows.push_back(std::move(row));
        for (const auto& row : rows)
            windows.push_back({row.hwnd, row.class_name, row.title, (row.style & WS_VISIBLE) != 0, row.rect});
    }
    return windows;
}

std::vector<WindowState> SettledWindowStates(pid_t pid, std::chrono::milliseconds bound)
{
    std::vector<WindowState> last;
    // Sleeps before each read, so even a short bound gets one reading. last starts empty and an
    // empty reading never counts, so settling needs two equal nonempty readings, at least a second
    // in all.
    for (auto end = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto now = WindowStates(pid);
        if (!now.empty() && WindowChanges(last, now).empty())
            return now;
        last = std::move(now);
    }
    return last;
}

std::vector<WindowState> StartedWindowStates(pid_t pid, const WindowsTest& started, std::chrono::milliseconds bound)
{
    // Reads before checking the clock, so a zero bound still tests one reading.
    for (auto end = std::chrono::steady_clock::now() + bound;;) {
        auto now = WindowStates(pid);
        if (started(now))
            return now;
        if (std::chrono::steady_clock::now() >= end)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WindowsTest ShowsWindow(const std::string& cls, const std::string& title)
{
    return [=](const std::vector<WindowState>& windows) {
        return std::any_of(windows.begin(), windows.end(),
                           [&](const WindowState& w) { return w.visible && w.cls == cls && w.title == title; });
    };
}

std::vector<std::string> WindowChanges(const std::vector<WindowState>& before, const std::vector<WindowState>& after)
{
    std::vector<std::string> changes;
    auto find = [](const std::vector<WindowState>& in, HWND hwnd) {
        return std::find_if(in.begin(), in.end(), [&](const WindowState& w) { return w.hwnd == hwnd; });
    };
    for (const WindowState& w : before) {
        // Each lookup is a linear search by handle. A window whose title, visibility or rectangle
        // changed gives one "was ..., is ..." line.
        auto it = find(after, w.hwnd);
        if (it == after.end())
            changes.push_back("gone: " + w.Describe());
        else if (it->Describe() != w.Describe())
            changes.push_back("was " + w.Describe() + ", is " + it->Describe());
    }
    for (const WindowState& a : after)
        if (find(before, a.hwnd) == before.end())
            changes.push_back("new: " + a.Describe());
    return changes;
}

} // namespace testsupport
