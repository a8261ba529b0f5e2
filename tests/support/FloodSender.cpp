// A second process of the session that sends and posts every message number below 0x2000 to
// each window it is given, with parameters that would be pointers or indexes in the receiver.
//
//   hostile_flood HWND...   (handles in decimal)
//
// Every send is bounded, so that a receiver that never answers is found rather than waited for.
// It prints one line for each send left unanswered by a window that then does not answer at all and for each window that went away (with the
// message that preceded its loss), then "flooded N lost L gone G".

#include <platform/user/RichEdit.h>
#include <platform/user/TabControl.h>
#include <platform/user/User.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace win;

namespace {

constexpr UINT kMessages = 0x2000;
constexpr UINT kSendBoundMs = 3000;
// A send past its bound is lost only if the window does not answer within this either: a busy
// machine can hold a thread behind thousands of posted messages for longer than the send's bound.
constexpr UINT kStillAnswersMs = 30000;
constexpr int kReportedLosses = 20;

// Left out, each for its reason:
// - input (the mouse, the keyboard, a button's click, a choice on a window's system menu):
//   another process may give it, as the desktop does, and it does what the member's own would,
//   such as opening a dialog that waits for the member (the setup dialogs' About box is their
//   system menu's command 0x10);
// - the editing commands, which change a field's text, or how it shows it (its password
//   character, its font: a font this process names is none there, and the field takes the
//   system's, as a field given no font does), by design;
// - the emptying commands and the selection of a list (an index past its end takes the
//   selection away), which change a list's contents by design, as on the desktop;
// - the program's own ways to end: a quit posted to its thread, a close of a top-level window
//   (the main window's close ends the program) and the session's end.
bool LeftOut(HWND hwnd, UINT message)
{
    const bool input = (message >= WM_NCMOUSEMOVE && message <= 0xAD) ||
                       (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                       (message >= WM_MOUSEFIRST && message <= 0x20E) || message == BM_CLICK ||
                       message == WM_SYSCOMMAND;
    const bool editing = (message >= WM_CUT && message <= WM_UNDO) || message == EM_UNDO ||
                         message == EM_SETPASSWORDCHAR || message == WM_SETFONT;
    const bool lists = message == CB_RESETCONTENT || message == LB_RESETCONTENT || message == TCM_DELETEALLITEMS ||
                       message == CB_SETCURSEL || message == LB_SETCURSEL;
    const bool top_level = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) == 0;
    const bool ending = message == WM_QUIT || message == WM_ENDSESSION || message == WM_QUERYENDSESSION ||
                        (message == WM_CLOSE && top_level);
    return input || editing || lists || ending;
}

std::string ClassOf(HWND hwnd)
{
    char name[128] = {};
    GetClassName(hwnd, name, sizeof name);
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    const std::pair<WPARAM, LPARAM> pairs[] = {{0x1000, 0x1000}, {0x10, 0x7FFF1000}};
    std::vector<HWND> windows;
    std::vector<std::string> classes;
    for (int i = 1; i < argc; ++i) {
        windows.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[i], nullptr, 10))));
        classes.push_back(ClassOf(windows.back()));
    }
    std::vector<bool> alive(windows.size(), true);
    int lost = 0;
    int gone = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        const HWND hwnd = windows[i];
        for (UINT message = 0; message < kMessages && alive[i]; ++message) {
            if (LeftOut(hwnd, message))
                continue;
            for (const auto& [wparam, lparam] : pairs) {
                PostMessage(hwnd, message, wparam, lparam);
                // These two are copied across from this process's memory, where lParam means nothing.
                if (message == WM_SETTEXT || message == WM_COPYDATA)
                    continue;
                DWORD_PTR answer = 0;
                if (!SendMessageTimeout(hwnd, message, wparam, lparam, SMTO_NORMAL, kSendBoundMs, &answer) &&
                    IsWindow(hwnd) && !SendMessageTimeout(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, kStillAnswersMs, &answer) &&
                    IsWindow(hwnd) && lost++ < kReportedLosses)
                    std::printf("lost %zu %s 0x%X 0x%llX\n", i, classes[i].c_str(), message,
                                static_cast<unsigned long long>(wparam));
            }
            if (!IsWindow(hwnd)) {
                ++gone;
                alive[i] = false;
                std::printf("gone %zu %s after 0x%X\n", i, classes[i].c_str(), message);
            }
        }
        // A window may also take others with it.
        for (size_t j = 0; j < windows.size(); ++j)
            if (alive[j] && !IsWindow(windows[j])) {
                ++gone;
                alive[j] = false;
                std::printf("gone %zu %s while %zu %s was flooded\n", j, classes[j].c_str(), i, classes[i].c_str());
            }
        std::fflush(stdout);
    }
    std::printf("flooded %zu lost %d gone %d\n", windows.size(), lost, gone);
    return 0;
}
