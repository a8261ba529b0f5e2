// A property sheet's tab strip: one row of tabs over the raised body that the pages sit in, the
// chosen tab drawn two pixels taller and wider and joined to the body, as the classic look has it.

#include "ControlsInternal.h"
#include "SheetTabs.h"
#include "UserInternal.h"

#include <platform/user/Frame.h>
#include <platform/user/PropertySheet.h>

#include <algorithm>
#include <string>
#include <vector>

namespace win::user {

namespace {

// The chosen tab spans y 0 to kTabHeight + 1 and the others span kRaise to kTabHeight. The body's
// top edge lies at y kTabHeight, so only the chosen tab's face reaches over that edge and joins
// the body.
constexpr int kTabHeight = 20;   // the chosen tab's height; the others are kRaise lower
constexpr int kRaise = 2;
// kTabPadding is added on both sides of a title's measured width. kTabMinWidth is a floor, so a
// short or empty title still gives a tab that can be clicked.
constexpr int kTabPadding = 6;
constexpr int kTabMinWidth = 42;
constexpr int kFirstTabLeft = 2;

// Per-window state for the strip. titles only grow, through SheetTabsAdd. current stays -1 until a
// click, an arrow key or TCM_SETCURSEL chooses a tab; adding tabs never chooses one.
struct Tabs {
    std::vector<std::string> titles;
    int current = -1;
    bool focused = false;
};

// Measures with a throwaway memory DC, so it works outside WM_PAINT. It selects the control's font
// so the widths match what ControlText later draws.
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

// The tab's rectangle as drawn when it is not chosen.
RECT TabRect(HWND hwnd, const Tabs& tabs, int index)
{
    // Positions are recomputed from the titles on every call, so adding a tab needs no layout
    // step. Example: titles 30 and 50 pixels wide give widths max(42, 42) = 42 and max(42, 62) =
    // 62, so the second tab is {44, 2, 106, 20}.
    int x = kFirstTabLeft;
    for (int i = 0; i < index; ++i)
        x += std::max(kTabMinWidth, TextWidth(hwnd, tabs.titles[i]) + 2 * kTabPadding);
    int width = std::max(kTabMinWidth, TextWidth(hwnd, tabs.titles[index]) + 2 * kTabPadding);
    return {x, kRaise, x + width, kTabHeight};
}

// Creates a one-pixel pen in the system colour, draws and deletes it, and restores the DC's
// previous pen so callers keep their DC state.
void Line(HDC hdc, int colour, int x0, int y0, int x1, int y1)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void DrawTab(HWND hwnd, HDC hdc, const Tabs& tabs, int index)
{
    RECT r = TabRect(hwnd, tabs, index);
    bool chosen = index == tabs.current;
    if (chosen)
        r = {r.left - kRaise, 0, r.right + kRaise, kTabHeight + 1};
    RECT face{r.left + 1, r.top + 1, r.right - 2, r.bottom};
    FillRect(hdc, &face, GetSysColorBrush(COLOR_BTNFACE));
    // Highlight runs up the left side and across the top, with a one-pixel bevel at the top-left
    // corner. Dark shadow and shadow on the right give the raised look.
    Line(hdc, COLOR_BTNHIGHLIGHT, r.left, r.bottom - 1, r.left, r.top + 2);
    Line(hdc, COLOR_BTNHIGHLIGHT, r.left + 1, r.top + 1, r.left + 2, r.top);
    Line(hdc, COLOR_BTNHIGHLIGHT, r.left + 2, r.top, r.right - 2, r.top);
    Line(hdc, COLOR_3DDKSHADOW, r.right - 2, r.top + 1, r.right - 1, r.top + 2);
    Line(hdc, COLOR_3DDKSHADOW, r.right - 1, r.top + 2, r.right - 1, r.bottom);
    Line(hdc, COLOR_BTNSHADOW, r.right - 2, r.top + 2, r.right - 2, r.bottom);
    // Trimming one pixel from the chosen tab's taller rect ends both kinds of text rect at
    // kTabHeight. Titles therefore centre over the same baseline area.
    RECT text{r.left + 1, r.top + 1, r.right - 2, r.bottom - (chosen ? 1 : 0)};
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    ControlText(hwnd, hdc, tabs.titles[index], text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, IsWindowEnabled(hwnd));
    // The focus rectangle shows only on the chosen tab while the strip has focus; WM_SETFOCUS and
    // WM_KILLFOCUS flip tabs.focused and repaint.
    if (chosen && tabs.focused) {
        RECT focus{text.left + 2, text.top + 2, text.right - 2, text.bottom - 2};
        DrawFocusRect(hdc, &focus);
    }
}

void Paint(HWND hwnd, const Tabs& tabs)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // WM_CTLCOLORDLG lets the parent supply the background brush, so the strip matches its dialog;
    // button face is the fallback.
    HBRUSH face = ParentColours(hwnd, hdc, WM_CTLCOLORDLG);
    FillRect(hdc, &client, face ? face : GetSysColorBrush(COLOR_BTNFACE));
    // The body's top is kTabHeight, the same value SheetTabsHeight returns.
    RECT body{client.left, kTabHeight, client.right, client.bottom};
    DrawEdge(hdc, &body, EDGE_RAISED, BF_RECT);
    // Unchosen tabs are drawn first and the chosen one last, so its wider rect overdraws its
    // neighbours' edges.
    for (int i = 0; i < static_cast<int>(tabs.titles.size()); ++i)
        if (i != tabs.current)
            DrawTab(hwnd, hdc, tabs, i);
    if (tabs.current >= 0)
        DrawTab(hwnd, hdc, tabs, tabs.current);
    EndPaint(hwnd, &ps);
}

// Asks the parent first (TCN_SELCHANGING), then chooses and tells it (TCN_SELCHANGE).
void Choose(HWND hwnd, Tabs& tabs, int index)
{
    // Indices past either end, such as those produced by arrow keys, are ignored, and so is
    // re-choosing the current tab: no notification is sent.
    if (index < 0 || index >= static_cast<int>(tabs.titles.size()) || index == tabs.current)
        return;
    HWND parent = GetParent(hwnd);
    NMHDR notice{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), TCN_SELCHANGING};
    // A nonzero reply to TCN_SELCHANGING vetoes the change and leaves current as it was.
    if (parent && SendMessage(parent, WM_NOTIFY, notice.idFrom, reinterpret_cast<LPARAM>(&notice)))
        return;
    tabs.current = index;
    // current is set before TCN_SELCHANGE is sent, so a parent that asks TCM_GETCURSEL sees the
    // new tab.
    InvalidateRect(hwnd, nullptr, TRUE);
    notice.code = TCN_SELCHANGE;
    if (parent)
        SendMessage(parent, WM_NOTIFY, notice.idFrom, reinterpret_cast<LPARAM>(&notice));
}

