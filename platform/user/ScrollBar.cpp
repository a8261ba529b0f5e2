// Scroll bars, for windows and as a control. A press on a bar runs a modal loop of the window's
// thread, as Windows does: arrows and the shaft repeat while held (after a first pause), the thumb
// follows the mouse, and the loop ends when the button comes up.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <platform/user/Frame.h>
#include <platform/user/ScrollBar.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <strings.h>

namespace win::user {

RECT WindowInnerRect(HWND hwnd);

namespace {

// Milliseconds a held arrow or shaft waits before its first repeat; kRepeat is the interval after
// that. kMinThumb is the shortest thumb in pixels, and a shaft shorter than it gets no thumb.
constexpr DWORD kFirstRepeat = 400;
constexpr DWORD kRepeat = 50;
constexpr int kMinThumb = 8;

// The state of one bar. track is the position the thumb shows while tracking is true during a
// drag, and pos stays as the owner last set it. disabled holds ESB_ flags, and pressed holds a
// Part value.
struct BarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int track = 0;
    bool tracking = false;
    UINT disabled = ESB_ENABLE_BOTH;
    int pressed = 0; // the part held down, for drawing
};

std::mutex g_bars_mutex;
// One entry per window, indexed by SB_HORZ, SB_VERT and SB_CTL. Write creates entries,
// ForgetScrollBars removes them, and every access holds g_bars_mutex.
std::map<HWND, std::array<BarState, 3>> g_bars;

// Returns a copy taken under the lock. A window with no entry reads as the defaults: range 0..100,
// page 0, position 0.
BarState Read(HWND hwnd, int bar)
{
    std::lock_guard lock(g_bars_mutex);
    auto it = g_bars.find(hwnd);
    return it == g_bars.end() ? BarState{} : it->second[bar];
}

// Runs change on the stored state under the lock and returns a copy of the result. The entry is
// created if missing. change must not call Read or Write, because the mutex is not recursive.
template <class Change>
BarState Write(HWND hwnd, int bar, Change change)
{
    std::lock_guard lock(g_bars_mutex);
    BarState& state = g_bars[hwnd][bar];
    change(state);
    return state;
}

// A range may run from INT_MIN to INT_MAX and a page be as long, which an int does not hold: the
// range and what is reckoned from it are 64-bit.
long long RangeOf(const BarState& s) { return static_cast<long long>(s.max) - s.min + 1; }

// The last position at which a whole page still fits, never before the start.
int Highest(const BarState& s)
{
    // Example: max 99 and page 10 give 90. Page 0 counts as 1 and gives 99. A page of 200 gives
    // -100, which is raised to min.
    const long long last = static_cast<long long>(s.max) - std::max<long long>(0, static_cast<long long>(s.page) - 1);
    return static_cast<int>(std::max<long long>(s.min, last));
}

// How far the position can travel.
long long Span(const BarState& s) { return static_cast<long long>(Highest(s)) - s.min; }

// Example: range 0..99 with page 10 and pos 95 gives pos 90.
void Clamp(BarState& s) { s.pos = std::clamp(s.pos, s.min, Highest(s)); }

// Takes what a SCROLLINFO sets as the classic control does: a range whose end comes before its
// start ends where it starts, the page is at most the range, and the position lies between the
// start and the last place a whole page fits.
void Apply(BarState& b, const SCROLLINFO& info)
{
    // Example: nMin 5 and nMax 2 make the range 5..5. nPage 50 on that one-position range is cut
    // to 1.
    if (info.fMask & SIF_RANGE) {
        b.min = info.nMin;
        b.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE)
        b.page = static_cast<UINT>(std::min<long long>(info.nPage, RangeOf(b)));
    if (info.fMask & SIF_POS)
        b.pos = info.nPos;
    // Runs whatever the mask holds, so a new range or page alone can move the position back
    // inside.
    Clamp(b);
}

// The parts in order from the start of the bar (top or left) to its end.
enum Part { kNone, kArrowUp, kPageUp, kThumb, kPageDown, kArrowDown };

// Coordinates are in the same space as the bar rectangle given to Measure: screen for tracking,
// the DC for drawing.
struct Geometry {
    RECT bar{};
    bool vertical = true;
    int arrow = 0; // the arrows' length along the bar
    int shaft_start = 0, shaft_end = 0;
    int thumb_start = 0, thumb_length = 0;
    bool has_thumb = false;
};

int Along(const Geometry& g, POINT p) { return g.vertical ? p.y : p.x; }

Geometry Measure(RECT bar, bool vertical, const BarState& s)
{
    Geometry g;
    g.bar = bar;
    g.vertical = vertical;
    int start = vertical ? bar.top : bar.left;
    int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    int across = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    // Arrows are square at the bar's thickness. On a bar shorter than two thicknesses, each arrow
    // takes half the length and the shaft is empty.
    g.arrow = std::min(across, length / 2);
    g.shaft_start = start + g.arrow;
    g.shaft_end = start + length - g.arrow;
    int shaft = g.shaft_end - g.shaft_start;
    long long range = RangeOf(s);
    // There is no thumb when the shaft is shorter than kMinThumb, the range has a single position,
    // or both arrows are disabled.
    g.has_thumb = shaft >= kMinThumb && s.max > s.min && !(s.disabled == ESB_DISABLE_BOTH);
    if (!g.has_thumb)
        return g;
    // Proportional to page/range, kept between kMinThumb and the shaft. With page 0 the thumb is
    // square. Example: shaft 68, page 10, range 100 gives 6, which is raised to 8.
    g.thumb_length = s.page ? static_cast<int>(std::clamp<long long>(shaft * static_cast<long long>(s.page) / range,
                                                                     kMinThumb, shaft))
                            : std::min(across, shaft);
    int travel = shaft - g.thumb_length;
    long long span = Span(s);
    long long at = s.tracking ? s.track : s.pos;
    // Example: travel 60, span 90, position 45 puts the thumb 30 pixels into the shaft. While
    // dragging, the track position is drawn rather than pos.
    g.thumb_start = g.shaft_start + (span > 0 ? static_cast<int>(travel * (at - s.min) / span) : 0);
    return g;
}

// Arrows are hit even without a thumb. The shaft then answers kNone, so a press there does
// nothing.
Part PartAt(const Geometry& g, POINT p)
{
    if (!PtInRect(&g.bar, p))
        return kNone;
    int a = Along(g, p);
    if (a < g.shaft_start)
        return kArrowUp;
    if (a >= g.shaft_end)
        return kArrowDown;
    if (!g.has_thumb)
        return kNone;
    if (a < g.thumb_start)
        return kPageUp;
    if (a >= g.thumb_start + g.thumb_length)
        return kPageDown;
    return kThumb;
}

// The inverse of Measure: the position whose thumb would start at thumb_start, rounded to the
// nearest position and clamped to min..Highest.
int PositionAt(const Geometry& g, const BarState& s, int thumb_start)
{
    int travel = g.shaft_end - g.shaft_start - g.thumb_length;
    long long span = Span(s);
    if (travel <= 0 || span <= 0)
        return s.min;
    // Example: offset 30, span 90, travel 60 gives (2700 + 30) / 60 = 45.
    long long p = s.min + ((thumb_start - g.shaft_start) * span + travel / 2) / travel;
    return static_cast<int>(std::clamp<long long>(p, s.min, Highest(s)));
}

// Draws a four-row triangle pointing to the start (up or left) or the end. Enabled glyphs take one
// pass in button text colour. Disabled glyphs take two passes: a highlight copy one pixel
// down-right, then the grey one on top.
void Glyph(HDC hdc, RECT r, bool vertical, bool towards_start, bool enabled)
{
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    auto dot = [&](int x0, int y0, int x1, int y1, int colour) {
        RECT line{x0, y0, x1, y1};
        FillRect(hdc, &line, GetSysColorBrush(colour));
    };
    for (int pass = enabled ? 1 : 0; pass < 2; ++pass) {
        int off = pass == 0 ? 1 : 0; // a disabled glyph: a white copy below the grey one
        int colour = enabled ? COLOR_BTNTEXT : (pass == 0 ? COLOR_BTNHIGHLIGHT : COLOR_GRAYTEXT);
        for (int i = 0; i < 4; ++i) {
            int half = towards_start ? i : 3 - i;
            if (vertical)
                dot(cx - half + off, cy - 2 + i + off, cx + half + 1 + off, cy - 1 + i + off, colour);
            else
                dot(cx - 2 + i + off, cy - half + off, cx - 1 + i + off, cy + half + 1 + off, colour);
        }
    }
}

// Shaft, pressed-shaft shading, both arrows and the thumb together cover the whole bar rectangle.
// This is why the control can skip WM_ERASEBKGND.
void DrawBar(HDC hdc, RECT bar, bool vertical, const BarState& s, bool window_enabled)
{
    Geometry g = Measure(bar, vertical, s);
    auto part_rect = [&](int from, int to) {
        return vertical ? RECT{bar.left, from, bar.right, to} : RECT{from, bar.top, to, bar.bottom};
    };
    int start = vertical ? bar.top : bar.left, end = vertical ? bar.bottom : bar.right;
    RECT up = part_rect(start, g.shaft_start), down = part_rect(g.shaft_end, end);
    RECT shaft = part_rect(g.shaft_start, g.shaft_end);
    FillRect(hdc, &shaft, GetSysColorBrush(COLOR_SCROLLBAR));
    // Only the side of the shaft being held (before or after the thumb) is darkened.
    if (g.has_thumb && (s.pressed == kPageUp || s.pressed == kPageDown)) {
        RECT dark = s.pressed == kPageUp ? part_rect(g.shaft_start, g.thumb_start)
                                         : part_rect(g.thumb_start + g.thumb_length, g.shaft_end);
        FillRect(hdc, &dark, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    // An arrow looks enabled only while the window is enabled, its ESB bit is clear and the range
    // has more than one position.
    bool up_enabled = window_enabled && !(s.disabled & ESB_DISABLE_LTUP) && s.max > s.min;
    bool down_enabled = window_enabled && !(s.disabled & ESB_DISABLE_RTDN) && s.max > s.min;
    for (int i = 0; i < 2; ++i) {
        RECT r = i == 0 ? up : down;
        bool pushed = s.pressed == (i == 0 ? kArrowUp : kArrowDown);
        DrawPushFace(hdc, r, pushed, false);
        // A pushed arrow's glyph moves one pixel right and down.
        if (pushed)
            OffsetRect(&r, 1, 1);
        Glyph(hdc, r, vertical, i == 0, i == 0 ? up_enabled : down_enabled);
    }
    if (g.has_thumb) {
        RECT thumb = part_rect(g.thumb_start, g.thumb_start + g.thumb_length);
        DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

// The window's bars inside the rectangle its border, caption and client edge leave (window
// coordinates).
void WindowBarRects(DWORD style, RECT inner, RECT* vertical, RECT* horizontal)
{
    // The vertical bar runs down the right edge, the horizontal one along the bottom. With both,
    // each stops short of the other, leaving the corner square that DrawWindowScrollBars fills.
    bool v = style & WS_VSCROLL, h = style & WS_HSCROLL;
    *vertical = v ? RECT{inner.right - kScrollBarSize, inner.top, inner.right, inner.bottom - (h ? kScrollBarSize : 0)}
                  : RECT{};
    *horizontal = h ? RECT{inner.left, inner.bottom - kScrollBarSize, inner.right - (v ? kScrollBarSize : 0), inner.bottom}
                    : RECT{};
}

// Classes that take WS_VSCROLL and WS_HSCROLL as a request of their own (their lists scroll
// themselves) and draw no frame bars.
bool OwnsScrollStyles(HWND hwnd)
{
    char name[32] = {};
    GetClassName(hwnd, name, sizeof name);
    // Compared case-insensitively against the class name, read into a 32-byte buffer.
    for (const char* own : {WC_LISTBOX, WC_COMBOBOX, kComboListClass, WC_EDIT, "RichEdit20A", WC_SCROLLBAR})
        if (!strcasecmp(name, own))
            return true;
    return false;
}

void RedrawBar(HWND hwnd, int bar)
{
    if (bar == SB_CTL) {
        // The control's bar is its whole client area, painted at once. A window's bars are in the
        // non-client area, so they are redrawn through WM_NCPAINT.
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    } else {
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
}

void Notify(HWND hwnd, int bar, WORD code, int position)
{
    if (bar == SB_CTL) {
        // A control reports to its parent, with its own handle in lParam. A window bar reports to
        // the window itself with lParam 0. Only the low 16 bits of the position fit in wParam.
        bool vertical = GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT;
        if (HWND parent = GetParent(hwnd))
            SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)),
                        reinterpret_cast<LPARAM>(hwnd));
        return;
    }
    SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(position)), 0);
}

// The bar's rectangle on the screen.
bool BarScreenRect(HWND hwnd, int bar, RECT* out)
{
    // The control's client rectangle. For window bars, the rectangle comes from WindowBarRects,
    // moved to the screen. False when the window's style has no such bar.
    if (bar == SB_CTL) {
        GetClientRect(hwnd, out);
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(out), 2);
        return true;
    }
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT inner = WindowInnerRect(hwnd);
    RECT v, h;
    WindowBarRects(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), inner, &v, &h);
    *out = bar == SB_VERT ? v : h;
    OffsetRect(out, window.left, window.top);
    return !IsRectEmpty(out);
}

