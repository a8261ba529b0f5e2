// Push buttons, check boxes, radio buttons and group boxes, automatic or owner-drawn.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <cmath>

namespace win::user {

namespace {

// Implements the button window class: Handle updates a per-window Button record, and Paint reads
// it and picks a drawing routine from the style's type bits. A click goes through Clicked, whether
// it is a mouse press released over the button, a Space press and release, or BM_CLICK. Clicked
// first advances the check of the automatic kinds by sending BM_SETCHECK to the button itself,
// then notifies the parent. State changes only invalidate through Redraw, so all drawing happens
// on the next WM_PAINT.
constexpr int kBoxSize = 13;
constexpr int kTextGap = 4;

struct Button {
    // Changed only through BM_SETCHECK, which keeps the request's low two bits. For kinds without
    // a third state it turns BST_INDETERMINATE into BST_CHECKED.
    UINT check = BST_UNCHECKED;
    bool pushed = false;   // drawn pressed: the mouse or Space holds it down over the button
    bool tracking = false; // the mouse went down on it and holds the capture
    bool focused = false;
};

// The type bits are read again on every call, so a style changed by BM_SETSTYLE takes effect at
// once.
DWORD Kind(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheck(DWORD kind)
{
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

std::string TextOf(HWND hwnd)
{
    return WholeWindowText(hwnd);
}

// Draws a filled rectangle with a brush created and freed on each call. The tick is built from
// these short vertical strokes.
void Line(HDC hdc, int left, int top, int right, int bottom, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{left, top, right, bottom};
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void CheckBox(HDC hdc, RECT box, UINT check, bool enabled, bool pushed)
{
    DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // The box face is button-coloured while disabled, held down or indeterminate, and
    // window-coloured otherwise.
    bool grey = !enabled || pushed || check == BST_INDETERMINATE;
    FillRect(hdc, &box, GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    if (check == BST_UNCHECKED)
        return;
    // The classic tick, seven columns of three pixels.
    COLORREF ink = GetSysColor(check == BST_INDETERMINATE || !enabled ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
    // For x from 0 to 6 the stroke's top offset runs 2, 3, 4, 3, 2, 1, 0: down for three columns,
    // then up. Each stroke is 3 pixels tall.
    for (int x = 0; x < 7; ++x) {
        int top = x <= 2 ? 2 + x : 6 - x;
        Line(hdc, box.left + 1 + x, box.top + 1 + top, box.left + 2 + x, box.top + 4 + top, ink);
    }
}

void RadioCircle(HDC hdc, int left, int top, bool checked, bool enabled, bool pushed)
{
    constexpr int kSide = 12;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            double r = std::hypot(x - 5.5, y - 5.5);
            bool upper_left = x + y < kSide - 1;
            int colour = -1;
            if (r <= 4.4)
                colour = (!enabled || pushed) ? COLOR_BTNFACE : COLOR_WINDOW;
            else if (r <= 5.2)
                colour = upper_left ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
            else if (r <= 6.1)
                colour = upper_left ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
            if (checked && r <= 2.1)
                colour = enabled ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW;
            if (colour >= 0)
                SetPixel(hdc, left + x, top + y, GetSysColor(colour));
        }
    }
}

// The parent does all the drawing through WM_DRAWITEM, which carries state flags taken from the
// Button record and the client rectangle. The reply is ignored.
void DrawOwner(HWND hwnd, HDC hdc, const Button& b)
{
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (b.pushed ? ODS_SELECTED : 0) | (b.focused ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) | (b.check == BST_CHECKED ? ODS_CHECKED : 0);
    item.hwndItem = hwnd;
    item.hDC = hdc;
    GetClientRect(hwnd, &item.rcItem);
    SendMessage(GetParent(hwnd), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void DrawPush(HWND hwnd, HDC hdc, const Button& b, RECT r)
{
    ParentColours(hwnd, hdc, WM_CTLCOLORBTN);
    // A focused push button is drawn with the default look, like BS_DEFPUSHBUTTON.
    bool is_default = Kind(hwnd) == BS_DEFPUSHBUTTON || b.focused;
    DrawPushFace(hdc, r, b.pushed, is_default);
    RECT text = r;
    // While the button is held, the label moves one pixel right and down so it looks pressed in.
    if (b.pushed)
        OffsetRect(&text, 1, 1);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    ControlText(hwnd, hdc, TextOf(hwnd), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, IsWindowEnabled(hwnd));
    if (b.focused) {
        // The focus rectangle sits 4 pixels inside the face.
        InflateRect(&r, -4, -4);
        DrawFocusRect(hdc, &r);
    }
}

void DrawCheckOrRadio(HWND hwnd, HDC hdc, const Button& b, RECT r)
{
    HBRUSH background = ParentColours(hwnd, hdc, WM_CTLCOLORSTATIC);
    FillRect(hdc, &r, background);
    bool left_text = GetWindowLong(hwnd, GWL_STYLE) & BS_LEFTTEXT;
    // With BS_LEFTTEXT the box goes to the right edge and the text to its left. The box is centred
    // vertically: a client 20 high gives box_top (0 + 20 − 13) / 2 = 3.
    int box_left = left_text ? r.right - kBoxSize : r.left;
    int box_top = (r.top + r.bottom - kBoxSize) / 2;
    bool enabled = IsWindowEnabled(hwnd);
    if (IsRadio(Kind(hwnd)))
        RadioCircle(hdc, box_left, box_top, b.check == BST_CHECKED, enabled, b.pushed);
    else
        CheckBox(hdc, {box_left, box_top, box_left + kBoxSize, box_top + kBoxSize}, b.check, enabled, b.pushed);
    RECT text = r;
    if (left_text)
        text.right -= kBoxSize + kTextGap;
    else
        text.left += kBoxSize + kTextGap;
    std::string label = TextOf(hwnd);
    ControlText(hwnd, hdc, label, text, DT_VCENTER | DT_SINGLELINE | (left_text ? DT_RIGHT : 0), enabled);
    // The focus rectangle hugs the label's measured extent, padded by one pixel. With left text it
    // is shifted so it ends at the text area's right edge.
    if (b.focused && !label.empty()) {
        HDC measure = hdc;
        // The control's font is selected only for measuring and then restored.
        HGDIOBJ old = SelectObject(measure, ControlFont(hwnd));
        SIZE extent{};
        GetTextExtentPoint32(measure, label.c_str(), static_cast<int>(label.size()), &extent);
        SelectObject(measure, old);
        int mid = (text.top + text.bottom) / 2;
        RECT focus{text.left - 1, mid - extent.cy / 2 - 1, text.left + extent.cx + 1, mid + (extent.cy + 1) / 2 + 1};
        if (left_text)
            OffsetRect(&focus, text.right - text.left - extent.cx, 0);
        DrawFocusRect(hdc, &focus);
    }
}

void DrawGroup(HWND hwnd, HDC hdc, RECT r)
{
    HBRUSH background = ParentColours(hwnd, hdc, WM_CTLCOLORSTATIC);
    std::string label = TextOf(hwnd);
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    SIZE extent{};
    GetTextExtentPoint32(hdc, label.c_str(), static_cast<int>(label.size()), &extent);
    SelectObject(hdc, old);
    RECT frame = r;
    // The etched frame starts half a label height down, so the label sits across its top line.
    frame.top += extent.cy / 2;
    DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
    if (label.empty())
        return;
    // Filling behind the label, 8 pixels in and 4 wider than the text, breaks the frame line. The
    // text then starts 2 pixels into that gap.
    RECT text{r.left + 8, r.top, r.left + 8 + extent.cx + 4, r.top + extent.cy};
    FillRect(hdc, &text, background);
    text.left += 2;
    ControlText(hwnd, hdc, label, text, DT_SINGLELINE | DT_LEFT | DT_TOP, IsWindowEnabled(hwnd));
}

void Paint(HWND hwnd, const Button& b)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD kind = Kind(hwnd);
    // Any type not listed here, including the push kinds, is drawn as a push button.
    if (kind == BS_OWNERDRAW)
        DrawOwner(hwnd, hdc, b);
    else if (kind == BS_GROUPBOX)
        DrawGroup(hwnd, hdc, r);
    else if (IsCheck(kind) || IsRadio(kind))
        DrawCheckOrRadio(hwnd, hdc, b, r);
    else
        DrawPush(hwnd, hdc, b, r);
    EndPaint(hwnd, &paint);
}

// FALSE skips erasing; WM_ERASEBKGND is answered without erasing in any case.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// An automatic radio button checked unchecks the other automatic radio buttons of its group.
void UncheckGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    HWND other = hwnd;
    // Walks the group from this button until GetNextDlgGroupItem wraps back to it or returns none.
    // Only automatic radio buttons are unchecked; plain ones are left alone.
    while ((other = GetNextDlgGroupItem(parent, other, FALSE)) && other != hwnd) {
        if (Kind(other) == BS_AUTORADIOBUTTON)
            SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// What a click does: the automatic kinds change their check, then the parent hears BN_CLICKED.
void Clicked(HWND hwnd, Button& b)
{
    switch (Kind(hwnd)) {
    case BS_AUTOCHECKBOX:
        SendMessage(hwnd, BM_SETCHECK, b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked, checked, indeterminate, unchecked, as the BST values 0, 1, 2.
        SendMessage(hwnd, BM_SETCHECK, (b.check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        // Checks this button first, then clears the others in its group.
        SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroup(hwnd);
        break;
    default:
        break;
    }
    // Sent for every kind, including the manual ones, whose check the parent must change itself.
    NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, Button& b, bool pushed)
{
    if (b.pushed != pushed) {
        b.pushed = pushed;
        Redraw(hwnd);
    }
}

// GET_X_LPARAM and GET_Y_LPARAM keep the sign, so a captured pointer left of or above the button
// counts as outside.
bool Inside(HWND hwnd, LPARAM lparam)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return PtInRect(&r, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != FALSE;
}

// Tells dialog keyboard handling what this button is. Group boxes act as static, radio buttons
// join arrow-key groups, and push kinds report whether they are the default.
LRESULT DialogCode(HWND hwnd)
{
    DWORD kind = Kind(hwnd);
    if (kind == BS_GROUPBOX)
        return DLGC_STATIC;
    if (IsRadio(kind))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (kind == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (kind == BS_PUSHBUTTON || kind == BS_OWNERDRAW)
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    return DLGC_BUTTON;
}

LRESULT Handle(HWND hwnd, Button& b, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        Paint(hwnd, b);
        return 0;
    case WM_ERASEBKGND:
        // Reported as erased, because the drawing routines paint their own backgrounds.
        return 1;
    case WM_NCHITTEST:
        // Clicks pass through a group box to whatever lies beneath it.
        if (Kind(hwnd) == BS_GROUPBOX)
            return HTTRANSPARENT;
        break;
    case WM_GETDLGCODE:
        return DialogCode(hwnd);
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so quick repeated clicks each produce a click.
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        // Capture keeps moves and the release coming even off the button. The pushed look can then
        // follow the pointer, and a release outside cancels the click.
        SetCapture(hwnd);
        b.tracking = true;
        SetPushed(hwnd, b, true);
        return 0;
    case WM_MOUSEMOVE:
        if (b.tracking)
            SetPushed(hwnd, b, Inside(hwnd, lparam));
        return 0;
    case WM_LBUTTONUP:
        if (b.tracking) {
            // tracking is cleared first, so the WM_CAPTURECHANGED that ReleaseCapture triggers
            // finds nothing left to undo.
            b.tracking = false;
            bool over = Inside(hwnd, lparam);
            SetPushed(hwnd, b, false);
            ReleaseCapture();
            if (over)
                Clicked(hwnd, b);
        }
        return 0;
    // Losing capture any other way cancels the press without a click.
    case WM_CAPTURECHANGED:
        b.tracking = false;
        SetPushed(hwnd, b, false);
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_SPACE)
            SetPushed(hwnd, b, true);
        return 0;
    case WM_KEYUP:
        // A Space release clicks only if the press still shows. Losing focus in between clears
        // pushed and so cancels the click.
        if (wparam == VK_SPACE && b.pushed) {
            SetPushed(hwnd, b, false);
            Clicked(hwnd, b);
        }
        return 0;
    // Characters are swallowed, so Space does not also reach default handling.
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        b.focused = true;
        Redraw(hwnd);
        return 0;
    case WM_KILLFOCUS:
        b.focused = false;
        // Losing focus also lets go of a held Space press.
        b.pushed = false;
        Redraw(hwnd);
        return 0;
    case WM_ENABLE:
        Redraw(hwnd);
        return 0;
    case WM_SETTEXT: {
        // Default handling stores the text first, then the new label is drawn.
        LRESULT done = DefWindowProc(hwnd, message, wparam, lparam);
        Redraw(hwnd);
        return done;
    }
    case BM_CLICK:
        // A disabled button ignores BM_CLICK.
        if (IsWindowEnabled(hwnd))
            Clicked(hwnd, b);
        return 0;
    case BM_GETCHECK:
        return b.check;
    case BM_SETCHECK: {
        UINT check = static_cast<UINT>(wparam) & 3;
        DWORD kind = Kind(hwnd);
        // For example, wparam 2 sent to a plain check box stores BST_CHECKED.
        if (check == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE)
            check = BST_CHECKED;
        if (check != b.check) {
            b.check = check;
            Redraw(hwnd);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The state packs the check into its low bits, together with BST_PUSHED and BST_FOCUS.
        return b.check | (b.pushed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(hwnd, b, wparam != 0);
        return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        // Replaces only the low 16 bits of the style and keeps the high bits. A nonzero low word
        // of lparam asks for a redraw.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wparam & 0xFFFF)));
        if (LOWORD(lparam))
            Redraw(hwnd);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

} // namespace

// Delegates to the shared ControlProc template, with Button as the per-window state and Handle as
// the handler.
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Button, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
