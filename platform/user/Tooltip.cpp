// Tooltips. The mouse over a tool starts the initial delay; when it runs out with the mouse still
// there, the tip shows below the cursor and stays for the auto-pop delay, until the mouse leaves
// the tool (watched while the tip shows, since the tool's window may never hear of it) or a
// button goes down. Moving on to another tool soon after a tip went uses the shorter reshow
// delay, as Windows does.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/base/Tick.h>
#include <platform/resources/Resource.h>
#include <platform/user/Tooltip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace win::user {

namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kWatchTimer = 3;
constexpr UINT kWatchPeriod = 50;
constexpr int kPadX = 4;
constexpr int kPadY = 2;
constexpr int kBalloonPad = 9;
constexpr int kBalloonRadius = 8;
constexpr int kStemHeight = 14;
constexpr int kStemWidth = 14;
constexpr int kStemInset = 16; // from the balloon's left edge to the stem's tip
constexpr int kCursorDrop = 20; // a tip shows this far below the cursor's hot spot

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    bool callback = false;
    std::string text;
    LPARAM lparam = 0;
};

struct Tip {
    std::vector<Tool> tools;
    bool active = true;
    int initial = -1, autopop = -1, reshow = -1; // -1: automatic
    int current = -1;                            // the tool the mouse is over (or that shows)
    bool shown = false;
    bool suppressed = false; // a button went down on the current tool: no tip until it is left
    bool tracking = false;
    POINT track{};
    std::string text;
    int max_width = -1;
    COLORREF background = CLR_INVALID;
    COLORREF foreground = CLR_INVALID;
    DWORD last_pop = 0;
    bool stem_below = false; // the balloon sits above its point
};

int Delay(const Tip& t, DWORD which)
{
    int base = static_cast<int>(GetDoubleClickTime());
    switch (which) {
    case TTDT_INITIAL:
        return t.initial >= 0 ? t.initial : base;
    case TTDT_AUTOPOP:
        return t.autopop >= 0 ? t.autopop : base * 10;
    case TTDT_RESHOW:
        return t.reshow >= 0 ? t.reshow : base / 5;
    default:
        return 0;
    }
}

bool Balloon(HWND hwnd) { return GetWindowLong(hwnd, GWL_STYLE) & TTS_BALLOON; }