WORD CodeOf(Part part)
{
    // Maps a pressed part to the request it repeats. Parts that make none answer SB_ENDSCROLL.
    switch (part) {
    case kArrowUp:
        return SB_LINEUP;
    case kArrowDown:
        return SB_LINEDOWN;
    case kPageUp:
        return SB_PAGEUP;
    case kPageDown:
        return SB_PAGEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

} // namespace

// The area inside the frame insets and the menu bar, in window coordinates with the origin at the
// window's top-left corner.
RECT WindowInnerRect(HWND hwnd)
{
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT insets = FrameInsets(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)),
                              static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
    insets.top += MenuBarHeight(hwnd);
    return {insets.left, insets.top, window.right - window.left - insets.right, window.bottom - window.top - insets.bottom};
}

RECT ScrollBarInsets(HWND hwnd, DWORD style)
{
    // Only right and bottom insets, one bar thickness each. Classes that scroll themselves take
    // none.
    if (!(style & (WS_VSCROLL | WS_HSCROLL)) || OwnsScrollStyles(hwnd))
        return {};
    return {0, 0, (style & WS_VSCROLL) ? kScrollBarSize : 0, (style & WS_HSCROLL) ? kScrollBarSize : 0};
}

// inner is in the coordinates of hdc, matching the window coordinates WindowInnerRect gives.
void DrawWindowScrollBars(HWND hwnd, HDC hdc, RECT inner)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if (!(style & (WS_VSCROLL | WS_HSCROLL)) || OwnsScrollStyles(hwnd))
        return;
    RECT v, h;
    WindowBarRects(style, inner, &v, &h);
    bool enabled = IsWindowEnabled(hwnd);
    if (!IsRectEmpty(&v))
        DrawBar(hdc, v, true, Read(hwnd, SB_VERT), enabled);
    if (!IsRectEmpty(&h))
        DrawBar(hdc, h, false, Read(hwnd, SB_HORZ), enabled);
    if (!IsRectEmpty(&v) && !IsRectEmpty(&h)) {
        RECT corner{v.left, h.top, v.right, h.bottom};
        FillRect(hdc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

// window_point is in window coordinates, like the rectangles from WindowBarRects.
LRESULT ScrollBarHitTest(HWND hwnd, POINT window_point)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    if (!(style & (WS_VSCROLL | WS_HSCROLL)) || OwnsScrollStyles(hwnd))
        return HTNOWHERE;
    RECT v, h;
    WindowBarRects(style, WindowInnerRect(hwnd), &v, &h);
    if (PtInRect(&v, window_point))
        return HTVSCROLL;
    if (PtInRect(&h, window_point))
        return HTHSCROLL;
    return HTNOWHERE;
}

// Called on the control's WM_NCDESTROY. Until this is called, a window's entry and its three
// states stay in g_bars.
void ForgetScrollBars(HWND hwnd)
{
    std::lock_guard lock(g_bars_mutex);
    g_bars.erase(hwnd);
}

// Runs the press modally until the button comes up, Escape, loss of capture, destruction of the
// window, or a kQuit step. start is in screen coordinates.
void TrackScrollBar(HWND hwnd, int bar, POINT start)
{
    RECT screen;
    if (!BarScreenRect(hwnd, bar, &screen))
        return;
    bool vertical = bar == SB_CTL ? (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0 : bar == SB_VERT;
    BarState s = Read(hwnd, bar);
    Geometry g = Measure(screen, vertical, s);
    Part part = PartAt(g, start);
    if (part == kNone)
        return;
    // A press on a disabled arrow does nothing at all: no capture and no notices.
    if ((part == kArrowUp && (s.disabled & ESB_DISABLE_LTUP)) || (part == kArrowDown && (s.disabled & ESB_DISABLE_RTDN)))
        return;
    // The press's offset inside the thumb. Example: a press at 40 on a thumb starting at 30 gives
    // 10, so a later cursor at 55 places the thumb at 45.
    int grip = Along(g, start) - g.thumb_start;
    Write(hwnd, bar, [&](BarState& b) {
        b.pressed = part;
        if (part == kThumb) {
            b.tracking = true;
            b.track = b.pos;
        }
    });
    RedrawBar(hwnd, bar);
    // Arrows and the shaft act once on the press. Repeats start only after kFirstRepeat.
    if (part != kThumb)
        Notify(hwnd, bar, CodeOf(part), 0);
    auto& queue = ThreadQueue::Current();
    SetCapture(hwnd);
    ULONGLONG next = GetTickCount64() + kFirstRepeat;
    POINT cursor = start;
    bool done = false;
    // The loop also ends when another window takes the capture.
    while (!done && IsWindow(hwnd) && queue.capture == hwnd) {
        queue.Pump();
        // A sent message's handler may have taken the capture away (WM_CANCELMODE).
        if (queue.DispatchAllSent())
            continue;
        InputEvent event;
        if (queue.TakeInput(&event, nullptr, true)) {
            if (event.message == WM_MOUSEMOVE || event.message == WM_LBUTTONUP) {
                cursor = event.pt;
                if (part == kThumb) {
                    BarState now = Read(hwnd, bar);
                    // The owner may have changed range or page in reply to a notice, so the thumb
                    // is measured again each move.
                    Geometry moved = Measure(screen, vertical, now);
                    int position = PositionAt(moved, now, Along(moved, cursor) - grip);
                    // SB_THUMBTRACK goes out only when the position actually changes, not on every
                    // pixel.
                    if (position != now.track) {
                        Write(hwnd, bar, [&](BarState& b) { b.track = position; });
                        RedrawBar(hwnd, bar);
                        Notify(hwnd, bar, SB_THUMBTRACK, position);
                    }
                }
                // The release point is applied as a last move before the loop ends.
                done = event.message == WM_LBUTTONUP;
            } else if (event.message == WM_KEYDOWN && event.wparam == VK_ESCAPE) {
                done = true;
            }
            continue;
        }
        // Posted messages and timers keep running during the drag. On kQuit the loop stops without
        // waiting for the button.
        const ModalStep step = DispatchPostedOrTimer(queue);
        if (step == ModalStep::kQuit)
            break;
        if (step == ModalStep::kDispatched)
            continue;
        ULONGLONG now = GetTickCount64();
        if (part != kThumb && now >= next) {
            // Held: repeat while the cursor stays on the part it pressed (the shaft's side of the
            // thumb changes as the thumb moves).
            next = now + kRepeat;
            // The thumb moves after each page request, so a held shaft stops repeating once the
            // thumb reaches the cursor.
            Geometry current = Measure(screen, vertical, Read(hwnd, bar));
            if (PartAt(current, cursor) == part)
                Notify(hwnd, bar, CodeOf(part), 0);
            continue;
        }
        queue.FlushInputAcks();
        // A thumb drag waits only for timers. Otherwise the wait also ends at the next repeat
        // time.
        DWORD wait = part == kThumb ? NextTimerWait(queue)
                                    : std::min<DWORD>(NextTimerWait(queue), static_cast<DWORD>(next - now));
        queue.WaitForActivity(wait);
    }
    // Capture is released only if the bar still holds it.
    if (IsWindow(hwnd) && queue.capture == hwnd)
        ReleaseCapture();
    // Writing for a destroyed window would create a new entry in g_bars, so nothing more happens.
    if (!IsWindow(hwnd))
        return;
    // The bar is marked released before the final notices go out. SB_THUMBPOSITION carries the
    // last tracked position.
    BarState last = Write(hwnd, bar, [](BarState& b) {
        b.pressed = kNone;
        b.tracking = false;
    });
    if (part == kThumb)
        Notify(hwnd, bar, SB_THUMBPOSITION, last.track);
    Notify(hwnd, bar, SB_ENDSCROLL, 0);
    RedrawBar(hwnd, bar);
}

namespace {

struct ScrollControl {
    bool focused = false;
};

// The message handlers of the scroll bar control, in the order of the dispatch below; each takes
// its message's arguments decoded.

void OnPaint(HWND hwnd)
{
    // The whole client rectangle is the bar, drawn from SB_CTL's state.
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    DrawBar(hdc, r, GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT, Read(hwnd, SB_CTL), IsWindowEnabled(hwnd));
    EndPaint(hwnd, &ps);
}

void OnButtonDown(HWND hwnd, POINT at)
{
    // TrackScrollBar takes screen coordinates.
    ClientToScreen(hwnd, &at);
    TrackScrollBar(hwnd, SB_CTL, at);
}

// The request a key makes; SB_ENDSCROLL for a key that makes none.
WORD KeyRequest(WPARAM key)
{
    // Left and right arrows ask the same as up and down, so either orientation answers both pairs.
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT:
        return SB_LINEDOWN;
    case VK_PRIOR:
        return SB_PAGEUP;
    case VK_NEXT:
        return SB_PAGEDOWN;
    case VK_HOME:
        return SB_TOP;
    case VK_END:
        return SB_BOTTOM;
    default:
        return SB_ENDSCROLL;
    }
}

void OnKeyDown(HWND hwnd, WPARAM key)
{
    WORD code = KeyRequest(key);
    if (code == SB_ENDSCROLL)
        return;
    // The control moves nothing itself. The parent gets the request, then SB_ENDSCROLL, and sets
    // the position.
    Notify(hwnd, SB_CTL, code, 0);
    Notify(hwnd, SB_CTL, SB_ENDSCROLL, 0);
}

// The page is at most the range; the answer is the position after.
int OnSetScrollInfo(HWND hwnd, bool redraw, const SCROLLINFO* info)
{
    // Unlike SetScrollInfo on a window bar, this never shows, hides or disables the control.
    if (!info)
        return 0;
    BarState s = Write(hwnd, SB_CTL, [&](BarState& b) { Apply(b, *info); });
    if (redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
    return s.pos;
}

BOOL OnGetScrollInfo(HWND hwnd, SCROLLINFO* info)
{
    if (!info)
        return FALSE;
    BarState s = Read(hwnd, SB_CTL);
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.tracking ? s.track : s.pos;
    return TRUE;
}

// The answer is the position before.
int OnSetPos(HWND hwnd, int position, bool redraw)
{
    // The old position is read under one lock and the new one written under another.
    int old = Read(hwnd, SB_CTL).pos;
    Write(hwnd, SB_CTL, [&](BarState& b) {
        b.pos = position;
        Clamp(b);
    });
    if (redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

// The answer is the position before.
int OnSetRange(HWND hwnd, int min, int max, bool redraw)
{
    int old = Read(hwnd, SB_CTL).pos;
    Write(hwnd, SB_CTL, [&](BarState& b) {
        b.min = min;
        // A maximum below the minimum is raised to it, and the position is clamped into the new
        // range.
        b.max = std::max(b.min, max);
        Clamp(b);
    });
    if (redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

void OnGetRange(HWND hwnd, int* min, int* max)
{
    BarState s = Read(hwnd, SB_CTL);
    if (min)
        *min = s.min;
    if (max)
        *max = s.max;
}

BOOL OnEnableArrows(HWND hwnd, UINT disabled)
{
    // The flags replace the previous ones and are redrawn at once.
    Write(hwnd, SB_CTL, [&](BarState& b) { b.disabled = disabled; });
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT HandleControl(HWND hwnd, ScrollControl&, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:            // void OnPaint(hwnd)
        OnPaint(hwnd);
        return 0;
    // DrawBar covers the whole client area, so erasing is skipped.
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:      // void OnButtonDown(hwnd, POINT at)
    // A quick second click presses the bar again like a first one.
    case WM_LBUTTONDBLCLK:
        OnButtonDown(hwnd, PointParam(lparam));
        return 0;
    case WM_KEYDOWN:          // void OnKeyDown(hwnd, WPARAM key)
        OnKeyDown(hwnd, wparam);
        return 0;
    case WM_GETDLGCODE:
        // Arrow keys reach the control instead of dialog navigation.
        return DLGC_WANTARROWS;
    case WM_NCDESTROY:        // void ForgetScrollBars(hwnd)
        ForgetScrollBars(hwnd);
        return 0;
    case SBM_SETSCROLLINFO:   // int OnSetScrollInfo(hwnd, bool redraw, const SCROLLINFO*)
        return OnSetScrollInfo(hwnd, wparam != 0, reinterpret_cast<const SCROLLINFO*>(lparam));
    case SBM_GETSCROLLINFO:   // BOOL OnGetScrollInfo(hwnd, SCROLLINFO*)
        return OnGetScrollInfo(hwnd, reinterpret_cast<SCROLLINFO*>(lparam));
    case SBM_SETPOS:          // int OnSetPos(hwnd, int position, bool redraw)
        return OnSetPos(hwnd, static_cast<int>(wparam), lparam != 0);
    case SBM_GETPOS:
        return Read(hwnd, SB_CTL).pos;
    case SBM_SETRANGE:        // int OnSetRange(hwnd, int min, int max, bool redraw)
        // The two range messages differ only in whether the bar is invalidated.
        return OnSetRange(hwnd, static_cast<int>(wparam), static_cast<int>(lparam), false);
    case SBM_SETRANGEREDRAW:
        return OnSetRange(hwnd, static_cast<int>(wparam), static_cast<int>(lparam), true);
    case SBM_GETRANGE:        // void OnGetRange(hwnd, int* min, int* max)
        OnGetRange(hwnd, reinterpret_cast<int*>(wparam), reinterpret_cast<int*>(lparam));
        return 0;
    case SBM_ENABLE_ARROWS:   // BOOL OnEnableArrows(hwnd, UINT disabled)
        return OnEnableArrows(hwnd, static_cast<UINT>(wparam));
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

bool ValidBar(HWND hwnd, int bar)
{
    // SB_BOTH is refused here. Only single bars (horizontal, vertical, control) are valid.
    if (!IsWindow(hwnd) || bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Shows or hides a window's bar by its style bit; the frame is laid out again when it changes.
void SetShown(HWND hwnd, int bar, bool show)
{
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    // SB_BOTH sets or clears both style bits together.
    DWORD bits = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    DWORD wanted = show ? (style | bits) : (style & ~bits);
    // An unchanged style causes no relayout.
    if (wanted == style)
        return;
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wanted));
    // SWP_FRAMECHANGED has the frame laid out again, so the client area gives up or regains
    // ScrollBarInsets.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace

bool ScrollBarPointerMessages(UINT message)
{
    // True for the three messages whose parameters are pointers: a SCROLLINFO, or the two ints of
    // SBM_GETRANGE.
    switch (message) {
    case SBM_SETSCROLLINFO:
    case SBM_GETSCROLLINFO:
    case SBM_GETRANGE:
        return true;
    default:
        return false;
    }
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<ScrollControl, HandleControl>(hwnd, message, wparam, lparam);
}

} // namespace win::user

namespace win {

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!info || !user::ValidBar(hwnd, bar))
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    // Window bars keep their state here directly. The SB_CTL case goes through the control's own
    // message instead.
    user::BarState s = user::Write(hwnd, bar, [&](user::BarState& b) { user::Apply(b, *info); });
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        // The bar is needed while the page leaves part of the range out of view.
        bool needed = s.max > s.min && (s.page == 0 || s.page < user::RangeOf(s));
        user::SetShown(hwnd, bar, needed || (info->fMask & SIF_DISABLENOSCROLL));
        user::Write(hwnd, bar, [&](user::BarState& b) {
            // Any change of range or page resets the arrow flags, replacing what EnableScrollBar
            // set.
            b.disabled = (!needed && (info->fMask & SIF_DISABLENOSCROLL)) ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH;
        });
    }
    if (redraw)
        user::RedrawBar(hwnd, bar);
    return s.pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (!info || !user::ValidBar(hwnd, bar))
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    user::BarState s = user::Read(hwnd, bar);
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.min;
        info->nMax = s.max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.tracking ? s.track : s.pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw)
{
    // The answer is the position before, 0 when the window or bar is invalid.
    int old = GetScrollPos(hwnd, bar);
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw)
{
    SCROLLINFO info{sizeof info, SIF_RANGE, min, max, 0, 0, 0};
    // An invalid bar gives FALSE. Otherwise the range is applied and TRUE returned.
    return user::ValidBar(hwnd, bar) && (SetScrollInfo(hwnd, bar, &info, redraw), TRUE);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max)
{
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    // Both out-pointers are required. Nothing is written on failure.
    if (!min || !max || !GetScrollInfo(hwnd, bar, &info))
        return FALSE;
    *min = info.nMin;
    *max = info.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd) || bar < SB_HORZ || bar > SB_BOTH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    user::SetShown(hwnd, bar, show);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows)
{
    if (!IsWindow(hwnd) || bar > static_cast<UINT>(SB_BOTH))
        return FALSE;
    if (bar == static_cast<UINT>(SB_CTL))
        return static_cast<BOOL>(SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    // SB_BOTH replaces the flags of both window bars. Each one is redrawn on its own.
    for (int b : {SB_HORZ, SB_VERT})
        if (bar == static_cast<UINT>(SB_BOTH) || bar == static_cast<UINT>(b)) {
            user::Write(hwnd, b, [&](user::BarState& s) { s.disabled = arrows; });
            user::RedrawBar(hwnd, b);
        }
    return TRUE;
}

} // namespace win
