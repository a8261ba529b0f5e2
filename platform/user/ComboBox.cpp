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
        w->title = text;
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
    if (c.edit) {
        char text[1024];
        GetWindowText(c.edit, text, sizeof text);
        return text;
    }
    return c.list.Valid(c.list.current) ? c.list.items[static_cast<size_t>(c.list.current)].text : "";
}

LRESULT SetCurrent(HWND hwnd, Combo& c, int index)
{
    c.list.current = c.list.Valid(index) ? index : -1;
    KeepInView(c);
    ShowChoice(hwnd, c);
    return c.list.current == -1 ? CB_ERR : c.list.current;
}

LRESULT Handle(HWND hwnd, Combo& c, UINT message, WPARAM wparam, LPARAM lparam)
{
    int index = static_cast<int>(wparam);
    auto text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lparam);
        c.list.sorted = StyleOf(hwnd) & CBS_SORT;
        c.list.has_strings = !(StyleOf(hwnd) & CBS_OWNERDRAWFIXED) || (StyleOf(hwnd) & CBS_HASSTRINGS);
        c.row_height = RowHeight(hwnd);
        c.drop_height = std::max(0, cs->cy - FieldHeight(c));
        SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!IsDropDownList(hwnd))
            MakeEdit(hwnd, c);
        return 0;
    }
    case WM_SETFONT: {
        c.row_height = RowHeight(hwnd);
        RECT r;
        GetWindowRect(hwnd, &r);
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (c.edit) {
            SendMessage(c.edit, WM_SETFONT, wparam, lparam);
            MoveWindow(c.edit, 3, 3, r.right - r.left - 6 - kButtonWidth, FieldHeight(c) - 6, TRUE);
        }
        return 0;
    }
    case WM_PAINT:
        Paint(hwnd, c);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const MSG* msg = reinterpret_cast<const MSG*>(lparam);
        if (c.popup && msg && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        if (c.popup)
            CloseUp(hwnd, c, false);
        else
            Drop(hwnd, c);
        return 0;
    case WM_KEYDOWN:
        OnKey(hwnd, c, wparam);
        return 0;
    case WM_SETFOCUS:
        c.focused = true;
        if (c.edit) {
            SetFocus(c.edit);
            SendMessage(c.edit, EM_SETSEL, 0, -1);
        }
        Redraw(hwnd);
        NotifyParent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wparam);
        if (c.edit && to == c.edit)
            return 0;
        c.focused = false;
        CloseUp(hwnd, c, false);
        Redraw(hwnd);
        NotifyParent(hwnd, CBN_KILLFOCUS);
        return 0;
    }
    case WM_COMMAND:
        // The edit's own news, passed on as the combo box's.
        if (reinterpret_cast<HWND>(lparam) == c.edit && c.edit) {
            WORD code = HIWORD(wparam);
            if (code == EN_CHANGE)
                NotifyParent(hwnd, CBN_EDITCHANGE);
            else if (code == EN_KILLFOCUS && GetFocus() != hwnd) {
                c.focused = false;
                CloseUp(hwnd, c, false);
                NotifyParent(hwnd, CBN_KILLFOCUS);
            }
        }
        return 0;
    case WM_SETTEXT:
        if (c.edit)
            return SendMessage(c.edit, WM_SETTEXT, wparam, lparam);
        return CB_ERR;
    case WM_GETTEXT:
        return CopyText(CurrentText(c), reinterpret_cast<LPSTR>(lparam), static_cast<int>(wparam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(CurrentText(c).size());
    case WM_ENABLE:
        if (c.edit)
            EnableWindow(c.edit, wparam ? TRUE : FALSE);
        Redraw(hwnd);
        return 0;
    case WM_DESTROY:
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
    case CB_RESETCONTENT:
        c.list.Reset();
        ShowChoice(hwnd, c);
        return CB_OKAY;
    case CB_GETCOUNT:
        return c.list.Count();
    case CB_GETCURSEL:
        return c.list.current;
    case CB_SETCURSEL:
        return SetCurrent(hwnd, c, index);
    case CB_GETLBTEXT:
        return c.list.Text(index, reinterpret_cast<LPSTR>(lparam));
    case CB_GETLBTEXTLEN:
        return c.list.TextLength(index);
    case CB_FINDSTRING:
        return c.list.Find(index, text, false);
    case CB_FINDSTRINGEXACT:
        return c.list.Find(index, text, true);
    case CB_SELECTSTRING: {
        LRESULT found = c.list.Find(index, text, false);
        return found == CB_ERR ? CB_ERR : SetCurrent(hwnd, c, static_cast<int>(found));
    }
    case CB_GETITEMDATA:
        return c.list.Data(index);
    case CB_SETITEMDATA:
        return c.list.SetData(index, lparam) == LB_ERR ? CB_ERR : CB_OKAY;
    case CB_SHOWDROPDOWN:
        if (wparam)
            Drop(hwnd, c);
        else
            CloseUp(hwnd, c, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c.popup ? TRUE : FALSE;
    case CB_LIMITTEXT:
        return c.edit ? (SendMessage(c.edit, EM_LIMITTEXT, wparam, 0), TRUE) : CB_ERR;
    case CB_GETEDITSEL:
        return c.edit ? SendMessage(c.edit, EM_GETSEL, wparam, lparam) : CB_ERR;
    case CB_SETEDITSEL:
        return c.edit ? (SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lparam))),
                                     static_cast<LPARAM>(static_cast<short>(HIWORD(lparam)))),
                         TRUE)
                      : CB_ERR;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// The dropped list: its window keeps the combo box it belongs to in its extra bytes.
HWND ComboOf(HWND popup) { return reinterpret_cast<HWND>(GetWindowLongPtr(popup, 0)); }

int RowAt(HWND combo, const Combo& c, LPARAM lparam)
{
    (void)combo;
    int y = GET_Y_LPARAM(lparam);
    return y < 0 ? -1 : c.list.top + y / c.row_height;
}

bool InsideClient(HWND hwnd, LPARAM lparam)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return PtInRect(&r, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != FALSE;
}

} // namespace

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
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        DrawItems(combo, hdc, c->list, r, c->row_height, false, GetParent(combo), ODT_COMBOBOX,
                  StyleOf(combo) & CBS_OWNERDRAWFIXED);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
        if (InsideClient(hwnd, lparam))
            if (int row = RowAt(combo, *c, lparam); c->list.Valid(row))
                Choose(combo, *c, row);
        return 0;
    case WM_LBUTTONDOWN:
        if (!InsideClient(hwnd, lparam)) {
            CloseUp(combo, *c, false);
            return 0;
        }
        if (int row = RowAt(combo, *c, lparam); c->list.Valid(row))
            Choose(combo, *c, row);
        return 0;
    case WM_LBUTTONUP:
        if (InsideClient(hwnd, lparam))
            CloseUp(combo, *c, true);
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lparam) != hwnd)
            CloseUp(combo, *c, false);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace win::user