int HitTab(HWND hwnd, const Tabs& tabs, POINT p)
{
    for (int i = 0; i < static_cast<int>(tabs.titles.size()); ++i) {
        RECT r = TabRect(hwnd, tabs, i);
        // The chosen tab's hit area is grown kRaise on every side to cover its enlarged drawing.
        // Tabs are tested in index order, and the first match is returned.
        if (i == tabs.current)
            InflateRect(&r, kRaise, kRaise);
        if (PtInRect(&r, p))
            return i;
    }
    return -1;
}

LRESULT Handle(HWND hwnd, Tabs& tabs, UINT message, WPARAM wparam, LPARAM lparam)
{
    int count = static_cast<int>(tabs.titles.size());
    switch (message) {
    case WM_PAINT:
        Paint(hwnd, tabs);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        int hit = HitTab(hwnd, tabs, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        if (hit >= 0) {
            // Focus is taken only when a tab was hit, and before Choose, so the repaint already
            // shows the focus rectangle.
            SetFocus(hwnd);
            Choose(hwnd, tabs, hit);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == VK_LEFT || wparam == VK_RIGHT)
            Choose(hwnd, tabs, tabs.current + (wparam == VK_LEFT ? -1 : 1));
        return 0;
    case WM_GETDLGCODE:
        // Tells the dialog manager to pass arrow keys here instead of using them to move focus.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        tabs.focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_GETCURSEL:
        return tabs.current;
    // Chooses without notifying the parent. The answer is the previous index (which may be -1), or
    // -1 for an index out of range.
    case TCM_SETCURSEL: {
        int index = static_cast<int>(wparam);
        if (index < 0 || index >= count)
            return -1;
        int previous = tabs.current;
        tabs.current = index;
        InvalidateRect(hwnd, nullptr, TRUE);
        return previous;
    }
    // The rect given is always the unchosen one, even for the chosen tab.
    case TCM_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lparam);
        if (static_cast<int>(wparam) < 0 || static_cast<int>(wparam) >= count || !out)
            return FALSE;
        *out = TabRect(hwnd, tabs, static_cast<int>(wparam));
        return TRUE;
    }
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

LRESULT SheetTabsProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Dispatches through ControlProc, with Tabs as the per-window state type and Handle as the
    // handler.
    return ControlProc<Tabs, Handle>(hwnd, message, wparam, lparam);
}

void SheetTabsAdd(HWND tabs, const std::string& title)
{
    // Does nothing when the window has no Tabs state. The new tab is not chosen.
    if (Tabs* state = StateOf<Tabs>(tabs)) {
        state->titles.push_back(title);
        InvalidateRect(tabs, nullptr, TRUE);
    }
}

int SheetTabsHeight() { return kTabHeight; }

} // namespace win::user