// The tool's area on the screen.
RECT ScreenRect(const Tool& tool)
{
    RECT r{};
    if (tool.flags & TTF_IDISHWND) {
        GetWindowRect(reinterpret_cast<HWND>(tool.id), &r);
        return r;
    }
    r = tool.rect;
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(tool.hwnd, nullptr, corners, 2);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

int Find(const Tip& t, HWND hwnd, UINT_PTR id)
{
    for (size_t i = 0; i < t.tools.size(); ++i)
        if (t.tools[i].hwnd == hwnd && t.tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int FindInfo(const Tip& t, const TOOLINFO* info)
{
    if (!info || info->cbSize < TTTOOLINFO_V1_SIZE)
        return -1;
    return Find(t, info->hwnd, info->uId);
}

// The tool under a screen point; tracking tools are never under the mouse.
int HitTool(const Tip& t, POINT screen)
{
    HWND under = WindowFromPoint(screen);
    for (size_t i = 0; i < t.tools.size(); ++i) {
        const Tool& tool = t.tools[i];
        if (tool.flags & TTF_TRACK)
            continue;
        if (tool.flags & TTF_IDISHWND) {
            auto window = reinterpret_cast<HWND>(tool.id);
            if (under && (under == window || IsChild(window, under)))
                return static_cast<int>(i);
            continue;
        }
        RECT r = ScreenRect(tool);
        if (under == tool.hwnd && PtInRect(&r, screen))
            return static_cast<int>(i);
    }
    return -1;
}

void Notify(HWND hwnd, const Tool& tool, UINT code, LRESULT* result = nullptr)
{
    NMHDR header{hwnd, tool.id, code};
    LRESULT r = SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header));
    if (result)
        *result = r;
}

std::string ResourceText(HINSTANCE, LPCSTR id)
{
    // Texts by resource number are not kept in this layer's string tables; the number shows.
    return std::to_string(reinterpret_cast<ULONG_PTR>(id));
}

std::string TextOf(HWND hwnd, Tool& tool)
{
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFO info{};
    info.hdr = {hwnd, tool.id, TTN_GETDISPINFO};
    info.lpszText = info.szText;
    info.hinst = tool.hinst;
    info.uFlags = tool.flags;
    info.lParam = tool.lparam;
    SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    std::string text;
    if (info.lpszText == LPSTR_TEXTCALLBACK || !info.lpszText)
        text.clear();
    else if (IS_INTRESOURCE(info.lpszText))
        text = ResourceText(info.hinst, info.lpszText);
    else if (info.lpszText == info.szText)
        text.assign(info.szText, strnlen(info.szText, sizeof info.szText));
    else
        text = info.lpszText;
    if (info.uFlags & TTF_DI_SETITEM) {
        tool.callback = false;
        tool.text = text;
    }
    return text;
}

UINT TextFormat(HWND hwnd, const Tip& t)
{
    UINT format = DT_LEFT | DT_NOCLIP;
    if (GetWindowLong(hwnd, GWL_STYLE) & TTS_NOPREFIX)
        format |= DT_NOPREFIX;
    if (t.max_width > 0)
        format |= DT_WORDBREAK;
    return format;
}

SIZE TextSize(HWND hwnd, const Tip& t)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    RECT r{0, 0, t.max_width > 0 ? t.max_width : 4000, 0};
    DrawText(dc, t.text.c_str(), -1, &r, TextFormat(hwnd, t) | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return {r.right - r.left, r.bottom - r.top};
}

SIZE WindowSize(HWND hwnd, const Tip& t)
{
    SIZE text = TextSize(hwnd, t);
    if (Balloon(hwnd))
        return {std::max(text.cx + 2 * kBalloonPad, kStemInset + kStemWidth + kBalloonRadius),
                text.cy + 2 * kBalloonPad + kStemHeight};
    return {text.cx + 2 * kPadX + 2, text.cy + 2 * kPadY + 2};
}

RECT WorkArea()
{
    RECT work{0, 0, 1024, 768};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// The balloon's body inside the window, the stem taking the rest.
RECT BodyRect(HWND hwnd, const Tip& t)
{
    RECT r;
    GetClientRect(hwnd, &r);
    if (t.stem_below)
        r.bottom -= kStemHeight;
    else
        r.top += kStemHeight;
    return r;
}

// How much of pixel (x, y) the balloon covers: the rounded body and the stem, from 16 samples.
double Coverage(const RECT& body, bool stem_below, int stem_x, double x, double y)
{
    auto inside = [&](double px, double py) {
        double l = body.left, t = body.top, r = body.right, b = body.bottom, rad = kBalloonRadius;
        if (px >= l && px < r && py >= t && py < b) {
            double cx = std::clamp(px, l + rad, r - rad), cy = std::clamp(py, t + rad, b - rad);
            double dx = px - cx, dy = py - cy;
            if (dx * dx + dy * dy <= rad * rad)
                return true;
        }
        // The stem: a triangle from the body's edge to the tip at stem_x.
        double edge = stem_below ? b : t;
        double depth = stem_below ? py - edge : edge - py;
        if (depth < 0 || depth > kStemHeight)
            return false;
        double share = 1.0 - depth / kStemHeight;
        return px >= stem_x && px <= stem_x + kStemWidth * share;
    };
    int hits = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            hits += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4);
    return hits / 16.0;
}

int StemX(const RECT& client, const Tip&) { return std::min<int>(kStemInset, client.right - kStemWidth - 2); }

void SetBalloonRegion(HWND hwnd, const Tip& t)
{
    RECT client;
    GetClientRect(hwnd, &client);
    RECT body = BodyRect(hwnd, t);
    int stem = StemX(client, t);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < client.bottom; ++y) {
        int start = -1;
        for (int x = 0; x <= client.right; ++x) {
            bool in = x < client.right && Coverage(body, t.stem_below, stem, x, y) > 0.0;
            if (in && start < 0)
                start = x;
            if (!in && start >= 0) {
                HRGN run = CreateRectRgn(start, y, x, y + 1);
                CombineRgn(region, region, run, RGN_OR);
                DeleteObject(run);
                start = -1;
            }
        }
    }
    SetWindowRgn(hwnd, region, FALSE);
}

