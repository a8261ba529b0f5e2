// Trackbars: a thumb on a channel over a range. The keys and the mouse move it and tell the parent
// with WM_HSCROLL (WM_VSCROLL for TBS_VERT): the TB_ code in the low word, the position in the
// high word for TB_THUMBTRACK and TB_THUMBPOSITION, the trackbar in lParam; TB_ENDTRACK follows
// when the key or the button comes up. TBM_SETPOS moves it without a word to the parent.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <algorithm>

namespace win::user {

namespace {

// Draws a horizontal or vertical trackbar and turns keys, clicks and drags into position changes
// that the parent hears about as scroll messages. TrackbarProc hands every message to ControlProc
// together with the Trackbar type and Handle, and Handle routes each message to the helpers.
// Positions become pixels through CentreOf and pixels become positions through PositionAt, both
// over the client length less kMargin at each end. Every change of position goes through Move,
// which clamps the value and repaints only when it changed; Tell then reports it to the parent. A
// drag starts in ButtonDown, continues in WM_MOUSEMOVE while dragging is set, and ends in
// WM_LBUTTONUP.
constexpr int kThumbLength = 11; // along the channel
constexpr int kThumbDepth = 20;
constexpr int kMargin = 8;

// The state behind one trackbar window. Move keeps position within the range; dragging is true
// only between a press on the thumb and the button coming up, and drag_offset holds how far from
// the thumb's centre the press landed.
struct Trackbar {
    int low = 0;
    int high = 100;
    int position = 0;
    int line = 1;
    int page = 20;
    bool focused = false;
    bool dragging = false;
    int drag_offset = 0;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool Vertical(HWND hwnd) { return StyleOf(hwnd) & TBS_VERT; }

// Lengths along the channel, whichever way it runs.
int Length(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return Vertical(hwnd) ? r.bottom : r.right;
}

int Across(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return Vertical(hwnd) ? r.right : r.bottom;
}

// The pixels the range is spread over, never below 1 so that PositionAt can divide by it: a client
// 216 wide gives 200.
int Usable(HWND hwnd) { return std::max(1, Length(hwnd) - 2 * kMargin); }

// Maps a value to the pixel of its centre. With Usable 200 and range 0..100, position 25 gives 8 +
// 200 * 25 / 100 = 58. The span is at least 1, so an empty range (low equal to high) puts every
// value at the start.
int CentreOf(HWND hwnd, const Trackbar& t, int position)
{
    int span = std::max(1, t.high - t.low);
    return kMargin + static_cast<int>(static_cast<long long>(Usable(hwnd)) * (position - t.low) / span);
}

// The inverse of CentreOf, rounded to the nearest value by adding half of Usable before dividing:
// pixel 58 with Usable 200 and range 0..100 gives (50 * 100 + 100) / 200 = 25.
int PositionAt(HWND hwnd, const Trackbar& t, int along)
{
    int span = t.high - t.low;
    long long p = t.low + (static_cast<long long>(along - kMargin) * span + Usable(hwnd) / 2) / Usable(hwnd);
    return static_cast<int>(std::clamp<long long>(p, t.low, t.high));
}

// Builds a rectangle from lengths along and across the channel, swapping the axes for TBS_VERT, so
// the drawing and hit-testing code is written once for both directions.
RECT Oriented(HWND hwnd, int along0, int across0, int along1, int across1)
{
    return Vertical(hwnd) ? RECT{across0, along0, across1, along1} : RECT{along0, across0, along1, across1};
}

// The thumb is 11 pixels along the channel (centre - 5 up to centre + 6, exclusive) and
// kThumbDepth across, centred but never starting above the top edge.
RECT ThumbRect(HWND hwnd, const Trackbar& t)
{
    int centre = CentreOf(hwnd, t, t.position);
    int top = std::max(0, (Across(hwnd) - kThumbDepth) / 2);
    return Oriented(hwnd, centre - kThumbLength / 2, top, centre + kThumbLength / 2 + 1, top + kThumbDepth);
}

// Only TB_THUMBTRACK and TB_THUMBPOSITION carry the position in the high word; other codes send 0
// there. Nothing is sent when the trackbar has no parent.
void Tell(HWND hwnd, const Trackbar& t, WORD code)
{
    WORD position = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(t.position) : 0;
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position),
                    reinterpret_cast<LPARAM>(hwnd));
}

// Clamps to low..max(low, high) so that clamp always gets an ordered pair; if high is below low
// the thumb sits at low. The answer tells whether the position changed, which WM_MOUSEMOVE uses to
// send TB_THUMBTRACK only on real moves.
bool Move(HWND hwnd, Trackbar& t, long long to)
{
    int old = t.position;
    t.position = static_cast<int>(std::clamp<long long>(to, t.low, std::max(t.low, t.high)));
    if (old != t.position)
        InvalidateRect(hwnd, nullptr, TRUE);
    return old != t.position;
}

void Paint(HWND hwnd, const Trackbar& t)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, ParentColours(hwnd, hdc, WM_CTLCOLORSTATIC));
    int middle = Across(hwnd) / 2;
    RECT channel = Oriented(hwnd, kMargin - 2, middle - 2, Length(hwnd) - kMargin + 2, middle + 2);
    DrawEdge(hdc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(hdc, &channel, GetSysColorBrush(COLOR_WINDOW));
    // Ticks show only with TBS_AUTOTICKS, no TBS_NOTICKS and a non-empty range. They come every
    // twentieth of the range, at least every 1: range 0..100 gives a tick every 5, 21 ticks in
    // all.
    if ((StyleOf(hwnd) & TBS_AUTOTICKS) && !(StyleOf(hwnd) & TBS_NOTICKS) && t.high > t.low) {
        int every = std::max(1, (t.high - t.low) / 20);
        int tick_top = middle + kThumbDepth / 2 + 2;
        for (int v = t.low; v <= t.high; v += every) {
            int c = CentreOf(hwnd, t, v);
            RECT tick = Oriented(hwnd, c, tick_top, c + 1, tick_top + 3);
            FillRect(hdc, &tick, GetSysColorBrush(COLOR_BTNTEXT));
        }
    }
    RECT thumb = ThumbRect(hwnd, t);
    DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // The focus rectangle is drawn around the whole client area.
    if (t.focused) {
        RECT focus = r;
        DrawFocusRect(hdc, &focus);
    }
    EndPaint(hwnd, &paint);
}

