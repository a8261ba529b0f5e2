// The colour dialog: the grid of basic colours, the custom colours, and (fully open) the sample
// with the red, green and blue boxes and the button that keeps a colour among the custom ones.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/user/CommonDialogs.h>
#include <platform/gdi/Gdi.h>
#include <platform/user/Frame.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace win {

namespace {

// Implements ChooseColor as a modal dialog built at run time. ChooseColor checks the request,
// keeps a ColourDialog state on its stack and runs the dialog with it. ColourProc stores that
// state in a window property at WM_INITDIALOG, and every later message reaches it from there. Both
// colour grids are windows of a private swatches class: they report a choice with BN_CLICKED and
// answer WM_USER requests through which the dialog reads and replaces colours. The chosen colour
// lives in ColourDialog and flows to the boxes and the sample, and on OK back into the request
// with the custom colours.
constexpr const char* kSwatchesClass = "ZuntColorSwatches";
constexpr const char* kStateProperty = "zunt.choose-color";
constexpr int kCellWidth = 24;
constexpr int kCellHeight = 20;
constexpr int kColumns = 8;
constexpr int kMargin = 8;
// The grid is 8 columns of 24 pixels, 192 wide. The right part starts at 8 + 192 + 16 = 216, so a
// full dialog is 216 + 176 = 392 wide and a short one 8 + 192 + 8 = 208.
constexpr int kLeftWidth = kColumns * kCellWidth;
constexpr int kRightLeft = kMargin + kLeftWidth + 16;
constexpr int kFullWidth = kRightLeft + 176;
constexpr int kShortWidth = kMargin + kLeftWidth + kMargin;
constexpr int kHeight = 276;
constexpr int kMakeCustomId = 719;
constexpr int kSampleLabelId = 730;

// The swatches' own requests, from the dialog of this file only.
constexpr UINT kSwatchesSet = WM_USER + 1;      // (count, const COLORREF*)
constexpr UINT kSwatchesGetSel = WM_USER + 2;   // the chosen index, or -1
constexpr UINT kSwatchesSetSel = WM_USER + 3;   // (index or -1, 0)
constexpr UINT kSwatchesColour = WM_USER + 4;   // (index, 0): its colour
constexpr UINT kSwatchesReplace = WM_USER + 5;  // (index, colour)

// The classic 48 basic colours, row by row.
constexpr COLORREF kBasic[kColorBasicCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128), RGB(128, 255, 255), RGB(0, 128, 255),
    RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),
    RGB(0, 255, 0),     RGB(0, 128, 128),   RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),    RGB(0, 0, 0),       RGB(128, 128, 0),
    RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// Each swatches window holds its own copy of its colours and the chosen cell, with −1 for none.
// focused decides whether the chosen cell also gets a focus rectangle.
struct Swatches {
    std::vector<COLORREF> colours;
    int chosen = -1;
    bool focused = false;
};

// Cells fill rows left to right. For example, index 10 is column 2, row 1, giving the rectangle
// (48, 20, 72, 40).
RECT CellRect(int index)
{
    int x = (index % kColumns) * kCellWidth, y = (index / kColumns) * kCellHeight;
    return {x, y, x + kCellWidth, y + kCellHeight};
}

