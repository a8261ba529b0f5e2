/*
 * Implements menus as heap objects whose addresses serve as the HMENU handles, kept in a locked
 * set so each entry point looks a handle up before using it. Items carry flags, a command id or a
 * submenu handle, a label and owner data. Templates and resources are read level by level through
 * AppendMenu. Tracking shows one menu in a topmost popup window that does not activate, lays out
 * and paints its items, and asks the owner to measure and draw owner-drawn ones. A modal loop
 * feeds keys and mouse input to the menu until an item is chosen, the menu is dismissed or the
 * popup loses capture. TrackPopupMenu answers the choice or posts it as WM_COMMAND; TrackBarPopup
 * also reports a step to the neighbouring bar menu, or Escape.
 */
#include <platform/user/Menu.h>

#include "MenuKeys.h"
#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/gdi/Gdi.h>
#include <platform/resources/Resource.h>
#include <platform/user/User.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace win {

namespace {

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    ULONG_PTR data = 0;
    HMENU submenu = nullptr;
};

struct Menu {
    std::vector<MenuItem> items;
};

std::mutex g_lock;
// The live menus. Lookup answers only for a pointer in this set, so a destroyed or unknown handle
// gives null instead of being dereferenced.
std::set<Menu*> g_menus;

Menu* Lookup(HMENU handle)
{
    auto* menu = reinterpret_cast<Menu*>(handle);
    std::lock_guard guard(g_lock);
    return g_menus.count(menu) ? menu : nullptr;
}

HMENU NewMenu()
{
    auto* menu = new Menu;
    std::lock_guard guard(g_lock);
    g_menus.insert(menu);
    return reinterpret_cast<HMENU>(menu);
}

MenuItem MakeItem(UINT flags, UINT_PTR id, LPCSTR text)
{
    MenuItem item;
    // MF_BYPOSITION and MF_END steer the call or the template; they are not item state, so they
    // are not stored.
    item.flags = flags & ~(MF_BYPOSITION | MF_END);
    // For a popup item the id argument is the submenu's handle, and the command id stays 0.
    if (flags & MF_POPUP)
        item.submenu = reinterpret_cast<HMENU>(id);
    else
        item.id = static_cast<UINT>(id);
    // An owner-drawn item keeps the text pointer as its data without reading it as a string;
    // separators keep no label.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (text && !(flags & MF_SEPARATOR))
        item.text = text;
    return item;
}

MenuItem* FindItem(Menu* menu, UINT position, UINT flags)
{
    if (flags & MF_BYPOSITION)
        return position < menu->items.size() ? &menu->items[position] : nullptr;
    // By command only non-popup items match, and the first match wins.
    for (MenuItem& item : menu->items)
        if (!item.submenu && item.id == position)
            return &item;
    return nullptr;
}

// As FindItem; by command, submenus are searched too, as Windows does.
MenuItem* FindDeep(Menu* menu, UINT position, UINT flags, int depth = 0)
{
    if (MenuItem* item = FindItem(menu, position, flags))
        return item;
    // A lookup by position stays on the level given. The depth limit bounds the recursion through
    // chains of submenus.
    if ((flags & MF_BYPOSITION) || depth > kMenuTemplateMaxDepth)
        return nullptr;
    for (MenuItem& item : menu->items)
        if (item.submenu)
            if (Menu* sub = Lookup(item.submenu))
                if (MenuItem* found = FindDeep(sub, position, flags, depth + 1))
                    return found;
    return nullptr;
}

// The default item's face: the menu font made bold.
HFONT BoldMenuFont()
{
    // Built once, on first use. If the stock font cannot be read, that stock font is used as it
    // is, not bold.
    static HFONT font = [] {
        LOGFONT face{};
        if (!GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face))
            return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        face.lfWeight = FW_BOLD;
        return CreateFontIndirect(&face);
    }();
    return font;
}