void Key(HWND hwnd, Trackbar& t, WPARAM key)
{
    struct Step {
        WPARAM key;
        WORD code;
    };
    // Each listed key maps to the scroll code sent to the parent; keys not in the table do nothing
    // here.
    static const Step steps[] = {{VK_LEFT, TB_LINEUP},   {VK_UP, TB_LINEUP},       {VK_RIGHT, TB_LINEDOWN},
                                 {VK_DOWN, TB_LINEDOWN}, {VK_PRIOR, TB_PAGEUP},    {VK_NEXT, TB_PAGEDOWN},
                                 {VK_HOME, TB_TOP},      {VK_END, TB_BOTTOM}};
    for (const Step& s : steps) {
        if (s.key != key)
            continue;
        long long to = s.code == TB_LINEUP     ? t.position - t.line
                       : s.code == TB_LINEDOWN ? t.position + t.line
                       : s.code == TB_PAGEUP   ? t.position - t.page
                       : s.code == TB_PAGEDOWN ? t.position + t.page
                       : s.code == TB_TOP      ? t.low
                                               : t.high;
        // The parent is told even when Move clamped the step to nothing, for instance pressing
        // Home when already at low.
        Move(hwnd, t, to);
        Tell(hwnd, t, s.code);
        return;
    }
}

int Along(HWND hwnd, LPARAM lparam) { return Vertical(hwnd) ? GET_Y_LPARAM(lparam) : GET_X_LPARAM(lparam); }

