/*
 * The desktop tool's dialog commands, reached through RunDialogCommand, which passes a command
 * name to one handler and stores its exit status. Dialogs are the visible rows of the dialog class
 * among the session's top-level windows. A command that takes an optional WINDOW gets its dialog
 * from DialogFor, then finds a control by id or by text without mnemonics. Control state is read
 * with timed sends, so a hung owner gives -1 instead of blocking the tool. Clicks and selection
 * notices are posted, not sent.
 */
#include "Dialogs.h"

#include "CommandLine.h"

#include <platform/base/Tick.h>
#include <platform/kernel/Sync.h>
#include <platform/user/DesktopSession.h>
#include <platform/user/User.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <strings.h>

using namespace win;

namespace {

// How long each control query waits for its answer before Ask gives -1.
constexpr UINT kAnswerTimeoutMs = 2000;
constexpr DWORD kWaitStepMs = 20;
constexpr long long kDefaultWaitSeconds = 10;

using desktop_tool::Fail;
using desktop_tool::Number;

// The class name is compared without regard to case, and a hidden dialog never counts.
bool IsDialog(const desktop::WindowRow& row)
{
    return (row.style & WS_VISIBLE) && strcasecmp(row.class_name.c_str(), WC_DIALOG) == 0;
}

// The first visible dialog in the order ChildRows gives the top-level rows, or nullptr when there
// is none.
HWND TopDialog()
{
    for (const auto& row : desktop::ChildRows(nullptr))
        if (IsDialog(row))
            return row.hwnd;
    return nullptr;
}

// "class:NAME" finds a window by its class; otherwise the text is a handle number, so "0x1a2b"
// gives that handle, and zero, negative or non-numeric text gives nullptr.
HWND WindowOf(const std::string& text)
{
    if (text.rfind("class:", 0) == 0)
        return FindWindow(text.c_str() + 6, nullptr);
    auto value = Number(text);
    return value && *value > 0 ? reinterpret_cast<HWND>(static_cast<uintptr_t>(*value)) : nullptr;
}

// Each '&' is dropped and the character after it kept, so "Save &As" becomes "Save As" and "&&"
// becomes one "&"; a trailing '&' stays.
std::string WithoutMnemonics(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// -1 means no answer in time or a hung owner, which a caller cannot tell from a real -1 such as
// "no selection".
LRESULT Ask(HWND hwnd, UINT message, WPARAM wparam = 0, LPARAM lparam = 0)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeout(hwnd, message, wparam, lparam, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer))
        return -1;
    return static_cast<LRESULT>(answer);
}

// A list with no selection out of 5 items reads "item=-1/5"; push, group and owner-drawn buttons
// have no check state, and "disabled" and "hidden" are appended with a space between.
std::string StateOf(const desktop::WindowRow& row)
{
    std::string state;
    const std::string& cls = row.class_name;
    if (strcasecmp(cls.c_str(), WC_BUTTON) == 0) {
        DWORD kind = row.style & BS_TYPEMASK;
        if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON && kind != BS_GROUPBOX && kind != BS_OWNERDRAW) {
            LRESULT check = Ask(row.hwnd, BM_GETCHECK);
            state = check == BST_CHECKED ? "checked" : check == BST_INDETERMINATE ? "indeterminate" : "unchecked";
        }
    } else if (strcasecmp(cls.c_str(), WC_LISTBOX) == 0) {
        state = "item=" + std::to_string(Ask(row.hwnd, LB_GETCURSEL)) + "/" + std::to_string(Ask(row.hwnd, LB_GETCOUNT));
    } else if (strcasecmp(cls.c_str(), WC_COMBOBOX) == 0) {
        state = "item=" + std::to_string(Ask(row.hwnd, CB_GETCURSEL)) + "/" + std::to_string(Ask(row.hwnd, CB_GETCOUNT));
    } else if (strcasecmp(cls.c_str(), PROGRESS_CLASS) == 0) {
        state = "position=" + std::to_string(Ask(row.hwnd, PBM_GETPOS));
    } else if (strcasecmp(cls.c_str(), TRACKBAR_CLASS) == 0) {
        state = "position=" + std::to_string(Ask(row.hwnd, TBM_GETPOS));
    } else if (strcasecmp(cls.c_str(), WC_EDIT) == 0 && (row.style & ES_PASSWORD)) {
        state = "password";
    }
    if (row.style & WS_DISABLED)
        state += state.empty() ? "disabled" : " disabled";
    if (!(row.style & WS_VISIBLE))
        state += state.empty() ? "hidden" : " hidden";
    return state;
}

// The dialog's controls in the order they were made, which is their tab order, followed by those
// of the child dialogs it shows (a property sheet's pages).
std::vector<desktop::WindowRow> Controls(HWND dialog)
{
    auto rows = desktop::ChildRows(dialog);
    // Rows are ordered by handle value.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return reinterpret_cast<uintptr_t>(a.hwnd) < reinterpret_cast<uintptr_t>(b.hwnd);
    });
    // n is fixed before the loop, so appended rows are not scanned again here; nested dialogs are
    // reached by the recursion instead.
    for (size_t i = 0, n = rows.size(); i < n; ++i)
        if (IsDialog(rows[i]))
            for (const auto& control : Controls(rows[i].hwnd))
                rows.push_back(control);
    return rows;
}

int ListDialogs()
{
    for (const auto& row : desktop::ChildRows(nullptr)) {
        if (!IsDialog(row))
            continue;
        std::printf("0x%llx pid=%u caption=\"%s\"\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(row.hwnd)),
                    row.pid, row.title.c_str());
        for (const auto& control : Controls(row.hwnd)) {
            int id = GetDlgCtrlID(control.hwnd);
            std::string state = StateOf(control);
            std::printf("  id=%d class=%s text=\"%s\"%s%s\n", id, control.class_name.c_str(), control.title.c_str(),
                        state.empty() ? "" : " ", state.c_str());
        }
    }
    return 0;
}