// Reads one level of a template into menu; `at` moves past it. False on a malformed table.
bool ReadLevel(HMENU menu, const MENUTEMPLATEITEM* items, size_t count, size_t& at, int depth)
{
    // Each popup entry reads its children recursively before it is appended, so `at` ends past its
    // whole subtree. For [File POPUP, Open, Exit END, Help END], the nested level reads Open and
    // Exit and returns at Exit's MF_END; the top level then appends File, then Help, and returns
    // at Help's MF_END.
    if (depth > kMenuTemplateMaxDepth)
        return false;
    while (at < count) {
        const MENUTEMPLATEITEM& entry = items[at++];
        UINT_PTR id = entry.id;
        if (entry.flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            id = reinterpret_cast<UINT_PTR>(sub);
            bool ok = ReadLevel(sub, items, count, at, depth + 1);
            // The submenu is appended even when reading it failed, so destroying the parent also
            // reclaims it.
            AppendMenu(menu, entry.flags, id, entry.text);
            if (!ok)
                return false;
        } else {
            AppendMenu(menu, entry.flags, id, entry.text);
        }
        if (entry.flags & MF_END)
            return true;
    }
    // Running out of entries without MF_END is accepted only at the top level; a nested level cut
    // short fails.
    return depth == 0;
}

// What a tracked menu needs while its loop runs; the popup window points at it.
struct Tracking {
    Menu* menu = nullptr;
    HMENU handle = nullptr;
    HWND owner = nullptr;
    HWND popup = nullptr;
    UINT flags = 0;
    std::vector<RECT> rects; // one per item, in the popup's client coordinates
    // The index of the highlighted item; -1 for none.
    int hot = -1;
    bool done = false;
    // The chosen command id; 0 when nothing was chosen.
    UINT chosen = 0;
    bool bar = false;     // opened from a menu bar: Left and Right leave for the next menu
    int step = 0;         // -1 or 1: the bar's menu to open instead
    bool escaped = false; // left by Escape, back to the bar
    // The release of the press that opened the menu lands where the menu may now lie: it
    // chooses nothing until the pointer has moved from where the menu opened or a button went
    // down inside the menu's loop. A move that finds the pointer where it was (a window came or
    // went under a resting pointer) is no move: it lights no item, so the item the keys chose in
    // a menu opened from the keyboard stays chosen.
    POINT pointer{}; // where the pointer was last seen, at first where the menu opened
    bool armed = false;
};

bool Selectable(const MenuItem& item)
{
    // Separators, greyed or disabled items, popups and items with id 0 can never be chosen.
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) && !item.submenu && item.id != 0;
}

SIZE MeasureItem(const Tracking& t, const MenuItem& item, HDC hdc)
{
    if (item.flags & MF_SEPARATOR)
        return SIZE{kMenuMinimumWidth, kMenuSeparatorHeight};
    // The owner's width is raised to the menu minimum, and a height of 0 falls back to the
    // standard item height.
    if (item.flags & MF_OWNERDRAW) {
        MEASUREITEMSTRUCT measure{ODT_MENU, 0, item.id, 0, 0, item.data};
        SendMessage(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
        return SIZE{std::max<LONG>(static_cast<LONG>(measure.itemWidth), kMenuMinimumWidth),
                    measure.itemHeight ? static_cast<LONG>(measure.itemHeight) : kMenuItemHeight};
    }
    SIZE extent{};
    // A default item is measured in the bold font, because that is how it is drawn.
    HGDIOBJ old = (item.flags & MF_DEFAULT) ? SelectObject(hdc, BoldMenuFont()) : nullptr;
    GetTextExtentPoint32(hdc, item.text.c_str(), -1, &extent);
    if (old)
        SelectObject(hdc, old);
    return SIZE{std::max<LONG>(extent.cx + 2 * kMenuTextPadding, kMenuMinimumWidth), kMenuItemHeight};
}

// Lays the items out top to bottom; the result is the popup's size.
SIZE Layout(Tracking& t)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    std::vector<SIZE> sizes;
    // Every row shares the widest item's width. Heights 20, 8 and 20 give rows 0–20, 20–28 and
    // 28–48, and a popup 48 pixels tall. Rows are appended to t.rects, so this runs once per
    // Tracking.
    LONG width = kMenuMinimumWidth;
    for (const MenuItem& item : t.menu->items) {
        sizes.push_back(MeasureItem(t, item, hdc));
        width = std::max(width, sizes.back().cx);
    }
    SelectObject(hdc, old);
    DeleteDC(hdc);
    LONG y = 0;
    for (const SIZE& size : sizes) {
        t.rects.push_back(RECT{0, y, width, y + size.cy});
        y += size.cy;
    }
    return SIZE{width, y};
}

