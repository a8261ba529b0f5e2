// The property sheet: its layout, the pages made on first showing, the PSN_ notifications of OK,
// Cancel and Apply, its keyboard handling and its modal loop.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/user/Frame.h>
#include <platform/user/PropertySheet.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace win {

namespace {

// Measured in the sheet's client pixels, because Child passes these values straight to
// CreateWindowEx.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr const char* kStateProperty = "zunt.property-sheet";
// Set on a modeless sheet, whose window frees the sheet's state when it goes.
constexpr const char* kOwnedProperty = "zunt.property-sheet-owned";

// The record is copied from the caller's array. hwnd stays null until the page is first shown, and
// changed, set by PSM_CHANGED and PSM_UNCHANGED, decides whether Apply is enabled.
struct Page {
    PROPSHEETPAGE record{};
    const DIALOGTEMPLATE* dialog = nullptr;
    std::string title;
    HWND hwnd = nullptr;
    bool changed = false;
};

// current stays -1 until a page has been shown, and SheetProc ignores messages until then. ended
// is set by End and stops RunModal. applied makes Cancel report 1 once an Apply has succeeded.
struct Sheet {
    PROPSHEETHEADER header{};
    std::vector<Page> pages;
    int current = -1;
    RECT page_area{};
    bool ended = false;
    bool applied = false;
    INT_PTR result = 0;
    HWND tabs = nullptr;
    HWND modal_owner = nullptr; // disabled while the sheet runs modally
};

// Returns null before OnInit stores the state and after WM_NCDESTROY removes it.
Sheet* SheetOf(HWND sheet) { return static_cast<Sheet*>(GetProp(sheet, kStateProperty)); }

// For PSN_KILLACTIVE and PSN_QUERYCANCEL, the callers treat a nonzero answer from the page as a
// refusal.
LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM param = 0)
{
    PSHNOTIFY notice{{sheet, 0, code}, param};
    return SendMessage(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int id, RECT r)
{
    HWND control = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  nullptr, nullptr);
    // Each control gets the sheet's font so that it matches the dialog.
    SendMessage(control, WM_SETFONT, SendMessage(parent, WM_GETFONT, 0, 0), FALSE);
    return control;
}

// Makes the page the first time it is shown; false when its template does not parse or its
// callback refuses it.
bool MakePage(HWND sheet, Sheet& state, Page& page)
{
    // A page that already exists is reused without calling its callback again.
    if (page.hwnd)
        return true;
    if ((page.record.dwFlags & PSP_USECALLBACK) && page.record.pfnCallback &&
        !page.record.pfnCallback(nullptr, PSPCB_CREATE, &page.record))
        return false;
    // A page is a child of the sheet whatever its template says.
    DIALOGTEMPLATE child = *page.dialog;
    child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | WS_SYSMENU | WS_THICKFRAME)) |
                  WS_CHILD | DS_CONTROL;
    // The caption and position are dropped because SetWindowPos below places the page over
    // page_area.
    child.caption = nullptr;
    child.x = child.y = 0;
    HWND hwnd = CreateDialogIndirectParam(page.record.hInstance, &child, sheet, page.record.pfnDlgProc,
                                          reinterpret_cast<LPARAM>(&page.record));
    if (!hwnd)
        return false;
    page.hwnd = hwnd;
    // The page is sized to the shared page area and stays hidden, since WS_VISIBLE was stripped,
    // until ShowPage shows it.
    SetWindowPos(hwnd, HWND_TOP, state.page_area.left, state.page_area.top, state.page_area.right - state.page_area.left,
                 state.page_area.bottom - state.page_area.top, SWP_NOACTIVATE);
    return true;
}

