// Menu bars: the row below a window's caption, part of its frame. The menu is kept per window
// of this process; other processes see the frame its style gives, without the row.

#include "MenuKeys.h"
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
std::map<HWND, int> g_hot;  // the item the keyboard highlights, its mnemonics underlined

HMENU BarOf(HWND hwnd)
{
    std::lock_guard lock(g_bars_mutex);
    auto it = g_bars.find(hwnd);
    return it == g_bars.end() ? nullptr : it->second;
}

int ItemIn(const std::map<HWND, int>& items, HWND hwnd)
{
    std::lock_guard lock(g_bars_mutex);
    auto it = items.find(hwnd);
    return it == items.end() ? -1 : it->second;
}

int OpenItem(HWND hwnd) { return ItemIn(g_open, hwnd); }
int HotItem(HWND hwnd) { return ItemIn(g_hot, hwnd); }

// Marks the open and the highlighted item (-1: none) and draws the row again when they changed.
void ShowItems(HWND hwnd, int open, int hot)
{
    if (OpenItem(hwnd) == open && HotItem(hwnd) == hot)
        return;
    {
        std::lock_guard lock(g_bars_mutex);
        if (open >= 0)
            g_open[hwnd] = open;
        else
            g_open.erase(hwnd);
        if (hot >= 0)
            g_hot[hwnd] = hot;
        else
            g_hot.erase(hwnd);
    }
    if (IsWindow(hwnd))
        DrawMenuBar(hwnd);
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

int TextWidth(HDC hdc, const std::string& text)
{
    SIZE size{};
    GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// A line under the character after the label's single '&', the label centred in r as drawn.
void UnderlineMnemonic(HDC hdc, HMENU menu, int index, const RECT& r, COLORREF colour)
{
    char text[256] = {};
    GetMenuString(menu, static_cast<UINT>(index), text, sizeof text, MF_BYPOSITION);
    std::string raw = text, before;
    size_t at = 0;
    for (; at < raw.size(); ++at) {
        if (raw[at] == '&' && at + 1 < raw.size() && raw[at + 1] != '&')
            break;
        if (raw[at] == '&')
            ++at;
        if (at < raw.size())
            before += raw[at];
    }
    if (at + 1 >= raw.size())
        return;
    size_t length = 1; // the mnemonic's UTF-8 bytes
    while (at + 1 + length < raw.size() && (static_cast<unsigned char>(raw[at + 1 + length]) & 0xC0) == 0x80)
        ++length;
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int left = r.left + (r.right - r.left - TextWidth(hdc, Label(menu, index))) / 2 + TextWidth(hdc, before);
    int y = r.top + (r.bottom - r.top - tm.tmHeight) / 2 + tm.tmAscent + 1;
    RECT line{left, y, left + TextWidth(hdc, raw.substr(at + 1, length)), y + 1};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &line, brush);
    DeleteObject(brush);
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
    int hot = HotItem(hwnd);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        bool grey = state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED));
        if (static_cast<int>(i) == open)
            DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT);
        else if (static_cast<int>(i) == hot)
            DrawEdge(hdc, &r, BDR_RAISEDINNER, BF_RECT);
        if (static_cast<int>(i) == open)
            OffsetRect(&r, 1, 1);
        SetTextColor(hdc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        std::string label = Label(menu, static_cast<int>(i));
        DrawText(hdc, label.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        // While the keyboard is in the bar the mnemonics are underlined, as the classic bars do.
        if (hot >= 0)
            UnderlineMnemonic(hdc, menu, static_cast<int>(i), r, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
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

namespace {

bool Enabled(HMENU menu, int index)
{
    UINT state = GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION);
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

int Neighbour(HMENU menu, int from, int step)
{
    int n = GetMenuItemCount(menu);
    return n > 0 ? ((from + step) % n + n) % n : -1;
}

// The bar's item a character is the mnemonic of, -1 for none; several sharing it take turns.
int ItemOfMnemonic(HMENU menu, int hot, WPARAM character)
{
    std::vector<MenuKeyItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[256] = {};
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        items.push_back({false, Enabled(menu, i), text});
    }
    MenuKeyAnswer answer = MenuKey(items, hot, WM_CHAR, character);
    return answer.used ? answer.hot : -1;
}

// Opens item index's submenu below it, after WM_INITMENUPOPUP, and tells how it ended.
BarPopupEnd OpenSubmenu(HWND hwnd, HMENU menu, int index, bool keyboard)
{
    HMENU sub = GetSubMenu(menu, index);
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT row = MenuBarRow(hwnd);
    std::vector<RECT> rects = ItemRects(hwnd, menu, row.left, row.top);
    if (!sub || index >= static_cast<int>(rects.size()))
        return {};
    ShowItems(hwnd, index, keyboard ? index : -1);
    SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(static_cast<WORD>(index), FALSE));
    const RECT& item = rects[static_cast<size_t>(index)];
    return TrackBarPopup(sub, window.left + item.left, window.top + item.bottom, hwnd, keyboard);
}

// Where the bar's loop goes after one message: on with the item highlighted, into its submenu, or
// out (with a command to post, and with the message to dispatch when a click ended it).
struct BarStep {
    int hot;
    bool open = false;
    bool leave = false;
    UINT command = 0;
    bool dispatch = false;
};

BarStep Choose(HMENU menu, int index)
{
    if (GetSubMenu(menu, index))
        return {index, Enabled(menu, index)};
    if (Enabled(menu, index))
        return {index, false, true, GetMenuItemID(menu, index)};
    return {index};
}

bool IsButtonDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN;
}

BarStep BarInput(HMENU menu, int hot, const MSG& msg)
{
    if (IsButtonDown(msg.message))
        return {hot, false, true, 0, true};
    bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        int named = ItemOfMnemonic(menu, hot, msg.wParam);
        return named < 0 ? BarStep{hot} : Choose(menu, named);
    }
    if (up)
        return {hot, false, msg.wParam == VK_MENU || msg.wParam == VK_F10};
    if (!down)
        return {hot, false, false, 0, true};
    switch (msg.wParam) {
    case VK_LEFT:
    case VK_RIGHT:
        return {Neighbour(menu, hot, msg.wParam == VK_LEFT ? -1 : 1)};
    case VK_DOWN:
    case VK_UP:
        return {hot, GetSubMenu(menu, hot) != nullptr && Enabled(menu, hot)};
    case VK_RETURN:
        return Choose(menu, hot);
    case VK_ESCAPE:
        return {hot, false, true};
    case VK_MENU:
    case VK_F10:
        return {hot}; // the bar is left when the key comes up
    default:
        TranslateMessage(&msg); // a letter may be a mnemonic
        return {hot};
    }
}

