// desktop: look at and drive a desktop session from outside.
//
//   desktop list
//   desktop send WINDOW MESSAGE [WPARAM [LPARAM]]     prints the answer
//   desktop post WINDOW MESSAGE [WPARAM [LPARAM]]
//   desktop click X Y [right]                       a point in the taskbar strip clicks its tray icon
//   desktop tray                                     the notification area's icons (picture=: a hash of its pixels)
//   desktop tray-click OWNER left|right|double       the taskbar's click on OWNER's (first) icon
//   desktop move X Y                                 the pointer moved to a point
//   desktop drag X1 Y1 X2 Y2 [STEPS]
//   desktop drop X Y FILE... | drop class:NAME FILE... files let go at a point or over a window
//   desktop key NAME                                 Enter, Escape, Tab, Back, Delete, Space,
//                                                    Left, Right, Up, Down, Home, End, F1-F12, A-Z, 0-9
//   desktop type TEXT
//   desktop screenshot OUT.png [WINDOW]
//   desktop rect WINDOW                              its rectangle on the screen: LEFT TOP RIGHT BOTTOM
//                                                    (class:NAME finds child windows too)
//   desktop set NAME VALUE | desktop get NAME         the session's settings
//   desktop show                                     the session on the X display ($DISPLAY), until
//                                                    its last window closes; the icons docked in the
//                                                    display's system tray where it has one
//                                                    (DisplayMirror.h)
//   desktop dialogs | press | set-text | pick | wait   dialogs and message boxes (Dialogs.h)
//   desktop start                                    the session's start: the Run values of HKLM and
//                                                    HKCU are started (SessionStart.h)
//
// WINDOW is a handle (decimal or 0x...) or class:NAME (the first top-level window of that class).
// MESSAGE is a number, WM_CLOSE, WM_QUIT, WM_NULL, WM_COMMAND, WM_USER[+N], or a registered name.

#include "CommandLine.h"
#include "Dialogs.h"
#include "DisplayMirror.h"
#include "PngWriter.h"
#include "SessionStart.h"

#include <platform/base/Text.h>
#include <platform/kernel/Path.h>
#include <platform/shell/Shell.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace win;