// Shows page index: the current one must let go first (PSN_KILLACTIVE), and the new one is made
// when it has never been shown.
bool ShowPage(HWND sheet, Sheet& state, int index, bool ask_current = true)
{
    if (index < 0 || index >= static_cast<int>(state.pages.size()))
        return false;
    // Choosing the current page again sends no notices.
    if (index == state.current)
        return true;
    Page* old = state.current >= 0 ? &state.pages[state.current] : nullptr;
    // ask_current is false when the page has already been asked, at TCN_SELCHANGING, or when
    // ApplyPages jumps to a page that refused.
    if (ask_current && old && old->hwnd && Notify(sheet, old->hwnd, PSN_KILLACTIVE))
        return false;
    Page& page = state.pages[index];
    if (!MakePage(sheet, state, page))
        return false;
    Notify(sheet, page.hwnd, PSN_SETACTIVE);
    ShowWindow(page.hwnd, SW_SHOWNA);
    if (old && old->hwnd)
        ShowWindow(old->hwnd, SW_HIDE);
    state.current = index;
    // Keeps the tab strip in step when the page changes through a key or a message rather than a
    // click.
    SendMessage(state.tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    return true;
}

void UpdateApply(HWND sheet, Sheet& state)
{
    bool any = std::any_of(state.pages.begin(), state.pages.end(), [](const Page& p) { return p.changed; });
    // Apply is enabled only while some page is marked changed. The call does nothing when
    // PSH_NOAPPLYNOW left no Apply button.
    if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW))
        EnableWindow(apply, any ? TRUE : FALSE);
}

// Applies every page that exists, the current one asked to let go first. False when a page
// refused; it is then shown (PSNRET_INVALID) or the sheet stays where it is.
bool ApplyPages(HWND sheet, Sheet& state, bool ok)
{
    Page& current = state.pages[state.current];
    if (current.hwnd && Notify(sheet, current.hwnd, PSN_KILLACTIVE))
        return false;
    // Pages that were never shown are skipped and get no PSN_APPLY. Checking stops at the first
    // refusal, so pages before it have already applied and every changed flag is kept.
    for (size_t i = 0; i < state.pages.size(); ++i) {
        Page& page = state.pages[i];
        if (!page.hwnd)
            continue;
        LRESULT answer = Notify(sheet, page.hwnd, PSN_APPLY, ok ? TRUE : FALSE);
        if (answer == PSNRET_INVALID)
            ShowPage(sheet, state, static_cast<int>(i), false);
        if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE)
            return false;
    }
    // Changed flags are cleared only once every existing page has accepted.
    for (Page& page : state.pages)
        page.changed = false;
    state.applied = true;
    UpdateApply(sheet, state);
    return true;
}

