/*
 * Builds dialog windows from a DIALOGTEMPLATE, runs modal dialogs, moves the keyboard focus among
 * controls and reads and writes controls by ID. Each dialog's state lives in a process-wide map
 * keyed by HWND. CreateDialogIndirectParam puts a new state in the thread's t_pending just before
 * it creates the window, and the dialog's first call to State moves it into the map. After the
 * window exists, the controls are made and WM_INITDIALOG is sent. DialogBoxIndirectParam adds a
 * modal loop that ends once EndDialog sets the ended flag. WM_NCDESTROY drops the state and
 * deletes its font.
 */
#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/resources/Resource.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace win {

namespace {

// Used when the template gives no font face or no point size.
constexpr const char* kDefaultDialogFace = "MS Shell Dlg";
constexpr WORD kDefaultDialogPoints = 8;

// Per-dialog state, shared between the map and any caller holding it, so it outlives a Forget that
// runs mid-call.
struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    HWND modal_owner = nullptr; // disabled by the modal loop, enabled again by EndDialog
    HWND saved_focus = nullptr;
    // Zero means no default button; set by the first control answering DLGC_DEFPUSHBUTTON, or by
    // DM_SETDEFID.
    WORD default_id = 0;
    HFONT font = nullptr;
    SIZE units{6, 13}; // the base units: average character width and height of the font
};

// Guards g_dialogs only; t_pending is per thread and needs no lock.
std::mutex g_lock;
std::map<HWND, std::shared_ptr<DialogState>> g_dialogs;
// The state of the dialog CreateDialogIndirectParam is making on this thread, taken by the
// dialog's first message.
thread_local std::shared_ptr<DialogState> t_pending;

// Finds the state of hwnd; an unknown window claims this thread's pending state, so whichever
// window is asked about first during CreateDialogIndirectParam's CreateWindowEx becomes the
// dialog. Returns null for other windows.
std::shared_ptr<DialogState> State(HWND hwnd)
{
    std::lock_guard guard(g_lock);
    auto it = g_dialogs.find(hwnd);
    if (it != g_dialogs.end())
        return it->second;
    if (!t_pending)
        return nullptr;
    auto state = std::move(t_pending);
    g_dialogs[hwnd] = state;
    return state;
}

// Runs twice for one WM_NCDESTROY in DefDlgProc; the second call finds nothing and returns. The
// font is deleted outside the lock.
void Forget(HWND hwnd)
{
    std::shared_ptr<DialogState> state;
    {
        std::lock_guard guard(g_lock);
        auto it = g_dialogs.find(hwnd);
        if (it == g_dialogs.end())
            return;
        state = it->second;
        g_dialogs.erase(it);
    }
    if (state->font)
        DeleteObject(state->font);
}

// Width is the average letter width, rounded: a 52-letter extent of 312 gives (312/26+1)/2 = 6.
// Height is tmHeight. Both are at least 1.
SIZE BaseUnits(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    GetTextExtentPoint32(dc, kAlphabet, 52, &extent);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return {std::max<LONG>(1, (extent.cx / 26 + 1) / 2), std::max<LONG>(1, metrics.tmHeight)};
}

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the height;
// with units {6,13}, x=10 gives 15 and y=8 gives 13. Right and bottom come from x+cx, so
// truncation hits each edge, not the size.
RECT ToPixels(SIZE units, short x, short y, short cx, short cy)
{
    auto px = [&](int v) { return static_cast<LONG>(v * units.cx / 4); };
    auto py = [&](int v) { return static_cast<LONG>(v * units.cy / 8); };
    return {px(x), py(y), px(x + cx), py(y + cy)};
}

// Rejects a null template, a wrong mark, too many items, a null item array for a nonzero count,
// negative sizes and empty control class names.
bool Parses(const DIALOGTEMPLATE* dialog)
{
    if (!dialog || dialog->mark != kDialogTemplateMark || dialog->count > kDialogMaxItems ||
        (dialog->count && !dialog->items) || dialog->cx < 0 || dialog->cy < 0)
        return false;
    for (size_t i = 0; i < dialog->count; ++i) {
        const DIALOGITEM& item = dialog->items[i];
        if (!item.class_name || !*item.class_name || item.cx < 0 || item.cy < 0)
            return false;
    }
    return true;
}