namespace {

using desktop_tool::Fail;
using desktop_tool::Number;

// A screenshot shows the desktop's own colour where no window is, as the member's screen would.
std::uint32_t DesktopColour()
{
    const COLORREF c = GetSysColor(COLOR_BACKGROUND);
    return 0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

HWND FindTarget(const std::string& text)
{
    if (text.rfind("class:", 0) == 0)
        return FindWindow(text.c_str() + 6, nullptr);
    auto value = Number(text);
    if (!value || *value <= 0)
        return nullptr;
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(*value));
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// The first visible window of a class, top-level or child, in z-order.
struct ClassSearch {
    std::string cls;
    HWND found = nullptr;
};

BOOL MatchClass(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<ClassSearch*>(param);
    char name[128] = {};
    GetClassName(hwnd, name, sizeof name);
    if (search->cls == name && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    if (!GetParent(hwnd))
        EnumChildWindows(hwnd, MatchClass, param);
    return search->found ? FALSE : TRUE;
}

HWND FindDeep(const std::string& cls)
{
    ClassSearch search{cls};
    EnumWindows(MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::optional<UINT> MessageOf(const std::string& text)
{
    static const std::map<std::string, UINT> known = {
        {"WM_NULL", WM_NULL}, {"WM_CLOSE", WM_CLOSE}, {"WM_QUIT", WM_QUIT}, {"WM_COMMAND", WM_COMMAND},
        {"WM_USER", WM_USER}, {"WM_SYSCOMMAND", WM_SYSCOMMAND}};
    if (auto n = Number(text))
        return static_cast<UINT>(*n);
    if (auto it = known.find(text); it != known.end())
        return it->second;
    if (text.rfind("WM_USER+", 0) == 0)
        if (auto n = Number(text.substr(8)))
            return WM_USER + static_cast<UINT>(*n);
    if (text.rfind("WM_", 0) == 0)
        return std::nullopt;
    UINT id = RegisterWindowMessage(text.c_str());
    return id ? std::optional<UINT>(id) : std::nullopt;
}

std::optional<int> KeyOf(const std::string& name)
{
    static const std::map<std::string, int> keys = {
        {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},     {"Back", VK_BACK},   {"Delete", VK_DELETE},
        {"Space", VK_SPACE},  {"Left", VK_LEFT},     {"Right", VK_RIGHT}, {"Up", VK_UP},       {"Down", VK_DOWN},
        {"Home", VK_HOME},    {"End", VK_END},       {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT}};
    if (auto it = keys.find(name); it != keys.end())
        return it->second;
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0];
    if (name.size() >= 2 && name[0] == 'F')
        if (auto n = Number(name.substr(1)); n && *n >= 1 && *n <= 12)
            return VK_F1 + static_cast<int>(*n) - 1;
    return std::nullopt;
}

void ListTree(HWND parent, int depth, int* z)
{
    for (const auto& row : desktop::ChildRows(parent)) {
        std::printf("%*s0x%llx pid=%u class=%s title=\"%s\" rect=%d,%d,%d,%d %s z=%d\n", depth * 2, "",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(row.hwnd)), row.pid,
                    row.class_name.c_str(), row.title.c_str(), row.rect.left, row.rect.top, row.rect.right,
                    row.rect.bottom, (row.style & WS_VISIBLE) ? "visible" : "hidden", (*z)++);
        int child_z = 0;
        ListTree(row.hwnd, depth + 1, &child_z);
    }
}

int Deliver(bool send, const std::vector<std::string>& args)
{
    if (args.size() < 2 || args.size() > 4)
        return Fail(std::string(send ? "send" : "post") + " WINDOW MESSAGE [WPARAM [LPARAM]]");
    HWND hwnd = FindTarget(args[0]);
    if (!hwnd)
        return Fail("no window " + args[0]);
    auto message = MessageOf(args[1]);
    if (!message)
        return Fail("unknown message " + args[1]);
    std::optional<long long> wparam = args.size() > 2 ? Number(args[2]) : 0;
    std::optional<long long> lparam = args.size() > 3 ? Number(args[3]) : 0;
    if (!wparam || !lparam)
        return Fail("parameters must be numbers");
    if (send) {
        LRESULT result = SendMessage(hwnd, *message, static_cast<WPARAM>(*wparam), static_cast<LPARAM>(*lparam));
        std::printf("%lld\n", static_cast<long long>(result));
        return 0;
    }
    return PostMessage(hwnd, *message, static_cast<WPARAM>(*wparam), static_cast<LPARAM>(*lparam))
               ? 0
               : Fail("the post did not reach " + args[0]);
}

std::optional<POINT> PointOf(const std::string& x, const std::string& y)
{
    auto a = Number(x), b = Number(y);
    if (!a || !b)
        return std::nullopt;
    return POINT{static_cast<LONG>(*a), static_cast<LONG>(*b)};
}

// The picture is named by a hash of its pixels, so that a script sees an icon change (a blink).
void ListTray()
{
    for (const auto& icon : shell::TrayIcons()) {
        std::uint64_t hash = 14695981039346656037ull;
        for (std::uint32_t pixel : icon.pixels)
            hash = (hash ^ pixel) * 1099511628211ull;
        std::printf("0x%llx id=%u callback=0x%x tip=\"%s\" rect=%d,%d,%d,%d picture=%016llx\n",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(icon.hwnd)), icon.id, icon.callback,
                    icon.tip.c_str(), icon.rect.left, icon.rect.top, icon.rect.right, icon.rect.bottom,
                    static_cast<unsigned long long>(icon.pixels.empty() ? 0 : hash));
    }
}

int TrayClick(const std::vector<std::string>& args)
{
    static const std::map<std::string, shell::TrayClick> kinds = {
        {"left", shell::TrayClick::Left}, {"right", shell::TrayClick::Right}, {"double", shell::TrayClick::Double}};
    auto kind = kinds.find(args.size() == 2 ? args[1] : "");
    if (kind == kinds.end())
        return Fail("tray-click OWNER left|right|double");
    HWND owner = FindTarget(args[0]);
    for (const auto& icon : shell::TrayIcons())
        if (owner && icon.hwnd == owner)
            return shell::ClickTrayIcon(icon, kind->second) ? 0 : Fail("the icon has no callback message");
    return Fail("no tray icon of " + args[0]);
}

// The strip is the taskbar's, not a window's: a click there goes to the icon under it, if any.
int ClickAt(POINT point, bool right)
{
    RECT bar = shell::TaskbarRect();
    if (point.y >= bar.top && point.y < bar.bottom && point.x >= bar.left && point.x < bar.right) {
        shell::TrayIcon icon;
        if (!shell::TrayIconAt(point, &icon))
            return Fail("no tray icon at the point");
        return shell::ClickTrayIcon(icon, right ? shell::TrayClick::Right : shell::TrayClick::Left)
                   ? 0
                   : Fail("the icon has no callback message");
    }
    return desktop::Click(point, right) ? 0 : Fail("no window took the click");
}

int Run(const std::string& command, const std::vector<std::string>& args)
{
    if (command == "list" && args.empty()) {
        int z = 0;
        ListTree(nullptr, 0, &z);
        return 0;
    }
    if (command == "start" && args.empty())
        return StartSession();
    if (command == "tray" && args.empty()) {
        ListTray();
        return 0;
    }
    if (command == "tray-click")
        return TrayClick(args);
    if (command == "send" || command == "post")
        return Deliver(command == "send", args);
    if (command == "click" && (args.size() == 2 || args.size() == 3)) {
        auto p = PointOf(args[0], args[1]);
        if (!p || (args.size() == 3 && args[2] != "right"))
            return Fail("click X Y [right]");
        return ClickAt(*p, args.size() == 3);
    }
    if (command == "move" && args.size() == 2) {
        auto p = PointOf(args[0], args[1]);
        if (!p)
            return Fail("move X Y");
        return desktop::MouseMove(*p) ? 0 : Fail("no window under the point");
    }
    if (command == "rect" && args.size() == 1) {
        HWND hwnd = args[0].rfind("class:", 0) == 0 ? FindDeep(args[0].substr(6)) : FindTarget(args[0]);
        RECT r{};
        if (!hwnd || !GetWindowRect(hwnd, &r))
            return Fail("no window " + args[0]);
        std::printf("%d %d %d %d\n", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                    static_cast<int>(r.bottom));
        return 0;
    }
    if (command == "drag" && (args.size() == 4 || args.size() == 5)) {
        auto from = PointOf(args[0], args[1]);
        auto to = PointOf(args[2], args[3]);
        auto steps = args.size() == 5 ? Number(args[4]) : std::optional<long long>(8);
        if (!from || !to || !steps || *steps < 1 || *steps > 1000)
            return Fail("drag X1 Y1 X2 Y2 [STEPS]");
        return desktop::Drag(*from, *to, static_cast<int>(*steps)) ? 0 : Fail("no window took the drag");
    }
    if (command == "drop" && args.size() >= 2) {
        // At a point, or at the middle of a window (class:NAME finds child windows too).
        std::optional<POINT> p;
        size_t first = 2;
        if (HWND window = args[0].rfind("class:", 0) == 0 ? FindDeep(args[0].substr(6)) : nullptr) {
            RECT r{};
            GetWindowRect(window, &r);
            p = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            first = 1;
        } else if (args.size() >= 3) {
            p = PointOf(args[0], args[1]);
        }
        if (!p || first >= args.size())
            return Fail("drop X Y FILE... | drop class:NAME FILE...");
        // Files are named as the shell names them: a Linux path is seen through drive Z:'s view.
        std::vector<std::string> files;
        for (size_t i = first; i < args.size(); ++i)
            files.push_back(args[i].rfind('/', 0) == 0 ? ToWindowsPath(args[i]) : args[i]);
        return desktop::DropFiles(*p, files) ? 0 : Fail("no window took the files");
    }
    if (command == "key" && args.size() == 1) {
        auto key = KeyOf(args[0]);
        if (!key)
            return Fail("unknown key " + args[0]);
        return desktop::PressKey(*key) ? 0 : Fail("no foreground window");
    }
    if (command == "type" && args.size() == 1) {
        auto text = ToUtf16(args[0]);
        if (!text)
            return Fail("the text is not UTF-8");
        return desktop::Type(*text) ? 0 : Fail("no foreground window");
    }
    if (command == "screenshot" && (args.size() == 1 || args.size() == 2)) {
        desktop::Image image;
        if (args.size() == 2) {
            HWND hwnd = FindTarget(args[1]);
            if (!hwnd || !desktop::CaptureWindow(hwnd, &image))
                return Fail("no picture of " + args[1]);
        } else {
            image = desktop::CaptureScreen(DesktopColour());
            shell::DrawTaskbar(image.width, image.height, image.pixels.data());
        }
        std::string error;
        return WritePng(args[0], image, &error) ? 0 : Fail(error);
    }
    if (command == "show" && args.empty())
        return desktop_show::ShowSession();
    if (command == "set" && args.size() == 2)
        return desktop::SetSetting(args[0], args[1]) ? 0 : Fail("the session cannot be written");
    if (command == "get" && args.size() == 1) {
        std::printf("%s\n", desktop::Setting(args[0]).c_str());
        return 0;
    }
    if (int code = 0; RunDialogCommand(command, args, &code))
        return code;
    return Fail("usage: desktop list | send | post | click | move | tray | tray-click | drag | drop | key | type | screenshot | rect | show | set | get | "
                "dialogs | press | set-text | pick | wait | start (see the program's header)");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Run("", {});
    if (desktop::SessionFolder().empty())
        return Fail("the desktop session folder is not usable (it must be the user's own, mode 0700)");
    return Run(argv[1], std::vector<std::string>(argv + 2, argv + argc));
}
