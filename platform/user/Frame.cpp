/*
 * Builds the non-client frame of windows: it works out border, caption, menu and scroll-bar insets
 * from style bits, draws the frame, answers hit tests and handles the default non-client messages,
 * and also supplies AdjustWindowRectEx and DrawEdge. FrameInsets is the base size. DefaultFrame's
 * WM_NCCALCSIZE adds scroll bars and the menu row to it, and AskFrame sends that message through
 * the window procedure so RecalcFrame can store the result as the window's insets. ClientInsets,
 * HitTest and PaintFrameNow then read those stored insets. WM_NCACTIVATE sets the shared nc_active
 * flag, which DrawCaption reads to pick active or inactive colours.
 */
#include "UserInternal.h"

#include <platform/user/Icon.h>

#include <platform/base/Errors.h>
#include <platform/user/Menu.h>

#include <algorithm>

namespace win {

using user::LocalWindow;

namespace {

// Picks one outer border by priority: a sizing frame beats a dialog frame, which beats a thin
// border. A client edge is added on top, so WS_THICKFRAME with WS_EX_CLIENTEDGE gives
// kSizingBorder + kClientEdge.
int BorderOf(DWORD style, DWORD ex_style)
{
    int border = 0;
    if (style & WS_THICKFRAME)
        border = kSizingBorder;
    else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
        border = kFixedBorder;
    else if (style & WS_BORDER)
        border = 1;
    if (ex_style & WS_EX_CLIENTEDGE)
        border += kClientEdge;
    return border;
}

// Both bits of WS_CAPTION (WS_BORDER | WS_DLGFRAME) must be set, so a window with only WS_BORDER
// has no caption.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

int CaptionHeight(DWORD ex_style) { return (ex_style & WS_EX_TOOLWINDOW) ? kToolCaptionHeight : kCaptionHeight; }

// The outer border (without the client edge), where the caption sits inside.
int OuterBorder(DWORD style, DWORD ex_style)
{
    // Takes the client edge back out, so the caption and buttons sit just inside the outer ring
    // and not inside the sunken edge.
    return BorderOf(style, ex_style) - ((ex_style & WS_EX_CLIENTEDGE) ? kClientEdge : 0);
}

// The caption buttons, in window coordinates: the close box rightmost, the minimise box left of it.
RECT CloseBox(const RECT& window, DWORD style, DWORD ex_style)
{
    int b = OuterBorder(style, ex_style);
    int width = window.right - window.left;
    // The close box's right side sits 2 pixels in from the outer border. With b = 4 and a width of
    // 200, right is 194.
    int right = width - b - 2;
    // Centres the button vertically within the caption; the integer halving puts any odd pixel
    // below the button.
    int top = b + (CaptionHeight(ex_style) - kCaptionButtonHeight) / 2;
    return {right - kCaptionButtonWidth, top, right, top + kCaptionButtonHeight};
}

RECT MinimiseBox(const RECT& window, DWORD style, DWORD ex_style)
{
    RECT close = CloseBox(window, style, ex_style);
    // One button width plus a 2-pixel gap to the left of the close box.
    OffsetRect(&close, -(kCaptionButtonWidth + 2), 0);
    return close;
}

bool HasCloseBox(DWORD style) { return HasCaption(style) && (style & WS_SYSMENU); }
bool HasMinimiseBox(DWORD style, DWORD ex_style)
{
    // A minimise box needs everything a close box needs, plus WS_MINIMIZEBOX, and is never shown
    // on tool windows.
    return HasCloseBox(style) && (style & WS_MINIMIZEBOX) && !(ex_style & WS_EX_TOOLWINDOW);
}

void Line(HDC hdc, int left, int top, int right, int bottom, int colour)
{
    // The rectangle is exclusive at right and bottom, so a one-pixel line has right = left + 1.
    RECT r{left, top, right, bottom};
    FillRect(hdc, &r, GetSysColorBrush(colour));
}

// One ring of an edge: top and left in one colour, bottom and right in another.
void Ring(HDC hdc, const RECT& r, int top_left, int bottom_right, UINT flags)
{
    // Each side is gated by its own BF_ flag. The bottom and right lines are drawn last, so the
    // bottom-left and top-right corner pixels take the bottom_right colour.
    if (flags & BF_TOP)
        Line(hdc, r.left, r.top, r.right, r.top + 1, top_left);
    if (flags & BF_LEFT)
        Line(hdc, r.left, r.top, r.left + 1, r.bottom, top_left);
    if (flags & BF_BOTTOM)
        Line(hdc, r.left, r.bottom - 1, r.right, r.bottom, bottom_right);
    if (flags & BF_RIGHT)
        Line(hdc, r.right - 1, r.top, r.right, r.bottom, bottom_right);
}

// Each edge's two rings, as {outer top-left, outer bottom-right, inner top-left, inner bottom-right}.
void EdgeColours(UINT edge, int colours[4])
{
    // A sunken outer ring puts the shadow at top-left; a raised one puts the light there. The
    // inner ring follows the same rule with the darker pair.
    colours[0] = (edge & BDR_SUNKENOUTER) ? COLOR_BTNSHADOW : COLOR_3DLIGHT;
    colours[1] = (edge & BDR_SUNKENOUTER) ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW;
    colours[2] = (edge & BDR_SUNKENINNER) ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT;
    colours[3] = (edge & BDR_SUNKENINNER) ? COLOR_3DLIGHT : COLOR_BTNSHADOW;
}

COLORREF Mix(COLORREF a, COLORREF b, int step, int steps)
{
    auto channel = [&](int shift) {
        int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        // Linear integer interpolation per channel; the std::max guards against steps of zero.
        // With ca = 0, cb = 255, step 50 and steps 100, the channel is 127.
        return static_cast<COLORREF>(ca + (cb - ca) * step / std::max(1, steps)) << shift;
    };
    // COLORREF keeps red in the low byte, then green, then blue.
    return channel(0) | channel(8) | channel(16);
}

// The caption's gradient, made in a bitmap of its own and put on the frame with one blit.
void GradientBar(HDC hdc, const RECT& r, COLORREF from, COLORREF to)
{
    int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return;
    BITMAPINFO info{};
    // The negative height makes a top-down DIB, so row 0 is the top. A 32-bit BI_RGB pixel reads
    // as 0x00RRGGBB, which is why the channels are reordered below.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return;
    auto* pixels = static_cast<DWORD*>(bits);
    // The gradient runs only horizontally, so one row is computed. Since x stops at width - 1, the
    // last column falls just short of `to`.
    for (int x = 0; x < width; ++x) {
        COLORREF c = Mix(from, to, x, width);
        pixels[x] = static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8 | GetBValue(c);
    }
    // Every later row is a copy of row 0.
    for (int y = 1; y < height; ++y)
        std::copy(pixels, pixels + width, pixels + static_cast<size_t>(y) * width);
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(hdc, r.left, r.top, width, height, source, 0, 0, SRCCOPY);
    // The old bitmap is selected back before the DC and bitmap are deleted, so the bitmap is not
    // still selected when freed.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

// The glyphs of the caption buttons, 8 by 7 pixels, two pixels thick as the classic ones.
void CloseGlyph(HDC hdc, int x, int y)
{
    // Two diagonals, seven rows of 2×1 dashes each; together they span 8 columns and cross in the
    // middle.
    for (int i = 0; i < 7; ++i) {
        Line(hdc, x + i, y + i, x + i + 2, y + i + 1, COLOR_BTNTEXT);
        Line(hdc, x + 6 - i, y + i, x + 8 - i, y + i + 1, COLOR_BTNTEXT);
    }
}

// A bar 6 pixels wide on rows 5 and 6 of the glyph cell.
void MinimiseGlyph(HDC hdc, int x, int y) { Line(hdc, x + 1, y + 5, x + 7, y + 7, COLOR_BTNTEXT); }

void CaptionButton(HDC hdc, RECT box, bool close)
{
    // BF_ADJUST shrinks box to the face inside the edge, so the glyph is centred on that face. The
    // -4 centres the 8-pixel cell.
    DrawEdge(hdc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    int x = (box.left + box.right) / 2 - 4;
    int y = (box.top + box.bottom) / 2 - 4;
    if (close)
        CloseGlyph(hdc, x, y);
    else
        MinimiseGlyph(hdc, x, y);
}

HFONT CaptionFont()
{
    // Created on the first call only and then kept for the life of the process; the negative
    // height asks for a character height of 12 units.
    static HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "MS Shell Dlg");
    return font;
}

void DrawCaption(HDC hdc, const user::WindowObject& w, const RECT& window)
{
    int b = OuterBorder(w.style, w.ex_style);
    int width = window.right - window.left;
    // The bar runs in window coordinates from the outer border inward, as tall as the caption. The
    // divider line drawn under it is the +1 counted in FrameInsets.
    RECT bar{b, b, width - b, b + CaptionHeight(w.ex_style)};
    bool active = w.nc_active;
    GradientBar(hdc, bar, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION),
                GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION));
    Line(hdc, bar.left, bar.bottom, bar.right, bar.bottom + 1, COLOR_BTNFACE);
    RECT text = bar;
    text.left += 5;
    // The window's own icon stands before its title, as the system menu's button.
    if ((w.style & WS_SYSMENU) && !(w.ex_style & WS_EX_TOOLWINDOW))
        if (HICON icon = user::CaptionIcon(w.hwnd)) {
            // Centres the small icon in the bar; the title then starts 3 pixels after it,
            // replacing the default 5-pixel indent.
            const int top = bar.top + (bar.bottom - bar.top - kSmallIconSide) / 2;
            DrawIconEx(hdc, bar.left + 2, top, icon, kSmallIconSide, kSmallIconSide, 0, nullptr, 0);
            text.left = bar.left + 2 + kSmallIconSide + 3;
        }
    if (HasCloseBox(w.style))
        text.right = CloseBox(window, w.style, w.ex_style).left - 2;
    // The minimise box lies left of the close box, so when both exist this second bound wins.
    if (HasMinimiseBox(w.style, w.ex_style))
        text.right = MinimiseBox(window, w.style, w.ex_style).left - 2;
    HGDIOBJ old = SelectObject(hdc, CaptionFont());
    // A transparent background lets the gradient show behind the title; DT_END_ELLIPSIS cuts a
    // long title at text.right.
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawText(hdc, w.title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(hdc, old);
    // The buttons are drawn after the text so they lie on top of it.
    if (HasCloseBox(w.style))
        CaptionButton(hdc, CloseBox(window, w.style, w.ex_style), true);
    if (HasMinimiseBox(w.style, w.ex_style))
        CaptionButton(hdc, MinimiseBox(window, w.style, w.ex_style), false);
}

// Draws the whole frame in window coordinates; the client area is left alone.
void DrawFrame(HDC hdc, const user::WindowObject& w)
{
    RECT window;
    if (!GetWindowRect(w.hwnd, &window))
        return;
    // A window DC has its origin at the window's top-left corner, so the frame is drawn from (0,
    // 0).
    RECT r{0, 0, window.right - window.left, window.bottom - window.top};
    int outer = OuterBorder(w.style, w.ex_style);
    // A one-pixel border is a single frame line. Wider borders start with the 2-pixel raised edge
    // and fill each remaining ring with button face; outer = 4 gives the edge plus 2 face rings.
    if (outer == 1) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    } else if (outer > 1) {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        for (int i = 2; i < outer; ++i) {
            FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
            InflateRect(&r, -1, -1);
        }
    }
    if (HasCaption(w.style)) {
        DrawCaption(hdc, w, window);
        // Steps past the caption and its divider line, matching FrameInsets.
        r.top += CaptionHeight(w.ex_style) + 1;
    }
    // A height of 0 means no menu row; otherwise the row sits directly under the caption.
    if (int menu = user::MenuBarHeight(w.hwnd)) {
        user::DrawMenuBarRow(w.hwnd, hdc, {r.left, r.top, r.right, r.top + menu});
        r.top += menu;
    }
    if (w.ex_style & WS_EX_CLIENTEDGE)
        DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT);
    user::DrawWindowScrollBars(w.hwnd, hdc, user::WindowInnerRect(w.hwnd));
}