void End(HWND sheet, Sheet& state, INT_PTR result)
{
    state.ended = true;
    state.result = result;
    // The owner is enabled before the sheet hides, so that the activation goes back to it.
    if (HWND owner = std::exchange(state.modal_owner, nullptr); owner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    // The sheet is hidden, not destroyed. A modal sheet is destroyed by PropertySheet, and a
    // modeless one stays until its owner destroys it.
    ShowWindow(sheet, SW_HIDE);
}

void Cancel(HWND sheet, Sheet& state)
{
    Page& current = state.pages[state.current];
    // Only the current page is asked. A nonzero answer keeps the sheet open, and in that case no
    // page gets PSN_RESET.
    if (current.hwnd && Notify(sheet, current.hwnd, PSN_QUERYCANCEL))
        return;
    for (Page& page : state.pages)
        if (page.hwnd)
            Notify(sheet, page.hwnd, PSN_RESET);
    // Cancelling after a successful Apply still returns 1.
    End(sheet, state, state.applied ? 1 : 0);
}

// The page area is the widest and tallest page; the tab strip goes around it and the buttons
// below, right-aligned. Returns the client size.
SIZE Layout(HWND sheet, Sheet& state)
{
    SIZE page{0, 0};
    for (const Page& p : state.pages) {
        // Every page is sized to the largest client size among all the templates, not only those
        // already made.
        SIZE size = user::DialogClientSize(p.dialog);
        page.cx = std::max(page.cx, size.cx);
        page.cy = std::max(page.cy, size.cy);
    }
    // The tab control says how far its row and border reach around the page area.
    RECT strip{0, 0, page.cx, page.cy};
    state.tabs = Child(sheet, WC_TABCONTROL, "", WS_TABSTOP | WS_CLIPSIBLINGS, kSheetTabControlId, strip);
    for (size_t i = 0; i < state.pages.size(); ++i) {
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(state.pages[i].title.c_str());
        SendMessage(state.tabs, TCM_INSERTITEM, i, reinterpret_cast<LPARAM>(&item));
    }
    // TRUE grows the rectangle from a display area to the whole control. The offset then puts the
    // control's top-left corner at the margin.
    SendMessage(state.tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&strip));
    OffsetRect(&strip, kMargin - strip.left, kMargin - strip.top);
    SetWindowPos(state.tabs, nullptr, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    state.page_area = strip;
    // FALSE shrinks the rectangle back to the display area, now in sheet coordinates, which is
    // where the pages go.
    SendMessage(state.tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&state.page_area));
    struct Button {
        int id;
        const char* text;
        bool shown;
    } buttons[] = {{IDOK, "확인", true},
                   {IDCANCEL, "취소", true},
                   {ID_APPLY_NOW, "적용(&A)", !(state.header.dwFlags & PSH_NOAPPLYNOW)},
                   {IDHELP, "도움말", (state.header.dwFlags & PSH_HASHELP) != 0}};
    int count = static_cast<int>(std::count_if(std::begin(buttons), std::end(buttons), [](const Button& b) { return b.shown; }));
    // The client width is the larger of the strip plus a margin and the button row. The row is
    // right-aligned: with a strip ending at 400 and three buttons, width is 407 and x is 407 - 7 -
    // 225 - 12 = 163, so the last button ends at 400.
    int width = std::max<int>(strip.right + kMargin, kMargin + count * (kButtonWidth + kButtonGap));
    int x = width - kMargin - count * kButtonWidth - (count - 1) * kButtonGap;
    int y = strip.bottom + kMargin;
    for (const Button& b : buttons) {
        if (!b.shown)
            continue;
        HWND button = Child(sheet, WC_BUTTON, b.text, WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), b.id,
                            {x, y, x + kButtonWidth, y + kButtonHeight});
        // Apply starts disabled until a page sends PSM_CHANGED.
        if (b.id == ID_APPLY_NOW)
            EnableWindow(button, FALSE);
        x += kButtonWidth + kButtonGap;
    }
    // Makes OK the default button.
    SendMessage(sheet, DM_SETDEFID, IDOK, 0);
    return {width, y + kButtonHeight + kMargin};
}

