// List boxes with one selection: items added, sorted, found and selected by messages, the mouse
// and the keys; LBN_ notifications with LBS_NOTIFY.

#include "ItemList.h"
#include "UserInternal.h"

#include <algorithm>

namespace win::user {

namespace {

struct ListBox {
    ItemList list;
    int row_height = 0;
    bool focused = false;
    bool tracking = false;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

int Visible(HWND hwnd, const ListBox& l)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max(1, static_cast<int>(r.bottom) / l.row_height);
}

void Notify(HWND hwnd, WORD code)
{
    if (StyleOf(hwnd) & LBS_NOTIFY)
        NotifyParent(hwnd, code);
}

void Show(HWND hwnd, ListBox& l, int index)
{
    int visible = Visible(hwnd, l);
    if (index < l.list.top)
        l.list.top = index;
    else if (index >= l.list.top + visible)
        l.list.top = index - visible + 1;
    l.list.top = std::clamp(l.list.top, 0, std::max(0, l.list.Count() - 1));
}

// Selects as the user does: the parent hears LBN_SELCHANGE when the selection moved.
void Choose(HWND hwnd, ListBox& l, int index)
{
    index = std::clamp(index, 0, l.list.Count() - 1);
    if (l.list.Count() == 0)
        return;
    bool moved = index != l.list.current;
    l.list.current = index;
    Show(hwnd, l, index);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (moved)
        Notify(hwnd, LBN_SELCHANGE);
}

int IndexAt(const ListBox& l, POINT at)
{
    return at.y < 0 ? -1 : l.list.top + at.y / l.row_height;
}

void Paint(HWND hwnd, const ListBox& l)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, ParentColours(hwnd, hdc, WM_CTLCOLORLISTBOX));
    DrawItems(hwnd, hdc, l.list, r, l.row_height, l.focused, GetParent(hwnd), ODT_LISTBOX,
              StyleOf(hwnd) & LBS_OWNERDRAWFIXED);
    EndPaint(hwnd, &paint);
}

void OnKey(HWND hwnd, ListBox& l, WPARAM key)
{
    int page = Visible(hwnd, l);
    int at = l.list.current;
    switch (key) {
    case VK_UP:
        Choose(hwnd, l, at - 1);
        break;
    case VK_DOWN:
        Choose(hwnd, l, at + 1);
        break;
    case VK_PRIOR:
        Choose(hwnd, l, at - page);
        break;
    case VK_NEXT:
        Choose(hwnd, l, at + page);
        break;
    case VK_HOME:
        Choose(hwnd, l, 0);
        break;
    case VK_END:
        Choose(hwnd, l, l.list.Count() - 1);
        break;
    default:
        break;
    }
}

LRESULT Changed(HWND hwnd, LRESULT result)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    return result;
}

// The message handlers, in the order of the dispatch below; each takes its message's arguments
// decoded.