// The bar's modal loop: the keyboard moves between its items and opens them; Left and Right in
// an open submenu open its neighbour; Escape in a submenu comes back to the bar, in the bar leaves.
void RunMenuBar(HWND hwnd, int hot, bool open, bool keyboard)
{
    HMENU menu = BarOf(hwnd);
    while (IsWindow(hwnd) && IsMenu(menu) && hot >= 0) {
        if (open) {
            BarPopupEnd end = OpenSubmenu(hwnd, menu, hot, keyboard);
            if (end.chosen)
                PostMessage(hwnd, WM_COMMAND, end.chosen, 0);
            if (end.chosen || (!end.step && !end.escaped))
                break;
            keyboard = true;
            hot = end.step ? Neighbour(menu, hot, end.step) : hot;
            open = end.step && GetSubMenu(menu, hot) && Enabled(menu, hot);
            continue;
        }
        ShowItems(hwnd, -1, hot);
        MSG msg;
        // A sent message may take the window or its menu away meanwhile (another thread's
        // WM_CLOSE), which GetMessage would handle and go on waiting.
        if (!user::NextModalMessage(&msg, [&] { return !IsWindow(hwnd) || !IsMenu(menu); }))
            break;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        BarStep step = BarInput(menu, hot, msg);
        if (step.leave || step.command) {
            ShowItems(hwnd, -1, -1);
            if (step.command)
                PostMessage(hwnd, WM_COMMAND, step.command, 0);
            if (step.dispatch)
                DispatchMessage(&msg);
            break;
        }
        if (step.dispatch) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        hot = step.hot;
        open = step.open;
    }
    ShowItems(hwnd, -1, -1);
    ForgetMenuKey();
}

} // namespace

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
        int index = static_cast<int>(i);
        if (!Enabled(menu, index))
            return;
        if (!GetSubMenu(menu, index)) {
            PostMessage(hwnd, WM_COMMAND, GetMenuItemID(menu, index), 0);
            return;
        }
        RunMenuBar(hwnd, index, true, false);
        return;
    }
}

bool KeyMenuBar(HWND hwnd, WPARAM key)
{
    hwnd = GetAncestor(hwnd, GA_ROOT);
    HMENU menu = BarOf(hwnd);
    if (!IsMenu(menu) || !MenuBarHeight(hwnd) || GetMenuItemCount(menu) <= 0)
        return false;
    if (!key) {
        RunMenuBar(hwnd, 0, false, true);
        return true;
    }
    int named = ItemOfMnemonic(menu, -1, key);
    if (named < 0)
        return true;
    BarStep step = Choose(menu, named);
    if (step.command)
        PostMessage(hwnd, WM_COMMAND, step.command, 0);
    else
        RunMenuBar(hwnd, named, step.open, true);
    return true;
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
        g_hot.erase(hwnd);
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
