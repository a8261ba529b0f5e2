// Progress bars: a range, a position, a step; drawn as classic blocks or, with PBS_SMOOTH, as one
// bar. The position is kept inside the range; the messages that move it answer the old one.

#include "ControlsInternal.h"
#include "UserInternal.h"

#include <algorithm>

namespace win::user {

namespace {

constexpr COLORREF kDefaultColour = 0xFF000000; // CLR_DEFAULT: the highlight colour
constexpr int kBlockGap = 2;

struct Progress {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    COLORREF colour = kDefaultColour;
};

struct PBRANGE {
    int iLow;
    int iHigh;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// Clamps the target to low..max(low, high), so when high is below low the position stays at low.
// The target is a long long so that PBM_DELTAPOS and PBM_STEPIT sums cannot overflow before
// clamping. The control repaints only when the position actually changes, and the previous
// position is returned.
LRESULT Move(HWND hwnd, Progress& p, long long to)
{
    int old = p.position;
    p.position = static_cast<int>(std::clamp<long long>(to, p.low, std::max(p.low, p.high)));
    if (p.position != old)
        InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

// Returns the previous range packed as two 16-bit words. Move then pulls the current position back
// into the new range; the unconditional repaint is needed because the filled share changes even
// when the position stays.
LRESULT SetRange(HWND hwnd, Progress& p, int low, int high)
{
    LRESULT old = MAKELONG(static_cast<WORD>(p.low), static_cast<WORD>(p.high));
    p.low = low;
    p.high = high;
    Move(hwnd, p, p.position);
    InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

// The filled length is length * (position - low) / span. For example, a 200-pixel bar with range
// 0..100 at position 30 fills 60 pixels. Setting span to at least 1 keeps an empty or inverted
// range from dividing by zero. Vertical bars grow upward from the bottom edge.
void Paint(HWND hwnd, const Progress& p)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    InflateRect(&r, -1, -1);
    bool vertical = StyleOf(hwnd) & PBS_VERTICAL;
    int length = vertical ? r.bottom - r.top : r.right - r.left;
    int span = std::max(1, p.high - p.low);
    int filled = static_cast<int>(static_cast<long long>(length) * (p.position - p.low) / span);
    // The system brush is shared and is not deleted. Only a brush created here for a custom colour
    // is freed after drawing.
    HBRUSH brush = p.colour == kDefaultColour ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(p.colour);
    // Classic blocks are two-thirds of the bar's thickness, and at least 2 pixels. With PBS_SMOOTH
    // a single block spans the whole length, so the loop runs once.
    int block = (StyleOf(hwnd) & PBS_SMOOTH) ? length : std::max(2, static_cast<int>((vertical ? r.right - r.left : r.bottom - r.top) * 2 / 3));
    for (int at = 0; at < filled; at += block + kBlockGap) {
        // A classic block is cut off only at the bar's end, not at the filled length, so partial
        // blocks are never drawn. For example, with a thickness of 18 the block is 12 and the
        // stride is 14; filling 60 pixels draws blocks starting at 0, 14, 28, 42 and 56, and the
        // last one ends at 68.
        int end = std::min(at + block, (StyleOf(hwnd) & PBS_SMOOTH) ? filled : length);
        RECT part = vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at}
                             : RECT{r.left + at, r.top, r.left + end, r.bottom};
        FillRect(hdc, &part, brush);
    }
    if (p.colour != kDefaultColour)
        DeleteObject(brush);
    EndPaint(hwnd, &paint);
}

LRESULT Handle(HWND hwnd, Progress& p, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        Paint(hwnd, p);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case PBM_SETRANGE:
        // The two 16-bit halves are sign-extended, so 0xFFFF becomes -1.
        return SetRange(hwnd, p, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
    case PBM_SETRANGE32:
        return SetRange(hwnd, p, static_cast<int>(wparam), static_cast<int>(lparam));
    case PBM_GETRANGE:
        if (lparam)
            *reinterpret_cast<PBRANGE*>(lparam) = {p.low, p.high};
        // A nonzero wparam asks for the low bound and zero asks for the high bound; the PBRANGE is
        // filled only when lparam is given.
        return wparam ? p.low : p.high;
    case PBM_SETPOS:
        return Move(hwnd, p, static_cast<int>(wparam));
    case PBM_DELTAPOS:
        return Move(hwnd, p, static_cast<long long>(p.position) + static_cast<int>(wparam));
    case PBM_GETPOS:
        return p.position;
    case PBM_SETSTEP: {
        int old = p.step;
        p.step = static_cast<int>(wparam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts again from the beginning, as Windows' does.
        long long next = static_cast<long long>(p.position) + p.step;
        // For example, with range 0..100, position 95 and step 10, next is 105 and wraps to 5. A
        // negative step is never wrapped; Move clamps it at low.
        if (next > p.high)
            next = p.low + (next - p.high);
        return Move(hwnd, p, next);
    }
    case PBM_SETBARCOLOR: {
        COLORREF old = p.colour;
        p.colour = static_cast<COLORREF>(lparam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

// Returns true only for PBM_GETRANGE, the one message that Handle answers by writing through
// lparam.
bool ProgressPointerMessages(UINT message)
{
    switch (message) {
    case PBM_GETRANGE:
        return true;
    default:
        return false;
    }
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Progress, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
