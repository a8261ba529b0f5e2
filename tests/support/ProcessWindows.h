#pragma once

// Finding the windows of a program a test started.

#include <platform/user/UserTypes.h>

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The first window of the class that the process owns, top-level windows and their children
// searched depth first in z-order; NULL when it has none.
win::HWND WindowOf(const char* class_name, pid_t pid);

// What another process can see of a window in the session's table.
struct WindowState {
    win::HWND hwnd = nullptr;
    std::string cls;
    std::string title;
    bool visible = false;
    win::RECT rect{}; // relative to the parent's client area; the screen's for top-level windows

    std::string Describe() const;
};

// Every window of the process, each top-level window followed by its descendants.
std::vector<WindowState> WindowStates(pid_t pid);

// The process's windows once its start-up has made them all: the same list twice in a row
// half a second apart, or the last list read when the bound passes first. Only for windows this
// thread makes itself: another process can pause longer than that in the middle of its start.
std::vector<WindowState> SettledWindowStates(pid_t pid, std::chrono::milliseconds bound = std::chrono::seconds(60));

// The process's windows at the first reading that shows what only a finished start shows
// (started(windows) holds), read again and again until then; empty when the bound passes first.
using WindowsTest = std::function<bool(const std::vector<WindowState>&)>;
std::vector<WindowState> StartedWindowStates(pid_t pid, const WindowsTest& started,
                                             std::chrono::milliseconds bound = std::chrono::seconds(120));

// A window of that class and title, shown.
WindowsTest ShowsWindow(const std::string& cls, const std::string& title);

// One line for each window of before that is gone or shows otherwise in after, and for each
// window of after that before did not have; empty when both hold the same.
std::vector<std::string> WindowChanges(const std::vector<WindowState>& before, const std::vector<WindowState>& after);

} // namespace testsupport