void Centre(HWND sheet, SIZE client)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(sheet, GWL_STYLE));
    DWORD ex_style = static_cast<DWORD>(GetWindowLong(sheet, GWL_EXSTYLE));
    RECT frame{0, 0, client.cx, client.cy};
    // Converts the client size into a frame size using the sheet's styles.
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT over = desktop::WorkArea();
    if (HWND owner = GetWindow(sheet, GW_OWNER); owner && IsWindowVisible(owner))
        GetWindowRect(owner, &over);
    RECT work = desktop::WorkArea();
    // The sheet is centred over a visible owner, or over the work area otherwise, then kept inside
    // the work area. The max keeps the upper bound at or above the lower one, so a sheet larger
    // than the work area is pinned at its top-left corner.
    int x = std::clamp<int>((over.left + over.right - width) / 2, work.left, std::max<int>(work.left, work.right - width));
    int y = std::clamp<int>((over.top + over.bottom - height) / 2, work.top, std::max<int>(work.top, work.bottom - height));
    SetWindowPos(sheet, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int PageIndexOf(const Sheet& state, HWND page)
{
    for (size_t i = 0; i < state.pages.size(); ++i)
        if (state.pages[i].hwnd == page)
            return static_cast<int>(i);
    return -1;
}

BOOL OnInit(HWND sheet, Sheet* state)
{
    // The state is stored first so that SheetOf works for messages sent during layout and page
    // creation.
    SetProp(sheet, kStateProperty, state);
    Centre(sheet, Layout(sheet, *state));
    if (!ShowPage(sheet, *state, static_cast<int>(state->header.nStartPage))) {
        // End sets ended, which PropertySheet checks after creation to report the failure.
        End(sheet, *state, -1);
        return FALSE;
    }
    if ((state->header.dwFlags & PSH_USECALLBACK) && state->header.pfnCallback)
        state->header.pfnCallback(sheet, PSCB_INITIALIZED, 0);
    if (IsWindow(state->tabs))
        SetFocus(state->tabs);
    // FALSE because the focus was already set on the tab strip.
    return FALSE;
}

void OnCommand(HWND sheet, Sheet& state, int id)
{
    switch (id) {
    case IDOK:
        // OK ends the sheet with 1 only after every existing page accepts PSN_APPLY; otherwise the
        // sheet stays open.
        if (ApplyPages(sheet, state, true))
            End(sheet, state, 1);
        break;
    case IDCANCEL:
        Cancel(sheet, state);
        break;
    case ID_APPLY_NOW:
        ApplyPages(sheet, state, false);
        break;
    case IDHELP:
        // Help is sent only to the current page.
        if (HWND page = state.pages[state.current].hwnd)
            Notify(sheet, page, PSN_HELP);
        break;
    default:
        break;
    }
}

// The answer to a tab strip's notice: TCN_SELCHANGING is refused while the current page holds on.
LRESULT OnTabsNotify(HWND sheet, Sheet& state, const NMHDR& notice)
{
    if (notice.code == TCN_SELCHANGING) {
        Page& page = state.pages[state.current];
        return page.hwnd && Notify(sheet, page.hwnd, PSN_KILLACTIVE) ? TRUE : FALSE;
    }
    if (notice.code == TCN_SELCHANGE) {
        int chosen = static_cast<int>(SendMessage(state.tabs, TCM_GETCURSEL, 0, 0));
        // ask_current is false because the page already answered at TCN_SELCHANGING. If the chosen
        // page cannot be made, the strip goes back to the current tab.
        if (!ShowPage(sheet, state, chosen, false))
            SendMessage(state.tabs, TCM_SETCURSEL, static_cast<WPARAM>(state.current), 0);
    }
    return 0;
}

bool PressButton(HWND sheet, WPARAM which)
{
    int id = which == PSBTN_OK ? IDOK : which == PSBTN_CANCEL ? IDCANCEL : which == PSBTN_APPLYNOW ? ID_APPLY_NOW
             : which == PSBTN_HELP                          ? IDHELP
                                                            : 0;
    HWND button = id ? GetDlgItem(sheet, id) : nullptr;
    // A missing or disabled button is not pressed, for example Apply while nothing has changed, or
    // OK after PSM_CANCELTOCLOSE.
    if (!button || !IsWindowEnabled(button))
        return false;
    user::ClickButton(button);
    return true;
}

// The answer to a PSM_ message, kept in DWLP_MSGRESULT by the caller.
LRESULT OnSheetMessage(HWND sheet, Sheet& state, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case PSM_SETCURSEL:
        // Unlike a tab click, this asks the current page to let go before switching.
        return ShowPage(sheet, state, static_cast<int>(wparam)) ? TRUE : FALSE;
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
        // wparam is the page's window; a page that has not been made is not found by its window.
        int index = PageIndexOf(state, reinterpret_cast<HWND>(wparam));
        if (index < 0)
            return FALSE;
        state.pages[index].changed = message == PSM_CHANGED;
        UpdateApply(sheet, state);
        return TRUE;
    }
    case PSM_CANCELTOCLOSE:
        // Only the label changes; the button still goes through Cancel.
        SetDlgItemText(sheet, IDCANCEL, "닫기");
        if (HWND ok = GetDlgItem(sheet, IDOK))
            EnableWindow(ok, FALSE);
        return TRUE;
    case PSM_APPLY:
        return ApplyPages(sheet, state, false) ? TRUE : FALSE;
    case PSM_SETTITLE:
        return SetWindowText(sheet, reinterpret_cast<LPCSTR>(lparam));
    case PSM_PRESSBUTTON:
        return PressButton(sheet, wparam) ? TRUE : FALSE;
    case PSM_GETTABCONTROL:
        return reinterpret_cast<LRESULT>(state.tabs);
    case PSM_ISDIALOGMESSAGE:
        return IsPropertySheetMessage(sheet, reinterpret_cast<MSG*>(lparam));
    case PSM_GETCURRENTPAGEHWND: // none once the sheet has ended, which tells a modeless sheet's owner
        return state.ended ? 0 : reinterpret_cast<LRESULT>(state.pages[state.current].hwnd);
    case PSM_INDEXTOHWND:
        // wparam is unsigned, so a negative index arrives as a huge value and gets 0.
        return wparam < state.pages.size() ? reinterpret_cast<LRESULT>(state.pages[wparam].hwnd) : 0;
    default:
        return 0;
    }
}