LRESULT HitTest(HWND hwnd, POINT screen)
{
    RECT window;
    if (!GetWindowRect(hwnd, &window) || !PtInRect(&window, screen))
        return HTNOWHERE;
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    DWORD ex_style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    RECT insets = user::ClientInsets(hwnd);
    RECT client{window.left + insets.left, window.top + insets.top, window.right - insets.right,
                window.bottom - insets.bottom};
    // The client area is tested first, so nothing else is reported inside it. Its rectangle comes
    // from ClientInsets, which for local windows already excludes the scroll bars.
    if (PtInRect(&client, screen))
        return HTCLIENT;
    // The point is made window-relative to match CloseBox, MinimiseBox and the menu row.
    POINT p{screen.x - window.left, screen.y - window.top};
    int width = window.right - window.left, height = window.bottom - window.top;
    int outer = OuterBorder(style, ex_style);
    // Only sizing frames resize. Within 16 pixels of a corner along an edge, the result is
    // diagonal: with width 300 and outer 4, the point (290, 2) gives HTTOPRIGHT.
    if ((style & WS_THICKFRAME) && (p.x < outer || p.y < outer || p.x >= width - outer || p.y >= height - outer)) {
        constexpr int kCorner = 16;
        bool left = p.x < kCorner, right = p.x >= width - kCorner;
        bool top = p.y < kCorner, bottom = p.y >= height - kCorner;
        if (p.y < outer)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (p.y >= height - outer)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (p.x < outer)
            return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    if (HasCaption(style) && p.y >= outer && p.y < outer + CaptionHeight(ex_style)) {
        // Both boxes are computed up front, but each is tested only when that button exists.
        RECT close = CloseBox(window, style, ex_style), minimise = MinimiseBox(window, style, ex_style);
        if (HasCloseBox(style) && PtInRect(&close, p))
            return HTCLOSE;
        if (HasMinimiseBox(style, ex_style) && PtInRect(&minimise, p))
            return HTMINBUTTON;
        return HTCAPTION;
    }
    if (user::MenuBarHeight(hwnd)) {
        // The row is tested against the window-relative point.
        RECT row = user::MenuBarRow(hwnd);
        if (PtInRect(&row, p))
            return HTMENU;
    }
    if (LRESULT bar = user::ScrollBarHitTest(hwnd, p); bar != HTNOWHERE)
        return bar;
    // The fixed border, the caption divider and the client edge all report as plain border.
    return HTBORDER;
}

void PaintFrameNow(HWND hwnd)
{
    auto w = LocalWindow(hwnd);
    // Paints only windows of this process that have a non-empty frame and are visible.
    if (!w || (w->Insets() == RECT{}) || !IsWindowVisible(hwnd))
        return;
    // The window DC covers the whole window, frame included, and is released right after drawing.
    if (HDC hdc = GetWindowDC(hwnd)) {
        DrawFrame(hdc, *w);
        ReleaseDC(hwnd, hdc);
    }
}

} // namespace