// Splits off a leading WINDOW argument when there are more than `needed` arguments.
HWND DialogFor(std::vector<std::string>& args, size_t needed)
{
    // For "press 0x1234 OK", two arguments exceed the one needed, so "0x1234" becomes the dialog
    // and args becomes {"OK"}; an unreadable WINDOW gives nullptr and the command fails.
    if (args.size() > needed) {
        HWND hwnd = WindowOf(args.front());
        args.erase(args.begin());
        return hwnd;
    }
    return TopDialog();
}

HWND ControlOf(HWND dialog, const std::string& key)
{
    // GetDlgItem finds only direct children, so the scan covers child dialogs' controls; there an
    // id match must be visible, and numeric text such as "1" can also match by title.
    auto id = Number(key);
    if (id)
        if (HWND control = GetDlgItem(dialog, static_cast<int>(*id)))
            return control;
    for (const auto& row : Controls(dialog))
        if ((id && GetDlgCtrlID(row.hwnd) == *id && (row.style & WS_VISIBLE)) || WithoutMnemonics(row.title) == key)
            return row.hwnd;
    return nullptr;
}

int Press(std::vector<std::string> args)
{
    HWND dialog = DialogFor(args, 1);
    // A missing dialog and a wrong argument count fail with the same message.
    if (!dialog || args.size() != 1)
        return Fail("press [WINDOW] ID|TEXT: no dialog");
    HWND button = ControlOf(dialog, args[0]);
    if (!button)
        return Fail("no control " + args[0]);
    if (!IsWindowEnabled(button))
        return Fail(args[0] + " is disabled");
    // Posted, as a click is: the dialog may end inside it, with this tool long gone.
    return PostMessage(button, BM_CLICK, 0, 0) ? 0 : Fail("the click did not reach " + args[0]);
}

int SetText(std::vector<std::string> args)
{
    HWND dialog = DialogFor(args, 2);
    if (!dialog || args.size() != 2)
        return Fail("set-text [WINDOW] ID TEXT: no dialog");
    HWND control = ControlOf(dialog, args[0]);
    if (!control)
        return Fail("no control " + args[0]);
    // WM_SETTEXT returns nonzero when the control takes the text.
    return SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[1].c_str())) ? 0
                                                                                           : Fail("the text was refused");
}

int Pick(std::vector<std::string> args)
{
    HWND dialog = DialogFor(args, 2);
    // A non-numeric index or a wrong count fails like a missing dialog.
    auto index = args.size() == 2 ? Number(args[1]) : std::nullopt;
    if (!dialog || !index)
        return Fail("pick [WINDOW] ID INDEX: no dialog");
    HWND control = ControlOf(dialog, args[0]);
    if (!control)
        return Fail("no control " + args[0]);
    char cls[64];
    GetClassName(control, cls, sizeof cls);
    bool combo = strcasecmp(cls, WC_COMBOBOX) == 0;
    if (!combo && strcasecmp(cls, WC_LISTBOX) != 0)
        return Fail(args[0] + " is not a list");
    LRESULT picked = SendMessage(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(*index), 0);
    // LB_ERR and CB_ERR are both -1, so one test covers both kinds of list.
    if (picked == LB_ERR)
        return Fail("no item " + args[1]);
    // A person's choice is announced, as the control would announce it.
    WORD code = combo ? CBN_SELCHANGE : LBN_SELCHANGE;
    // The notice carries the control's id and handle, as the dialog's WM_COMMAND handling expects.
    PostMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
                reinterpret_cast<LPARAM>(control));
    return 0;
}

int Wait(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 3)
        return Fail("wait WINDOW [gone] [SECONDS]");
    // "wait W gone 5" waits 5 s for W to go, "wait W 5" waits 5 s for it to show, and "wait W
    // gone" waits the default 10 s.
    bool gone = args.size() > 1 && args[1] == "gone";
    auto seconds = args.size() > (gone ? 2u : 1u) ? Number(args.back()) : std::optional<long long>(kDefaultWaitSeconds);
    if (!seconds || *seconds < 0)
        return Fail("wait WINDOW [gone] [SECONDS]");
    DWORD start = GetTickCount();
    // The unsigned difference stays right across a tick wraparound, and the window is looked at at
    // least once even for 0 seconds.
    while (GetTickCount() - start <= static_cast<DWORD>(*seconds * 1000)) {
        // The window is looked up again each step, so a "class:" window made meanwhile is found.
        HWND hwnd = WindowOf(args[0]);
        bool there = hwnd && IsWindowVisible(hwnd);
        // Waiting for a window ends once it is visible and prints its handle; waiting for it to go
        // ends once it is missing or hidden.
        if (there != gone) {
            if (there)
                std::printf("0x%llx\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
            return 0;
        }
        Sleep(kWaitStepMs);
    }
    return Fail("timed out waiting for " + args[0]);
}

} // namespace

bool RunDialogCommand(const std::string& command, const std::vector<std::string>& args, int* code)
{
    if (command == "dialogs")
        *code = args.empty() ? ListDialogs() : Fail("dialogs takes no arguments");
    else if (command == "press")
        *code = Press(args);
    else if (command == "set-text")
        *code = SetText(args);
    else if (command == "pick")
        *code = Pick(args);
    else if (command == "wait")
        *code = Wait(args);
    else
        return false;
    return true;
}