// Declared ahead because WM_NCDESTROY in SheetProc releases the pages.
void ReleasePages(Sheet& state);

INT_PTR SheetProc(HWND sheet, UINT message, WPARAM wparam, LPARAM lparam)
{
    // WM_INITDIALOG carries the Sheet passed to CreateDialogIndirectParam. Until a page is
    // showing, every other message returns FALSE.
    if (message == WM_INITDIALOG)
        return OnInit(sheet, reinterpret_cast<Sheet*>(lparam));
    Sheet* state = SheetOf(sheet);
    if (!state || state->current < 0)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        OnCommand(sheet, *state, LOWORD(wparam));
        return TRUE;
    case WM_NOTIFY: {
        const auto* notice = reinterpret_cast<const NMHDR*>(lparam);
        // Only notices from the tab strip are handled; notices from other windows are left to the
        // default handling.
        if (!notice || notice->hwndFrom != state->tabs)
            return FALSE;
        SetWindowLongPtr(sheet, DWLP_MSGRESULT, OnTabsNotify(sheet, *state, *notice));
        return TRUE;
    }
    case WM_NCDESTROY:
        RemoveProp(sheet, kStateProperty);
        // Only a modeless sheet has the owned property. For a modal sheet, PropertySheet still
        // holds the state, releases the pages and frees it.
        if (RemoveProp(sheet, kOwnedProperty)) {
            ReleasePages(*state);
            delete state;
        }
        return FALSE;
    default:
        // Covers every message value from PSM_SETCURSEL to PSM_INDEXTOHWND inclusive.
        if (message >= PSM_SETCURSEL && message <= PSM_INDEXTOHWND) {
            SetWindowLongPtr(sheet, DWLP_MSGRESULT, OnSheetMessage(sheet, *state, message, wparam, lparam));
            return TRUE;
        }
        return FALSE;
    }
}

// The sheet's pages with their templates and titles; false (last error set) when one fails.
bool ReadPages(const PROPSHEETHEADER& header, Sheet& state)
{
    // The page array must be present, with between 1 and kPropertySheetMaxPages pages, and the
    // start page must be one of them. For example, nStartPage 3 with three pages is rejected.
    if (!header.ppsp || header.nPages == 0 || header.nPages > kPropertySheetMaxPages || header.nStartPage >= header.nPages) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    for (UINT i = 0; i < header.nPages; ++i) {
        Page page;
        page.record = header.ppsp[i];
        page.dialog = (page.record.dwFlags & PSP_DLGINDIRECT)
                          ? page.record.pResource
                          : user::FindDialogTemplate(page.record.hInstance, page.record.pszTemplate);
        // A template is rejected when its mark does not match or its client width is zero.
        if (!page.dialog || page.dialog->mark != kDialogTemplateMark || !user::DialogClientSize(page.dialog).cx) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return false;
        }
        const char* title = (page.record.dwFlags & PSP_USETITLE) ? page.record.pszTitle : page.dialog->caption;
        page.title = title ? title : "";
        state.pages.push_back(std::move(page));
    }
    return true;
}