// An owner-drawn list asks its parent for the row height once, here.
void OnCreate(HWND hwnd, ListBox& l)
{
    l.list.sorted = StyleOf(hwnd) & LBS_SORT;
    l.list.has_strings = !(StyleOf(hwnd) & LBS_OWNERDRAWFIXED) || (StyleOf(hwnd) & LBS_HASSTRINGS);
    l.row_height = RowHeight(hwnd);
    if (!(StyleOf(hwnd) & LBS_OWNERDRAWFIXED))
        return;
    MEASUREITEMSTRUCT measure{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0,
                              static_cast<UINT>(l.row_height), 0};
    SendMessage(GetParent(hwnd), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    l.row_height = std::max(1, static_cast<int>(measure.itemHeight));
}

void OnSetFont(HWND hwnd, ListBox& l)
{
    if (!(StyleOf(hwnd) & LBS_OWNERDRAWFIXED))
        l.row_height = RowHeight(hwnd);
}

// The selection follows the mouse while the button is down.
void OnButtonDown(HWND hwnd, ListBox& l, POINT at)
{
    SetFocus(hwnd);
    SetCapture(hwnd);
    l.tracking = true;
    if (int row = IndexAt(l, at); l.list.Valid(row))
        Choose(hwnd, l, row);
}

void OnMouseMove(HWND hwnd, ListBox& l, POINT at)
{
    if (!l.tracking)
        return;
    if (int row = IndexAt(l, at); l.list.Valid(row))
        Choose(hwnd, l, row);
}

void OnButtonUp(ListBox& l)
{
    if (l.tracking) {
        l.tracking = false;
        ReleaseCapture();
    }
}

void OnDoubleClick(HWND hwnd, const ListBox& l, POINT at)
{
    if (l.list.Valid(IndexAt(l, at)))
        Notify(hwnd, LBN_DBLCLK);
}

// Three rows a notch, never past the last page.
LRESULT OnMouseWheel(HWND hwnd, ListBox& l, int delta)
{
    int rows = delta > 0 ? -3 : 3;
    l.list.top = std::clamp(l.list.top + rows, 0, std::max(0, l.list.Count() - Visible(hwnd, l)));
    return Changed(hwnd, 0);
}

LRESULT OnFocus(HWND hwnd, ListBox& l, bool focused)
{
    l.focused = focused;
    Notify(hwnd, l.focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return Changed(hwnd, 0);
}

// -1 clears the selection and answers LB_ERR, as does an index out of the list.
LRESULT OnSetCurSel(HWND hwnd, ListBox& l, int index)
{
    if (index != -1 && !l.list.Valid(index)) {
        l.list.current = -1;
        return Changed(hwnd, LB_ERR);
    }
    l.list.current = index;
    if (index >= 0)
        Show(hwnd, l, index);
    return Changed(hwnd, index == -1 ? LB_ERR : index);
}

// The answer is the index found, LB_ERR when no item begins so.
LRESULT OnSelectString(HWND hwnd, ListBox& l, int after, const char* text)
{
    LRESULT found = l.list.Find(after, text, false);
    if (found != LB_ERR) {
        l.list.current = static_cast<int>(found);
        Show(hwnd, l, l.list.current);
        Changed(hwnd, 0);
    }
    return found;
}

LRESULT OnSetTopIndex(HWND hwnd, ListBox& l, int index)
{
    if (!l.list.Valid(index))
        return LB_ERR;
    l.list.top = index;
    return Changed(hwnd, LB_OKAY);
}

LRESULT OnGetItemRect(HWND hwnd, const ListBox& l, int index, RECT* out)
{
    if (!l.list.Valid(index) || !out)
        return LB_ERR;
    RECT client;
    GetClientRect(hwnd, &client);
    int y = (index - l.list.top) * l.row_height;
    *out = {0, y, client.right, y + l.row_height};
    return LB_OKAY;
}

// Rows are 1 to 255 pixels tall.
LRESULT OnSetItemHeight(HWND hwnd, ListBox& l, WORD height)
{
    if (height == 0 || height > 255)
        return LB_ERR;
    l.row_height = height;
    return Changed(hwnd, LB_OKAY);
}

LRESULT Handle(HWND hwnd, ListBox& l, UINT message, WPARAM wparam, LPARAM lparam)
{
    int index = static_cast<int>(wparam);
    auto text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case WM_CREATE:          // void OnCreate(hwnd, l)
        OnCreate(hwnd, l);
        return 0;
    case WM_SETFONT:         // void OnSetFont(hwnd, l)
        OnSetFont(hwnd, l);
        return 0;
    case WM_PAINT:           // void Paint(hwnd, l)
        Paint(hwnd, l);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:     // void OnButtonDown(hwnd, l, POINT at)
        OnButtonDown(hwnd, l, PointParam(lparam));
        return 0;
    case WM_MOUSEMOVE:       // void OnMouseMove(hwnd, l, POINT at)
        OnMouseMove(hwnd, l, PointParam(lparam));
        return 0;
    case WM_LBUTTONUP:       // void OnButtonUp(l)
        OnButtonUp(l);
        return 0;
    case WM_LBUTTONDBLCLK:   // void OnDoubleClick(hwnd, l, POINT at)
        OnDoubleClick(hwnd, l, PointParam(lparam));
        return 0;
    case WM_MOUSEWHEEL:      // LRESULT OnMouseWheel(hwnd, l, int delta)
        return OnMouseWheel(hwnd, l, static_cast<short>(HIWORD(wparam)));
    case WM_KEYDOWN:         // void OnKey(hwnd, l, WPARAM key)
        OnKey(hwnd, l, wparam);
        return 0;
    case WM_SETFOCUS:        // LRESULT OnFocus(hwnd, l, bool focused)
        return OnFocus(hwnd, l, true);
    case WM_KILLFOCUS:
        return OnFocus(hwnd, l, false);
    case LB_ADDSTRING:
        return Changed(hwnd, l.list.Add(text, 0));
    case LB_INSERTSTRING:
        return Changed(hwnd, l.list.Insert(index, text, 0));
    case LB_DELETESTRING:
        return Changed(hwnd, l.list.Delete(index));
    case LB_RESETCONTENT:
        l.list.Reset();
        return Changed(hwnd, 0);
    case LB_GETCOUNT:
        return l.list.Count();
    case LB_GETCURSEL:
        return l.list.current;
    case LB_SETCURSEL:       // LRESULT OnSetCurSel(hwnd, l, int index)
        return OnSetCurSel(hwnd, l, index);
    case LB_GETSEL:
        return l.list.Valid(index) ? (index == l.list.current ? 1 : 0) : LB_ERR;
    case LB_GETTEXT:
        return l.list.Text(index, reinterpret_cast<LPSTR>(lparam));
    case LB_GETTEXTLEN:
        return l.list.TextLength(index);
    case LB_FINDSTRING:
        return l.list.Find(index, text, false);
    case LB_FINDSTRINGEXACT:
        return l.list.Find(index, text, true);
    case LB_SELECTSTRING:    // LRESULT OnSelectString(hwnd, l, int after, const char* text)
        return OnSelectString(hwnd, l, index, text);
    case LB_GETITEMDATA:
        return l.list.Data(index);
    case LB_SETITEMDATA:
        return l.list.SetData(index, lparam) == LB_ERR ? LB_ERR : LB_OKAY;
    case LB_GETTOPINDEX:
        return l.list.top;
    case LB_SETTOPINDEX:     // LRESULT OnSetTopIndex(hwnd, l, int index)
        return OnSetTopIndex(hwnd, l, index);
    case LB_GETITEMRECT:     // LRESULT OnGetItemRect(hwnd, l, int index, RECT* out)
        return OnGetItemRect(hwnd, l, index, reinterpret_cast<RECT*>(lparam));
    case LB_GETITEMHEIGHT:
        return l.row_height;
    case LB_SETITEMHEIGHT:   // LRESULT OnSetItemHeight(hwnd, l, WORD height)
        return OnSetItemHeight(hwnd, l, LOWORD(lparam));
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

bool ListBoxPointerMessages(UINT message)
{
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_GETTEXT:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING:
    case LB_GETITEMRECT:
        return true;
    default:
        return false;
    }
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<ListBox, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
