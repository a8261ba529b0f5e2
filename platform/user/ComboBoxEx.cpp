// The extended combo box: a frame around an owner-drawn combo box of the same kind, which holds
// the texts while this control keeps each item's image, indent and parameter beside them. The
// items of the dropped list are drawn here, image first; a drop-down's edit shows the image of
// the chosen item at its left unless CBES_EX_NOEDITIMAGE.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/user/ComboBoxEx.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace win::user {

namespace {

constexpr int kComboId = 1001;
constexpr int kEditId = 1001; // the combo box's own edit
constexpr int kIndentStep = 10;
constexpr int kImageGap = 4;
constexpr const char* kOwnerProperty = "zunt.comboex-owner";

struct Extra {
    int image = -1;
    int selected_image = -1;
    int overlay = -1;
    int indent = 0;
    LPARAM param = 0;
};

struct ComboEx {
    HWND combo = nullptr;
    HIMAGELIST images = nullptr;
    DWORD ex_style = 0;
    std::vector<Extra> items;
    bool edit_changed = false;
    bool editing = false;
};

int Count(const ComboEx& c) { return static_cast<int>(c.items.size()); }

HWND EditOf(const ComboEx& c) { return c.combo ? GetDlgItem(c.combo, kEditId) : nullptr; }

SIZE ImageSize(const ComboEx& c)
{
    int cx = 0, cy = 0;
    if (c.images && ImageList_GetIconSize(c.images, &cx, &cy))
        return {cx, cy};
    return {0, 0};
}

bool EditShowsImage(const ComboEx& c)
{
    return c.images && EditOf(c) && !(c.ex_style & CBES_EX_NOEDITIMAGE);
}

// The edit sits right of the chosen item's image, or where that image would be.
void PlaceEdit(const ComboEx& c)
{
    HWND edit = EditOf(c);
    if (!edit)
        return;
    RECT combo, field;
    GetClientRect(c.combo, &combo);
    GetWindowRect(edit, &field);
    MapWindowPoints(nullptr, c.combo, reinterpret_cast<POINT*>(&field), 2);
    bool indent = c.images && !((c.ex_style & CBES_EX_NOEDITIMAGE) && (c.ex_style & CBES_EX_NOEDITIMAGEINDENT));
    int left = 3 + (indent ? ImageSize(c).cx + kImageGap : 0);
    MoveWindow(edit, left, field.top, std::max<int>(1, field.right - left), field.bottom - field.top, TRUE);
}

NMHDR Header(HWND hwnd, UINT code) { return {hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code}; }

void NotifyItem(HWND hwnd, UINT code, int index)
{
    NMCOMBOBOXEX notice{};
    notice.hdr = Header(hwnd, code);
    notice.ceItem.mask = 0;
    notice.ceItem.iItem = index;
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
}

void Tell(HWND hwnd, UINT code)
{
    NMHDR notice = Header(hwnd, code);
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_NOTIFY, notice.idFrom, reinterpret_cast<LPARAM>(&notice));
}