void ReleasePages(Sheet& state)
{
    // Every page with a callback gets PSPCB_RELEASE, whether or not it was ever made.
    for (Page& page : state.pages)
        if ((page.record.dwFlags & PSP_USECALLBACK) && page.record.pfnCallback)
            page.record.pfnCallback(nullptr, PSPCB_RELEASE, &page.record);
}

void RunModal(HWND sheet, Sheet& state)
{
    MSG msg;
    // The loop stops when the window is gone, when End has set ended, or when NextModalMessage
    // returns false.
    while (IsWindow(sheet) && user::NextModalMessage(&msg, [&] { return state.ended; })) {
        if (msg.message == WM_QUIT) {
            // WM_QUIT is posted again so that the enclosing loop also ends, and the sheet reports
            // 0.
            PostQuitMessage(static_cast<int>(msg.wParam));
            state.result = 0;
            break;
        }
        // IsPropertySheetMessage dispatches everything aimed at the sheet or its children; only
        // other windows' messages are dispatched here.
        if (!IsPropertySheetMessage(sheet, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// Windows that Tab visits in a sheet: the tab strip, the current page's tab stops, then the
// sheet's other controls, each in the order it was made.
std::vector<HWND> TabOrder(HWND sheet, const Sheet& state)
{
    std::vector<HWND> order;
    auto add = [&](HWND hwnd) {
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            order.push_back(hwnd);
    };
    add(state.tabs);
    if (HWND page = state.pages[state.current].hwnd)
        for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            add(c);
    for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != state.tabs && PageIndexOf(state, c) < 0)
            add(c);
    // by_age compares handle values.
    auto by_age = [](HWND a, HWND b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); };
    // Sorting starts at the second entry so the tab strip stays first. The current page's controls
    // come before the sheet's own, and each group is ordered by handle value.
    std::stable_sort(order.begin() + 1, order.end(), [&](HWND a, HWND b) {
        bool a_page = GetParent(a) != sheet, b_page = GetParent(b) != sheet;
        return a_page != b_page ? a_page : by_age(a, b);
    });
    return order;
}

void Tab(HWND sheet, const Sheet& state, bool back)
{
    auto order = TabOrder(sheet, state);
    if (order.empty())
        return;
    HWND focus = GetFocus();
    // Climbs from the focus to the nearest listed ancestor, so focus inside a compound control
    // counts as that control. The climb stops at the sheet.
    while (focus && std::find(order.begin(), order.end(), focus) == order.end() && focus != sheet)
        focus = GetParent(focus);
    auto at = std::find(order.begin(), order.end(), focus);
    int n = static_cast<int>(order.size());
    // The index wraps both ways; with 5 entries, going back from 0 gives ((0 - 1) % 5 + 5) % 5 =
    // 4. When the focus is not in the list, forward starts at the first entry and back at the
    // last.
    int i = at == order.end() ? (back ? n - 1 : 0) : ((static_cast<int>(at - order.begin()) + (back ? -1 : 1)) % n + n) % n;
    SetFocus(order[i]);
}

} // namespace

BOOL IsPropertySheetMessage(HWND sheet, MSG* msg)
{
    Sheet* state = sheet ? SheetOf(sheet) : nullptr;
    // Messages for windows outside the sheet are left to the caller. Every other message is
    // consumed here, either by the key handling or by dispatching it below.
    if (!state || !msg || state->current < 0 || (msg->hwnd != sheet && !IsChild(sheet, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        int vk = static_cast<int>(msg->wParam);
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // The window the key is aimed at decides, through its dialog code, which keys it keeps for
        // itself.
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        int pages = static_cast<int>(state->pages.size());
        if (ctrl && (vk == VK_TAB || vk == VK_NEXT || vk == VK_PRIOR)) {
            bool back = vk == VK_PRIOR || (vk == VK_TAB && GetKeyState(VK_SHIFT) < 0);
            // Ctrl+Tab and Ctrl+PageDown go forward; Ctrl+Shift+Tab and Ctrl+PageUp go back,
            // wrapping around. With 4 pages, going back from 0 gives (0 + 3) % 4 = 3. The current
            // page may refuse to let go.
            ShowPage(sheet, *state, (state->current + (back ? pages - 1 : 1)) % pages);
            return TRUE;
        }
        // A control that wants all keys gets Tab, Enter and Escape itself.
        if (!(code & DLGC_WANTALLKEYS)) {
            if (vk == VK_TAB && !(code & DLGC_WANTTAB)) {
                Tab(sheet, *state, GetKeyState(VK_SHIFT) < 0);
                return TRUE;
            }
            if (vk == VK_RETURN || vk == VK_ESCAPE) {
                // Enter and Escape go through the buttons, so Enter does nothing once OK is
                // disabled.
                PressButton(sheet, vk == VK_RETURN ? PSBTN_OK : PSBTN_CANCEL);
                return TRUE;
            }
        }
        // Arrows and the rest go to the page's own dialog manager when the focus is inside it.
        if (HWND page = state->pages[state->current].hwnd; page && IsChild(page, msg->hwnd))
            return IsDialogMessage(page, msg);
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

INT_PTR PropertySheet(const PROPSHEETHEADER* header)
{
    if (!header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A modeless sheet returns its window, or 0 on failure. A modal sheet returns its result, or
    // -1 on failure.
    bool modeless = (header->dwFlags & PSH_MODELESS) != 0;
    auto state = std::make_unique<Sheet>();
    state->header = *header;
    if (!ReadPages(*header, *state))
        return modeless ? 0 : -1;
    user::RegisterSystemClasses();
    // The size here is replaced by Centre during WM_INITDIALOG.
    static const DIALOGTEMPLATE kSheet{kDialogTemplateMark, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0,
                                       100, 50, nullptr, "MS Shell Dlg", 8, nullptr, 0};
    // The sheet is owned by the top-level window of hwndParent.
    HWND owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
    HWND sheet = CreateDialogIndirectParam(header->hInstance, &kSheet, owner, SheetProc,
                                           reinterpret_cast<LPARAM>(state.get()));
    // If ended is already set right after creation, OnInit could not show the start page.
    if (!sheet || state->ended) {
        if (sheet)
            DestroyWindow(sheet);
        ReleasePages(*state);
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return modeless ? 0 : -1;
    }
    SetWindowText(sheet, header->pszCaption ? header->pszCaption : "");
    if (modeless) {
        // The window owns the state from here on; it goes with the window.
        Sheet* kept = state.release();
        SetProp(sheet, kOwnedProperty, kept);
        ShowWindow(sheet, SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR>(sheet);
    }
    // EnableWindow returns FALSE when the owner was enabled before. Only then is it disabled,
    // recorded so End can re-enable it, and enabled again here; an owner that was already disabled
    // stays disabled.
    bool disabled = owner && EnableWindow(owner, FALSE) == FALSE;
    if (disabled)
        state->modal_owner = owner;
    ShowWindow(sheet, SW_SHOWNORMAL);
    RunModal(sheet, *state);
    if (disabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(sheet))
        DestroyWindow(sheet);
    ReleasePages(*state);
    // The result is 1 after OK, 1 or 0 after Cancel depending on earlier Applies, and 0 after
    // WM_QUIT.
    return state->result;
}

} // namespace win