void ButtonDown(HWND hwnd, Trackbar& t, LPARAM lparam)
{
    SetFocus(hwnd);
    RECT thumb = ThumbRect(hwnd, t);
    int along = Along(hwnd, lparam);
    // A press on the thumb starts a drag and captures the mouse so moves and the release still
    // arrive outside the window. The offset keeps the grabbed point under the cursor, so the thumb
    // does not jump to centre on the pointer.
    if (PtInRect(&thumb, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)})) {
        t.dragging = true;
        t.drag_offset = along - CentreOf(hwnd, t, t.position);
        SetCapture(hwnd);
        return;
    }
    // A press off the thumb moves one page towards the press and ends at once with TB_ENDTRACK,
    // since no drag follows.
    bool before = along < CentreOf(hwnd, t, t.position);
    Move(hwnd, t, static_cast<long long>(t.position) + (before ? -t.page : t.page));
    Tell(hwnd, t, before ? TB_PAGEUP : TB_PAGEDOWN);
    Tell(hwnd, t, TB_ENDTRACK);
}

LRESULT Handle(HWND hwnd, Trackbar& t, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        Paint(hwnd, t);
        return 0;
    // Paint fills the whole client area itself, so erasing is skipped to avoid a flash.
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        Key(hwnd, t, wparam);
        return 0;
    case WM_KEYUP:
        // The same keys Key handles end with TB_ENDTRACK when they come up.
        if (wparam == VK_LEFT || wparam == VK_RIGHT || wparam == VK_UP || wparam == VK_DOWN || wparam == VK_PRIOR ||
            wparam == VK_NEXT || wparam == VK_HOME || wparam == VK_END)
            Tell(hwnd, t, TB_ENDTRACK);
        return 0;
    case WM_LBUTTONDOWN:
        ButtonDown(hwnd, t, lparam);
        return 0;
    case WM_MOUSEMOVE:
        // The pointer is shifted back by drag_offset before conversion, so the value follows the
        // thumb's centre rather than the pointer.
        if (t.dragging && Move(hwnd, t, PositionAt(hwnd, t, Along(hwnd, lparam) - t.drag_offset)))
            Tell(hwnd, t, TB_THUMBTRACK);
        return 0;
    case WM_LBUTTONUP:
        if (t.dragging) {
            t.dragging = false;
            ReleaseCapture();
            Tell(hwnd, t, TB_THUMBPOSITION);
            Tell(hwnd, t, TB_ENDTRACK);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        t.focused = message == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_GETPOS:
        return t.position;
    case TBM_SETPOS:
        // Moves without telling the parent; the answer is always 0.
        Move(hwnd, t, static_cast<int>(lparam));
        return 0;
    case TBM_GETRANGEMIN:
        return t.low;
    case TBM_GETRANGEMAX:
        return t.high;
    // The range comes as two signed 16-bit halves of lParam, low in the low word. Move then
    // re-clamps the current position into the new range.
    case TBM_SETRANGE:
        t.low = static_cast<short>(LOWORD(lparam));
        t.high = static_cast<short>(HIWORD(lparam));
        Move(hwnd, t, t.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        (message == TBM_SETRANGEMIN ? t.low : t.high) = static_cast<int>(lparam);
        Move(hwnd, t, t.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // The new page size is stored as given and the old one returned; no checks are made on it.
    case TBM_SETPAGESIZE: {
        int old = t.page;
        t.page = static_cast<int>(lparam);
        return old;
    }
    case TBM_GETPAGESIZE:
        return t.page;
    case TBM_SETLINESIZE: {
        int old = t.line;
        t.line = static_cast<int>(lparam);
        return old;
    }
    case TBM_GETLINESIZE:
        return t.line;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

// The window procedure registered for trackbars; per-window state and dispatch are left to
// ControlProc with Trackbar and Handle.
LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Trackbar, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