std::string ItemText(const ComboEx& c, int index)
{
    LRESULT length = SendMessage(c.combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessage(c.combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The control's own window text follows its field's, so GetWindowText (which reads the title, not
// the field) and the session's table see what the field shows.
void MirrorText(HWND hwnd, const ComboEx& c)
{
    const std::string text = c.combo ? WholeAnsweredText(c.combo) : std::string();
    if (text != WholeWindowText(hwnd))
        DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void DrawItem(HWND hwnd, const ComboEx& c, const DRAWITEMSTRUCT& item)
{
    int index = static_cast<int>(item.itemID);
    bool selected = item.itemState & ODS_SELECTED;
    RECT r = item.rcItem;
    FillRect(item.hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (index < 0 || index >= Count(c))
        return;
    const Extra& extra = c.items[static_cast<size_t>(index)];
    int x = r.left + 2 + extra.indent * kIndentStep;
    if (c.images) {
        SIZE size = ImageSize(c);
        int image = selected && extra.selected_image >= 0 ? extra.selected_image : extra.image;
        if (image >= 0)
            ImageList_Draw(c.images, image, item.hDC, x, r.top + (r.bottom - r.top - size.cy) / 2, ILD_TRANSPARENT);
        x += size.cx + kImageGap;
    }
    RECT text{x, r.top, r.right, r.bottom};
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    ControlText(hwnd, item.hDC, ItemText(c, index), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, true);
}

// After the combo box paints its field, the chosen item's image goes left of the edit.
LRESULT FieldProc(HWND combo, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND owner = static_cast<HWND>(GetProp(combo, kOwnerProperty));
    auto original = reinterpret_cast<WNDPROC>(GetProp(combo, "zunt.comboex-proc"));
    if (!original)
        return DefWindowProc(combo, message, wparam, lparam);
    LRESULT result = CallWindowProc(original, combo, message, wparam, lparam);
    if (message == WM_PAINT && owner) {
        auto* c = StateOf<ComboEx>(owner);
        if (c && EditShowsImage(*c)) {
            int current = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
            if (current >= 0 && current < Count(*c) && c->items[static_cast<size_t>(current)].image >= 0) {
                RECT r;
                GetClientRect(combo, &r);
                SIZE size = ImageSize(*c);
                HDC hdc = GetDC(combo);
                ImageList_Draw(c->images, c->items[static_cast<size_t>(current)].image, hdc, 4,
                               (r.bottom - size.cy) / 2, ILD_TRANSPARENT);
                ReleaseDC(combo, hdc);
            }
        }
    }
    if (message == WM_NCDESTROY) {
        RemoveProp(combo, kOwnerProperty);
        RemoveProp(combo, "zunt.comboex-proc");
    }
    return result;
}

void Store(Extra& extra, const COMBOBOXEXITEM& in)
{
    if (in.mask & CBEIF_IMAGE)
        extra.image = in.iImage;
    if (in.mask & CBEIF_SELECTEDIMAGE)
        extra.selected_image = in.iSelectedImage;
    if (in.mask & CBEIF_OVERLAY)
        extra.overlay = in.iOverlay;
    if (in.mask & CBEIF_INDENT)
        extra.indent = std::max(0, in.iIndent);
    if (in.mask & CBEIF_LPARAM)
        extra.param = in.lParam;
}

// The message handlers, in the order of the dispatch below; each takes its message's arguments
// decoded.

// The control is as tall as the field; the dropped list hangs below it. -1 when the field
// cannot be made.
LRESULT OnCreate(HWND hwnd, ComboEx& c, const CREATESTRUCT& create)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    DWORD kind = (style & 0x3) == CBS_DROPDOWNLIST ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
    c.combo = CreateWindowEx(0, WC_COMBOBOX, "",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind | (style & CBS_AUTOHSCROLL) |
                                 CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             0, 0, create.cx, create.cy, hwnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboId)), create.hInstance, nullptr);
    if (!c.combo)
        return -1;
    SetProp(c.combo, kOwnerProperty, hwnd);
    SetProp(c.combo, "zunt.comboex-proc", reinterpret_cast<HANDLE>(GetWindowLongPtr(c.combo, GWLP_WNDPROC)));
    SetWindowLongPtr(c.combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldProc));
    RECT field;
    GetWindowRect(c.combo, &field);
    SetWindowPos(hwnd, nullptr, 0, 0, create.cx, field.bottom - field.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void OnSize(ComboEx& c, int width)
{
    RECT field;
    if (c.combo && GetWindowRect(c.combo, &field))
        SetWindowPos(c.combo, nullptr, 0, 0, width, field.bottom - field.top, SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceEdit(c);
}

void OnSetFocus(ComboEx& c)
{
    if (c.combo)
        SetFocus(c.combo);
}

void OnEnable(ComboEx& c, bool enabled)
{
    if (c.combo)
        EnableWindow(c.combo, enabled ? TRUE : FALSE);
}

void OnSetFont(ComboEx& c, WPARAM font, LPARAM redraw)
{
    if (c.combo)
        SendMessage(c.combo, WM_SETFONT, font, redraw);
    PlaceEdit(c);
}

LRESULT OnSetText(HWND hwnd, ComboEx& c, LPARAM text)
{
    LRESULT done = c.combo ? SendMessage(c.combo, WM_SETTEXT, 0, text) : FALSE;
    MirrorText(hwnd, c);
    return done;
}

// WM_GETTEXT, WM_GETTEXTLENGTH and the combo box's own messages are the field's.
LRESULT ToField(const ComboEx& c, UINT message, WPARAM wparam, LPARAM lparam)
{
    return c.combo ? SendMessage(c.combo, message, wparam, lparam) : 0;
}

// Rows are as tall as an image with a pixel either side.
void OnMeasureItem(const ComboEx& c, MEASUREITEMSTRUCT* measure)
{
    if (measure)
        measure->itemHeight = std::max<UINT>(measure->itemHeight, static_cast<UINT>(ImageSize(c).cy + 2));
}

void OnDrawItem(HWND hwnd, ComboEx& c, const DRAWITEMSTRUCT* item)
{
    if (item && item->CtlType == ODT_COMBOBOX)
        DrawItem(hwnd, c, *item);
}

// The field's colours are the parent's, as if the field were its own child.
LRESULT OnCtlColour(HWND hwnd, UINT message, HDC hdc, LPARAM control)
{
    if (HWND parent = GetParent(hwnd))
        if (LRESULT brush = SendMessage(parent, message, reinterpret_cast<WPARAM>(hdc), control))
            return brush;
    return DefaultControlColour(message, hdc);
}

// The field's notifications go on to the parent as the control's own, with the edit's begin and
// end told around them.
void OnCommand(HWND hwnd, ComboEx& c, WORD code, HWND from)
{
    if (from != c.combo || !c.combo)
        return;
    if (code == CBN_EDITCHANGE)
        c.edit_changed = true;
    if (code == CBN_SETFOCUS && EditOf(c) && !c.editing) {
        c.editing = true;
        Tell(hwnd, CBEN_BEGINEDIT);
    } else if (code == CBN_KILLFOCUS && c.editing) {
        c.editing = false;
        Tell(hwnd, CBEN_ENDEDIT);
    }
    if (code == CBN_SELCHANGE && EditShowsImage(c))
        InvalidateRect(c.combo, nullptr, TRUE);
    if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE || code == CBN_SELENDOK || code == CBN_CLOSEUP)
        MirrorText(hwnd, c);
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
                    reinterpret_cast<LPARAM>(hwnd));
}

// The answer is the new item's index, -1 when it cannot go there.
int OnInsertItem(HWND hwnd, ComboEx& c, const COMBOBOXEXITEM* in)
{
    if (!in || !c.combo)
        return -1;
    int at = in->iItem < 0 ? Count(c) : static_cast<int>(in->iItem);
    if (at > Count(c))
        return -1;
    const char* text = (in->mask & CBEIF_TEXT) && in->pszText && in->pszText != reinterpret_cast<LPSTR>(-1)
                           ? in->pszText
                           : "";
    if (SendMessage(c.combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text)) < 0)
        return -1;
    Extra extra;
    Store(extra, *in);
    c.items.insert(c.items.begin() + at, extra);
    NotifyItem(hwnd, CBEN_INSERTITEM, at);
    return at;
}

// The field's list holds the texts: a new text replaces the row, keeping its data and selection.
void ReplaceText(const ComboEx& c, int at, LPCSTR text)
{
    int current = static_cast<int>(SendMessage(c.combo, CB_GETCURSEL, 0, 0));
    LRESULT data = SendMessage(c.combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    SendMessage(c.combo, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
    SendMessage(c.combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    SendMessage(c.combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
    if (current == at)
        SendMessage(c.combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// Item -1 is the edit's text.
BOOL OnSetItem(ComboEx& c, const COMBOBOXEXITEM* in)
{
    if (!in)
        return FALSE;
    int at = static_cast<int>(in->iItem);
    if (at == -1) {
        if ((in->mask & CBEIF_TEXT) && in->pszText)
            SendMessage(c.combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(in->pszText));
        return TRUE;
    }
    if (at < 0 || at >= Count(c))
        return FALSE;
    Store(c.items[static_cast<size_t>(at)], *in);
    if ((in->mask & CBEIF_TEXT) && in->pszText)
        ReplaceText(c, at, in->pszText);
    InvalidateRect(c.combo, nullptr, TRUE);
    return TRUE;
}

std::string FieldText(const ComboEx& c)
{
    return WholeWindowText(c.combo);
}

void FillItem(const Extra& extra, COMBOBOXEXITEM& out)
{
    if (out.mask & CBEIF_IMAGE)
        out.iImage = extra.image;
    if (out.mask & CBEIF_SELECTEDIMAGE)
        out.iSelectedImage = extra.selected_image;
    if (out.mask & CBEIF_OVERLAY)
        out.iOverlay = extra.overlay;
    if (out.mask & CBEIF_INDENT)
        out.iIndent = extra.indent;
    if (out.mask & CBEIF_LPARAM)
        out.lParam = extra.param;
}

// Item -1 is the selected one, with the field's text.
BOOL OnGetItem(const ComboEx& c, COMBOBOXEXITEM* out)
{
    if (!out)
        return FALSE;
    int at = static_cast<int>(out->iItem);
    if (at == -1)
        at = static_cast<int>(SendMessage(c.combo, CB_GETCURSEL, 0, 0));
    if (at < 0 || at >= Count(c))
        return FALSE;
    if ((out->mask & CBEIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        std::string text = out->iItem == -1 ? FieldText(c) : ItemText(c, at);
        size_t n = std::min(text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, text.data(), n);
        out->pszText[n] = 0;
    }
    FillItem(c.items[static_cast<size_t>(at)], *out);
    return TRUE;
}

// The answer is the count left.
LRESULT OnDeleteString(HWND hwnd, ComboEx& c, int index)
{
    if (index < 0 || index >= Count(c))
        return CB_ERR;
    LRESULT left = SendMessage(c.combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    c.items.erase(c.items.begin() + index);
    NotifyItem(hwnd, CBEN_DELETEITEM, index);
    return left;
}

LRESULT OnResetContent(HWND hwnd, ComboEx& c)
{
    for (int i = Count(c) - 1; i >= 0; --i)
        NotifyItem(hwnd, CBEN_DELETEITEM, i);
    c.items.clear();
    return c.combo ? SendMessage(c.combo, CB_RESETCONTENT, 0, 0) : CB_ERR;
}

LRESULT OnGetItemData(const ComboEx& c, int index)
{
    return index >= 0 && index < Count(c) ? c.items[static_cast<size_t>(index)].param : CB_ERR;
}

LRESULT OnSetItemData(ComboEx& c, int index, LPARAM data)
{
    if (index < 0 || index >= Count(c))
        return CB_ERR;
    c.items[static_cast<size_t>(index)].param = data;
    return TRUE;
}

// The answer is the list it replaces.
HIMAGELIST OnSetImageList(ComboEx& c, HIMAGELIST list)
{
    HIMAGELIST old = c.images;
    c.images = list;
    PlaceEdit(c);
    InvalidateRect(c.combo, nullptr, TRUE);
    return old;
}

// A mask of 0 sets every bit; the answer is the style before.
DWORD OnSetExStyle(ComboEx& c, DWORD mask, DWORD style)
{
    DWORD old = c.ex_style;
    if (!mask)
        mask = 0xFFFFFFFFu;
    c.ex_style = (c.ex_style & ~mask) | (style & mask);
    PlaceEdit(c);
    InvalidateRect(c.combo, nullptr, TRUE);
    return old;
}

// Whether the edit changed since the last time asked.
BOOL OnHasEditChanged(ComboEx& c)
{
    bool changed = c.edit_changed;
    c.edit_changed = false;
    return changed;
}

// The combo box's own messages go to the field; a new selection shows in the edit.
LRESULT OnComboMessage(HWND hwnd, ComboEx& c, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = SendMessage(c.combo, message, wparam, lparam);
    if (message == CB_SETCURSEL || message == CB_SELECTSTRING)
        MirrorText(hwnd, c);
    return result;
}

LRESULT Handle(HWND hwnd, ComboEx& c, UINT message, WPARAM wparam, LPARAM lparam)
{
    int index = static_cast<int>(wparam);
    auto* item = reinterpret_cast<COMBOBOXEXITEM*>(lparam);
    switch (message) {
    case WM_CREATE:           // LRESULT OnCreate(hwnd, c, const CREATESTRUCT&)
        return OnCreate(hwnd, c, *reinterpret_cast<const CREATESTRUCT*>(lparam));
    case WM_SIZE:             // void OnSize(c, int width)
        OnSize(c, LOWORD(lparam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:         // void OnSetFocus(c)
        OnSetFocus(c);
        return 0;
    case WM_ENABLE:           // void OnEnable(c, bool enabled)
        OnEnable(c, wparam != 0);
        return 0;
    case WM_SETFONT:          // void OnSetFont(c, WPARAM font, LPARAM redraw)
        OnSetFont(c, wparam, lparam);
        return 0;
    case WM_SETTEXT:          // LRESULT OnSetText(hwnd, c, LPARAM text)
        return OnSetText(hwnd, c, lparam);
    case WM_GETTEXT:          // LRESULT ToField(c, UINT message, WPARAM, LPARAM)
    case WM_GETTEXTLENGTH:
        return ToField(c, message, wparam, lparam);
    case WM_MEASUREITEM:      // void OnMeasureItem(c, MEASUREITEMSTRUCT*)
        OnMeasureItem(c, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_DRAWITEM:         // void OnDrawItem(hwnd, c, const DRAWITEMSTRUCT*)
        OnDrawItem(hwnd, c, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_CTLCOLOREDIT:     // LRESULT OnCtlColour(hwnd, UINT message, HDC, LPARAM control)
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        return OnCtlColour(hwnd, message, reinterpret_cast<HDC>(wparam), lparam);
    case WM_COMMAND:          // void OnCommand(hwnd, c, WORD code, HWND from)
        OnCommand(hwnd, c, HIWORD(wparam), reinterpret_cast<HWND>(lparam));
        return 0;
    case CBEM_INSERTITEM:     // int OnInsertItem(hwnd, c, const COMBOBOXEXITEM*)
        return OnInsertItem(hwnd, c, item);
    case CBEM_SETITEM:        // BOOL OnSetItem(c, const COMBOBOXEXITEM*)
        return OnSetItem(c, item);
    case CBEM_GETITEM:        // BOOL OnGetItem(c, COMBOBOXEXITEM*)
        return OnGetItem(c, item);
    case CB_DELETESTRING:     // LRESULT OnDeleteString(hwnd, c, int index)
        return OnDeleteString(hwnd, c, index);
    case CB_RESETCONTENT:     // LRESULT OnResetContent(hwnd, c)
        return OnResetContent(hwnd, c);
    case CB_GETITEMDATA:      // LRESULT OnGetItemData(c, int index)
        return OnGetItemData(c, index);
    case CB_SETITEMDATA:      // LRESULT OnSetItemData(c, int index, LPARAM data)
        return OnSetItemData(c, index, lparam);
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
        return CB_ERR; // items come with CBEM_INSERTITEM
    case CBEM_SETIMAGELIST:   // HIMAGELIST OnSetImageList(c, HIMAGELIST list)
        return reinterpret_cast<LRESULT>(OnSetImageList(c, reinterpret_cast<HIMAGELIST>(lparam)));
    case CBEM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(c.images);
    case CBEM_GETCOMBOCONTROL:
        return reinterpret_cast<LRESULT>(c.combo);
    case CBEM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(EditOf(c));
    case CBEM_SETEXSTYLE:     // DWORD OnSetExStyle(c, DWORD mask, DWORD style)
        return OnSetExStyle(c, 0, static_cast<DWORD>(lparam));
    case CBEM_SETEXTENDEDSTYLE:
        return OnSetExStyle(c, static_cast<DWORD>(wparam), static_cast<DWORD>(lparam));
    case CBEM_GETEXSTYLE:
        return c.ex_style;
    case CBEM_HASEDITCHANGED: // BOOL OnHasEditChanged(c)
        return OnHasEditChanged(c);
    default:                  // LRESULT OnComboMessage(hwnd, c, UINT message, WPARAM, LPARAM)
        if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT && c.combo)
            return OnComboMessage(hwnd, c, message, wparam, lparam);
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

// What it passes on to its combo box carries that box's pointers.
bool ComboBoxExPointerMessages(UINT message)
{
    if (ComboBoxPointerMessages(message))
        return true;
    switch (message) {
    case CBEM_INSERTITEM:
    case CBEM_SETITEM:
    case CBEM_GETITEM:
    case CBEM_SETIMAGELIST: // its images are an object of this process
        return true;
    default:
        return false;
    }
}

LRESULT ComboBoxExProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<ComboEx, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
