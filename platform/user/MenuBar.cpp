// Menu bars: the row below a window's caption, part of its frame. The menu is kept per window
// of this process; other processes see the frame its style gives, without the row.

#include "UserInternal.h"

#include <platform/user/Frame.h>
#include <platform/user/Menu.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace win {

namespace user {

namespace {

constexpr int kItemPadding = 7;

std::mutex g_bars_mutex;
std::map<HWND, HMENU> g_bars;
std::map<HWND, int> g_open; // the item whose submenu shows

HMENU BarOf(HWND hwnd)
{
    std::lock_guard lock(g_bars_mutex);
    auto it = g_bars.find(hwnd);
    return it == g_bars.end() ? nullptr : it->second;
}

int OpenItem(HWND hwnd)
{
    std::lock_guard lock(g_bars_mutex);
    auto it = g_open.find(hwnd);
    return it == g_open.end() ? -1 : it->second;
}

std::string Label(HMENU menu, int index)
{
    char text[256] = {};
    GetMenuString(menu, static_cast<UINT>(index), text, sizeof text, MF_BYPOSITION);
    std::string label;
    for (const char* p = text; *p; ++p) // mnemonic marks are not drawn
        if (*p != '&' || p[1] == '&')
            label += *p;
    return label;
}

// The items' rectangles in the row, which starts at (left, top) in window coordinates.
std::vector<RECT> ItemRects(HWND hwnd, HMENU menu, int left, int top)
{
    std::vector<RECT> rects;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int x = left;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        SIZE size{};
        std::string label = Label(menu, i);
        GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &size);
        rects.push_back({x, top, x + size.cx + 2 * kItemPadding, top + kMenuBarHeight});
        x = rects.back().right;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    (void)hwnd;
    return rects;
}

} // namespace

int MenuBarHeight(HWND hwnd)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if ((style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION)
        return 0;
    return IsMenu(BarOf(hwnd)) ? kMenuBarHeight : 0;
}

void DrawMenuBarRow(HWND hwnd, HDC hdc, RECT row)
{
    HMENU menu = BarOf(hwnd);
    if (!IsMenu(menu))
        return;
    FillRect(hdc, &row, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    std::vector<RECT> rects = ItemRects(hwnd, menu, row.left, row.top);
    int open = OpenItem(hwnd);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        bool grey = state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED));
        if (static_cast<int>(i) == open)
            DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT);
        if (static_cast<int>(i) == open)
            OffsetRect(&r, 1, 1);
        SetTextColor(hdc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        std::string label = Label(menu, static_cast<int>(i));
        DrawText(hdc, label.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    }
    SelectObject(hdc, old);
}

// The row's place in window coordinates.
RECT MenuBarRow(HWND hwnd)
{
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT insets = FrameInsets(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)),
                              static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
    int client_edge = (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? kClientEdge : 0;
    int side = insets.left - client_edge;
    int top = insets.top - client_edge;
    return {side, top, window.right - window.left - side, top + MenuBarHeight(hwnd)};
}

void TrackMenuBar(HWND hwnd, POINT screen)
{
    HMENU menu = BarOf(hwnd);
    if (!IsMenu(menu))
        return;
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT row = MenuBarRow(hwnd);
    std::vector<RECT> rects = ItemRects(hwnd, menu, row.left, row.top);
    POINT p{screen.x - window.left, screen.y - window.top};
    for (size_t i = 0; i < rects.size(); ++i) {
        if (!PtInRect(&rects[i], p))
            continue;
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & (MF_GRAYED | MF_DISABLED))
            return;
        HMENU sub = GetSubMenu(menu, static_cast<int>(i));
        if (!sub) {
            PostMessage(hwnd, WM_COMMAND, GetMenuItemID(menu, static_cast<int>(i)), 0);
            return;
        }
        {
            std::lock_guard lock(g_bars_mutex);
            g_open[hwnd] = static_cast<int>(i);
        }
        DrawMenuBar(hwnd);
        SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(static_cast<WORD>(i), FALSE));
        TrackPopupMenu(sub, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, window.left + rects[i].left,
                       window.top + rects[i].bottom, 0, hwnd, nullptr);
        {
            std::lock_guard lock(g_bars_mutex);
            g_open.erase(hwnd);
        }
        if (IsWindow(hwnd))
            DrawMenuBar(hwnd);
        return;
    }
}

void ForgetMenuBar(HWND hwnd)
{
    HMENU menu = nullptr;
    {
        std::lock_guard lock(g_bars_mutex);
        auto it = g_bars.find(hwnd);
        if (it == g_bars.end())
            return;
        menu = it->second;
        g_bars.erase(it);
        g_open.erase(hwnd);
    }
    // A window's menu goes with it, as on Windows.
    DestroyMenu(menu);
}

} // namespace user

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    if (!IsWindow(hwnd) || (menu && !IsMenu(menu)) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        return FALSE;
    {
        std::lock_guard lock(user::g_bars_mutex);
        if (menu)
            user::g_bars[hwnd] = menu;
        else
            user::g_bars.erase(hwnd);
    }
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) { return user::BarOf(hwnd); }

BOOL DrawMenuBar(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    return TRUE;
}

} // namespace win