// Registers the system classes first, so built-in control names can be found.
bool ClassesExist(const DIALOGTEMPLATE* dialog)
{
    user::RegisterSystemClasses();
    for (size_t i = 0; i < dialog->count; ++i)
        if (!user::FindClass(dialog->items[i].class_name))
            return false;
    return true;
}

// The dialog's controls in the order they were made, which is the tab order (handles grow).
std::vector<HWND> ControlsOf(HWND dialog)
{
    // ChildRows gives z-order; the sort below turns it into creation order.
    std::vector<HWND> controls;
    for (const auto& row : desktop::ChildRows(dialog))
        controls.push_back(row.hwnd);
    std::sort(controls.begin(), controls.end(),
              [](HWND a, HWND b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); });
    return controls;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

bool Reachable(HWND control)
{
    DWORD style = StyleOf(control);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// With no current control the search starts just before index 0, so this is the first tab stop in
// creation order.
HWND FirstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// The control of the dialog that holds hwnd (hwnd itself, or its ancestor below the dialog).
HWND ControlOf(HWND dialog, HWND hwnd)
{
    while (hwnd && GetParent(hwnd) != dialog)
        hwnd = GetParent(hwnd);
    return hwnd;
}

// Recording saved_focus lets reactivation return to this control; controls answering
// DLGC_HASSETSEL get their whole text selected.
void FocusControl(HWND dialog, HWND control)
{
    if (!control)
        return;
    if (auto state = State(dialog))
        state->saved_focus = control;
    SetFocus(control);
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, -1);
}