COLORREF Back(const Tip& t) { return t.background != CLR_INVALID ? t.background : GetSysColor(COLOR_INFOBK); }
COLORREF Fore(const Tip& t) { return t.foreground != CLR_INVALID ? t.foreground : GetSysColor(COLOR_INFOTEXT); }

void PaintBalloon(HWND hwnd, const Tip& t, HDC hdc, const RECT& client)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* raw = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    if (!bitmap)
        return;
    auto* bits = static_cast<PIXEL*>(raw);
    RECT body = BodyRect(hwnd, t);
    RECT inner = body;
    InflateRect(&inner, -1, -1);
    int stem = StemX(client, t);
    COLORREF fill = Back(t), line = GetSysColor(COLOR_WINDOWFRAME), outside = GetSysColor(COLOR_BTNFACE);
    // Fill where the inner shape (one pixel in) covers, the line between it and the outer shape,
    // and outside colour beyond: the edge pixels shade between them.
    auto blend = [&](double in, double edge, double out) {
        auto ch = [&](int shift) {
            return static_cast<PIXEL>(std::lround(((fill >> shift) & 0xFF) * in + ((line >> shift) & 0xFF) * edge +
                                                  ((outside >> shift) & 0xFF) * out));
        };
        return ch(0) << 16 | ch(8) << 8 | ch(16); // COLORREF is 0x00BBGGRR, pixels 0xAARRGGBB
    };
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) {
            double outer = Coverage(body, t.stem_below, stem, x, y);
            double in = std::min(outer, Coverage(inner, t.stem_below, stem + 1, x, y));
            bits[static_cast<size_t>(y) * client.right + x] = blend(in, outer - in, 1 - outer);
        }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(hdc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void Paint(HWND hwnd, const Tip& t)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    RECT text = client;
    if (Balloon(hwnd)) {
        PaintBalloon(hwnd, t, hdc, client);
        text = BodyRect(hwnd, t);
        InflateRect(&text, -kBalloonPad, -kBalloonPad);
    } else {
        HBRUSH fill = CreateSolidBrush(Back(t));
        FillRect(hdc, &client, fill);
        DeleteObject(fill);
        FrameRect(hdc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&text, -(kPadX + 1), -(kPadY + 1));
    }
    SetTextColor(hdc, Fore(t));
    SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    DrawText(hdc, t.text.c_str(), -1, &text, TextFormat(hwnd, t));
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

// Places the tip's window: a balloon's stem tip on `at`, a plain tip's corner on it, both kept on
// the work area (a balloon that would leave it at the bottom turns to sit above its point).
void Place(HWND hwnd, Tip& t, POINT at, SIZE size)
{
    RECT work = WorkArea();
    int x = at.x, y = at.y;
    if (Balloon(hwnd)) {
        t.stem_below = at.y + size.cy > work.bottom;
        x = at.x - StemX({0, 0, size.cx, size.cy}, t);
        y = t.stem_below ? at.y - size.cy : at.y;
    } else if (y + size.cy > work.bottom) {
        y = at.y - size.cy - kCursorDrop;
    }
    x = std::clamp<int>(x, work.left, std::max<int>(work.left, work.right - size.cx));
    y = std::clamp<int>(y, work.top, std::max<int>(work.top, work.bottom - size.cy));
    SetWindowPos(hwnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
    if (Balloon(hwnd))
        SetBalloonRegion(hwnd, t);
}

void Hide(HWND hwnd, Tip& t)
{
    KillTimer(hwnd, kPopTimer);
    KillTimer(hwnd, kWatchTimer);
    if (!t.shown)
        return;
    t.shown = false;
    t.last_pop = GetTickCount();
    ShowWindow(hwnd, SW_HIDE);
    if (t.current >= 0 && t.current < static_cast<int>(t.tools.size()))
        Notify(hwnd, t.tools[t.current], TTN_POP);
}

// The tip's window text is the text it shows, so that the session (and the desktop tool) reads it.
void ShowText(HWND hwnd, const Tip& t)
{
    if (t.text != WholeWindowText(hwnd))
        SetWindowText(hwnd, t.text.c_str());
}

POINT DefaultPoint(const Tip& t)
{
    const Tool& tool = t.tools[t.current];
    if (tool.flags & TTF_CENTERTIP) {
        RECT r = ScreenRect(tool);
        return {(r.left + r.right) / 2, r.bottom};
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    return {cursor.x, cursor.y + kCursorDrop};
}

// Shows the current tool's tip; nothing when its text is empty.
void Show(HWND hwnd, Tip& t)
{
    if (t.current < 0 || t.current >= static_cast<int>(t.tools.size()))
        return;
    t.text = TextOf(hwnd, t.tools[t.current]);
    if (t.current < 0 || t.text.empty()) // the notice may have deleted the tool
        return;
    const Tool& tool = t.tools[t.current];
    SIZE size = WindowSize(hwnd, t);
    POINT at = t.tracking ? t.track : DefaultPoint(t);
    Place(hwnd, t, at, size);
    LRESULT placed = 0;
    Notify(hwnd, tool, TTN_SHOW, &placed);
    if (placed) {
        RECT r;
        GetWindowRect(hwnd, &r);
        SetWindowPos(hwnd, HWND_TOPMOST, r.left, r.top, size.cx, size.cy, SWP_NOACTIVATE);
    }
    ShowText(hwnd, t);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hwnd, nullptr, TRUE);
    t.shown = true;
    if (!t.tracking) {
        SetTimer(hwnd, kPopTimer, static_cast<UINT>(std::max(1, Delay(t, TTDT_AUTOPOP))), nullptr);
        SetTimer(hwnd, kWatchTimer, kWatchPeriod, nullptr);
    }
}

// The mouse is over tool `hit` (-1: none) at a screen point.
void MouseAt(HWND hwnd, Tip& t, int hit)
{
    if (t.tracking)
        return;
    if (hit == t.current)
        return;
    bool was_shown = t.shown;
    Hide(hwnd, t);
    KillTimer(hwnd, kShowTimer);
    t.current = hit;
    t.suppressed = false;
    if (hit < 0 || !t.active)
        return;
    bool soon = was_shown || GetTickCount() - t.last_pop < static_cast<DWORD>(Delay(t, TTDT_INITIAL));
    int delay = soon ? Delay(t, TTDT_RESHOW) : Delay(t, TTDT_INITIAL);
    SetTimer(hwnd, kShowTimer, static_cast<UINT>(std::max(1, delay)), nullptr);
    // Until the tip shows, the watch notices the mouse leaving the tool.
    SetTimer(hwnd, kWatchTimer, kWatchPeriod, nullptr);
}

void Relay(HWND hwnd, Tip& t, const MSG* msg)
{
    if (!msg)
        return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        ClientToScreen(msg->hwnd, &p);
        int hit = HitTool(t, p);
        if (hit == t.current && t.suppressed)
            return;
        MouseAt(hwnd, t, hit);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        if (t.tracking)
            return;
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, t);
        t.suppressed = t.current >= 0;
        if (t.suppressed)
            SetTimer(hwnd, kWatchTimer, kWatchPeriod, nullptr);
        return;
    case WM_MOUSELEAVE:
        MouseAt(hwnd, t, -1);
        return;
    default:
        return;
    }
}

