// Combo boxes, drop-down (an edit with a list) and drop-down list (a field with a list): the list
// drops into a popup of its own below the field, follows the mouse and the arrows, and ends with
// a click or Enter (CBN_SELENDOK) or a click elsewhere or Escape (CBN_SELENDCANCEL).
//
// As on Windows, the height a combo box is created with is that of the field and its dropped list
// together; the window keeps the field's height.

#include "ItemList.h"
#include "UserInternal.h"

#include <algorithm>

namespace win::user {

namespace {

constexpr int kButtonWidth = 16;
constexpr int kEditId = 1001;

struct Combo {
    ItemList list;
    int row_height = 0;
    int drop_height = 0;
    HWND edit = nullptr;
    HWND popup = nullptr;
    int chosen_before = -1; // the selection when the list dropped, back again on a cancel
    bool focused = false;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool IsDropDownList(HWND hwnd) { return (StyleOf(hwnd) & 3) == CBS_DROPDOWNLIST; }

int FieldHeight(const Combo& c) { return c.row_height + 6; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void ShowChoice(HWND hwnd, Combo& c)
{
    std::string text = c.list.Valid(c.list.current) ? c.list.items[static_cast<size_t>(c.list.current)].text : "";
    if (c.edit) {
        SetWindowText(c.edit, text.c_str());
        SendMessage(c.edit, EM_SETSEL, 0, -1);
    } else if (auto w = LocalWindow(hwnd)) {
        // The choice is the combo box's text, which other programs read from the session.
        user::SetTitle(*w, text);
        desktop::UpdateTitle(hwnd, text);
    }
    Redraw(hwnd);
    if (c.popup)
        InvalidateRect(c.popup, nullptr, TRUE);
}

void KeepInView(Combo& c)
{
    int rows = kComboDropItems;
    if (c.list.current >= 0 && c.list.current < c.list.top)
        c.list.top = c.list.current;
    else if (c.list.current >= c.list.top + rows)
        c.list.top = c.list.current - rows + 1;
}

void Drop(HWND hwnd, Combo& c)
{
    if (c.popup || !IsWindowEnabled(hwnd))
        return;
    NotifyParent(hwnd, CBN_DROPDOWN);
    RECT field;
    GetWindowRect(hwnd, &field);
    int rows = std::clamp(c.list.Count(), 1, kComboDropItems);
    int height = std::max(rows * c.row_height, c.drop_height) + 2;
    height = std::min(height, kComboDropItems * c.row_height + 2);
    c.chosen_before = c.list.current;
    KeepInView(c);
    c.popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kComboListClass, "",
                             WS_POPUP | WS_BORDER, field.left, field.bottom, field.right - field.left, height,
                             GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, hwnd);
    if (!c.popup)
        return;
    SetWindowPos(c.popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetCapture(c.popup);
    Redraw(hwnd);
}

// Closes the dropped list: ok keeps the item the list shows, otherwise the one before.
void CloseUp(HWND hwnd, Combo& c, bool ok)
{
    if (!c.popup)
        return;
    HWND popup = c.popup;
    c.popup = nullptr;
    if (GetCapture() == popup)
        ReleaseCapture();
    DestroyWindow(popup);
    if (!ok && c.list.current != c.chosen_before) {
        c.list.current = c.chosen_before;
        ShowChoice(hwnd, c);
    }
    NotifyParent(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    NotifyParent(hwnd, CBN_CLOSEUP);
    Redraw(hwnd);
}

// The user moved the selection: the field shows it and the parent hears CBN_SELCHANGE.
void Choose(HWND hwnd, Combo& c, int index)
{
    if (c.list.Count() == 0)
        return;
    index = std::clamp(index, 0, c.list.Count() - 1);
    if (index == c.list.current)
        return;
    c.list.current = index;
    KeepInView(c);
    ShowChoice(hwnd, c);
    NotifyParent(hwnd, CBN_SELCHANGE);
}

void DrawArrow(HDC hdc, RECT box, bool pushed)
{
    if (pushed) {
        FrameRect(hdc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT inner = box;
        InflateRect(&inner, -1, -1);
        FillRect(hdc, &inner, GetSysColorBrush(COLOR_BTNFACE));
    } else {
        DrawEdge(hdc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    int cx = (box.left + box.right) / 2 + (pushed ? 1 : 0), cy = (box.top + box.bottom) / 2 - 1 + (pushed ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        RECT row{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i};
        FillRect(hdc, &row, GetSysColorBrush(COLOR_BTNTEXT));
    }
}

void Paint(HWND hwnd, Combo& c)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH background = ParentColours(hwnd, hdc, IsDropDownList(hwnd) ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
    RECT frame = r;
    DrawEdge(hdc, &frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(hdc, &frame, IsWindowEnabled(hwnd) ? background : GetSysColorBrush(COLOR_BTNFACE));
    RECT button{frame.right - kButtonWidth, frame.top, frame.right, frame.bottom};
    DrawArrow(hdc, button, c.popup != nullptr);
    if (!c.edit) {
        RECT field{frame.left + 1, frame.top + 1, button.left - 1, frame.bottom - 1};
        bool highlight = c.focused && !c.popup;
        COLORREF colour = GetTextColor(hdc);
        if (highlight) {
            FillRect(hdc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        if (c.list.Valid(c.list.current)) {
            RECT text = field;
            text.left += 2;
            ControlText(hwnd, hdc, c.list.items[static_cast<size_t>(c.list.current)].text, text,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, IsWindowEnabled(hwnd));
        }
        SetTextColor(hdc, colour);
        if (highlight)
            DrawFocusRect(hdc, &field);
    }
    EndPaint(hwnd, &paint);
}

bool OnKey(HWND hwnd, Combo& c, WPARAM key)
{
    bool alt = GetKeyState(VK_MENU) < 0;
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (c.popup)
            CloseUp(hwnd, c, true);
        else
            Drop(hwnd, c);
        return true;
    }
    if (c.popup && (key == VK_RETURN || key == VK_ESCAPE)) {
        CloseUp(hwnd, c, key == VK_RETURN);
        return true;
    }
    int at = c.list.current;
    switch (key) {
    case VK_UP:
        Choose(hwnd, c, at - 1);
        return true;
    case VK_DOWN:
        Choose(hwnd, c, at + 1);
        return true;
    case VK_HOME:
        Choose(hwnd, c, 0);
        return true;
    case VK_END:
        Choose(hwnd, c, c.list.Count() - 1);
        return true;
    default:
        return false;
    }
}

void MakeEdit(HWND hwnd, Combo& c)
{
    RECT r;
    GetClientRect(hwnd, &r);
    c.edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                            r.right - 6 - kButtonWidth, r.bottom - 6, hwnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), nullptr, nullptr);
}

std::string CurrentText(const Combo& c)
{
    if (c.edit)
        return WholeWindowText(c.edit);
    return c.list.Valid(c.list.current) ? c.list.items[static_cast<size_t>(c.list.current)].text : "";
}

LRESULT SetCurrent(HWND hwnd, Combo& c, int index)
{
    c.list.current = c.list.Valid(index) ? index : -1;
    KeepInView(c);
    ShowChoice(hwnd, c);
    return c.list.current == -1 ? CB_ERR : c.list.current;
}

// The message handlers, in the order of the dispatch below; each takes its message's arguments
// decoded.

// The window keeps the field's height; the rest of the height asked for is the dropped list's.
void OnCreate(HWND hwnd, Combo& c, const CREATESTRUCT& cs)
{
    c.list.sorted = StyleOf(hwnd) & CBS_SORT;
    c.list.has_strings = !(StyleOf(hwnd) & CBS_OWNERDRAWFIXED) || (StyleOf(hwnd) & CBS_HASSTRINGS);
    c.row_height = RowHeight(hwnd);
    c.drop_height = std::max(0, cs.cy - FieldHeight(c));
    SetWindowPos(hwnd, nullptr, 0, 0, cs.cx, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!IsDropDownList(hwnd))
        MakeEdit(hwnd, c);
}

// The field takes the font's height, and the edit the font.
void OnSetFont(HWND hwnd, Combo& c, WPARAM font, LPARAM redraw)
{
    c.row_height = RowHeight(hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (c.edit) {
        SendMessage(c.edit, WM_SETFONT, font, redraw);
        MoveWindow(c.edit, 3, 3, r.right - r.left - 6 - kButtonWidth, FieldHeight(c) - 6, TRUE);
    }
}

// While the list is dropped, Enter and Escape are the combo box's, not the dialog's.
LRESULT OnGetDlgCode(const Combo& c, const MSG* msg)
{
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (c.popup && msg && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTALLKEYS;
    return code;
}

void OnButtonDown(HWND hwnd, Combo& c)
{
    SetFocus(hwnd);
    if (c.popup)
        CloseUp(hwnd, c, false);
    else
        Drop(hwnd, c);
}

void OnSetFocus(HWND hwnd, Combo& c)
{
    c.focused = true;
    if (c.edit) {
        SetFocus(c.edit);
        SendMessage(c.edit, EM_SETSEL, 0, -1);
    }
    Redraw(hwnd);
    NotifyParent(hwnd, CBN_SETFOCUS);
}

// Focus going to the combo box's own edit stays the combo box's.
void OnKillFocus(HWND hwnd, Combo& c, HWND to)
{
    if (c.edit && to == c.edit)
        return;
    c.focused = false;
    CloseUp(hwnd, c, false);
    Redraw(hwnd);
    NotifyParent(hwnd, CBN_KILLFOCUS);
}

// The edit's own news, passed on as the combo box's.
void OnCommand(HWND hwnd, Combo& c, WORD code, HWND from)
{
    if (from != c.edit || !c.edit)
        return;
    if (code == EN_CHANGE) {
        NotifyParent(hwnd, CBN_EDITCHANGE);
    } else if (code == EN_KILLFOCUS && GetFocus() != hwnd) {
        c.focused = false;
        CloseUp(hwnd, c, false);
        NotifyParent(hwnd, CBN_KILLFOCUS);
    }
}

LRESULT OnSetText(const Combo& c, WPARAM wparam, LPARAM text)
{
    return c.edit ? SendMessage(c.edit, WM_SETTEXT, wparam, text) : CB_ERR;
}

void OnEnable(HWND hwnd, Combo& c, bool enabled)
{
    if (c.edit)
        EnableWindow(c.edit, enabled ? TRUE : FALSE);
    Redraw(hwnd);
}

LRESULT OnResetContent(HWND hwnd, Combo& c)
{
    c.list.Reset();
    ShowChoice(hwnd, c);
    return CB_OKAY;
}

// The answer is the index chosen, CB_ERR when no item begins so.
LRESULT OnSelectString(HWND hwnd, Combo& c, int after, const char* text)
{
    LRESULT found = c.list.Find(after, text, false);
    return found == CB_ERR ? CB_ERR : SetCurrent(hwnd, c, static_cast<int>(found));
}

BOOL OnShowDropDown(HWND hwnd, Combo& c, bool show)
{
    if (show)
        Drop(hwnd, c);
    else
        CloseUp(hwnd, c, false);
    return TRUE;
}

// The edit answers the edit's messages; a drop-down list has none, and answers CB_ERR.
LRESULT OnLimitText(const Combo& c, WPARAM limit)
{
    return c.edit ? (SendMessage(c.edit, EM_LIMITTEXT, limit, 0), TRUE) : CB_ERR;
}

LRESULT OnGetEditSel(const Combo& c, WPARAM start, LPARAM end)
{
    return c.edit ? SendMessage(c.edit, EM_GETSEL, start, end) : CB_ERR;
}

LRESULT OnSetEditSel(const Combo& c, short start, short end)
{
    if (!c.edit)
        return CB_ERR;
    SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    return TRUE;
}

LRESULT Handle(HWND hwnd, Combo& c, UINT message, WPARAM wparam, LPARAM lparam)
{
    int index = static_cast<int>(wparam);
    auto text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case WM_CREATE:          // void OnCreate(hwnd, c, const CREATESTRUCT&)
        OnCreate(hwnd, c, *reinterpret_cast<const CREATESTRUCT*>(lparam));
        return 0;
    case WM_SETFONT:         // void OnSetFont(hwnd, c, WPARAM font, LPARAM redraw)
        OnSetFont(hwnd, c, wparam, lparam);
        return 0;
    case WM_PAINT:           // void Paint(hwnd, c)
        Paint(hwnd, c);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:      // LRESULT OnGetDlgCode(c, const MSG*)
        return OnGetDlgCode(c, reinterpret_cast<const MSG*>(lparam));
    case WM_LBUTTONDOWN:     // void OnButtonDown(hwnd, c)
    case WM_LBUTTONDBLCLK:
        OnButtonDown(hwnd, c);
        return 0;
    case WM_KEYDOWN:         // bool OnKey(hwnd, c, WPARAM key)
        OnKey(hwnd, c, wparam);
        return 0;
    case WM_SETFOCUS:        // void OnSetFocus(hwnd, c)
        OnSetFocus(hwnd, c);
        return 0;
    case WM_KILLFOCUS:       // void OnKillFocus(hwnd, c, HWND to)
        OnKillFocus(hwnd, c, reinterpret_cast<HWND>(wparam));
        return 0;
    case WM_COMMAND:         // void OnCommand(hwnd, c, WORD code, HWND from)
        OnCommand(hwnd, c, HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return 0;
    case WM_SETTEXT:         // LRESULT OnSetText(c, WPARAM, LPARAM text)
        return OnSetText(c, wparam, lparam);
    case WM_GETTEXT:
        return CopyText(CurrentText(c), reinterpret_cast<LPSTR>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(CurrentText(c).size());
    case WM_ENABLE:          // void OnEnable(hwnd, c, bool enabled)
        OnEnable(hwnd, c, wparam != 0);
        return 0;
    case WM_DESTROY:         // void CloseUp(hwnd, c, bool ok)
        CloseUp(hwnd, c, false);
        return 0;
    case CB_ADDSTRING:
        Redraw(hwnd);
        return c.list.Add(text, 0);
    case CB_INSERTSTRING:
        Redraw(hwnd);
        return c.list.Insert(index, text, 0);
    case CB_DELETESTRING:
        Redraw(hwnd);
        return c.list.Delete(index);
    case CB_RESETCONTENT:    // LRESULT OnResetContent(hwnd, c)
        return OnResetContent(hwnd, c);
    case CB_GETCOUNT:
        return c.list.Count();
    case CB_GETCURSEL:
        return c.list.current;
    case CB_SETCURSEL:       // LRESULT SetCurrent(hwnd, c, int index)
        return SetCurrent(hwnd, c, index);
    case CB_GETLBTEXT:
        return c.list.Text(index, reinterpret_cast<LPSTR>(lparam));
    case CB_GETLBTEXTLEN:
        return c.list.TextLength(index);
    case CB_FINDSTRING:
        return c.list.Find(index, text, false);
    case CB_FINDSTRINGEXACT:
        return c.list.Find(index, text, true);
    case CB_SELECTSTRING:    // LRESULT OnSelectString(hwnd, c, int after, const char* text)
        return OnSelectString(hwnd, c, index, text);
    case CB_GETITEMDATA:
        return c.list.Data(index);
    case CB_SETITEMDATA:
        return c.list.SetData(index, lparam) == LB_ERR ? CB_ERR : CB_OKAY;
    case CB_SHOWDROPDOWN:    // BOOL OnShowDropDown(hwnd, c, bool show)
        return OnShowDropDown(hwnd, c, wparam != 0);
    case CB_GETDROPPEDSTATE:
        return c.popup ? TRUE : FALSE;
    case CB_LIMITTEXT:       // LRESULT OnLimitText(c, WPARAM limit)
        return OnLimitText(c, wparam);
    case CB_GETEDITSEL:      // LRESULT OnGetEditSel(c, WPARAM start, LPARAM end)
        return OnGetEditSel(c, wparam, lparam);
    case CB_SETEDITSEL:      // LRESULT OnSetEditSel(c, short start, short end)
        return OnSetEditSel(c, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// The dropped list: its window keeps the combo box it belongs to in its extra bytes.
HWND ComboOf(HWND popup) { return reinterpret_cast<HWND>(GetWindowLongPtr(popup, 0)); }

int RowAt(const Combo& c, POINT at) { return at.y < 0 ? -1 : c.list.top + at.y / c.row_height; }

bool InsideClient(HWND hwnd, POINT at)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return PtInRect(&r, at) != FALSE;
}

// The dropped list's handlers: hwnd is the list's window, combo the combo box it belongs to.

void PaintList(HWND hwnd, HWND combo, const Combo& c)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    DrawItems(combo, hdc, c.list, r, c.row_height, false, GetParent(combo), ODT_COMBOBOX,
              StyleOf(combo) & CBS_OWNERDRAWFIXED);
    EndPaint(hwnd, &paint);
}

// The choice follows the mouse over the list.
void OnListMouseMove(HWND hwnd, HWND combo, Combo& c, POINT at)
{
    if (InsideClient(hwnd, at))
        if (int row = RowAt(c, at); c.list.Valid(row))
            Choose(combo, c, row);
}

// A press outside the list cancels it.
void OnListButtonDown(HWND hwnd, HWND combo, Combo& c, POINT at)
{
    if (!InsideClient(hwnd, at)) {
        CloseUp(combo, c, false);
        return;
    }
    if (int row = RowAt(c, at); c.list.Valid(row))
        Choose(combo, c, row);
}

void OnListButtonUp(HWND hwnd, HWND combo, Combo& c, POINT at)
{
    if (InsideClient(hwnd, at))
        CloseUp(combo, c, true);
}

void OnListCaptureChanged(HWND hwnd, HWND combo, Combo& c, HWND taker)
{
    if (taker != hwnd)
        CloseUp(combo, c, false);
}

} // namespace

bool ComboBoxPointerMessages(UINT message)
{
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_GETLBTEXT:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
    case CB_GETEDITSEL:
        return true;
    default:
        return false;
    }
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Combo, Handle>(hwnd, message, wparam, lparam);
}

LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lparam);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    HWND combo = ComboOf(hwnd);
    Combo* c = combo && IsWindow(combo) ? StateOf<Combo>(combo) : nullptr;
    if (!c || c->popup != hwnd)
        return DefWindowProc(hwnd, message, wparam, lparam);
    switch (message) {
    case WM_PAINT:           // void PaintList(hwnd, combo, const Combo&)
        PaintList(hwnd, combo, *c);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE:       // void OnListMouseMove(hwnd, combo, c, POINT at)
        OnListMouseMove(hwnd, combo, *c, PointParam(lparam));
        return 0;
    case WM_LBUTTONDOWN:     // void OnListButtonDown(hwnd, combo, c, POINT at)
        OnListButtonDown(hwnd, combo, *c, PointParam(lparam));
        return 0;
    case WM_LBUTTONUP:       // void OnListButtonUp(hwnd, combo, c, POINT at)
        OnListButtonUp(hwnd, combo, *c, PointParam(lparam));
        return 0;
    case WM_CAPTURECHANGED:  // void OnListCaptureChanged(hwnd, combo, c, HWND taker)
        OnListCaptureChanged(hwnd, combo, *c, reinterpret_cast<HWND>(lparam));
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace win::user
