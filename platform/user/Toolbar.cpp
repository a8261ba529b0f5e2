// The toolbar. Buttons are laid out in one row after every change that moves them; a flat
// toolbar raises the button under the mouse and sinks a pressed or checked one, the classic one
// raises them all.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/resources/Resource.h>
#include <platform/user/Toolbar.h>
#include <platform/user/Tooltip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace win::user {

namespace {

// Used as the image size only while there is no image list or its icon size cannot be read;
// TB_SETBITMAPSIZE replaces it.
constexpr int kDefaultBitmapWidth = 16;
constexpr int kDefaultBitmapHeight = 15;
constexpr int kButtonPadX = 7; // around the image: a button is the image plus this
constexpr int kButtonPadY = 7;
constexpr int kListGap = 4;    // between image and text in the list layout
constexpr int kTextPad = 6;    // either side of a text
constexpr int kArrowWidth = 14; // the drop-down part with TBSTYLE_EX_DRAWDDARROWS
// Width of a separator that has neither a TBIF_SIZE width nor a positive image value.
constexpr int kSeparatorWidth = 8;

// One entry of the row. state holds TBSTATE_ bits and style holds BTNS_ bits; rect is rewritten by
// every Layout and is the only geometry that painting, hit testing and tooltips read.
struct Button {
    // Index into the image lists; I_IMAGENONE draws no image. For a separator, Layout reads a
    // positive value here as its width.
    int image = I_IMAGENONE;
    // Key for IndexOf, the tooltip tool id and the WM_COMMAND id. With duplicate commands, lookups
    // find the lowest index.
    int command = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = BTNS_BUTTON;
    // The program's own value, returned through TB_GETBUTTON and TBIF_LPARAM and passed as
    // lItemlParam in custom draw.
    DWORD_PTR data = 0;
    std::string text;
    int width = 0; // TBIF_SIZE: the program's own width; 0: laid out
    RECT rect{};   // where it is; empty when hidden
};

// State of one toolbar window. hot and pressed are indices into buttons, so inserting or deleting
// resets hot, and deleting clears pressed when it named the removed button.
struct Bar {
    std::vector<Button> buttons;
    // Pool filled by TB_ADDSTRING. A TBBUTTON whose iString is a small index takes a copy of the
    // entry when it is stored, so later pool changes do not reach existing buttons.
    std::vector<std::string> strings;
    // The main list sets the image size. The hot list is used only for a hot, enabled button. The
    // disabled list is used for disabled buttons; without it the main image is drawn blended.
    HIMAGELIST images = nullptr, hot_images = nullptr, disabled_images = nullptr;
    SIZE bitmap{kDefaultBitmapWidth, kDefaultBitmapHeight};
    SIZE button{0, 0}; // TB_SETBUTTONSIZE; 0: from the contents
    // Set by TB_SETBUTTONWIDTH; 0 means no bound. They clamp only the shared width, not AUTOSIZE
    // buttons or those with their own width.
    int min_width = 0, max_width = 0;
    DWORD ex_style = 0;
    // -1 when no button is hot. Mouse moves set it only on flat toolbars, but TB_SETHOTITEM can
    // set it on any toolbar.
    int hot = -1;     // index
    int pressed = -1; // index held down by the mouse
    // Whether the mouse is still over the pressed button. ItemState uses it, so dragging off a
    // held button raises it again and dragging back sinks it.
    bool pressed_inside = false;
    // True once TrackMouseEvent has been armed; WM_MOUSELEAVE clears it so the next move arms it
    // again.
    bool tracking_leave = false;
    // Only 0 against non-zero matters: 0 hides every text through ShowsText and shrinks the row
    // through AnyText.
    int text_rows = 1;
    HWND notify = nullptr; // TB_SETPARENT
    HWND tooltip = nullptr;
    // True only for a tooltip made by Tooltip; OnDestroy and OnSetTooltips destroy only that one
    // and leave a program's tooltip alone.
    bool own_tooltip = false;
    bool in_dropdown = false;
};

// The style is read fresh on every call, so TB_SETSTYLE or SetWindowLong changes take effect at
// the next layout or paint.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool Flat(HWND hwnd) { return StyleOf(hwnd) & TBSTYLE_FLAT; }
bool List(HWND hwnd) { return StyleOf(hwnd) & TBSTYLE_LIST; }
int Count(const Bar& b) { return static_cast<int>(b.buttons.size()); }
// A window set with TB_SETPARENT wins over the real parent for notifications and WM_COMMAND;
// AutoSize still sizes against the real parent.
HWND Parent(HWND hwnd, const Bar& b) { return b.notify ? b.notify : GetParent(hwnd); }

// An image list's icon size wins over the stored bitmap size; for example, a 24x24 list gives
// 24x24 even after TB_SETBITMAPSIZE asked for 16x15.
SIZE ImageSize(const Bar& b)
{
    int cx = 0, cy = 0;
    if (b.images && ImageList_GetIconSize(b.images, &cx, &cy))
        return {cx, cy};
    return b.bitmap;
}

// In list style with TBSTYLE_EX_MIXEDBUTTONS, only buttons carrying BTNS_SHOWTEXT show their text;
// otherwise any non-empty text shows while text_rows is non-zero.
bool ShowsText(HWND hwnd, const Bar& b, const Button& button)
{
    if (button.text.empty() || b.text_rows == 0)
        return false;
    if (List(hwnd) && (b.ex_style & TBSTYLE_EX_MIXEDBUTTONS))
        return button.style & BTNS_SHOWTEXT;
    return true;
}

// Measures with the control's font on a memory DC. An empty text has width 0, so its height is
// taken from the font metrics; RowHeight relies on this to get one line's height.
SIZE TextSize(HWND hwnd, const std::string& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (text.empty()) {
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        size.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

// BTNS_WHOLEDROPDOWN always has an arrow; plain BTNS_DROPDOWN gets one only under
// TBSTYLE_EX_DRAWDDARROWS.
bool HasArrow(const Bar& b, const Button& button)
{
    return (button.style & BTNS_WHOLEDROPDOWN) ||
           ((button.style & BTNS_DROPDOWN) && (b.ex_style & TBSTYLE_EX_DRAWDDARROWS));
}

// Separators are skipped. The answer decides whether RowHeight reserves room for a line of text.
bool AnyText(HWND hwnd, const Bar& b)
{
    return std::any_of(b.buttons.begin(), b.buttons.end(),
                       [&](const Button& button) { return !(button.style & BTNS_SEP) && ShowsText(hwnd, b, button); });
}

// The button's content width, without the drop-down part.
int ContentWidth(HWND hwnd, const Bar& b, const Button& button)
{
    // Text width includes kTextPad on each side, so a 40-pixel text counts as 52.
    SIZE image = ImageSize(b);
    bool has_image = button.image != I_IMAGENONE && b.images;
    int text = ShowsText(hwnd, b, button) ? TextSize(hwnd, button.text).cx + 2 * kTextPad : 0;
    // List layout places the image and text side by side. With a 16-pixel image and 52 of padded
    // text: 16+7 + 52-(6-4) = 73. Without an image: 3 + 52 = 55.
    if (List(hwnd))
        return (has_image || !text ? image.cx + kButtonPadX : 3) + (text ? text - (has_image ? kTextPad - kListGap : 0) : 0);
    // Other layouts stack text under the image, so the wider of the two wins: max(16+7, 52) = 52.
    return std::max<int>(image.cx + kButtonPadX, text);
}

// An explicit TB_SETBUTTONSIZE height wins. Otherwise, with a 15-pixel image and a 16-pixel font:
// no text gives 22, list style gives max(22, 16+8) = 24, and the stacked layout gives 15+16+7+2 =
// 40.
int RowHeight(HWND hwnd, const Bar& b)
{
    if (b.button.cy > 0)
        return b.button.cy;
    SIZE image = ImageSize(b);
    int height = image.cy + kButtonPadY;
    if (AnyText(hwnd, b)) {
        int text = TextSize(hwnd, "").cy;
        height = List(hwnd) ? std::max<int>(height, text + 8) : image.cy + text + kButtonPadY + 2;
    }
    return height;
}

void Layout(HWND hwnd, Bar& b)
{
    int height = RowHeight(hwnd, b);
    // Buttons without BTNS_AUTOSIZE share one width, the widest content's.
    int common = b.button.cx;
    // An explicit TB_SETBUTTONSIZE width skips measuring. Hidden, separator and AUTOSIZE buttons
    // never widen the shared width.
    if (common <= 0)
        for (const Button& button : b.buttons)
            if (!(button.style & (BTNS_SEP | BTNS_AUTOSIZE)) && !(button.state & TBSTATE_HIDDEN))
                common = std::max(common, ContentWidth(hwnd, b, button));
    // With no measurable button, the width of a bare image is used.
    if (common <= 0)
        common = ImageSize(b).cx + kButtonPadX;
    // The minimum is applied before the maximum, so when they conflict the maximum wins: min 80
    // and max 60 give 60.
    if (b.min_width)
        common = std::max(common, b.min_width);
    if (b.max_width)
        common = std::min(common, b.max_width);
    // Buttons start two pixels down to leave the etched divider that Paint draws along the top.
    int x = 0, y = (StyleOf(hwnd) & CCS_NODIVIDER) ? 0 : 2;
    for (Button& button : b.buttons) {
        // A hidden button gets an empty rect, so HitIndex never finds it and it adds nothing to
        // the row.
        if (button.state & TBSTATE_HIDDEN) {
            button.rect = {};
            continue;
        }
        int width;
        // A separator's own TBIF_SIZE width comes first, then a positive image value, then
        // kSeparatorWidth.
        if (button.style & BTNS_SEP)
            width = button.width ? button.width : button.image > 0 ? button.image : kSeparatorWidth;
        else if (button.width)
            width = button.width;
        else
            width = ((button.style & BTNS_AUTOSIZE) ? ContentWidth(hwnd, b, button) : common) +
                    (HasArrow(b, button) ? kArrowWidth : 0);
        // All buttons go in one row with no wrapping, so the row can run past the client width.
        button.rect = {x, y, x + width, y + height};
        x += width;
    }
    // Tools are keyed by command, so each tool's rect follows its button after every move.
    if (b.tooltip) {
        for (const Button& button : b.buttons) {
            TOOLINFO info{};
            info.cbSize = sizeof info;
            info.hwnd = hwnd;
            info.uId = static_cast<UINT_PTR>(button.command);
            info.rect = button.rect;
            SendMessage(b.tooltip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&info));
        }
    }
    // The whole client area is repainted because any button may have moved.
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Linear search that returns the first match, so duplicate commands resolve to the lowest index.
int IndexOf(const Bar& b, int command)
{
    for (int i = 0; i < Count(b); ++i)
        if (b.buttons[i].command == command)
            return i;
    return -1;
}

// Separators can be hit here; callers such as ButtonDown, SetHot and OnHitTest filter or flag
// them.
int HitIndex(const Bar& b, POINT p)
{
    for (int i = 0; i < Count(b); ++i)
        if (PtInRect(&b.buttons[i].rect, p))
            return i;
    return -1;
}

bool Clickable(const Button& button) { return !(button.style & BTNS_SEP) && (button.state & TBSTATE_ENABLED); }

// Separators get no tool. LPSTR_TEXTCALLBACK makes the tooltip ask the toolbar for the text each
// time, and OnNotify passes that request on to the program.
void AddTool(HWND hwnd, Bar& b, const Button& button)
{
    if (!b.tooltip || (button.style & BTNS_SEP))
        return;
    TOOLINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = hwnd;
    info.uId = static_cast<UINT_PTR>(button.command);
    info.rect = button.rect;
    info.lpszText = LPSTR_TEXTCALLBACK;
    SendMessage(b.tooltip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

// Removes by the command the button has now, so StoreInfo calls this before it changes a command.
void RemoveTool(Bar& b, HWND hwnd, const Button& button)
{
    if (!b.tooltip)
        return;
    TOOLINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = hwnd;
    info.uId = static_cast<UINT_PTR>(button.command);
    SendMessage(b.tooltip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

// The tooltip is made when it is first needed, so a toolbar that never shows one costs nothing.
HWND Tooltip(HWND hwnd, Bar& b)
{
    // Created only under TBSTYLE_TOOLTIPS and owned by the root window. Buttons already in the row
    // are registered at once, because AddTool skips them while no tooltip exists.
    if (b.tooltip || !(StyleOf(hwnd) & TBSTYLE_TOOLTIPS))
        return b.tooltip;
    b.tooltip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                               0, GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, nullptr);
    b.own_tooltip = b.tooltip != nullptr;
    for (const Button& button : b.buttons)
        AddTool(hwnd, b, button);
    return b.tooltip;
}

// Passes the mouse message to the tooltip so it can time showing and hiding. The first relay is
// what creates the tooltip.
void Relay(HWND hwnd, Bar& b, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!(StyleOf(hwnd) & TBSTYLE_TOOLTIPS) || !Tooltip(hwnd, b))
        return;
    MSG msg{hwnd, message, wparam, lparam, 0, {}};
    SendMessage(b.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

// A button counts as selected either through TBSTATE_PRESSED (set by the program or during a
// drop-down) or while the mouse holds it and is still inside.
UINT ItemState(const Bar& b, int index)
{
    const Button& button = b.buttons[index];
    UINT state = 0;
    if ((button.state & TBSTATE_PRESSED) || (index == b.pressed && b.pressed_inside))
        state |= CDIS_SELECTED;
    if (button.state & TBSTATE_CHECKED)
        state |= CDIS_CHECKED;
    if (!(button.state & TBSTATE_ENABLED))
        state |= CDIS_DISABLED;
    if (button.state & TBSTATE_INDETERMINATE)
        state |= CDIS_INDETERMINATE;
    if (index == b.hot)
        state |= CDIS_HOT;
    return state;
}

// Sends NM_CUSTOMDRAW to the notify window. With no such window the answer is CDRF_DODEFAULT, so
// the toolbar draws everything itself. Whole-control stages pass index -1 and leave the item
// fields zero.
LRESULT CustomDraw(HWND hwnd, const Bar& b, HDC hdc, DWORD stage, RECT rc, int index)
{
    HWND parent = Parent(hwnd, b);
    if (!parent)
        return CDRF_DODEFAULT;
    NMTBCUSTOMDRAW draw{};
    draw.nmcd.hdr = {hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), NM_CUSTOMDRAW};
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.hdc = hdc;
    draw.nmcd.rc = rc;
    if (index >= 0) {
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(b.buttons[index].command);
        draw.nmcd.uItemState = ItemState(b, index);
        draw.nmcd.lItemlParam = static_cast<LPARAM>(b.buttons[index].data);
    }
    draw.clrText = GetSysColor(COLOR_BTNTEXT);
    draw.clrBtnFace = GetSysColor(COLOR_BTNFACE);
    draw.clrBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    draw.clrHighlightHotTrack = GetSysColor(COLOR_HIGHLIGHT);
    draw.nStringBkMode = TRANSPARENT;
    draw.nHLStringBkMode = TRANSPARENT;
    draw.iListGap = kListGap;
    return SendMessage(parent, WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
}

void Triangle(HDC hdc, int cx, int cy, bool enabled)
{
    // A small downward arrow, five pixels wide, drawn row by row.
    HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // Rows are 5, 3 and 1 pixels wide, each one pixel lower and narrower on both sides, which
    // gives the point at the bottom.
    for (int row = 0; row < 3; ++row) {
        RECT r{cx - 2 + row, cy - 1 + row, cx + 3 - row, cy + row};
        FillRect(hdc, &r, brush);
    }
}

void DrawButton(HWND hwnd, HDC hdc, const Bar& b, int index)
{
    const Button& button = b.buttons[index];
    RECT r = button.rect;
    // A separator is drawn only on a flat toolbar, as an etched line down its middle; a classic
    // toolbar leaves a blank gap.
    if (button.style & BTNS_SEP) {
        if (Flat(hwnd)) {
            int mid = (r.left + r.right) / 2;
            RECT line{mid - 1, r.top + 2, mid + 1, r.bottom - 2};
            DrawEdge(hdc, &line, EDGE_ETCHED, BF_LEFT);
        }
        return;
    }
    UINT state = ItemState(b, index);
    bool sunk = state & (CDIS_SELECTED | CDIS_CHECKED);
    bool enabled = button.state & TBSTATE_ENABLED;
    // The arrow is a separate part only for a plain drop-down under TBSTYLE_EX_DRAWDDARROWS; a
    // whole drop-down keeps its arrow inside the face.
    bool split = (button.style & BTNS_DROPDOWN) && (b.ex_style & TBSTYLE_EX_DRAWDDARROWS) &&
                 !(button.style & BTNS_WHOLEDROPDOWN);
    RECT face = r, arrow = r;
    if (HasArrow(b, button)) {
        arrow.left = r.right - kArrowWidth;
        if (split)
            face.right = arrow.left;
    }
    // A checked button that is not being pressed gets a lighter fill so it can be told from a
    // pressed one.
    if ((state & CDIS_CHECKED) && !(state & CDIS_SELECTED)) {
        RECT inside = face;
        InflateRect(&inside, -1, -1);
        FillRect(hdc, &inside, GetSysColorBrush(COLOR_3DLIGHT));
    }
    // A flat toolbar draws an edge only when the button is sunk or hot and enabled; a classic
    // toolbar always raises the face.
    if (sunk)
        DrawEdge(hdc, &face, Flat(hwnd) ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    else if (!Flat(hwnd) || ((state & CDIS_HOT) && enabled))
        DrawEdge(hdc, &face, Flat(hwnd) ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
    // On a flat toolbar the split arrow part shows its edge only while the button is hot or sunk.
    if (split && (!Flat(hwnd) || (state & CDIS_HOT) || sunk))
        DrawEdge(hdc, &arrow, Flat(hwnd) ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
    if (HasArrow(b, button))
        Triangle(hdc, (arrow.left + arrow.right) / 2 + (split ? 0 : -2), (r.top + r.bottom) / 2, enabled);

    // A sunk button's image and text move one pixel down and right, in step with the sunken edge.
    int shift = sunk ? 1 : 0;
    SIZE image = ImageSize(b);
    bool text = ShowsText(hwnd, b, button);
    bool has_image = button.image != I_IMAGENONE && b.images;
    RECT content = face;
    // The split case already took the arrow out of face; a whole drop-down takes it out of the
    // content here instead.
    if (HasArrow(b, button) && !split)
        content.right -= kArrowWidth;
    int image_x, image_y;
    RECT text_rect;
    if (List(hwnd)) {
        // In list style the image sits 3 pixels in from the left when text follows; otherwise it
        // is centred.
        image_x = content.left + (text ? kButtonPadX / 2 : (content.right - content.left - image.cx) / 2);
        image_y = content.top + (content.bottom - content.top - image.cy) / 2;
        text_rect = {has_image ? image_x + image.cx + kListGap : content.left + kTextPad, content.top, content.right,
                     content.bottom};
    } else {
        // In stacked layout the image is centred 3 pixels below the top and the text fills the
        // area under it.
        image_x = content.left + (content.right - content.left - image.cx) / 2;
        image_y = content.top + 3;
        text_rect = {content.left, image_y + image.cy + 1, content.right, content.bottom - 2};
    }
    if (has_image) {
        HIMAGELIST list = b.images;
        if ((state & CDIS_HOT) && b.hot_images && enabled)
            list = b.hot_images;
        // A disabled button uses the disabled list when there is one; otherwise the main image is
        // blended with the button face and drawn without the press shift.
        if (!enabled && b.disabled_images)
            ImageList_Draw(b.disabled_images, button.image, hdc, image_x + shift, image_y + shift, ILD_TRANSPARENT);
        else if (!enabled)
            ImageList_DrawEx(list, button.image, hdc, image_x, image_y, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNFACE),
                             ILD_BLEND50 | ILD_TRANSPARENT);
        else
            ImageList_Draw(list, button.image, hdc, image_x + shift, image_y + shift, ILD_TRANSPARENT);
    }
    if (text) {
        OffsetRect(&text_rect, shift, shift);
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        // Text is kept to one line and cut with an ellipsis; it is left-aligned in list style and
        // centred otherwise.
        UINT format = DT_SINGLELINE | DT_VCENTER | (List(hwnd) ? DT_LEFT : DT_CENTER) | DT_END_ELLIPSIS;
        if (button.style & BTNS_NOPREFIX)
            format |= DT_NOPREFIX;
        ControlText(hwnd, hdc, button.text, text_rect, format, enabled);
    }
}

// WM_ERASEBKGND is answered without erasing, so this fill is the only background. A brush from the
// parent's WM_CTLCOLORDLG answer wins over the button face.
void Paint(HWND hwnd, Bar& b)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH face = ParentColours(hwnd, hdc, WM_CTLCOLORDLG);
    FillRect(hdc, &client, face ? face : GetSysColorBrush(COLOR_BTNFACE));
    if (!(StyleOf(hwnd) & CCS_NODIVIDER)) {
        RECT divider{0, 0, client.right, 2};
        DrawEdge(hdc, &divider, EDGE_ETCHED, BF_TOP);
    }
    // The whole-control prepaint answer decides the rest: CDRF_SKIPDEFAULT drops every button, but
    // a requested post-paint is still sent.
    LRESULT whole = CustomDraw(hwnd, b, hdc, CDDS_PREPAINT, client, -1);
    if (!(whole & CDRF_SKIPDEFAULT)) {
        for (int i = 0; i < Count(b); ++i) {
            if (b.buttons[i].state & TBSTATE_HIDDEN)
                continue;
            // Per-button notifications go out only when prepaint asked for CDRF_NOTIFYITEMDRAW;
            // otherwise each visible button is drawn by default.
            LRESULT item = (whole & CDRF_NOTIFYITEMDRAW)
                               ? CustomDraw(hwnd, b, hdc, CDDS_ITEMPREPAINT, b.buttons[i].rect, i)
                               : CDRF_DODEFAULT;
            if (!(item & CDRF_SKIPDEFAULT))
                DrawButton(hwnd, hdc, b, i);
            if (item & CDRF_NOTIFYPOSTPAINT)
                CustomDraw(hwnd, b, hdc, CDDS_ITEMPOSTPAINT, b.buttons[i].rect, i);
        }
    }
    if (whole & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(hwnd, b, hdc, CDDS_POSTPAINT, client, -1);
    EndPaint(hwnd, &ps);
}

// Separators and disabled buttons become -1, so moving from button 2 onto a separator clears the
// hot item. The second comparison stops a repeat notice when the index is already -1.
void SetHot(HWND hwnd, Bar& b, int index)
{
    if (index == b.hot)
        return;
    if (index >= 0 && !Clickable(b.buttons[index]))
        index = -1;
    if (index == b.hot)
        return;
    NMTBHOTITEM notice{};
    notice.hdr = {hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), TBN_HOTITEMCHANGE};
    notice.idOld = b.hot >= 0 ? b.buttons[b.hot].command : 0;
    notice.idNew = index >= 0 ? b.buttons[index].command : 0;
    HWND parent = Parent(hwnd, b);
    // A non-zero answer from the notify window cancels the change, and hot stays as it was.
    if (parent && SendMessage(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice)))
        return;
    // Both the old and the new hot button are repainted; -1 is skipped.
    auto redraw = [&](int i) {
        if (i >= 0 && i < Count(b))
            InvalidateRect(hwnd, &b.buttons[i].rect, TRUE);
    };
    redraw(b.hot);
    b.hot = index;
    redraw(b.hot);
}

void Command(HWND hwnd, Bar& b, int index)
{
    Button& button = b.buttons[index];
    // A plain check button toggles. A check group clears every button in the unbroken run of
    // CHECKGROUP buttons around it, then checks this one. For example, with 0 to 3 grouped and a
    // separator at 4, clicking 2 clears 0 to 3 and checks 2. Clicking an already checked group
    // button leaves it checked.
    if (button.style & BTNS_CHECK) {
        if ((button.style & BTNS_GROUP) == BTNS_GROUP && (button.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
            // A check group: the buttons of the run around this one let go of their check.
            int first = index, last = index;
            auto grouped = [&](int i) { return (b.buttons[i].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; };
            while (first > 0 && grouped(first - 1))
                --first;
            while (last + 1 < Count(b) && grouped(last + 1))
                ++last;
            for (int i = first; i <= last; ++i)
                b.buttons[i].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
            button.state |= TBSTATE_CHECKED;
        } else {
            button.state ^= TBSTATE_CHECKED;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // The click reaches the program as WM_COMMAND with BN_CLICKED and the toolbar as lParam.
    // Checking happens first, so TB_ISBUTTONCHECKED already answers the new state.
    int command = button.command;
    if (HWND parent = Parent(hwnd, b))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED),
                    reinterpret_cast<LPARAM>(hwnd));
}

// TBN_DROPDOWN for the button; the answer tells whether the press goes on as a plain one.
LRESULT DropDown(HWND hwnd, Bar& b, int index)
{
    NMTOOLBAR notice{};
    notice.hdr = {hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), TBN_DROPDOWN};
    const Button& button = b.buttons[index];
    notice.iItem = button.command;
    notice.tbButton = {button.image, button.command, button.state, button.style, {}, button.data, -1};
    notice.rcButton = button.rect;
    // The button is marked pressed and painted at once with UpdateWindow, so it shows down while
    // the program handles the notice, for example while it opens a menu.
    b.buttons[index].state |= TBSTATE_PRESSED;
    InvalidateRect(hwnd, &b.buttons[index].rect, TRUE);
    UpdateWindow(hwnd);
    b.in_dropdown = true;
    HWND parent = Parent(hwnd, b);
    // With no notify window the answer is TBDDRET_NODEFAULT, so the press ends there.
    LRESULT answer = parent ? SendMessage(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice))
                            : TBDDRET_NODEFAULT;
    b.in_dropdown = false;
    // The program may destroy the toolbar or remove buttons during the notice, so both are checked
    // before the pressed mark is cleared.
    if (IsWindow(hwnd) && index < Count(b)) {
        b.buttons[index].state &= static_cast<BYTE>(~TBSTATE_PRESSED);
        InvalidateRect(hwnd, &b.buttons[index].rect, TRUE);
    }
    return answer;
}

void ButtonDown(HWND hwnd, Bar& b, POINT p)
{
    int index = HitIndex(b, p);
    if (index < 0 || !Clickable(b.buttons[index]))
        return;
    const Button& button = b.buttons[index];
    if (button.style & BTNS_DROPDOWN) {
        // Without TBSTYLE_EX_DRAWDDARROWS, and for a whole drop-down, the entire button is the
        // arrow. For a split button with rect 0 to 40, a click at x=30 (at least 26) hits the
        // arrow, while x=10 goes on as a plain press.
        bool on_arrow = !(b.ex_style & TBSTYLE_EX_DRAWDDARROWS) || (button.style & BTNS_WHOLEDROPDOWN) ||
                        p.x >= button.rect.right - kArrowWidth;
        // Only TBDDRET_TREATPRESSED lets an arrow click go on to a normal press.
        if (on_arrow && DropDown(hwnd, b, index) != TBDDRET_TREATPRESSED)
            return;
    }
    b.pressed = index;
    b.pressed_inside = true;
    // Capture makes sure the release arrives even when the mouse leaves the toolbar.
    SetCapture(hwnd);
    InvalidateRect(hwnd, &b.buttons[index].rect, TRUE);
}

void ButtonUp(HWND hwnd, Bar& b, POINT p)
{
    if (b.pressed < 0)
        return;
    int index = b.pressed;
    // pressed is cleared before ReleaseCapture because the release sends WM_CAPTURECHANGED, and
    // OnCaptureLost must find no press to end.
    b.pressed = -1;
    ReleaseCapture();
    // Buttons may have been deleted while the mouse was held.
    if (index >= Count(b))
        return;
    InvalidateRect(hwnd, &b.buttons[index].rect, TRUE);
    // The command fires only if the release lands inside the same button and it is still enabled.
    if (PtInRect(&b.buttons[index].rect, p) && Clickable(b.buttons[index]))
        Command(hwnd, b, index);
}

void StoreButton(Bar& b, Button& out, const TBBUTTON& in)
{
    out.image = in.iBitmap;
    out.command = in.idCommand;
    out.state = in.fsState;
    out.style = in.fsStyle;
    out.data = in.dwData;
    out.text.clear();
    // An iString of -1 or 0 gives no text. A small integer picks a pool entry, and an out-of-range
    // one gives no text. Anything else is read as a string pointer and copied.
    if (in.iString != -1 && in.iString != 0) {
        if (IS_INTRESOURCE(reinterpret_cast<LPCSTR>(in.iString))) {
            if (in.iString >= 0 && in.iString < static_cast<INT_PTR>(b.strings.size()))
                out.text = b.strings[static_cast<size_t>(in.iString)];
        } else {
            out.text = reinterpret_cast<LPCSTR>(in.iString);
        }
    }
}

// TB_GETBUTTONINFO and TB_SETBUTTONINFO name a button by command, or by index with TBIF_BYINDEX.
int InfoIndex(const Bar& b, WPARAM wparam, const TBBUTTONINFO* info)
{
    // A smaller cbSize is rejected, so the whole TBBUTTONINFO layout can be read.
    if (!info || info->cbSize < sizeof(TBBUTTONINFO))
        return -1;
    int key = static_cast<int>(wparam);
    if (info->dwMask & TBIF_BYINDEX)
        return key >= 0 && key < Count(b) ? key : -1;
    return IndexOf(b, key);
}

void CopyOut(const std::string& text, LPSTR out, int size)
{
    if (!out || size <= 0)
        return;
    // The text is cut to fit, leaving room for the terminator: size 1 writes only the terminator,
    // and size 5 with "Print" writes "Prin".
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

LRESULT ChangeState(HWND hwnd, Bar& b, WPARAM command, BYTE flag, bool on)
{
    int index = IndexOf(b, static_cast<int>(command));
    if (index < 0)
        return FALSE;
    BYTE& state = b.buttons[index].state;
    BYTE before = state;
    // Only the one flag changes. A change to the hidden flag lays the row out again; any other
    // change repaints just that button.
    state = on ? static_cast<BYTE>(state | flag) : static_cast<BYTE>(state & ~flag);
    if (flag == TBSTATE_HIDDEN && before != state)
        Layout(hwnd, b);
    else
        InvalidateRect(hwnd, &b.buttons[index].rect, TRUE);
    // Disabling the hot button clears hot directly, without TBN_HOTITEMCHANGE.
    if (flag == TBSTATE_ENABLED && !on && b.hot == index)
        b.hot = -1;
    return TRUE;
}

void AutoSize(HWND hwnd, Bar& b)
{
    Layout(hwnd, b);
    DWORD style = StyleOf(hwnd);
    if (style & CCS_NORESIZE)
        return;
    HWND parent = GetParent(hwnd);
    RECT area{};
    if (parent)
        GetClientRect(parent, &area);
    // Height includes the two divider pixels unless there is CCS_NODIVIDER, matching the row's
    // starting y in Layout.
    int height = RowHeight(hwnd, b) + ((style & CCS_NODIVIDER) ? 0 : 2);
    RECT mine;
    GetWindowRect(hwnd, &mine);
    POINT at{mine.left, mine.top};
    if (parent)
        ScreenToClient(parent, &at);
    // CCS_BOTTOM spans the CCS_TOP bit, so the full comparison keeps CCS_TOP alone at the top.
    // With a 300-high parent and height 26, a bottom toolbar goes to y 274. CCS_NOPARENTALIGN
    // keeps the current position and width.
    int y = (style & CCS_NOPARENTALIGN) ? at.y : ((style & CCS_BOTTOM) == CCS_BOTTOM ? area.bottom - height : 0);
    int width = (style & CCS_NOPARENTALIGN) ? mine.right - mine.left : area.right;
    int x = (style & CCS_NOPARENTALIGN) ? at.x : 0;
    SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The message handlers, in the order of the dispatch below; each takes its message's arguments
// decoded.

void OnDestroy(Bar& b)
{
    // Only a tooltip this toolbar made is destroyed; one given through TB_SETTOOLTIPS is left to
    // the program.
    if (b.own_tooltip && IsWindow(b.tooltip))
        DestroyWindow(b.tooltip);
    b.tooltip = nullptr;
}

void OnMouseMove(HWND hwnd, Bar& b, POINT p)
{
    // During a press only the inside or outside state is tracked; hot does not change until the
    // button is released.
    if (b.pressed >= 0) {
        bool inside = PtInRect(&b.buttons[b.pressed].rect, p);
        if (inside != b.pressed_inside) {
            b.pressed_inside = inside;
            InvalidateRect(hwnd, &b.buttons[b.pressed].rect, TRUE);
        }
        return;
    }
    // Hot tracking and leave tracking happen only on flat toolbars.
    if (!Flat(hwnd))
        return;
    SetHot(hwnd, b, HitIndex(b, p));
    if (!b.tracking_leave) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        b.tracking_leave = TrackMouseEvent(&track);
    }
}

void OnMouseLeave(HWND hwnd, Bar& b)
{
    b.tracking_leave = false;
    // Hot is kept during a press so the held button stays lit when the mouse leaves.
    if (b.pressed < 0)
        SetHot(hwnd, b, -1);
}

// The press ends without a click when another window takes the capture.
void OnCaptureLost(HWND hwnd, Bar& b, HWND taker)
{
    // A capture moving to the toolbar itself is not a loss. WM_CANCELMODE passes 0 here, so it
    // always ends a press.
    if (b.pressed < 0 || taker == hwnd)
        return;
    if (b.pressed < Count(b))
        InvalidateRect(hwnd, &b.buttons[b.pressed].rect, TRUE);
    b.pressed = -1;
}

// The tooltip asks its tool's window, the toolbar, which asks the program; false: not the
// tooltip's, for the default procedure.
bool OnNotify(HWND hwnd, Bar& b, WPARAM id, NMHDR* header, LRESULT& answer)
{
    // Only the toolbar's tooltip is answered, and its header goes on unchanged, so hwndFrom still
    // names the tooltip.
    if (!header || header->hwndFrom != b.tooltip || !b.tooltip)
        return false;
    HWND parent = Parent(hwnd, b);
    answer = parent ? SendMessage(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(header)) : 0;
    return true;
}

BOOL OnInsertButtons(HWND hwnd, Bar& b, int at, int count, const TBBUTTON* in)
{
    if (!in)
        return FALSE;
    // Counts are limited to 0 through 10000; 0 adds nothing but still lays out.
    if (count < 0 || count > 10000)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        Button button;
        StoreButton(b, button, in[i]);
        // Each button is stored and registered with the tooltip one at a time, so at + i keeps the
        // inserted block in its given order.
        b.buttons.insert(b.buttons.begin() + at + i, button);
        AddTool(hwnd, b, button);
    }
    // Inserting shifts indices, so the hot index no longer names the same button.
    b.hot = -1;
    Layout(hwnd, b);
    return TRUE;
}

// TB_INSERTBUTTON's place is clamped to the row; a negative one is the end.
int InsertPlace(const Bar& b, int at) { return at < 0 ? Count(b) : std::clamp(at, 0, Count(b)); }

BOOL OnDeleteButton(HWND hwnd, Bar& b, int index)
{
    if (index < 0 || index >= Count(b))
        return FALSE;
    // The tool is removed before the erase, while the button's command is still known.
    RemoveTool(b, hwnd, b.buttons[index]);
    b.buttons.erase(b.buttons.begin() + index);
    b.hot = -1;
    // A press on the removed button ends, and the capture is released.
    if (b.pressed == index) {
        b.pressed = -1;
        ReleaseCapture();
    }
    Layout(hwnd, b);
    return TRUE;
}

BOOL OnGetButton(const Bar& b, int index, TBBUTTON* out)
{
    if (index < 0 || index >= Count(b) || !out)
        return FALSE;
    const Button& button = b.buttons[index];
    *out = {button.image, button.command, button.state, button.style, {}, button.data,
            button.text.empty() ? -1 : reinterpret_cast<INT_PTR>(button.text.c_str())};
    return TRUE;
}

// Several texts, each ended by a zero, the last by two; the answer is the first one's index.
int OnAddString(Bar& b, LPARAM texts)
{
    // Resource identifiers are not loaded and answer -1.
    if (!texts || IS_INTRESOURCE(reinterpret_cast<LPCSTR>(texts)))
        return -1;
    int first = static_cast<int>(b.strings.size());
    // Stops at the empty entry made by the double zero. A block with two texts added to an empty
    // pool answers 0, and the next call answers 2.
    for (auto* p = reinterpret_cast<LPCSTR>(texts); *p; p += std::strlen(p) + 1)
        b.strings.emplace_back(p);
    return first;
}

// TB_GETITEMRECT names the button by index, TB_GETRECT by command.
BOOL OnGetItemRect(const Bar& b, int index, RECT* out)
{
    if (index < 0 || index >= Count(b) || !out)
        return FALSE;
    *out = b.buttons[index].rect;
    // A hidden button still writes its empty rect but answers FALSE.
    return !(b.buttons[index].state & TBSTATE_HIDDEN);
}

LRESULT OnGetButtonText(const Bar& b, int command, char* out)
{
    int index = IndexOf(b, command);
    // -1 for an unknown command. Otherwise the answer is the length without the terminator, and a
    // null buffer asks only for the length.
    if (index < 0)
        return -1;
    const std::string& text = b.buttons[index].text;
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

// Sets one of the bar's sizes and lays the buttons out again.
BOOL OnSetSize(HWND hwnd, Bar& b, SIZE& slot, SIZE size)
{
    // slot is either the button size or the bitmap size; the bitmap size matters only while there
    // is no image list.
    slot = size;
    Layout(hwnd, b);
    return TRUE;
}

LRESULT OnGetButtonSize(HWND hwnd, const Bar& b)
{
    // Reports the laid-out width of the last visible button that is neither a separator nor
    // AUTOSIZE, and falls back like Layout does when there is none.
    int width = 0;
    for (const Button& button : b.buttons)
        if (!(button.style & (BTNS_SEP | BTNS_AUTOSIZE)) && !(button.state & TBSTATE_HIDDEN))
            width = button.rect.right - button.rect.left;
    if (!width)
        width = b.button.cx > 0 ? b.button.cx : ImageSize(b).cx + kButtonPadX;
    return MAKELONG(width, RowHeight(hwnd, b));
}

BOOL OnSetButtonWidth(HWND hwnd, Bar& b, int min_width, int max_width)
{
    // Zero in either value removes that bound.
    b.min_width = min_width;
    b.max_width = max_width;
    Layout(hwnd, b);
    return TRUE;
}

BOOL OnSetMaxTextRows(HWND hwnd, Bar& b, int rows)
{
    // Any non-zero value just shows text; only 0 changes anything.
    b.text_rows = rows;
    Layout(hwnd, b);
    return TRUE;
}

// The answer is the list it replaces.
HIMAGELIST OnSetImageList(HWND hwnd, Bar& b, HIMAGELIST& slot, HIMAGELIST list)
{
    // The replaced list is handed back, not destroyed.
    HIMAGELIST old = slot;
    slot = list;
    Layout(hwnd, b);
    return old;
}

DWORD OnSetExtendedStyle(HWND hwnd, Bar& b, DWORD style)
{
    DWORD old = b.ex_style;
    b.ex_style = style;
    Layout(hwnd, b);
    return old;
}

void OnSetStyle(HWND hwnd, Bar& b, DWORD style)
{
    // The whole style is replaced, not merged, and layout follows because the list, divider and
    // flat bits change geometry.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(style));
    Layout(hwnd, b);
}

// TRUE or FALSE for the flag, -1 for a command no button has.
LRESULT OnIsButton(const Bar& b, int command, BYTE flag)
{
    int index = IndexOf(b, command);
    if (index < 0)
        return -1;
    return (b.buttons[index].state & flag) ? TRUE : FALSE;
}

LRESULT OnGetState(const Bar& b, int command)
{
    int index = IndexOf(b, command);
    // The whole state byte, or -1 for an unknown command.
    return index < 0 ? -1 : b.buttons[index].state;
}

BOOL OnSetState(HWND hwnd, Bar& b, int command, BYTE state)
{
    int index = IndexOf(b, command);
    if (index < 0)
        return FALSE;
    // The byte is replaced whole; only a change in TBSTATE_HIDDEN moves other buttons.
    bool hidden_changed = ((b.buttons[index].state ^ state) & TBSTATE_HIDDEN) != 0;
    b.buttons[index].state = state;
    if (hidden_changed)
        Layout(hwnd, b);
    else
        InvalidateRect(hwnd, &b.buttons[index].rect, TRUE);
    return TRUE;
}

// The answer is the button's index, -1 for none.
int OnGetButtonInfo(const Bar& b, WPARAM key, TBBUTTONINFO* info)
{
    int index = InfoIndex(b, key, info);
    if (index < 0)
        return -1;
    const Button& button = b.buttons[index];
    if (info->dwMask & TBIF_COMMAND)
        info->idCommand = button.command;
    if (info->dwMask & TBIF_IMAGE)
        info->iImage = button.image;
    if (info->dwMask & TBIF_STATE)
        info->fsState = button.state;
    if (info->dwMask & TBIF_STYLE)
        info->fsStyle = button.style;
    if (info->dwMask & TBIF_LPARAM)
        info->lParam = button.data;
    // The laid-out width is reported, not the stored TBIF_SIZE width, so a hidden button reports
    // 0.
    if (info->dwMask & TBIF_SIZE)
        info->cx = static_cast<WORD>(button.rect.right - button.rect.left);
    if (info->dwMask & TBIF_TEXT)
        CopyOut(button.text, info->pszText, info->cchText);
    return index;
}

// Stores the fields the mask names; true when the row must be laid out again.
bool StoreInfo(HWND hwnd, Bar& b, Button& button, const TBBUTTONINFO& info)
{
    bool moved = false;
    // The tool is moved to the new command so the tooltip keeps following the button.
    if (info.dwMask & TBIF_COMMAND) {
        RemoveTool(b, hwnd, button);
        button.command = info.idCommand;
        AddTool(hwnd, b, button);
    }
    if (info.dwMask & TBIF_IMAGE)
        button.image = info.iImage;
    if (info.dwMask & TBIF_STATE) {
        // A state change moves buttons only if the hidden bit differs.
        moved |= ((button.state ^ info.fsState) & TBSTATE_HIDDEN) != 0;
        button.state = info.fsState;
    }
    if (info.dwMask & TBIF_STYLE) {
        moved = true;
        button.style = info.fsStyle;
    }
    if (info.dwMask & TBIF_LPARAM)
        button.data = info.lParam;
    if (info.dwMask & TBIF_SIZE) {
        moved = true;
        button.width = info.cx;
    }
    // A null text pointer leaves the text unchanged, and no layout is asked for.
    if ((info.dwMask & TBIF_TEXT) && info.pszText) {
        moved = true;
        button.text = info.pszText;
    }
    return moved;
}

BOOL OnSetButtonInfo(HWND hwnd, Bar& b, WPARAM key, const TBBUTTONINFO* info)
{
    int index = InfoIndex(b, key, info);
    if (index < 0)
        return FALSE;
    Button& button = b.buttons[index];
    // Either a full layout or a repaint of just this button, depending on which fields changed.
    if (StoreInfo(hwnd, b, button, *info))
        Layout(hwnd, b);
    else
        InvalidateRect(hwnd, &button.rect, TRUE);
    return TRUE;
}

// A separator answers negative, as on Windows.
int OnHitTest(const Bar& b, const POINT* p)
{
    if (!p)
        return -1;
    int index = HitIndex(b, *p);
    if (index < 0)
        return -1;
    // A separator at index 3 answers -4; one at index 0 answers -1, the same as a miss.
    return (b.buttons[index].style & BTNS_SEP) ? -index - 1 : index;
}

// The answer is the hot index before.
int OnSetHotItem(HWND hwnd, Bar& b, int index)
{
    int old = b.hot;
    // Out-of-range values clear hot. The change goes through SetHot, so the program can veto it,
    // and the previous value is answered even then.
    SetHot(hwnd, b, index >= 0 && index < Count(b) ? index : -1);
    return old;
}

BOOL OnGetMaxSize(const Bar& b, SIZE* out)
{
    if (!out)
        return FALSE;
    int right = 0, bottom = 0;
    // The extent of all rects, so the result reflects the last Layout; hidden buttons add nothing.
    for (const Button& button : b.buttons) {
        right = std::max<int>(right, button.rect.right);
        bottom = std::max<int>(bottom, button.rect.bottom);
    }
    *out = {right, bottom};
    return TRUE;
}

void OnSetTooltips(HWND hwnd, Bar& b, HWND tooltip)
{
    // A toolbar-made tooltip is destroyed; the new one is never owned. With a null handle AddTool
    // does nothing, and a later Tooltip call may create a fresh one.
    if (b.own_tooltip && IsWindow(b.tooltip))
        DestroyWindow(b.tooltip);
    b.tooltip = tooltip;
    b.own_tooltip = false;
    for (const Button& button : b.buttons)
        AddTool(hwnd, b, button);
}

// The answer is the window that was told before.
HWND OnSetParent(HWND hwnd, Bar& b, HWND notify)
{
    // Answers the effective window, which is the real parent when none was set. Passing null goes
    // back to the real parent.
    HWND old = Parent(hwnd, b);
    b.notify = notify;
    return old;
}

LRESULT Handle(HWND hwnd, Bar& b, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Most toolbar messages carry a command or index in wParam; on comes from lParam's low word
    // for the TB_ENABLEBUTTON family.
    auto command = static_cast<int>(wparam);
    bool on = LOWORD(lparam) != 0;
    LRESULT answer = 0;
    switch (message) {
    case WM_CREATE:          // void Layout(hwnd, b)
    case WM_SETFONT:
        Layout(hwnd, b);
        return 0;
    case WM_DESTROY:         // void OnDestroy(b)
        OnDestroy(b);
        return 0;
    case WM_PAINT:           // void Paint(hwnd, b)
        Paint(hwnd, b);
        return 0;
    // Paint fills the whole client, so erasing here would only flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:       // void OnMouseMove(hwnd, b, POINT at)
        Relay(hwnd, b, message, wparam, lparam);
        OnMouseMove(hwnd, b, PointParam(lparam));
        return 0;
    case WM_MOUSELEAVE:      // void OnMouseLeave(hwnd, b)
        Relay(hwnd, b, message, wparam, lparam);
        OnMouseLeave(hwnd, b);
        return 0;
    case WM_LBUTTONDOWN:     // void ButtonDown(hwnd, b, POINT at)
    // A double click is treated and relayed as a second press.
    case WM_LBUTTONDBLCLK:
        Relay(hwnd, b, WM_LBUTTONDOWN, wparam, lparam);
        ButtonDown(hwnd, b, PointParam(lparam));
        return 0;
    case WM_LBUTTONUP:       // void ButtonUp(hwnd, b, POINT at)
        Relay(hwnd, b, message, wparam, lparam);
        ButtonUp(hwnd, b, PointParam(lparam));
        return 0;
    case WM_CAPTURECHANGED:  // void OnCaptureLost(hwnd, b, HWND taker)
    case WM_CANCELMODE:
        OnCaptureLost(hwnd, b, reinterpret_cast<HWND>(lparam));
        // Capture messages also reach the default procedure after the press is ended.
        return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_NOTIFY:          // bool OnNotify(hwnd, b, WPARAM id, NMHDR*, LRESULT& answer)
        if (OnNotify(hwnd, b, wparam, reinterpret_cast<NMHDR*>(lparam), answer))
            return answer;
        return DefWindowProc(hwnd, message, wparam, lparam);
    case TB_BUTTONSTRUCTSIZE:
        // Always 0, whatever size is passed.
        return 0; // one form of TBBUTTON only
    case TB_ADDBUTTONS:      // BOOL OnInsertButtons(hwnd, b, int at, int count, const TBBUTTON*)
        // wParam is the count for TB_ADDBUTTONS.
        return OnInsertButtons(hwnd, b, Count(b), command, reinterpret_cast<const TBBUTTON*>(lparam));
    case TB_INSERTBUTTON:
        return OnInsertButtons(hwnd, b, InsertPlace(b, command), 1, reinterpret_cast<const TBBUTTON*>(lparam));
    case TB_DELETEBUTTON:    // BOOL OnDeleteButton(hwnd, b, int index)
        return OnDeleteButton(hwnd, b, command);
    case TB_GETBUTTON:       // BOOL OnGetButton(b, int index, TBBUTTON* out)
        return OnGetButton(b, command, reinterpret_cast<TBBUTTON*>(lparam));
    case TB_BUTTONCOUNT:
        return Count(b);
    case TB_COMMANDTOINDEX:  // int IndexOf(b, int command)
        return IndexOf(b, command);
    case TB_ADDSTRING:       // int OnAddString(b, LPARAM texts)
        return OnAddString(b, lparam);
    case TB_GETITEMRECT:     // BOOL OnGetItemRect(b, int index, RECT* out)
        return OnGetItemRect(b, command, reinterpret_cast<RECT*>(lparam));
    case TB_GETRECT:
        return OnGetItemRect(b, IndexOf(b, command), reinterpret_cast<RECT*>(lparam));
    case TB_GETBUTTONTEXT:   // LRESULT OnGetButtonText(b, int command, char* out)
        return OnGetButtonText(b, command, reinterpret_cast<char*>(lparam));
    case TB_SETBUTTONSIZE:   // BOOL OnSetSize(hwnd, b, SIZE& slot, SIZE size)
        return OnSetSize(hwnd, b, b.button, SizeParam(lparam));
    case TB_SETBITMAPSIZE:
        return OnSetSize(hwnd, b, b.bitmap, SizeParam(lparam));
    case TB_GETBUTTONSIZE:   // LRESULT OnGetButtonSize(hwnd, b)
        return OnGetButtonSize(hwnd, b);
    case TB_SETBUTTONWIDTH:  // BOOL OnSetButtonWidth(hwnd, b, int min_width, int max_width)
        // The low word is the minimum width and the high word the maximum.
        return OnSetButtonWidth(hwnd, b, LOWORD(lparam), HIWORD(lparam));
    case TB_SETMAXTEXTROWS:  // BOOL OnSetMaxTextRows(hwnd, b, int rows)
        return OnSetMaxTextRows(hwnd, b, command);
    case TB_AUTOSIZE:        // void AutoSize(hwnd, b)
        AutoSize(hwnd, b);
        return 0;
    case TB_SETIMAGELIST:    // HIMAGELIST OnSetImageList(hwnd, b, HIMAGELIST& slot, HIMAGELIST list)
        return reinterpret_cast<LRESULT>(OnSetImageList(hwnd, b, b.images, reinterpret_cast<HIMAGELIST>(lparam)));
    case TB_SETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(OnSetImageList(hwnd, b, b.hot_images, reinterpret_cast<HIMAGELIST>(lparam)));
    case TB_SETDISABLEDIMAGELIST:
        return reinterpret_cast<LRESULT>(
            OnSetImageList(hwnd, b, b.disabled_images, reinterpret_cast<HIMAGELIST>(lparam)));
    case TB_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(b.images);
    case TB_GETHOTIMAGELIST:
        return reinterpret_cast<LRESULT>(b.hot_images);
    case TB_GETDISABLEDIMAGELIST:
        return reinterpret_cast<LRESULT>(b.disabled_images);
    case TB_SETEXTENDEDSTYLE: // DWORD OnSetExtendedStyle(hwnd, b, DWORD style)
        return OnSetExtendedStyle(hwnd, b, static_cast<DWORD>(lparam));
    case TB_GETEXTENDEDSTYLE:
        return b.ex_style;
    case TB_SETSTYLE:        // void OnSetStyle(hwnd, b, DWORD style)
        OnSetStyle(hwnd, b, static_cast<DWORD>(lparam));
        return 0;
    case TB_GETSTYLE:
        return StyleOf(hwnd);
    case TB_ENABLEBUTTON:    // LRESULT ChangeState(hwnd, b, WPARAM command, BYTE flag, bool on)
        return ChangeState(hwnd, b, wparam, TBSTATE_ENABLED, on);
    case TB_CHECKBUTTON:
        return ChangeState(hwnd, b, wparam, TBSTATE_CHECKED, on);
    case TB_PRESSBUTTON:
        return ChangeState(hwnd, b, wparam, TBSTATE_PRESSED, on);
    case TB_HIDEBUTTON:
        return ChangeState(hwnd, b, wparam, TBSTATE_HIDDEN, on);
    case TB_INDETERMINATE:
        return ChangeState(hwnd, b, wparam, TBSTATE_INDETERMINATE, on);
    case TB_ISBUTTONENABLED: // LRESULT OnIsButton(b, int command, BYTE flag)
        return OnIsButton(b, command, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
        return OnIsButton(b, command, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
        return OnIsButton(b, command, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
        return OnIsButton(b, command, TBSTATE_HIDDEN);
    case TB_GETSTATE:        // LRESULT OnGetState(b, int command)
        return OnGetState(b, command);
    case TB_SETSTATE:        // BOOL OnSetState(hwnd, b, int command, BYTE state)
        // Only the low word of lParam is the new state.
        return OnSetState(hwnd, b, command, static_cast<BYTE>(LOWORD(lparam)));
    case TB_GETBUTTONINFO:   // int OnGetButtonInfo(b, WPARAM key, TBBUTTONINFO*)
        return OnGetButtonInfo(b, wparam, reinterpret_cast<TBBUTTONINFO*>(lparam));
    case TB_SETBUTTONINFO:   // BOOL OnSetButtonInfo(hwnd, b, WPARAM key, const TBBUTTONINFO*)
        return OnSetButtonInfo(hwnd, b, wparam, reinterpret_cast<const TBBUTTONINFO*>(lparam));
    case TB_HITTEST:         // int OnHitTest(b, const POINT* at)
        return OnHitTest(b, reinterpret_cast<const POINT*>(lparam));
    case TB_GETHOTITEM:
        return b.hot;
    case TB_SETHOTITEM:      // int OnSetHotItem(hwnd, b, int index)
        return OnSetHotItem(hwnd, b, command);
    case TB_GETMAXSIZE:      // BOOL OnGetMaxSize(b, SIZE* out)
        return OnGetMaxSize(b, reinterpret_cast<SIZE*>(lparam));
    case TB_GETTOOLTIPS:     // HWND Tooltip(hwnd, b)
        return reinterpret_cast<LRESULT>(Tooltip(hwnd, b));
    case TB_SETTOOLTIPS:     // void OnSetTooltips(hwnd, b, HWND tooltip)
        OnSetTooltips(hwnd, b, reinterpret_cast<HWND>(wparam));
        return 0;
    case TB_SETPARENT:       // HWND OnSetParent(hwnd, b, HWND notify)
        return reinterpret_cast<LRESULT>(OnSetParent(hwnd, b, reinterpret_cast<HWND>(wparam)));
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

// True for the 11 listed messages, each of which Handle reads with lParam as a pointer; false for
// every other message.
bool ToolbarPointerMessages(UINT message)
{
    switch (message) {
    case TB_ADDBUTTONS:
    case TB_INSERTBUTTON:
    case TB_GETBUTTON:
    case TB_ADDSTRING:
    case TB_GETITEMRECT:
    case TB_GETRECT:
    case TB_GETBUTTONTEXT:
    case TB_GETBUTTONINFO:
    case TB_SETBUTTONINFO:
    case TB_HITTEST:
    case TB_GETMAXSIZE:
        return true;
    default:
        return false;
    }
}

LRESULT ToolbarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // All messages go to ControlProc, with Bar as the window state and Handle as the handler.
    return ControlProc<Bar, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