void PaintSwatches(HWND hwnd, const Swatches& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
    for (int i = 0; i < static_cast<int>(s.colours.size()); ++i) {
        RECT cell = CellRect(i);
        RECT swatch{cell.left + 3, cell.top + 3, cell.right - 3, cell.bottom - 3};
        // The chosen cell gets a frame one pixel in, and with focus a focus rectangle on its
        // border. The swatch itself is inset 3 pixels.
        if (i == s.chosen) {
            RECT mark{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
            FrameRect(hdc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
            if (s.focused)
                DrawFocusRect(hdc, &cell);
        }
        RECT edge = swatch;
        DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        HBRUSH brush = CreateSolidBrush(s.colours[static_cast<size_t>(i)]);
        FillRect(hdc, &edge, brush);
        DeleteObject(brush);
    }
    EndPaint(hwnd, &ps);
}

// An index out of range, such as an arrow key moved past either end, changes nothing and notifies
// no one.
void Choose(HWND hwnd, Swatches& s, int index)
{
    if (index < 0 || index >= static_cast<int>(s.colours.size()))
        return;
    s.chosen = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    user::NotifyParent(hwnd, BN_CLICKED);
}

LRESULT HandleSwatches(HWND hwnd, Swatches& s, UINT message, WPARAM wparam, LPARAM lparam)
{
    int count = static_cast<int>(s.colours.size());
    switch (message) {
    case WM_PAINT:
        PaintSwatches(hwnd, s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        // Pixels map to cells by integer division. Columns past 7 are ignored here, and rows past
        // the list are refused by Choose.
        int column = GET_X_LPARAM(lparam) / kCellWidth, row = GET_Y_LPARAM(lparam) / kCellHeight;
        if (column < kColumns)
            Choose(hwnd, s, row * kColumns + column);
        return 0;
    }
    case WM_KEYDOWN: {
        // With nothing chosen, arrows move from cell 0: Right selects cell 1, and Up is refused.
        int at = std::max(s.chosen, 0);
        int step = wparam == VK_LEFT ? -1 : wparam == VK_RIGHT ? 1 : wparam == VK_UP ? -kColumns : wparam == VK_DOWN ? kColumns : 0;
        if (step)
            Choose(hwnd, s, at + step);
        return 0;
    }
    case WM_GETDLGCODE:
        // Keeps arrow keys for the grid instead of letting the dialog move focus with them.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case kSwatchesSet:
        // Copies wparam colours from the array at lparam, so the caller's array need not outlive
        // the call.
        s.colours.assign(reinterpret_cast<const COLORREF*>(lparam), reinterpret_cast<const COLORREF*>(lparam) + wparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case kSwatchesGetSel:
        return s.chosen;
    case kSwatchesSetSel:
        // A wparam of −1 becomes int −1, which is below count and so stores −1, clearing the
        // choice. An index at or past count also clears it.
        s.chosen = static_cast<int>(wparam) < count ? static_cast<int>(wparam) : -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case kSwatchesColour:
        // An index at or past count answers CLR_INVALID.
        return static_cast<int>(wparam) < count ? static_cast<LRESULT>(s.colours[wparam]) : static_cast<LRESULT>(CLR_INVALID);
    case kSwatchesReplace:
        if (static_cast<int>(wparam) < count) {
            s.colours[wparam] = static_cast<COLORREF>(lparam);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

LRESULT SwatchesProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return user::ControlProc<Swatches, HandleSwatches>(hwnd, message, wparam, lparam);
}

struct ColourDialog {
    CHOOSECOLOR* request = nullptr;
    COLORREF colour = 0;
    bool full = false;
    bool updating = false; // the boxes are being filled from the colour, not typed in
    // The custom cell that the add button overwrites next. Picking a custom cell moves it to that
    // cell.
    int next_custom = 0;
};

// Creates a visible child with its id passed as the menu handle, and gives it the dialog's font so
// all controls share that font.
HWND Child(HWND dialog, const char* cls, const char* text, DWORD style, int id, RECT r, DWORD ex_style = 0)
{
    HWND control = CreateWindowEx(ex_style, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                                  nullptr);
    SendMessage(control, WM_SETFONT, SendMessage(dialog, WM_GETFONT, 0, 0), FALSE);
    return control;
}

void ShowColour(HWND dialog, ColourDialog& d)
{
    // Each SetDlgItemInt raises EN_CHANGE. Without this flag, OnTyped would rebuild the colour
    // from boxes that are only partly updated.
    d.updating = true;
    SetDlgItemInt(dialog, kColorRedId, GetRValue(d.colour), FALSE);
    SetDlgItemInt(dialog, kColorGreenId, GetGValue(d.colour), FALSE);
    SetDlgItemInt(dialog, kColorBlueId, GetBValue(d.colour), FALSE);
    d.updating = false;
    InvalidateRect(GetDlgItem(dialog, kColorSampleId), nullptr, TRUE);
}

// The part that a fully open dialog adds on the right.
void ShowRight(HWND dialog, bool full)
{
    // A child belongs to the right part when its top-left corner, in dialog client coordinates, is
    // at x ≥ 216. SW_SHOWNA shows it without activating it.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        POINT p{r.left, r.top};
        ScreenToClient(dialog, &p);
        if (p.x >= kRightLeft)
            ShowWindow(c, full ? SW_SHOWNA : SW_HIDE);
    }
}

void SizeTo(HWND dialog, bool full)
{
    ShowRight(dialog, full);
    DWORD style = static_cast<DWORD>(GetWindowLong(dialog, GWL_STYLE));
    DWORD ex_style = static_cast<DWORD>(GetWindowLong(dialog, GWL_EXSTYLE));
    // Sizes the client to 392 or 208 by 276. AdjustWindowRectEx then adds the frame and caption to
    // get the outer size.
    RECT frame{0, 0, full ? kFullWidth : kShortWidth, kHeight};
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MakeControls(HWND dialog, ColourDialog& d)
{
    int x = kMargin;
    // All labels take id 0xFFFF; no code here looks them up.
    Child(dialog, WC_STATIC, "기본 색(&B):", SS_LEFT, 0xFFFF, {x, 6, x + kLeftWidth, 20});
    // Six rows of eight hold the 48 basic colours.
    HWND basic = Child(dialog, kSwatchesClass, "", WS_TABSTOP | WS_GROUP, kColorBasicId, {x, 22, x + kLeftWidth, 22 + 6 * kCellHeight});
    SendMessage(basic, kSwatchesSet, kColorBasicCount, reinterpret_cast<LPARAM>(kBasic));
    Child(dialog, WC_STATIC, "사용자 지정 색(&C):", SS_LEFT, 0xFFFF, {x, 148, x + kLeftWidth, 162});
    HWND custom = Child(dialog, kSwatchesClass, "", WS_TABSTOP | WS_GROUP, kColorCustomId, {x, 164, x + kLeftWidth, 164 + 2 * kCellHeight});
    // The custom grid copies the caller's lpCustColors. The caller's array is written again only
    // on OK.
    SendMessage(custom, kSwatchesSet, kColorCustomCount, reinterpret_cast<LPARAM>(d.request->lpCustColors));
    HWND make = Child(dialog, WC_BUTTON, "사용자 지정 색 만들기(&D) >>", WS_TABSTOP | WS_GROUP, kMakeCustomId, {x, 212, x + kLeftWidth, 235});
    // The expand button is disabled when the dialog is already fully open or the request forbids
    // opening it.
    if (d.full || (d.request->Flags & CC_PREVENTFULLOPEN))
        EnableWindow(make, FALSE);
    Child(dialog, WC_BUTTON, "확인", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, {x, 244, x + 62, 267});
    Child(dialog, WC_BUTTON, "취소", WS_TABSTOP, IDCANCEL, {x + 68, 244, x + 130, 267});
    int r = kRightLeft;
    // An owner-drawn static: DrawSample paints it on WM_DRAWITEM.
    Child(dialog, WC_STATIC, "", SS_OWNERDRAW, kColorSampleId, {r, 22, r + 70, 70}, WS_EX_CLIENTEDGE);
    Child(dialog, WC_STATIC, "색|단색", SS_CENTER, kSampleLabelId, {r, 74, r + 70, 88});
    const struct {
        int id;
        const char* label;
    } boxes[] = {{kColorRedId, "빨강(&R):"}, {kColorGreenId, "녹색(&G):"}, {kColorBlueId, "파랑(&U):"}};
    int y = 22;
    for (const auto& box : boxes) {
        Child(dialog, WC_STATIC, box.label, SS_RIGHT, 0xFFFF, {r + 76, y + 3, r + 124, y + 17});
        HWND edit = Child(dialog, WC_EDIT, "", WS_TABSTOP | ES_NUMBER, box.id, {r + 128, y, r + 172, y + 20}, WS_EX_CLIENTEDGE);
        // Three digits allow values up to 999 to be typed; OnTyped clamps them to 255.
        SendMessage(edit, EM_LIMITTEXT, 3, 0);
        y += 26;
    }
    Child(dialog, WC_BUTTON, "사용자 지정 색에 추가(&A)", WS_TABSTOP | WS_GROUP, kColorAddCustomId, {r, 212, r + 172, 235});
    SendMessage(dialog, DM_SETDEFID, IDOK, 0);
}

// The initial colour is selected in the basic grid if it appears there. A matching custom cell is
// selected only when no basic cell was. With duplicates, the last match in each grid wins.
void ChooseInitial(HWND dialog, ColourDialog& d)
{
    for (int i = 0; i < kColorBasicCount; ++i)
        if (kBasic[i] == d.colour)
            SendDlgItemMessage(dialog, kColorBasicId, kSwatchesSetSel, static_cast<WPARAM>(i), 0);
    for (int i = 0; i < kColorCustomCount; ++i)
        if (d.request->lpCustColors[i] == d.colour && SendDlgItemMessage(dialog, kColorBasicId, kSwatchesGetSel, 0, 0) < 0)
            SendDlgItemMessage(dialog, kColorCustomId, kSwatchesSetSel, static_cast<WPARAM>(i), 0);
}

void OnSwatch(HWND dialog, ColourDialog& d, int id)
{
    // Choosing in one grid clears the other's choice, so only one cell ever shows as chosen.
    int other = id == kColorBasicId ? kColorCustomId : kColorBasicId;
    SendDlgItemMessage(dialog, other, kSwatchesSetSel, static_cast<WPARAM>(-1), 0);
    LRESULT chosen = SendDlgItemMessage(dialog, id, kSwatchesGetSel, 0, 0);
    if (id == kColorCustomId && chosen >= 0)
        d.next_custom = static_cast<int>(chosen);
    // The colour is read back from the grid that was clicked.
    d.colour = static_cast<COLORREF>(SendDlgItemMessage(dialog, id, kSwatchesColour, static_cast<WPARAM>(chosen), 0));
    ShowColour(dialog, d);
}

void OnTyped(HWND dialog, ColourDialog& d)
{
    if (d.updating)
        return;
    // Reads each box as unsigned: an empty box gives 0, and anything above 255 becomes 255, so 300
    // gives 255.
    auto part = [&](int id) { return static_cast<BYTE>(std::min<UINT>(255, GetDlgItemInt(dialog, id, nullptr, FALSE))); };
    d.colour = RGB(part(kColorRedId), part(kColorGreenId), part(kColorBlueId));
    InvalidateRect(GetDlgItem(dialog, kColorSampleId), nullptr, TRUE);
}

void OnAddCustom(HWND dialog, ColourDialog& d)
{
    // Overwrites the next custom cell in turn and selects it. next_custom then moves on and wraps
    // to 0 after the last cell.
    SendDlgItemMessage(dialog, kColorCustomId, kSwatchesReplace, static_cast<WPARAM>(d.next_custom), static_cast<LPARAM>(d.colour));
    SendDlgItemMessage(dialog, kColorCustomId, kSwatchesSetSel, static_cast<WPARAM>(d.next_custom), 0);
    SendDlgItemMessage(dialog, kColorBasicId, kSwatchesSetSel, static_cast<WPARAM>(-1), 0);
    d.next_custom = (d.next_custom + 1) % kColorCustomCount;
}

void OnOK(HWND dialog, ColourDialog& d)
{
    // The colour is rebuilt from the boxes before it is stored, so the result matches what they
    // show.
    OnTyped(dialog, d);
    d.request->rgbResult = d.colour;
    // Custom colours, including any added, go back to the caller only here. Cancel leaves
    // lpCustColors as it was.
    for (int i = 0; i < kColorCustomCount; ++i)
        d.request->lpCustColors[i] =
            static_cast<COLORREF>(SendDlgItemMessage(dialog, kColorCustomId, kSwatchesColour, static_cast<WPARAM>(i), 0));
    EndDialog(dialog, IDOK);
}

void OnCommand(HWND dialog, ColourDialog& d, int id, int code)
{
    if ((id == kColorBasicId || id == kColorCustomId) && code == BN_CLICKED)
        OnSwatch(dialog, d, id);
    else if ((id == kColorRedId || id == kColorGreenId || id == kColorBlueId) && code == EN_CHANGE)
        OnTyped(dialog, d);
    else if (id == kColorAddCustomId && code == BN_CLICKED)
        OnAddCustom(dialog, d);
    else if (id == kMakeCustomId && code == BN_CLICKED) {
        // Opening fully cannot be undone: the button is disabled and the dialog grows.
        d.full = true;
        EnableWindow(GetDlgItem(dialog, kMakeCustomId), FALSE);
        SizeTo(dialog, true);
    } else if (id == IDOK && code == BN_CLICKED)
        OnOK(dialog, d);
    else if (id == IDCANCEL && code == BN_CLICKED)
        EndDialog(dialog, IDCANCEL);
}

void DrawSample(const DRAWITEMSTRUCT& item, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(item.hDC, &item.rcItem, brush);
    DeleteObject(brush);
}

INT_PTR ColourProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages that arrive before WM_INITDIALOG find no property and return FALSE.
    auto* d = static_cast<ColourDialog*>(GetProp(dialog, kStateProperty));
    if (message == WM_INITDIALOG) {
        d = reinterpret_cast<ColourDialog*>(lparam);
        SetProp(dialog, kStateProperty, d);
        MakeControls(dialog, *d);
        SizeTo(dialog, d->full);
        ChooseInitial(dialog, *d);
        ShowColour(dialog, *d);
        SetFocus(GetDlgItem(dialog, kColorBasicId));
        if (d->request->Flags & CC_ENABLEHOOK)
            d->request->lpfnHook(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(d->request));
        // Returns FALSE because focus has already been set to the basic grid here.
        return FALSE;
    }
    if (!d)
        return FALSE;
    // The hook sees every message first; a message it handles goes no further.
    if ((d->request->Flags & CC_ENABLEHOOK) && d->request->lpfnHook(dialog, message, wparam, lparam))
        return TRUE;
    switch (message) {
    case WM_COMMAND:
        OnCommand(dialog, *d, LOWORD(wparam), HIWORD(wparam));
        // Every WM_COMMAND is reported as handled, even ones OnCommand ignores.
        return TRUE;
    case WM_DRAWITEM:
        if (wparam == static_cast<WPARAM>(kColorSampleId))
            DrawSample(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), d->colour);
        return TRUE;
    case WM_NCDESTROY:
        // Only the property is removed. The state itself lives on ChooseColor's stack.
        RemoveProp(dialog, kStateProperty);
        return FALSE;
    default:
        return FALSE;
    }
}

void RegisterSwatches()
{
    // Registered once per process, with room for one pointer per window.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = SwatchesProc;
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kSwatchesClass;
        RegisterClass(&wc);
    });
}

} // namespace