int ItemAt(const Tracking& t, POINT point)
{
    for (size_t i = 0; i < t.rects.size(); ++i)
        if (PtInRect(&t.rects[i], point))
            return static_cast<int>(i);
    return -1;
}

void DrawTextItem(const MenuItem& item, HDC hdc, RECT rect, bool hot)
{
    if (item.flags & MF_SEPARATOR) {
        // A separator is a one-pixel line at mid-height, inset two pixels from each side.
        RECT line{rect.left + 2, (rect.top + rect.bottom) / 2, rect.right - 2, (rect.top + rect.bottom) / 2 + 1};
        FillRect(hdc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
        return;
    }
    bool grey = item.flags & (MF_GRAYED | MF_DISABLED);
    // Greyed or disabled items never show the highlight, even when hot.
    FillRect(hdc, &rect, GetSysColorBrush(hot && !grey ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetBkMode(hdc, TRANSPARENT);
    COLORREF text_colour = GetSysColor(grey ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (item.flags & MF_CHECKED) {
        // A tick in the margin: two strokes, two pixels thick.
        HPEN pen = CreatePen(PS_SOLID, 1, text_colour);
        HGDIOBJ old_pen = SelectObject(hdc, pen);
        int x = rect.left + 3, y = (rect.top + rect.bottom) / 2;
        // Each pass draws the tick one pixel lower: down-right 2 pixels, then up-right 5. The two
        // passes make both strokes two pixels thick.
        for (int t = 0; t < 2; ++t) {
            MoveToEx(hdc, x, y - 1 + t, nullptr);
            LineTo(hdc, x + 2, y + 1 + t);
            LineTo(hdc, x + 7, y - 4 + t);
        }
        SelectObject(hdc, old_pen);
        DeleteObject(pen);
    }
    rect.left += kMenuTextPadding;
    HGDIOBJ old_font = (item.flags & MF_DEFAULT) ? SelectObject(hdc, BoldMenuFont()) : nullptr;
    // Unavailable text that is not hot is embossed: a highlight-coloured copy offset by (1, 1)
    // sits under the grey text.
    if (grey && !hot) {
        RECT shadow = rect;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawText(hdc, item.text.c_str(), -1, &shadow, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SetTextColor(hdc, text_colour);
    DrawText(hdc, item.text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (old_font)
        SelectObject(hdc, old_font);
}

void DrawItem(const Tracking& t, size_t index, HDC hdc)
{
    const MenuItem& item = t.menu->items[index];
    bool hot = static_cast<int>(index) == t.hot;
    if (!(item.flags & MF_OWNERDRAW)) {
        DrawTextItem(item, hdc, t.rects[index], hot);
        return;
    }
    UINT state = (hot ? ODS_SELECTED : 0) | ((item.flags & MF_DEFAULT) ? ODS_DEFAULT : 0) | ((item.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                 ((item.flags & MF_DISABLED) ? ODS_DISABLED : 0) | ((item.flags & MF_CHECKED) ? ODS_CHECKED : 0);
    // The menu's handle goes in the window field of the DRAWITEMSTRUCT.
    DRAWITEMSTRUCT draw{ODT_MENU, 0, item.id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(t.handle), hdc,
                        t.rects[index], item.data};
    // The owner draws in the colours it is handed, as the system's menus hand them: an item that
    // cannot be chosen in the grey of unavailable text.
    SetTextColor(hdc, GetSysColor((item.flags & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    SendMessage(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
}

void PaintPopup(const Tracking& t)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(t.popup, &paint);
    RECT client;
    GetClientRect(t.popup, &client);
    FillRect(hdc, &client, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    for (size_t i = 0; i < t.rects.size(); ++i)
        DrawItem(t, i, hdc);
    SelectObject(hdc, old);
    EndPaint(t.popup, &paint);
}

// The popup's user data holds the Tracking. It is null while the window is being created and is
// cleared before the window is destroyed.
Tracking* TrackingOf(HWND hwnd) { return reinterpret_cast<Tracking*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)); }

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    Tracking* t = TrackingOf(hwnd);
    if (t && message == WM_PAINT) {
        PaintPopup(*t);
        return 0;
    }
    // Capture moving to any other window ends the loop; a notice that the popup itself took
    // capture does not.
    if (t && message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lparam) != hwnd)
        t->done = true;
    // Clicks do not activate the popup, so the owner keeps activation and the keyboard.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

void RegisterPopupClass()
{
    static std::once_flag once;
    // call_once registers the class a single time, even if two threads open their first menus
    // together.
    std::call_once(once, [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = PopupProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kPopupMenuClass;
        RegisterClass(&wc);
    });
}

void SetHot(Tracking& t, int hot)
{
    if (hot == t.hot)
        return;
    t.hot = hot;
    // Repaints only when the highlight really changed. There is no erase because PaintPopup fills
    // the background itself.
    InvalidateRect(t.popup, nullptr, FALSE);
}

std::vector<user::MenuKeyItem> KeyItems(const Tracking& t)
{
    std::vector<user::MenuKeyItem> keys;
    for (const MenuItem& item : t.menu->items)
        keys.push_back({(item.flags & MF_SEPARATOR) != 0, Selectable(item), item.text});
    return keys;
}

// True when the message belonged to the menu and must not be dispatched.
bool MenuInput(Tracking& t, const MSG& msg)
{
    // Key-ups and characters fall in this range as well; every keyboard message is consumed by the
    // menu.
    if (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR) {
        bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        // Left or Right from a bar menu ends the loop with a step and nothing chosen.
        if (t.bar && down && (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT)) {
            t.step = msg.wParam == VK_LEFT ? -1 : 1;
            t.done = true;
            return true;
        }
        user::MenuKeyAnswer answer = user::MenuKey(KeyItems(t), t.hot, msg.message, msg.wParam);
        // Key-downs the menu did not use are translated, so the WM_CHAR that follows can match a
        // mnemonic.
        if (!answer.used && down)
            TranslateMessage(&msg); // a character may be a mnemonic
        SetHot(t, answer.hot);
        if (answer.choose)
            t.chosen = t.menu->items[static_cast<size_t>(answer.hot)].id;
        t.escaped = answer.close && msg.wParam == VK_ESCAPE;
        t.done = answer.close || answer.choose;
        return true;
    }
    if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || msg.hwnd != t.popup)
        return false;
    POINT point{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    int index = ItemAt(t, point);
    // A right-button release counts as a release only with TPM_RIGHTBUTTON.
    bool up = msg.message == WM_LBUTTONUP || (msg.message == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
    POINT on_screen = point;
    ClientToScreen(t.popup, &on_screen);
    const bool moved = msg.message == WM_MOUSEMOVE && (on_screen.x != t.pointer.x || on_screen.y != t.pointer.y);
    if (msg.message == WM_MOUSEMOVE)
        t.pointer = on_screen;
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || moved)
        t.armed = true;
    if (msg.message == WM_MOUSEMOVE) {
        if (moved)
            SetHot(t, index);
    } else if ((msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) && index < 0)
        t.done = true;
    else if (up && t.armed && index >= 0 && Selectable(t.menu->items[static_cast<size_t>(index)])) {
        t.chosen = t.menu->items[static_cast<size_t>(index)].id;
        t.done = true;
    }
    return true;
}

// Where the menu's top-left corner goes for the point it was asked at: aligned as the flags say,
// then, where it would cross the work area's right or bottom edge, flipped to the left of or
// above the point, and at last pushed inside the work area.
POINT Placed(POINT point, SIZE size, UINT flags)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfo(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor))
        return point;
    const RECT& work = monitor.rcWork;
    LONG left = point.x;
    if (flags & TPM_RIGHTALIGN)
        left -= size.cx;
    else if (flags & TPM_CENTERALIGN)
        left -= size.cx / 2;
    // With a work area ending at 1920, a 200-wide menu at x 1800 would end at 2000, so it flips to
    // 1600.
    if (left + size.cx > work.right)
        left = point.x - size.cx;
    // A right-aligned menu with no room to the left is put at the point instead, opening
    // rightwards.
    if (left < work.left)
        left = (flags & TPM_RIGHTALIGN) ? point.x : work.left;
    left = std::max(work.left, std::min(left, work.right - size.cx));
    LONG top = point.y;
    if (flags & TPM_BOTTOMALIGN)
        top -= size.cy;
    else if (flags & TPM_VCENTERALIGN)
        top -= size.cy / 2;
    if (top + size.cy > work.bottom)
        top = point.y - size.cy;
    // Only a bottom-aligned menu goes back below the point; any other is pushed down by the clamp
    // that follows.
    if (top < work.top && (flags & TPM_BOTTOMALIGN))
        top = point.y; // no room above the point: below it instead
    // When the menu is taller than the work area, max wins and the top edge rests on the work
    // area's top.
    top = std::max(work.top, std::min(top, work.bottom - size.cy));
    return POINT{left, top};
}

void RunMenuLoop(Tracking& t)
{
    MSG msg;
    // A lost capture ends the menu inside a sent message (WM_CAPTURECHANGED), which GetMessage
    // would handle and go on waiting.
    while (user::NextModalMessage(&msg, [&] { return t.done; })) {
        if (msg.message == WM_QUIT) {
            // WM_QUIT is posted again so the caller's own loop also sees it and ends.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (MenuInput(t, msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // A dispatched message may have destroyed the owner or the popup; the loop ends then
        // rather than go on tracking.
        if (!IsWindow(t.owner) || !IsWindow(t.popup))
            return;
    }
}

} // namespace

HMENU CreateMenu() { return NewMenu(); }

HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU handle)
{
    Menu* menu = Lookup(handle);
    if (!menu)
        return FALSE;
    // Submenus are destroyed first and removed from the set, so destroying the same handle again
    // answers FALSE.
    for (MenuItem& item : menu->items)
        if (item.submenu)
            DestroyMenu(item.submenu);
    {
        std::lock_guard guard(g_lock);
        g_menus.erase(menu);
    }
    delete menu;
    return TRUE;
}

BOOL IsMenu(HMENU handle) { return Lookup(handle) != nullptr; }

BOOL AppendMenu(HMENU handle, UINT flags, UINT_PTR id, LPCSTR text)
{
    Menu* menu = Lookup(handle);
    // A popup item must name a live menu.
    if (!menu || ((flags & MF_POPUP) && !Lookup(reinterpret_cast<HMENU>(id))))
        return FALSE;
    menu->items.push_back(MakeItem(flags, id, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU handle, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    Menu* menu = Lookup(handle);
    MenuItem* item = menu ? FindItem(menu, position, flags) : nullptr;
    if (!item)
        return FALSE;
    // An item that has a submenu stays a popup with that same submenu, whatever id is given.
    HMENU keep = item->submenu;
    // The label is moved out before the item is overwritten, so it can be restored below.
    std::string label = std::move(item->text);
    *item = MakeItem(flags | (keep ? MF_POPUP : 0), keep ? reinterpret_cast<UINT_PTR>(keep) : id, text);
    // An item turned owner-drawn keeps its label for the owner to draw (GetMenuString).
    if ((flags & MF_OWNERDRAW) && !(flags & MF_SEPARATOR))
        item->text = std::move(label);
    return TRUE;
}

HMENU GetSubMenu(HMENU handle, int position)
{
    Menu* menu = Lookup(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size())
        return nullptr;
    return menu->items[static_cast<size_t>(position)].submenu;
}

int GetMenuItemCount(HMENU handle)
{
    Menu* menu = Lookup(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position)
{
    Menu* menu = Lookup(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& item = menu->items[static_cast<size_t>(position)];
    // Popup items answer -1, as unknown positions do.
    return item.submenu ? static_cast<UINT>(-1) : item.id;
}

UINT GetMenuState(HMENU handle, UINT position, UINT flags)
{
    Menu* menu = Lookup(handle);
    MenuItem* item = menu ? FindItem(menu, position, flags) : nullptr;
    // The answer is the item's whole flag word, or -1 when the item is not found.
    return item ? item->flags : static_cast<UINT>(-1);
}

int GetMenuString(HMENU handle, UINT position, LPSTR buffer, int size, UINT flags)
{
    Menu* menu = Lookup(handle);
    MenuItem* item = menu ? FindItem(menu, position, flags) : nullptr;
    if (!item)
        return 0;
    // Without a buffer, the answer is the label's length. Otherwise the label is cut to size - 1
    // characters plus a terminator: "Open" with size 3 gives "Op" and answers 2.
    if (!buffer)
        return static_cast<int>(item->text.size());
    if (size <= 0)
        return 0;
    int n = std::min(static_cast<int>(item->text.size()), size - 1);
    std::copy_n(item->text.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

HMENU LoadMenuIndirect(const MENUTEMPLATEITEM* items, size_t count)
{
    if (!items || count == 0)
        return nullptr;
    HMENU menu = CreateMenu();
    size_t at = 0;
    // A malformed table destroys the partial menu and all of its submenus.
    if (!ReadLevel(menu, items, count, at, 0)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

UINT EnableMenuItem(HMENU handle, UINT position, UINT flags)
{
    Menu* menu = Lookup(handle);
    MenuItem* item = menu ? FindDeep(menu, position, flags) : nullptr;
    if (!item)
        return static_cast<UINT>(-1);
    // Answers the previous grey and disabled bits. Flags with neither bit set enable the item.
    UINT before = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return before;
}

DWORD CheckMenuItem(HMENU handle, UINT position, UINT flags)
{
    Menu* menu = Lookup(handle);
    MenuItem* item = menu ? FindDeep(menu, position, flags) : nullptr;
    if (!item)
        return static_cast<DWORD>(-1);
    // Answers the previous check bit; flags without MF_CHECKED clear it.
    DWORD before = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

BOOL SetMenuDefaultItem(HMENU handle, UINT position, UINT by_position)
{
    Menu* menu = Lookup(handle);
    if (!menu)
        return FALSE;
    MenuItem* chosen = nullptr;
    // -1 clears the default from every item. Otherwise the target must exist and must not be a
    // separator, or nothing changes.
    if (position != static_cast<UINT>(-1)) {
        chosen = FindItem(menu, position, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
        if (!chosen || (chosen->flags & MF_SEPARATOR))
            return FALSE;
    }
    // Only one item per menu level carries MF_DEFAULT at a time.
    for (MenuItem& item : menu->items)
        item.flags &= ~MF_DEFAULT;
    if (chosen)
        chosen->flags |= MF_DEFAULT;
    return TRUE;
}

UINT GetMenuDefaultItem(HMENU handle, UINT by_position, UINT)
{
    Menu* menu = Lookup(handle);
    if (!menu)
        return static_cast<UINT>(-1);
    // The first default item is answered: its index by position, otherwise its id, which is 0 for
    // a popup.
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].flags & MF_DEFAULT)
            return by_position ? static_cast<UINT>(i) : menu->items[i].id;
    return static_cast<UINT>(-1);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    auto module = reinterpret_cast<HMODULE>(instance);
    HRSRC found = FindResource(module, name, RT_MENU);
    if (!found)
        return nullptr;
    DWORD size = SizeofResource(module, found);
    const void* data = LockResource(LoadResource(module, found));
    // The resource must hold a whole number of template entries.
    if (!data || size == 0 || size % sizeof(MENUTEMPLATEITEM)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    HMENU menu = LoadMenuIndirect(static_cast<const MENUTEMPLATEITEM*>(data), size / sizeof(MENUTEMPLATEITEM));
    if (!menu)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return menu;
}

namespace {

// Shows the tracked menu at (x, y), as the flags align it, and runs its loop until it ends.
bool Track(Tracking& t, HMENU handle, UINT flags, int x, int y, HWND owner)
{
    t.menu = Lookup(handle);
    if (!t.menu || !IsWindow(owner))
        return false;
    t.handle = handle;
    t.owner = owner;
    t.flags = flags;
    // Layout must come first, since placement needs the menu's size.
    SIZE size = Layout(t);
    POINT at = Placed(POINT{x, y}, size, flags);
    RegisterPopupClass();
    t.popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupMenuClass, "", WS_POPUP, at.x,
                             at.y, size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    if (!t.popup)
        return false;
    // Attached after creation, so the popup's creation messages find no Tracking.
    SetWindowLongPtr(t.popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&t));
    ShowWindow(t.popup, SW_SHOWNOACTIVATE);
    UpdateWindow(t.popup);
    // Seeding the pointer with the cursor position means a first move to the same spot is not
    // counted as a move.
    GetCursorPos(&t.pointer);
    // With capture on the popup, mouse input anywhere comes to it, including presses outside that
    // close the menu.
    SetCapture(t.popup);
    RunMenuLoop(t);
    // Detached before destruction, because t lives on the caller's stack and the destroy messages
    // must not reach it.
    SetWindowLongPtr(t.popup, GWLP_USERDATA, 0);
    if (GetCapture() == t.popup)
        ReleaseCapture();
    DestroyWindow(t.popup);
    return true;
}

} // namespace

BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    Tracking t;
    if (!Track(t, handle, flags, x, y, owner))
        return FALSE;
    // With TPM_RETURNCMD the answer is the chosen id, or 0 when nothing was chosen.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(t.chosen);
    // Otherwise the choice is posted unless TPM_NONOTIFY, and the answer is TRUE even when nothing
    // was chosen.
    if (t.chosen && !(flags & TPM_NONOTIFY))
        PostMessage(owner, WM_COMMAND, t.chosen, 0);
    return TRUE;
}

namespace user {

BarPopupEnd TrackBarPopup(HMENU menu, int x, int y, HWND owner, bool select_first)
{
    Tracking t;
    t.bar = true;
    if (select_first)
        if (Menu* m = Lookup(menu)) {
            t.menu = m;
            // The item Home would reach is highlighted before the popup is shown. Track looks the
            // same menu up again.
            t.hot = MenuKey(KeyItems(t), -1, WM_KEYDOWN, VK_HOME).hot;
        }
    // A menu that cannot be tracked answers an empty result: no command, no step, no Escape.
    if (!Track(t, menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, x, y, owner))
        return {};
    return {t.chosen, t.step, t.escaped};
}

} // namespace user

} // namespace win