// A focused push button wins; otherwise DM_GETDEFID's ID if it carries DC_HASDEFID; otherwise
// IDOK.
int DefaultButtonId(HWND dialog)
{
    HWND focus = ControlOf(dialog, GetFocus());
    if (focus && (SendMessage(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return GetDlgCtrlID(focus);
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

// A disabled control swallows the command; a missing one still sends it, with a null lParam, so
// Esc works in dialogs without a Cancel button.
void Command(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (control && !IsWindowEnabled(control))
        return;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Messages whose dialog-procedure answer is the result itself, not a handled flag.
bool AnswersDirectly(UINT message)
{
    // The WM_CTLCOLOR* messages return a brush, and WM_INITDIALOG returns its focus flag.
    return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// A centered top-level dialog sits over its visible parent, or else the work area, then is clamped
// to the work area; the max pins an oversized window to the left or top: in a 1280-wide area a
// 1400-wide dialog gets the range [0,0]. Otherwise the template position is in dialog units, in
// screen coordinates for popups.
POINT DialogOrigin(const DIALOGTEMPLATE* dialog, HWND parent, SIZE window_size, SIZE units)
{
    bool child = dialog->style & WS_CHILD;
    if (!child && (dialog->style & DS_CENTER)) {
        RECT work = desktop::WorkArea();
        RECT over = work;
        if (parent && IsWindowVisible(parent))
            GetWindowRect(parent, &over);
        POINT p{(over.left + over.right - window_size.cx) / 2, (over.top + over.bottom - window_size.cy) / 2};
        p.x = std::clamp<LONG>(p.x, work.left, std::max(work.left, work.right - window_size.cx));
        p.y = std::clamp<LONG>(p.y, work.top, std::max(work.top, work.bottom - window_size.cy));
        return p;
    }
    RECT at = ToPixels(units, dialog->x, dialog->y, 0, 0);
    POINT p{at.left, at.top};
    if (!child && parent)
        ClientToScreen(parent, &p);
    return p;
}

// Forces WS_CHILD and drops WS_POPUP; the item ID travels as the menu handle. On the first failure
// it returns false, and the caller destroys the dialog.
bool MakeControls(HWND hwnd, const DIALOGTEMPLATE* dialog, const DialogState& state)
{
    for (size_t i = 0; i < dialog->count; ++i) {
        const DIALOGITEM& item = dialog->items[i];
        RECT r = ToPixels(state.units, item.x, item.y, item.cx, item.cy);
        HWND control = CreateWindowEx(item.ex_style, item.class_name, item.text ? item.text : "",
                                      (item.style | WS_CHILD) & ~WS_POPUP, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                                      nullptr, nullptr);
        if (!control)
            return false;
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
        // The dialog is already registered here, so State finds it in the map.
        if (!State(hwnd)->default_id && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            State(hwnd)->default_id = item.id;
    }
    return true;
}

} // namespace

namespace user {

// The resource must be exactly one DIALOGTEMPLATE; any other size fails with
// ERROR_RESOURCE_DATA_NOT_FOUND.
const DIALOGTEMPLATE* FindDialogTemplate(HINSTANCE instance, LPCSTR name)
{
    HMODULE module = reinterpret_cast<HMODULE>(instance);
    HRSRC found = FindResource(module, name, RT_DIALOG);
    if (!found)
        return nullptr;
    if (SizeofResource(module, found) != sizeof(DIALOGTEMPLATE)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return static_cast<const DIALOGTEMPLATE*>(LockResource(LoadResource(module, found)));
}

// Gives the client size without a frame, using the font CreateDialogIndirectParam would make; zero
// for a bad template.
SIZE DialogClientSize(const DIALOGTEMPLATE* dialog)
{
    if (!Parses(dialog))
        return {0, 0};
    WORD points = dialog->font_points ? dialog->font_points : kDefaultDialogPoints;
    // Points to pixels at 96 DPI, rounded: 8 points gives (768+36)/72 = 11, negated to ask for
    // that character height.
    HFONT font = CreateFont(-(points * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0,
                            dialog->font_face ? dialog->font_face : kDefaultDialogFace);
    RECT r = ToPixels(BaseUnits(font), 0, 0, dialog->cx, dialog->cy);
    DeleteObject(font);
    return {r.right, r.bottom};
}

} // namespace user

HWND CreateDialogIndirectParam(HINSTANCE instance, const DIALOGTEMPLATE* dialog, HWND parent, DLGPROC proc,
                               LPARAM init)
{
    if (!Parses(dialog)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (!ClassesExist(dialog)) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    auto state = std::make_shared<DialogState>();
    state->proc = proc;
    WORD points = dialog->font_points ? dialog->font_points : kDefaultDialogPoints;
    state->font = CreateFont(-(points * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0,
                             dialog->font_face ? dialog->font_face : kDefaultDialogFace);
    state->units = BaseUnits(state->font);
    DWORD ex_style = dialog->ex_style | ((dialog->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0) |
                     ((dialog->style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
    // The window stays hidden until the controls exist and WM_INITDIALOG is answered.
    DWORD style = dialog->style & ~WS_VISIBLE;
    // Grows the client size in dialog units into the outer size the frame needs.
    RECT frame = ToPixels(state->units, 0, 0, dialog->cx, dialog->cy);
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    POINT at = DialogOrigin(dialog, parent, size, state->units);
    // Set just before creation, so that the window's first message claims this state.
    t_pending = state;
    HWND hwnd = CreateWindowEx(ex_style, WC_DIALOG, dialog->caption ? dialog->caption : "", style, at.x, at.y, size.cx,
                               size.cy, parent, nullptr, instance, nullptr);
    if (t_pending) { // the window never reached DefDlgProc
        t_pending.reset();
        DeleteObject(state->font);
        // Any window that was made without the state is destroyed; the caller gets null.
        return hwnd ? (DestroyWindow(hwnd), nullptr) : nullptr;
    }
    if (!hwnd)
        return nullptr;
    if (!MakeControls(hwnd, dialog, *state)) {
        // DestroyWindow may change the last error, so the control's failure code is saved and
        // restored.
        DWORD error = GetLastError();
        DestroyWindow(hwnd);
        SetLastError(error);
        return nullptr;
    }
    HWND first = FirstTabItem(hwnd);
    // A nonzero answer means focus the first tab stop; otherwise the focus the procedure set is
    // kept if it lies in the dialog. Only saved_focus is set here; activation applies it.
    if (SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init) && first)
        state->saved_focus = first;
    else if (HWND focus = GetFocus(); focus && IsChild(hwnd, focus))
        state->saved_focus = focus;
    // The procedure may destroy the dialog while handling WM_INITDIALOG, hence the IsWindow
    // checks.
    if (IsWindow(hwnd) && (dialog->style & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init)
{
    const DIALOGTEMPLATE* dialog = user::FindDialogTemplate(instance, name);
    return dialog ? CreateDialogIndirectParam(instance, dialog, parent, proc, init) : nullptr;
}

HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc)
{
    return CreateDialogParam(instance, name, parent, proc, 0);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DIALOGTEMPLATE* dialog, HWND parent, DLGPROC proc,
                               LPARAM init)
{
    // The owner is the parent's root window; a failed creation gives -1.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND hwnd = CreateDialogIndirectParam(instance, dialog, owner, proc, init);
    if (!hwnd)
        return -1;
    auto state = State(hwnd);
    // EnableWindow returns FALSE only when the owner was enabled, so an owner that was already
    // disabled is left disabled afterwards.
    bool disabled = owner && EnableWindow(owner, FALSE) == FALSE;
    if (disabled)
        state->modal_owner = owner;
    // An EndDialog during WM_INITDIALOG means the dialog is never shown.
    if (!state->ended)
        ShowWindow(hwnd, SW_SHOWNORMAL);
    MSG msg;
    while (user::NextModalMessage(&msg, [&] { return state->ended || !IsWindow(hwnd); })) {
        if (msg.message == WM_QUIT) {
            // WM_QUIT is posted again so that the outer message loop also stops; the dialog's
            // result becomes 0.
            PostQuitMessage(static_cast<int>(msg.wParam));
            state->result = 0;
            break;
        }
        if (!IsDialogMessage(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The owner comes back before the dialog goes, so that it takes the activation.
    if (disabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    return state->result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init)
{
    const DIALOGTEMPLATE* dialog = user::FindDialogTemplate(instance, name);
    return dialog ? DialogBoxIndirectParam(instance, dialog, parent, proc, init) : -1;
}

INT_PTR DialogBox(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc)
{
    return DialogBoxParam(instance, name, parent, proc, 0);
}

// Only hides the dialog; DialogBoxIndirectParam's loop sees ended and destroys it, while a
// modeless dialog stays hidden until its caller destroys it. Fails for windows without dialog
// state.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto state = IsWindow(dialog) ? State(dialog) : nullptr;
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->ended = true;
    state->result = result;
    // The owner is enabled before the dialog hides, so that the activation goes back to it.
    if (HWND owner = std::exchange(state->modal_owner, nullptr); owner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto state = State(hwnd);
    if (state && state->proc) {
        // Cleared first, so a result left from an earlier message is not returned.
        SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
        INT_PTR answer = state->proc(hwnd, message, wparam, lparam);
        // The procedure has seen its last message; the state is dropped now, and the local pointer
        // keeps it alive until this call returns.
        if (message == WM_NCDESTROY)
            Forget(hwnd);
        if (AnswersDirectly(message))
            return answer;
        // A nonzero answer means handled, and the result is whatever the procedure put in
        // DWLP_MSGRESULT.
        if (answer)
            return IsWindow(hwnd) ? GetWindowLongPtr(hwnd, DWLP_MSGRESULT) : 0;
    }
    if (!state)
        return DefWindowProc(hwnd, message, wparam, lparam);
    switch (message) {
    case WM_CLOSE:
        Command(hwnd, IDCANCEL);
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd, &client);
        auto hdc = reinterpret_cast<HDC>(wparam);
        // The dialog's own WM_CTLCOLORDLG answer picks the brush; zero falls back to the button
        // face color.
        LRESULT brush = SendMessage(hwnd, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(hwnd));
        FillRect(hdc, &client, brush ? reinterpret_cast<HBRUSH>(brush) : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_ACTIVATE:
        // Losing activation saves the focused control; gaining it falls through to restore that
        // control, or else the first tab stop.
        if (LOWORD(wparam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(hwnd, focus))
                state->saved_focus = focus;
            return 0;
        }
        [[fallthrough]];
    case WM_SETFOCUS: {
        HWND target = state->saved_focus && IsWindow(state->saved_focus) ? state->saved_focus : FirstTabItem(hwnd);
        if (target)
            SetFocus(target);
        return 0;
    }
    case DM_GETDEFID:
        return state->default_id ? MAKELONG(state->default_id, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        state->default_id = static_cast<WORD>(wparam);
        return TRUE;
    case WM_NEXTDLGCTL: {
        // A nonzero lparam means wparam is the control itself; otherwise a nonzero wparam moves to
        // the previous tab stop.
        HWND target = lparam ? reinterpret_cast<HWND>(wparam)
                             : GetNextDlgTabItem(hwnd, ControlOf(hwnd, GetFocus()), wparam ? TRUE : FALSE);
        FocusControl(hwnd, target);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_NCDESTROY:
        Forget(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// Messages for other windows return FALSE untouched; any message for the dialog or a descendant is
// handled or dispatched here, and TRUE is returned.
BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The code comes from the message's own window, which may be a descendant of a control;
        // navigation uses the focused control below the dialog.
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        HWND focus = ControlOf(dialog, GetFocus());
        int vk = static_cast<int>(msg->wParam);
        if (!(code & DLGC_WANTALLKEYS)) {
            if (vk == VK_TAB && !(code & DLGC_WANTTAB)) {
                FocusControl(dialog, GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
                return TRUE;
            }
            bool arrow = vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN;
            if (arrow && !(code & DLGC_WANTARROWS)) {
                // Left and up move backward within the group; a radio button reached by arrow is
                // clicked.
                HWND next = GetNextDlgGroupItem(dialog, focus, vk == VK_LEFT || vk == VK_UP);
                if (next && next != focus) {
                    FocusControl(dialog, next);
                    if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                        user::ClickButton(next);
                }
                return TRUE;
            }
            if (vk == VK_RETURN) {
                Command(dialog, DefaultButtonId(dialog));
                return TRUE;
            }
            if (vk == VK_ESCAPE) {
                Command(dialog, IDCANCEL);
                return TRUE;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    auto controls = ControlsOf(dialog);
    int count = static_cast<int>(controls.size());
    if (!count)
        return nullptr;
    // An unknown control starts at the last index going forward or at 0 going back, so the first
    // step wraps to the first or last control; with 3 controls, forward starts at 2 and step 1
    // gives 0.
    int start = static_cast<int>(std::find(controls.begin(), controls.end(), control) - controls.begin());
    if (start == count)
        start = previous ? 0 : count - 1;
    for (int step = 1; step <= count; ++step) {
        // The double modulo keeps backward steps nonnegative: start 0, step 1 gives 2 of 3. The
        // final step revisits start, so a lone tab stop returns itself.
        int i = ((previous ? start - step : start + step) % count + count) % count;
        if ((StyleOf(controls[i]) & WS_TABSTOP) && Reachable(controls[i]))
            return controls[i];
    }
    return nullptr;
}

// Returns null when control is not a control of this dialog; when no other control is reachable,
// the control itself comes back.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    auto controls = ControlsOf(dialog);
    auto at = std::find(controls.begin(), controls.end(), control);
    if (at == controls.end())
        return nullptr;
    // The group runs from the control with WS_GROUP at or before this one to the next WS_GROUP.
    auto first = at;
    while (first != controls.begin() && !(StyleOf(*first) & WS_GROUP))
        --first;
    auto last = at + 1;
    while (last != controls.end() && !(StyleOf(*last) & WS_GROUP))
        ++last;
    std::vector<HWND> group(first, last);
    int count = static_cast<int>(group.size());
    int start = static_cast<int>(at - first);
    for (int step = 1; step <= count; ++step) {
        int i = ((previous ? start - step : start + step) % count + count) % count;
        if (Reachable(group[i]))
            return group[i];
    }
    return control;
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    auto state = IsWindow(dialog) ? State(dialog) : nullptr;
    if (!state || !rect)
        return FALSE;
    *rect = ToPixels(state->units, static_cast<short>(rect->left), static_cast<short>(rect->top),
                     static_cast<short>(rect->right - rect->left), static_cast<short>(rect->bottom - rect->top));
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    // Computed once per process from the default GUI font, not from any dialog's own font.
    static SIZE units = BaseUnits(user::DefaultGuiFont());
    return MAKELONG(static_cast<WORD>(units.cx), static_cast<WORD>(units.cy));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowText(control, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // The buffer is emptied when there is no control, so callers never read stale text.
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(SendMessage(control, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed)
{
    // Signed output reinterprets the bits: 0xFFFFFFFF becomes "-1".
    std::string text = is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed)
{
    if (translated)
        *translated = FALSE;
    char text[64];
    // Text over 63 characters is cut off by the 64-byte buffer.
    if (!GetDlgItemText(dialog, id, text, sizeof text))
        return 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(p, &end, 10);
    while (end && *end == ' ')
        ++end;
    // Leading and trailing spaces are allowed, nothing else: "  42 " gives 42. For unsigned values
    // a minus sign fails, as does 4294967296; failures return 0 with translated FALSE.
    bool ok = end != p && end && !*end && errno == 0 && (is_signed || *p != '-') &&
              (is_signed ? value >= INT32_MIN && value <= INT32_MAX : value >= 0 && value <= UINT32_MAX);
    if (!ok)
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    // Every existing ID in the range is set checked or unchecked; missing IDs are skipped, and the
    // result is always TRUE.
    for (int id = first; id <= last; ++id)
        if (HWND control = GetDlgItem(dialog, id))
            SendMessage(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wparam, lparam) : 0;
}

} // namespace win