// Tools whose window the tooltips watch themselves (TTF_SUBCLASS): the window's own procedure and
// the tooltips that listen to it.
struct Watched {
    WNDPROC original = nullptr;
    std::set<HWND> tips;
};
std::map<HWND, Watched> g_watched; // windows of any thread of this process; touched under the lock
// Held across the swap of a watched window's procedure, so that the table and the window agree
// on who is subclassed; the window table's lock is taken inside it (and never the other way).
std::mutex g_watched_mutex;

LRESULT WatchedProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC original = nullptr;
    std::vector<HWND> tips;
    {
        std::lock_guard lock(g_watched_mutex);
        auto it = g_watched.find(hwnd);
        if (it == g_watched.end())
            return DefWindowProc(hwnd, message, wparam, lparam);
        original = it->second.original;
        tips.assign(it->second.tips.begin(), it->second.tips.end());
        if (message == WM_NCDESTROY)
            g_watched.erase(it);
    }
    bool mouse = (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) || message == WM_MOUSELEAVE;
    if (mouse) {
        MSG msg{hwnd, message, wparam, lparam, GetMessageTime(), {}};
        for (HWND tip : tips)
            if (IsWindow(tip))
                SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    if (message == WM_NCDESTROY)
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    return CallWindowProc(original, hwnd, message, wparam, lparam);
}

HWND WatchedWindow(const Tool& tool) { return tool.flags & TTF_IDISHWND ? reinterpret_cast<HWND>(tool.id) : tool.hwnd; }

