#include "ProcessWindows.h"

#include <platform/user/User.h>

#include <string>

namespace testsupport {

using namespace win;

namespace {

struct WindowSearch {
    const char* cls;
    DWORD pid;
    HWND found;
};

BOOL FindOfProcess(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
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

} // namespace testsupport