namespace user {

RECT FrameInsets(DWORD style, DWORD ex_style)
{
    int border = BorderOf(style, ex_style);
    // Includes the client edge but not the menu row or scroll bars. The caption adds one pixel for
    // its divider.
    RECT insets{border, border, border, border};
    if (HasCaption(style))
        insets.top += CaptionHeight(ex_style) + 1;
    return insets;
}

RECT ClientInsets(HWND hwnd)
{
    // A null window or the desktop has no frame.
    if (!hwnd || IsDesktop(hwnd))
        return {};
    // Local windows use the insets stored by the last RecalcFrame.
    if (auto w = LocalWindow(hwnd))
        return w->Insets();
    // Windows known only through a desktop row get a computed frame plus scroll bars, without a
    // menu row.
    if (auto row = desktop::FindRow(hwnd)) {
        RECT insets = FrameInsets(row->style, row->ex_style);
        RECT bars = ScrollBarInsets(hwnd, row->style);
        insets.right += bars.right;
        insets.bottom += bars.bottom;
        return insets;
    }
    return {};
}

RECT AskFrame(const std::shared_ptr<WindowObject>& window, const RECT& outer)
{
    RECT client = outer;
    // wParam FALSE means the procedure shrinks a single rectangle in place. It starts as a copy of
    // outer, and the shrinkage gives the insets.
    CallProc(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // Clamping keeps every inset non-negative and keeps left+right and top+bottom within the size.
    // With width 100 and a client.left 120 past outer.left, left becomes 100 and right 0.
    LONG left = std::clamp<LONG>(client.left - outer.left, 0, width);
    LONG top = std::clamp<LONG>(client.top - outer.top, 0, height);
    LONG right = std::clamp<LONG>(outer.right - client.right, 0, width - left);
    LONG bottom = std::clamp<LONG>(outer.bottom - client.bottom, 0, height - top);
    return {left, top, right, bottom};
}

void RecalcFrame(const std::shared_ptr<WindowObject>& window)
{
    // ClientInsets and PaintFrameNow read these stored insets, so they reflect the frame only as
    // of the last call here.
    window->SetInsets(AskFrame(window, window->Rect()));
}

// Returns true when the message is handled, with its result in *result; false leaves the message
// to the caller.
bool DefaultFrame(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lparam);
        // A null rectangle is treated as handled, with result 0.
        if (!r)
            return true;
        DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        RECT insets = FrameInsets(style, static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
        RECT bars = ScrollBarInsets(hwnd, style);
        insets.right += bars.right;
        insets.bottom += bars.bottom;
        insets.top += MenuBarHeight(hwnd);
        r->left += insets.left;
        r->top += insets.top;
        // std::max stops the client rectangle from inverting when the window is smaller than its
        // frame; it collapses to zero width or height instead.
        r->right = std::max(r->left, r->right - insets.right);
        r->bottom = std::max(r->top, r->bottom - insets.bottom);
        return true;
    }
    case WM_NCHITTEST:
        *result = HitTest(hwnd, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return true;
    case WM_NCPAINT:
        PaintFrameNow(hwnd);
        return true;
    case WM_NCACTIVATE:
        // Stores the activation state for DrawCaption and repaints at once. Non-local windows are
        // not repainted, but TRUE is returned for all windows.
        if (auto w = LocalWindow(hwnd)) {
            w->nc_active = wparam != FALSE;
            PaintFrameNow(hwnd);
        }
        *result = TRUE;
        return true;
    case WM_NCLBUTTONUP:
        // The caption buttons act when the button comes up over them.
        if (wparam == HTCLOSE)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
        else if (wparam == HTMINBUTTON)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lparam);
        return true;
    default:
        return false;
    }
}