void Watch(HWND tip, HWND window)
{
    if (!IsWindow(window))
        return;
    std::lock_guard lock(g_watched_mutex);
    auto it = g_watched.find(window);
    if (it == g_watched.end()) {
        Watched w;
        w.original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC));
        it = g_watched.emplace(window, w).first;
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedProc));
    }
    it->second.tips.insert(tip);
}

void Unwatch(HWND tip, const Tip& t, HWND window)
{
    for (const Tool& tool : t.tools)
        if ((tool.flags & TTF_SUBCLASS) && WatchedWindow(tool) == window)
            return; // another tool of this tip still watches it
    std::lock_guard lock(g_watched_mutex);
    auto it = g_watched.find(window);
    if (it == g_watched.end())
        return;
    it->second.tips.erase(tip);
    if (it->second.tips.empty() &&
        GetWindowLongPtr(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&WatchedProc)) {
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
        g_watched.erase(it);
    }
}

void StoreText(Tool& tool, const TOOLINFO* info)
{
    tool.callback = info->lpszText == LPSTR_TEXTCALLBACK;
    if (tool.callback)
        tool.text.clear();
    else if (!info->lpszText)
        tool.text.clear();
    else if (IS_INTRESOURCE(info->lpszText))
        tool.text = ResourceText(info->hinst, info->lpszText);
    else
        tool.text = info->lpszText;
}

void FillInfo(const Tool& tool, TOOLINFO* info, bool with_text)
{
    info->uFlags = tool.flags;
    info->hwnd = tool.hwnd;
    info->uId = tool.id;
    info->rect = tool.rect;
    info->hinst = tool.hinst;
    if (info->cbSize > TTTOOLINFO_V1_SIZE)
        info->lParam = tool.lparam;
    if (with_text)
        info->lpszText = tool.callback ? LPSTR_TEXTCALLBACK : nullptr;
}

