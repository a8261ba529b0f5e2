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

int IndexAt(HWND hwnd, const ListBox& l, LPARAM lparam)
{
    (void)hwnd;
    int y = GET_Y_LPARAM(lparam);
    return y < 0 ? -1 : l.list.top + y / l.row_height;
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

LRESULT Handle(HWND hwnd, ListBox& l, UINT message, WPARAM wparam, LPARAM lparam)
{
    int index = static_cast<int>(wparam);
    auto text = reinterpret_cast<const char*>(lparam);
    switch (message) {
    case WM_CREATE:
        l.list.sorted = StyleOf(hwnd) & LBS_SORT;
        l.list.has_strings = !(StyleOf(hwnd) & LBS_OWNERDRAWFIXED) || (StyleOf(hwnd) & LBS_HASSTRINGS);
        l.row_height = RowHeight(hwnd);
        if (StyleOf(hwnd) & LBS_OWNERDRAWFIXED) {
            MEASUREITEMSTRUCT measure{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0,
                                      static_cast<UINT>(l.row_height), 0};
            SendMessage(GetParent(hwnd), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
            l.row_height = std::max(1, static_cast<int>(measure.itemHeight));
        }
        return 0;
    case WM_SETFONT:
        if (!(StyleOf(hwnd) & LBS_OWNERDRAWFIXED))
            l.row_height = RowHeight(hwnd);
        return 0;
    case WM_PAINT:
        Paint(hwnd, l);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        SetCapture(hwnd);
        l.tracking = true;
        if (int at = IndexAt(hwnd, l, lparam); l.list.Valid(at))
            Choose(hwnd, l, at);
        return 0;
    case WM_MOUSEMOVE:
        if (l.tracking)
            if (int at = IndexAt(hwnd, l, lparam); l.list.Valid(at))
                Choose(hwnd, l, at);
        return 0;
    case WM_LBUTTONUP:
        if (l.tracking) {
            l.tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if (l.list.Valid(IndexAt(hwnd, l, lparam)))
            Notify(hwnd, LBN_DBLCLK);
        return 0;
    case WM_MOUSEWHEEL: {
        int delta = static_cast<short>(HIWORD(wparam)) > 0 ? -3 : 3;
        l.list.top = std::clamp(l.list.top + delta, 0, std::max(0, l.list.Count() - Visible(hwnd, l)));
        return Changed(hwnd, 0);
    }
    case WM_KEYDOWN:
        OnKey(hwnd, l, wparam);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        l.focused = message == WM_SETFOCUS;
        Notify(hwnd, l.focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return Changed(hwnd, 0);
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
    case LB_SETCURSEL:
        if (index != -1 && !l.list.Valid(index)) {
            l.list.current = -1;
            return Changed(hwnd, LB_ERR);
        }
        l.list.current = index;
        if (index >= 0)
            Show(hwnd, l, index);
        return Changed(hwnd, index == -1 ? LB_ERR : index);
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
    case LB_SELECTSTRING: {
        LRESULT found = l.list.Find(index, text, false);
        if (found != LB_ERR) {
            l.list.current = static_cast<int>(found);
            Show(hwnd, l, l.list.current);
            Changed(hwnd, 0);
        }
        return found;
    }
    case LB_GETITEMDATA:
        return l.list.Data(index);
    case LB_SETITEMDATA:
        return l.list.SetData(index, lparam) == LB_ERR ? LB_ERR : LB_OKAY;
    case LB_GETTOPINDEX:
        return l.list.top;
    case LB_SETTOPINDEX:
        if (!l.list.Valid(index))
            return LB_ERR;
        l.list.top = index;
        return Changed(hwnd, LB_OKAY);
    case LB_GETITEMRECT: {
        if (!l.list.Valid(index) || !lparam)
            return LB_ERR;
        RECT client;
        GetClientRect(hwnd, &client);
        int y = (index - l.list.top) * l.row_height;
        *reinterpret_cast<RECT*>(lparam) = {0, y, client.right, y + l.row_height};
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        return l.row_height;
    case LB_SETITEMHEIGHT:
        if (LOWORD(lparam) == 0 || LOWORD(lparam) > 255)
            return LB_ERR;
        l.row_height = LOWORD(lparam);
        return Changed(hwnd, LB_OKAY);
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

} // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<ListBox, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
