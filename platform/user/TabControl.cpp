// The tab control, drawn as the classic look has it: the chosen tab two pixels taller and wider
// than the others and joined to the raised body below the row.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/user/TabControl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace win::user {

namespace {

// The chosen tab spans y 0 to RowHeight + 1, overlapping the body, whose top edge is at RowHeight.
// Unchosen tabs start kRaise lower.
constexpr int kRowHeight = 20; // the chosen tab's height; the others are kRaise lower
constexpr int kRaise = 2;
constexpr int kPadding = 6;
constexpr int kMinWidth = 42;
constexpr int kFirstLeft = 2;
// kImageGap separates a tab's image from its text. kBodyInset is the margin that TCM_ADJUSTRECT
// takes off the left, right and bottom.
constexpr int kImageGap = 3;
constexpr int kBodyInset = 4;

// image -1 means no image. state holds TCIS_* bits, which are changed only through a mask.
struct Item {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// focus is set together with current on every path here. fixed_width counts only under
// TCS_FIXEDWIDTH.
struct Tabs {
    std::vector<Item> items;
    int current = -1;
    int focus = -1;
    bool focused = false;
    HIMAGELIST images = nullptr;
    int fixed_width = 0;
    int height = 0; // 0: the row's own height
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

int Count(const Tabs& t) { return static_cast<int>(t.items.size()); }

int RowHeight(const Tabs& t)
{
    // An explicit height from TCM_SETITEMSIZE wins. Otherwise an image list makes the row at least
    // the icon height plus 6: 24-pixel icons give max(20, 30) = 30.
    if (t.height > 0)
        return t.height;
    int cx = 0, cy = 0;
    if (t.images && ImageList_GetIconSize(t.images, &cx, &cy))
        return std::max(kRowHeight, cy + 6);
    return kRowHeight;
}

int TextWidth(HWND hwnd, const std::string& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
}

int ImageWidth(const Tabs& t, const Item& item)
{
    int cx = 0, cy = 0;
    // Counts only when the item has an image index and a list is set; then it is the icon width
    // plus kImageGap.
    if (item.image >= 0 && t.images && ImageList_GetIconSize(t.images, &cx, &cy))
        return cx + kImageGap;
    return 0;
}

int TabWidth(HWND hwnd, const Tabs& t, const Item& item)
{
    // TCS_FIXEDWIDTH with a positive fixed width ignores content. Example otherwise: 50-pixel text
    // with 16-pixel icons gives 50 + 19 + 12 = 81.
    if ((StyleOf(hwnd) & TCS_FIXEDWIDTH) && t.fixed_width > 0)
        return t.fixed_width;
    return std::max(kMinWidth, TextWidth(hwnd, item.text) + ImageWidth(t, item) + 2 * kPadding);
}

// The tab's rectangle when it is not chosen.
RECT TabRect(HWND hwnd, const Tabs& t, int index)
{
    // Buttons start at y 0, use the full row height and are separated by 3-pixel gaps. Tabs touch
    // each other and start kRaise down.
    bool buttons = StyleOf(hwnd) & TCS_BUTTONS;
    int x = kFirstLeft;
    for (int i = 0; i < index; ++i)
        x += TabWidth(hwnd, t, t.items[i]) + (buttons ? 3 : 0);
    int width = TabWidth(hwnd, t, t.items[index]);
    return buttons ? RECT{x, 0, x + width, RowHeight(t)} : RECT{x, kRaise, x + width, RowHeight(t)};
}

void Line(HDC hdc, int colour, int x0, int y0, int x1, int y1)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void DrawLabel(HWND hwnd, HDC hdc, const Tabs& t, const Item& item, RECT r, bool chosen)
{
    int image = ImageWidth(t, item);
    int text_width = TextWidth(hwnd, item.text);
    // Image and text are centred as one block, and the start is clamped to r.left when the block
    // is too wide. Example: r 81 wide, image 19, text 50 gives an offset of 6.
    int x = r.left + std::max(0, (r.right - r.left - image - text_width) / 2);
    if (image) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(t.images, &cx, &cy);
        ImageList_Draw(t.images, item.image, hdc, x, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
    }
    RECT text{x + image, r.top, r.right, r.bottom};
    // TCIS_HIGHLIGHTED items use the highlight colour. When the control is disabled, ControlText
    // replaces the colour with engraved grey.
    SetTextColor(hdc, GetSysColor((item.state & TCIS_HIGHLIGHTED) ? COLOR_HIGHLIGHT : COLOR_BTNTEXT));
    ControlText(hwnd, hdc, item.text, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE, IsWindowEnabled(hwnd));
    // The focus rectangle needs a chosen tab and keyboard focus, and is suppressed by
    // TCS_FOCUSNEVER.
    if (chosen && t.focused && !(StyleOf(hwnd) & TCS_FOCUSNEVER)) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
        DrawFocusRect(hdc, &focus);
    }
}

void DrawTab(HWND hwnd, HDC hdc, const Tabs& t, int index)
{
    RECT r = TabRect(hwnd, t, index);
    bool chosen = index == t.current;
    if (StyleOf(hwnd) & TCS_BUTTONS) {
        // A button shows pushed when it is chosen or has TCIS_BUTTONPRESSED; its label then shifts
        // one pixel down and right.
        bool pressed = chosen || (t.items[index].state & TCIS_BUTTONPRESSED);
        DrawPushFace(hdc, r, pressed, false);
        RECT label = r;
        if (pressed)
            OffsetRect(&label, 1, 1);
        DrawLabel(hwnd, hdc, t, t.items[index], label, chosen);
        return;
    }
    // Same enlargement as the tab style, using the current row height, so the chosen tab covers
    // the body's top edge.
    if (chosen)
        r = {r.left - kRaise, 0, r.right + kRaise, RowHeight(t) + 1};
    RECT face{r.left + 1, r.top + 1, r.right - 2, r.bottom};
    FillRect(hdc, &face, GetSysColorBrush(COLOR_BTNFACE));
    Line(hdc, COLOR_BTNHIGHLIGHT, r.left, r.bottom - 1, r.left, r.top + 2);
    Line(hdc, COLOR_BTNHIGHLIGHT, r.left + 1, r.top + 1, r.left + 2, r.top);
    Line(hdc, COLOR_BTNHIGHLIGHT, r.left + 2, r.top, r.right - 2, r.top);
    Line(hdc, COLOR_3DDKSHADOW, r.right - 2, r.top + 1, r.right - 1, r.top + 2);
    Line(hdc, COLOR_3DDKSHADOW, r.right - 1, r.top + 2, r.right - 1, r.bottom);
    Line(hdc, COLOR_BTNSHADOW, r.right - 2, r.top + 2, r.right - 2, r.bottom);
    RECT label{r.left + 1, r.top + 1, r.right - 2, r.bottom - (chosen ? 1 : 0)};
    DrawLabel(hwnd, hdc, t, t.items[index], label, chosen);
}

void Paint(HWND hwnd, const Tabs& t)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH face = ParentColours(hwnd, hdc, WM_CTLCOLORDLG);
    FillRect(hdc, &client, face ? face : GetSysColorBrush(COLOR_BTNFACE));
    // The body edge is drawn only in tab style; buttons sit on the plain background.
    if (!(StyleOf(hwnd) & TCS_BUTTONS)) {
        RECT body{client.left, RowHeight(t), client.right, client.bottom};
        DrawEdge(hdc, &body, EDGE_RAISED, BF_RECT);
    }
    // The chosen tab is drawn last so its enlarged rect overdraws its neighbours.
    for (int i = 0; i < Count(t); ++i)
        if (i != t.current)
            DrawTab(hwnd, hdc, t, i);
    if (t.current >= 0)
        DrawTab(hwnd, hdc, t, t.current);
    EndPaint(hwnd, &ps);
}

NMHDR Header(HWND hwnd, UINT code) { return {hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code}; }

LRESULT Tell(HWND hwnd, UINT code)
{
    NMHDR notice = Header(hwnd, code);
    HWND parent = GetParent(hwnd);
    // Returns the parent's reply, or 0 when there is no parent; Choose reads a nonzero reply as a
    // veto.
    return parent ? SendMessage(parent, WM_NOTIFY, notice.idFrom, reinterpret_cast<LPARAM>(&notice)) : 0;
}

// Asks the parent first, then chooses and tells it.
void Choose(HWND hwnd, Tabs& t, int index)
{
    if (index < 0 || index >= Count(t) || index == t.current)
        return;
    // A nonzero reply to TCN_SELCHANGING stops the change before any state moves.
    if (Tell(hwnd, TCN_SELCHANGING))
        return;
    t.current = index;
    t.focus = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    Tell(hwnd, TCN_SELCHANGE);
}

int Hit(HWND hwnd, const Tabs& t, POINT p, UINT* flags)
{
    // Pass 0 tests only the chosen tab and pass 1 the rest, so the chosen tab's enlarged area wins
    // where it overlaps its neighbours.
    for (int pass = 0; pass < 2; ++pass) // the chosen tab lies over its neighbours
        for (int i = 0; i < Count(t); ++i) {
            if ((pass == 0) != (i == t.current))
                continue;
            RECT r = TabRect(hwnd, t, i);
            if (i == t.current && !(StyleOf(hwnd) & TCS_BUTTONS))
                r = {r.left - kRaise, 0, r.right + kRaise, r.bottom};
            if (!PtInRect(&r, p))
                continue;
            if (flags) {
                int image = ImageWidth(t, t.items[i]);
                int text_width = TextWidth(hwnd, t.items[i].text);
                // Applies DrawLabel's centring rule to the hit rect; a point within the image's
                // horizontal span is TCHT_ONITEMICON, and anywhere else in the tab is
                // TCHT_ONITEMLABEL.
                int x = r.left + std::max(0, (r.right - r.left - image - text_width) / 2);
                *flags = image && p.x >= x && p.x < x + image ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
            }
            return i;
        }
    // A miss reports TCHT_NOWHERE and answers -1.
    if (flags)
        *flags = TCHT_NOWHERE;
    return -1;
}

void Store(Item& item, const TCITEM& in)
{
    // Only fields named in mask are copied, and TCIF_TEXT with a null pointer keeps the old text.
    // State bits outside dwStateMask survive: state 0b11, mask 0b01, dwState 0 gives 0b10.
    if ((in.mask & TCIF_TEXT) && in.pszText)
        item.text = in.pszText;
    if (in.mask & TCIF_IMAGE)
        item.image = in.iImage;
    if (in.mask & TCIF_PARAM)
        item.param = in.lParam;
    if (in.mask & TCIF_STATE)
        item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

bool Has(const Tabs& t, int index) { return index >= 0 && index < Count(t); }

// The message handlers, in the order of the dispatch below; each takes its message's arguments
// decoded.

void OnButtonDown(HWND hwnd, Tabs& t, POINT at)
{
    int hit = Hit(hwnd, t, at, nullptr);
    // Clicks outside every tab are ignored, with no focus change and no NM_CLICK.
    if (hit < 0)
        return;
    if (!(StyleOf(hwnd) & TCS_FOCUSNEVER))
        SetFocus(hwnd);
    Choose(hwnd, t, hit);
    // NM_CLICK follows every hit, even when the parent vetoed the change or the tab was already
    // chosen.
    Tell(hwnd, NM_CLICK);
}

void OnKeyDown(HWND hwnd, Tabs& t, WPARAM key)
{
    if (key == VK_LEFT || key == VK_RIGHT)
        Choose(hwnd, t, t.current + (key == VK_LEFT ? -1 : 1));
    else if (key == VK_HOME || key == VK_END)
        Choose(hwnd, t, key == VK_HOME ? 0 : Count(t) - 1);
}

void OnFocus(HWND hwnd, Tabs& t, bool focused)
{
    t.focused = focused;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Chooses without telling the parent; the answer is the tab chosen before.
int OnSetCurSel(HWND hwnd, Tabs& t, int index)
{
    if (!Has(t, index))
        return -1;
    int previous = t.current;
    // Also moves focus, and sends neither TCN_SELCHANGING nor TCN_SELCHANGE.
    t.current = t.focus = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    return previous;
}

void OnSetCurFocus(HWND hwnd, Tabs& t, int index)
{
    // Unlike TCM_SETCURSEL, this goes through Choose, so the parent is notified and may veto.
    if (Has(t, index))
        Choose(hwnd, t, index);
}

// The first tab is chosen as it arrives; the answer is where the tab went.
int OnInsertItem(HWND hwnd, Tabs& t, int index, const TCITEM* in)
{
    if (!in || index < 0)
        return -1;
    // An index past the end appends. Example: with 3 items, index 10 becomes 3.
    index = std::min(index, Count(t));
    Item item;
    Store(item, *in);
    t.items.insert(t.items.begin() + index, item);
    // Inserting at or before the chosen tab shifts current right, so the same tab stays chosen.
    if (t.current >= index)
        ++t.current;
    // The first tab into an empty control is chosen without notifying the parent.
    if (t.current < 0)
        t.current = t.focus = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

BOOL OnSetItem(HWND hwnd, Tabs& t, int index, const TCITEM* in)
{
    if (!Has(t, index) || !in)
        return FALSE;
    Store(t.items[index], *in);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL OnGetItem(const Tabs& t, int index, TCITEM* out)
{
    if (!Has(t, index) || !out)
        return FALSE;
    const Item& item = t.items[index];
    if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        // Copies at most cchTextMax - 1 bytes and always terminates. "Settings" with cchTextMax 5
        // gives "Sett"; a null buffer or a size of 0 leaves the buffer alone.
        size_t n = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::memcpy(out->pszText, item.text.data(), n);
        out->pszText[n] = 0;
    }
    if (out->mask & TCIF_IMAGE)
        out->iImage = item.image;
    if (out->mask & TCIF_PARAM)
        out->lParam = item.param;
    if (out->mask & TCIF_STATE)
        out->dwState = item.state & out->dwStateMask;
    return TRUE;
}

// Windows leaves no tab chosen when the chosen one goes; the program chooses the next.
BOOL OnDeleteItem(HWND hwnd, Tabs& t, int index)
{
    if (!Has(t, index))
        return FALSE;
    t.items.erase(t.items.begin() + index);
    // Tabs after the deleted one move down by one index; current follows the tab it named.
    if (t.current == index)
        t.current = -1;
    else if (t.current > index)
        --t.current;
    // focus follows current, including when it becomes -1.
    t.focus = t.current;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL OnDeleteAllItems(HWND hwnd, Tabs& t)
{
    t.items.clear();
    // No tab is chosen or focused afterwards; the next insert chooses tab 0 again.
    t.current = t.focus = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL OnGetItemRect(HWND hwnd, const Tabs& t, int index, RECT* out)
{
    // The rect given is the unchosen one, even for the chosen tab.
    if (!Has(t, index) || !out)
        return FALSE;
    *out = TabRect(hwnd, t, index);
    return TRUE;
}

int OnHitTest(HWND hwnd, const Tabs& t, TCHITTESTINFO* info)
{
    // A null info answers -1 and writes nothing; otherwise Hit writes the flags into info.
    return info ? Hit(hwnd, t, info->pt, &info->flags) : -1;
}

// larger: from the display area to the window's rectangle; else the other way.
void OnAdjustRect(HWND hwnd, const Tabs& t, bool larger, RECT* r)
{
    if (!r)
        return;
    // The display area starts below the row. Example: row 20, larger false, window {0, 0, 200,
    // 100} gives {4, 23, 196, 96}; larger reverses each step.
    int top = RowHeight(t) + kBodyInset - 1;
    if (StyleOf(hwnd) & TCS_BUTTONS)
        top = RowHeight(t) + 3;
    int sign = larger ? -1 : 1;
    r->left += sign * kBodyInset;
    r->right -= sign * kBodyInset;
    r->top += sign * top;
    r->bottom -= sign * kBodyInset;
}

// A height of 0 keeps the one there; the answer is the size before.
LRESULT OnSetItemSize(HWND hwnd, Tabs& t, int width, int height)
{
    // The old size is packed as width in the low word and height in the high word. Width is always
    // replaced, and 0 returns to widths taken from the text.
    LRESULT old = MAKELPARAM(t.fixed_width, RowHeight(t));
    t.fixed_width = width;
    if (height)
        t.height = height;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

// The answer is the list it replaces.
HIMAGELIST OnSetImageList(HWND hwnd, Tabs& t, HIMAGELIST images)
{
    // The replaced list is returned to the caller, not destroyed.
    HIMAGELIST old = t.images;
    t.images = images;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT Handle(HWND hwnd, Tabs& t, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Decoded once here for every message that takes a tab index in wparam.
    int index = static_cast<int>(wparam);
    switch (message) {
    case WM_PAINT:          // void Paint(hwnd, t)
        Paint(hwnd, t);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:    // void OnButtonDown(hwnd, t, POINT at)
        OnButtonDown(hwnd, t, PointParam(lparam));
        return 0;
    case WM_KEYDOWN:        // void OnKeyDown(hwnd, t, WPARAM key)
        OnKeyDown(hwnd, t, wparam);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:       // void OnFocus(hwnd, t, bool focused)
        OnFocus(hwnd, t, true);
        return 0;
    case WM_KILLFOCUS:
        OnFocus(hwnd, t, false);
        return 0;
    case TCM_GETITEMCOUNT:
        return Count(t);
    case TCM_GETCURSEL:
        return t.current;
    case TCM_SETCURSEL:     // int OnSetCurSel(hwnd, t, int index)
        return OnSetCurSel(hwnd, t, index);
    case TCM_GETCURFOCUS:
        return t.focus;
    case TCM_SETCURFOCUS:   // void OnSetCurFocus(hwnd, t, int index)
        OnSetCurFocus(hwnd, t, index);
        return 0;
    case TCM_INSERTITEM:    // int OnInsertItem(hwnd, t, int index, const TCITEM*)
        return OnInsertItem(hwnd, t, index, reinterpret_cast<const TCITEM*>(lparam));
    case TCM_SETITEM:       // BOOL OnSetItem(hwnd, t, int index, const TCITEM*)
        return OnSetItem(hwnd, t, index, reinterpret_cast<const TCITEM*>(lparam));
    case TCM_GETITEM:       // BOOL OnGetItem(t, int index, TCITEM*)
        return OnGetItem(t, index, reinterpret_cast<TCITEM*>(lparam));
    case TCM_DELETEITEM:    // BOOL OnDeleteItem(hwnd, t, int index)
        return OnDeleteItem(hwnd, t, index);
    case TCM_DELETEALLITEMS: // BOOL OnDeleteAllItems(hwnd, t)
        return OnDeleteAllItems(hwnd, t);
    case TCM_GETITEMRECT:   // BOOL OnGetItemRect(hwnd, t, int index, RECT*)
        return OnGetItemRect(hwnd, t, index, reinterpret_cast<RECT*>(lparam));
    case TCM_HITTEST:       // int OnHitTest(hwnd, t, TCHITTESTINFO*)
        return OnHitTest(hwnd, t, reinterpret_cast<TCHITTESTINFO*>(lparam));
    case TCM_ADJUSTRECT:    // void OnAdjustRect(hwnd, t, bool larger, RECT*)
        OnAdjustRect(hwnd, t, wparam != 0, reinterpret_cast<RECT*>(lparam));
        return 0;
    case TCM_SETITEMSIZE:   // LRESULT OnSetItemSize(hwnd, t, int width, int height)
        // Width comes from the low word and height from the high word; each is limited to 16 bits.
        return OnSetItemSize(hwnd, t, LOWORD(lparam), HIWORD(lparam));
    case TCM_GETROWCOUNT:
        // Tabs never wrap, so there is always one row.
        return 1;
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(t.images);
    case TCM_SETIMAGELIST:  // HIMAGELIST OnSetImageList(hwnd, t, HIMAGELIST images)
        return reinterpret_cast<LRESULT>(OnSetImageList(hwnd, t, reinterpret_cast<HIMAGELIST>(lparam)));
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

bool TabControlPointerMessages(UINT message)
{
    // These are the messages whose lparam points to a TCITEM, RECT or TCHITTESTINFO.
    switch (message) {
    case TCM_INSERTITEM:
    case TCM_SETITEM:
    case TCM_GETITEM:
    case TCM_GETITEMRECT:
    case TCM_HITTEST:
    case TCM_ADJUSTRECT:
        return true;
    default:
        return false;
    }
}

LRESULT TabControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Dispatches through ControlProc, with Tabs as the per-window state type and Handle as the
    // handler.
    return ControlProc<Tabs, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