void CopyText(const std::string& text, LPSTR out, size_t size)
{
    if (!out || !size)
        return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

void Refresh(HWND hwnd, Tip& t)
{
    if (!t.shown)
        return;
    t.text = TextOf(hwnd, t.tools[t.current]);
    RECT r;
    GetWindowRect(hwnd, &r);
    SIZE size = WindowSize(hwnd, t);
    if (t.tracking)
        Place(hwnd, t, t.track, size);
    else
        SetWindowPos(hwnd, HWND_TOPMOST, r.left, r.top, size.cx, size.cy, SWP_NOACTIVATE);
    ShowText(hwnd, t);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void DeleteTool(HWND hwnd, Tip& t, int index)
{
    if (index < 0)
        return;
    if (index == t.current) {
        Hide(hwnd, t);
        KillTimer(hwnd, kShowTimer);
        t.current = -1;
        t.tracking = false;
    } else if (index < t.current) {
        --t.current;
    }
    Tool gone = t.tools[index];
    t.tools.erase(t.tools.begin() + index);
    if (gone.flags & TTF_SUBCLASS)
        Unwatch(hwnd, t, WatchedWindow(gone));
}

// The message handlers, in the order of the dispatch below; each takes its message's arguments
// decoded.

// A tip is a bare popup whatever the program asked for: it draws its own border.
void OnCreate(HWND hwnd)
{
    SetWindowLong(hwnd, GWL_STYLE,
                  static_cast<LONG>((GetWindowLong(hwnd, GWL_STYLE) & ~(WS_CAPTION | WS_THICKFRAME | WS_BORDER |
                                                                        WS_CHILD | WS_VISIBLE)) |
                                    WS_POPUP));
    SetWindowLong(hwnd, GWL_EXSTYLE, GetWindowLong(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
}

void OnShowTimer(HWND hwnd, Tip& t, POINT cursor)
{
    KillTimer(hwnd, kShowTimer);
    if (t.current >= 0 && HitTool(t, cursor) == t.current && !t.suppressed)
        Show(hwnd, t);
}

// Shown long enough: not again until the tool is left, which the watch timer looks for.
void OnPopTimer(HWND hwnd, Tip& t)
{
    Hide(hwnd, t);
    t.suppressed = t.current >= 0;
    if (t.suppressed)
        SetTimer(hwnd, kWatchTimer, kWatchPeriod, nullptr);
}

void OnWatchTimer(HWND hwnd, Tip& t, POINT cursor)
{
    if (t.tracking || HitTool(t, cursor) == t.current)
        return;
    KillTimer(hwnd, kWatchTimer);
    KillTimer(hwnd, kShowTimer);
    Hide(hwnd, t);
    t.current = -1;
    t.suppressed = false;
}

void OnTimer(HWND hwnd, Tip& t, UINT_PTR timer)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    if (timer == kShowTimer)
        OnShowTimer(hwnd, t, cursor);
    else if (timer == kPopTimer)
        OnPopTimer(hwnd, t);
    else if (timer == kWatchTimer)
        OnWatchTimer(hwnd, t, cursor);
}

void OnDestroy(HWND hwnd, Tip& t)
{
    while (!t.tools.empty())
        DeleteTool(hwnd, t, static_cast<int>(t.tools.size()) - 1);
}

void OnActivate(HWND hwnd, Tip& t, bool active)
{
    t.active = active;
    if (!t.active) {
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, t);
    }
}

// A negative time gives the automatic one back.
void OnSetDelayTime(Tip& t, WPARAM which, int value)
{
    switch (which) {
    case TTDT_AUTOMATIC:
        t.initial = value < 0 ? -1 : value;
        t.autopop = value < 0 ? -1 : value * 10;
        t.reshow = value < 0 ? -1 : value / 5;
        break;
    case TTDT_INITIAL:
        t.initial = value;
        break;
    case TTDT_AUTOPOP:
        t.autopop = value;
        break;
    case TTDT_RESHOW:
        t.reshow = value;
        break;
    default:
        break;
    }
}

// A tool of the same window and id is replaced.
BOOL OnAddTool(HWND hwnd, Tip& t, const TOOLINFO* info)
{
    if (!info || info->cbSize < TTTOOLINFO_V1_SIZE || !IsWindow(info->hwnd))
        return FALSE;
    if ((info->uFlags & TTF_IDISHWND) && !IsWindow(reinterpret_cast<HWND>(info->uId)))
        return FALSE;
    int existing = Find(t, info->hwnd, info->uId);
    Tool tool;
    tool.flags = info->uFlags;
    tool.hwnd = info->hwnd;
    tool.id = info->uId;
    tool.rect = info->rect;
    tool.hinst = info->hinst;
    tool.lparam = info->cbSize > TTTOOLINFO_V1_SIZE ? info->lParam : 0;
    StoreText(tool, info);
    if (existing >= 0)
        t.tools[existing] = tool;
    else
        t.tools.push_back(tool);
    if (tool.flags & TTF_SUBCLASS)
        Watch(hwnd, WatchedWindow(tool));
    return TRUE;
}

void OnNewToolRect(Tip& t, const TOOLINFO* info)
{
    int index = FindInfo(t, info);
    if (index >= 0)
        t.tools[index].rect = info->rect;
}

void OnUpdateTipText(HWND hwnd, Tip& t, const TOOLINFO* info)
{
    int index = FindInfo(t, info);
    if (index < 0)
        return;
    t.tools[index].hinst = info->hinst;
    StoreText(t.tools[index], info);
    if (index == t.current)
        Refresh(hwnd, t);
}

// The tool keeps whether it watches its window: that was settled when it was added.
void OnSetToolInfo(HWND hwnd, Tip& t, const TOOLINFO* info)
{
    int index = FindInfo(t, info);
    if (index < 0)
        return;
    Tool& tool = t.tools[index];
    tool.flags = (info->uFlags & ~TTF_SUBCLASS) | (tool.flags & TTF_SUBCLASS);
    tool.rect = info->rect;
    tool.hinst = info->hinst;
    if (info->cbSize > TTTOOLINFO_V1_SIZE)
        tool.lparam = info->lParam;
    StoreText(tool, info);
    if (index == t.current)
        Refresh(hwnd, t);
}

BOOL OnGetToolInfo(const Tip& t, TOOLINFO* info)
{
    int index = FindInfo(t, info);
    if (index < 0)
        return FALSE;
    LPSTR buffer = info->lpszText;
    FillInfo(t.tools[index], info, false);
    if (t.tools[index].callback)
        info->lpszText = LPSTR_TEXTCALLBACK;
    else if (buffer && buffer != LPSTR_TEXTCALLBACK && !IS_INTRESOURCE(buffer))
        CopyText(t.tools[index].text, buffer, 80);
    return TRUE;
}

// Copies at most size characters with the ending zero (80 for 0); the answer is the count copied.
LRESULT OnGetText(HWND hwnd, Tip& t, size_t size, TOOLINFO* info)
{
    int index = FindInfo(t, info);
    if (index < 0 || !info->lpszText)
        return 0;
    Tool& tool = t.tools[index];
    std::string text = tool.callback ? TextOf(hwnd, tool) : tool.text;
    CopyText(text, info->lpszText, size ? size : 80);
    return static_cast<LRESULT>(std::min<size_t>(text.size(), size ? size - 1 : 79));
}

BOOL OnEnumTools(const Tip& t, size_t index, TOOLINFO* info)
{
    if (index >= t.tools.size() || !info)
        return FALSE;
    FillInfo(t.tools[index], info, true);
    return TRUE;
}

BOOL OnGetCurrentTool(const Tip& t, TOOLINFO* info)
{
    bool has = t.current >= 0 && t.current < static_cast<int>(t.tools.size()) && (t.shown || t.tracking);
    if (has && info)
        FillInfo(t.tools[t.current], info, true);
    return has;
}

BOOL OnHitTest(const Tip& t, TTHITTESTINFO* info)
{
    if (!info)
        return FALSE;
    POINT p = info->pt;
    ClientToScreen(info->hwnd, &p);
    int hit = HitTool(t, p);
    if (hit < 0)
        return FALSE;
    info->ti.cbSize = sizeof(TOOLINFO);
    FillInfo(t.tools[hit], &info->ti, true);
    return TRUE;
}

void OnRelayEvent(HWND hwnd, Tip& t, const MSG* relayed)
{
    if (t.active)
        Relay(hwnd, t, relayed);
}

// Turning off ends a track of that tool, or of whichever tool tracks when none is named.
void OnTrackActivate(HWND hwnd, Tip& t, bool on, const TOOLINFO* info)
{
    int index = FindInfo(t, info);
    if (on) {
        if (index < 0)
            return;
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, t);
        t.current = index;
        t.tracking = true;
        Show(hwnd, t);
    } else if (t.tracking && (index < 0 || index == t.current)) {
        Hide(hwnd, t);
        t.tracking = false;
        t.current = -1;
    }
}

void OnTrackPosition(HWND hwnd, Tip& t, POINT at)
{
    t.track = at;
    if (t.tracking && t.shown)
        Place(hwnd, t, t.track, WindowSize(hwnd, t));
}

void OnSetColour(HWND hwnd, COLORREF& slot, COLORREF colour)
{
    slot = colour;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The answer is the width before.
int OnSetMaxTipWidth(Tip& t, int width)
{
    int old = t.max_width;
    t.max_width = width;
    return old;
}

void OnPop(HWND hwnd, Tip& t)
{
    KillTimer(hwnd, kShowTimer);
    Hide(hwnd, t);
}

void OnPopup(HWND hwnd, Tip& t)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    int hit = HitTool(t, cursor);
    if (hit < 0)
        return;
    KillTimer(hwnd, kShowTimer);
    Hide(hwnd, t);
    t.current = hit;
    Show(hwnd, t);
}

void OnUpdate(HWND hwnd, Tip& t)
{
    if (t.shown)
        Refresh(hwnd, t);
}

LRESULT Handle(HWND hwnd, Tip& t, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* info = reinterpret_cast<TOOLINFO*>(lparam);
    switch (message) {
    case WM_CREATE:            // void OnCreate(hwnd)
        OnCreate(hwnd);
        return 0;
    case WM_PAINT:             // void Paint(hwnd, t)
        Paint(hwnd, t);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_TIMER:             // void OnTimer(hwnd, t, UINT_PTR timer)
        OnTimer(hwnd, t, wparam);
        return 0;
    case WM_DESTROY:           // void OnDestroy(hwnd, t)
        OnDestroy(hwnd, t);
        return 0;
    case TTM_ACTIVATE:         // void OnActivate(hwnd, t, bool active)
        OnActivate(hwnd, t, wparam != 0);
        return 0;
    case TTM_SETDELAYTIME:     // void OnSetDelayTime(t, WPARAM which, int value)
        OnSetDelayTime(t, wparam, static_cast<short>(LOWORD(lparam)));
        return 0;
    case TTM_GETDELAYTIME:     // int Delay(t, DWORD which)
        return Delay(t, static_cast<DWORD>(wparam));
    case TTM_ADDTOOL:          // BOOL OnAddTool(hwnd, t, const TOOLINFO*)
        return OnAddTool(hwnd, t, info);
    case TTM_DELTOOL:          // void DeleteTool(hwnd, t, int index)
        DeleteTool(hwnd, t, FindInfo(t, info));
        return 0;
    case TTM_NEWTOOLRECT:      // void OnNewToolRect(t, const TOOLINFO*)
        OnNewToolRect(t, info);
        return 0;
    case TTM_UPDATETIPTEXT:    // void OnUpdateTipText(hwnd, t, const TOOLINFO*)
        OnUpdateTipText(hwnd, t, info);
        return 0;
    case TTM_SETTOOLINFO:      // void OnSetToolInfo(hwnd, t, const TOOLINFO*)
        OnSetToolInfo(hwnd, t, info);
        return 0;
    case TTM_GETTOOLINFO:      // BOOL OnGetToolInfo(t, TOOLINFO*)
        return OnGetToolInfo(t, info);
    case TTM_GETTEXT:          // LRESULT OnGetText(hwnd, t, size_t size, TOOLINFO*)
        return OnGetText(hwnd, t, wparam, info);
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(t.tools.size());
    case TTM_ENUMTOOLS:        // BOOL OnEnumTools(t, size_t index, TOOLINFO*)
        return OnEnumTools(t, wparam, info);
    case TTM_GETCURRENTTOOL:   // BOOL OnGetCurrentTool(t, TOOLINFO*)
        return OnGetCurrentTool(t, info);
    case TTM_HITTEST:          // BOOL OnHitTest(t, TTHITTESTINFO*)
        return OnHitTest(t, reinterpret_cast<TTHITTESTINFO*>(lparam));
    case TTM_RELAYEVENT:       // void OnRelayEvent(hwnd, t, const MSG*)
        OnRelayEvent(hwnd, t, reinterpret_cast<const MSG*>(lparam));
        return 0;
    case TTM_TRACKACTIVATE:    // void OnTrackActivate(hwnd, t, bool on, const TOOLINFO*)
        OnTrackActivate(hwnd, t, wparam != 0, info);
        return 0;
    case TTM_TRACKPOSITION:    // void OnTrackPosition(hwnd, t, POINT at)
        OnTrackPosition(hwnd, t, PointParam(lparam));
        return 0;
    case TTM_SETTIPBKCOLOR:    // void OnSetColour(hwnd, COLORREF& slot, COLORREF colour)
        OnSetColour(hwnd, t.background, static_cast<COLORREF>(wparam));
        return 0;
    case TTM_SETTIPTEXTCOLOR:
        OnSetColour(hwnd, t.foreground, static_cast<COLORREF>(wparam));
        return 0;
    case TTM_GETTIPBKCOLOR:
        return Back(t);
    case TTM_GETTIPTEXTCOLOR:
        return Fore(t);
    case TTM_SETMAXTIPWIDTH:   // int OnSetMaxTipWidth(t, int width)
        return OnSetMaxTipWidth(t, static_cast<int>(lparam));
    case TTM_GETMAXTIPWIDTH:
        return t.max_width;
    case TTM_POP:              // void OnPop(hwnd, t)
        OnPop(hwnd, t);
        return 0;
    case TTM_POPUP:            // void OnPopup(hwnd, t)
        OnPopup(hwnd, t);
        return 0;
    case TTM_UPDATE:           // void OnUpdate(hwnd, t)
        OnUpdate(hwnd, t);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

bool TooltipPointerMessages(UINT message)
{
    switch (message) {
    case TTM_ADDTOOL:
    case TTM_DELTOOL:
    case TTM_NEWTOOLRECT:
    case TTM_UPDATETIPTEXT:
    case TTM_SETTOOLINFO:
    case TTM_GETTOOLINFO:
    case TTM_GETTEXT:
    case TTM_ENUMTOOLS:
    case TTM_GETCURRENTTOOL:
    case TTM_HITTEST:
    case TTM_RELAYEVENT:
    case TTM_TRACKACTIVATE:
        return true;
    default:
        return false;
    }
}

LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Tip, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