BOOL ChooseColor(CHOOSECOLOR* request)
{
    // Checks run in order and the first match wins: a bad size or null request, then missing
    // custom colours, then a hook flag without a hook.
    DWORD error = !request || request->lStructSize != sizeof(CHOOSECOLOR) ? CDERR_STRUCTSIZE
                  : !request->lpCustColors                                 ? CDERR_INITIALIZATION
                  : (request->Flags & CC_ENABLEHOOK) && !request->lpfnHook ? CDERR_NOHOOK
                                                                           : 0;
    // Set to 0 on success too, so an earlier error does not remain.
    user::SetCommonDialogError(error);
    if (error)
        return FALSE;
    user::RegisterSystemClasses();
    RegisterSwatches();
    ColourDialog d;
    d.request = request;
    // The high byte of rgbResult is dropped. Without CC_RGBINIT the dialog starts from 0.
    d.colour = (request->Flags & CC_RGBINIT) ? request->rgbResult & 0xFFFFFF : 0;
    // CC_PREVENTFULLOPEN overrides CC_FULLOPEN.
    d.full = (request->Flags & CC_FULLOPEN) && !(request->Flags & CC_PREVENTFULLOPEN);
    // The template size is in dialog units: 392 × 4 / 6 = 261 and 276 × 8 / 13 = 169. SizeTo sets
    // the pixel size at WM_INITDIALOG.
    DIALOGTEMPLATE dialog{kDialogTemplateMark, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0,
                          static_cast<short>(kFullWidth * 4 / 6), static_cast<short>(kHeight * 8 / 13), "색", nullptr, 0,
                          nullptr, 0};
    INT_PTR result = DialogBoxIndirectParam(nullptr, &dialog, request->hwndOwner, ColourProc, reinterpret_cast<LPARAM>(&d));
    // A negative result means the dialog could not run. IDCANCEL gives FALSE, with the error left
    // at 0.
    if (result < 0) {
        user::SetCommonDialogError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    return result == IDOK ? TRUE : FALSE;
}

} // namespace win