int FrameMetric(int index)
{
    switch (index) {
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CYCAPTION:
        // The caption metrics include the one-pixel divider, as FrameInsets does. Unknown indices
        // give 0.
        return kCaptionHeight + 1;
    case SM_CYSMCAPTION:
        return kToolCaptionHeight + 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kFixedBorder;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kSizingBorder;
    case SM_CXSIZE:
        return kCaptionButtonWidth;
    case SM_CYSIZE:
        return kCaptionButtonHeight;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kClientEdge;
    default:
        return 0;
    }
}

} // namespace user

// The menu flag is ignored: the rectangle grows by FrameInsets alone, which has no menu row.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD ex_style)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT insets = user::FrameInsets(style, ex_style);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags)
{
    if (!hdc || !rect)
        return FALSE;
    int colours[4];
    EdgeColours(edge, colours);
    RECT r = *rect;
    // Each ring is one pixel wide: the outer ring first, then the inner one, each shrinking r.
    // EDGE_RAISED sets both raised rings, so r shrinks by 2 on every side.
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        Ring(hdc, r, colours[0], colours[1], flags);
        InflateRect(&r, -1, -1);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        Ring(hdc, r, colours[2], colours[3], flags);
        InflateRect(&r, -1, -1);
    }
    // BF_MIDDLE fills what is left inside the rings, and BF_ADJUST returns that inner rectangle to
    // the caller.
    if (flags & BF_MIDDLE)
        FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

} // namespace win
