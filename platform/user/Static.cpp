// Static controls: text, icons and bitmaps, filled and etched rectangles.

#include "ControlsInternal.h"
#include "UserInternal.h"

namespace win::user {

namespace {

// The one image slot is shared by the icon and bitmap messages. The control never deletes the
// handle; SetImage only swaps it and returns the old one.
struct Static {
    HANDLE image = nullptr; // an HICON for SS_ICON, an HBITMAP for SS_BITMAP
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

void DrawTextKind(HWND hwnd, HDC hdc, RECT r, DWORD style)
{
    // SS_LEFT, SS_CENTER and SS_RIGHT wrap words. Any other kind that reaches here is drawn as one
    // unwrapped line.
    DWORD kind = style & SS_TYPEMASK;
    const std::string text = WholeWindowText(hwnd);
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (kind == SS_CENTER)
        format |= DT_CENTER | DT_WORDBREAK;
    else if (kind == SS_RIGHT)
        format |= DT_RIGHT | DT_WORDBREAK;
    else if (kind == SS_LEFT)
        format |= DT_WORDBREAK;
    else
        format |= DT_SINGLELINE;
    // DrawText honours DT_VCENTER only with DT_SINGLELINE. SS_CENTERIMAGE therefore centres only
    // the single-line kinds vertically.
    if ((style & SS_CENTERIMAGE) && (format & DT_SINGLELINE))
        format |= DT_VCENTER;
    ControlText(hwnd, hdc, text, r, format, IsWindowEnabled(hwnd));
}

void DrawBitmap(HDC hdc, RECT r, HBITMAP bitmap, bool centre)
{
    BITMAP info{};
    if (!bitmap || !GetObject(bitmap, sizeof info, &info))
        return;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, bitmap);
    // Without centring, the bitmap sits at the top-left corner and is never scaled. Example: a
    // 60x20 bitmap centred in a 100x40 client goes to (20, 10). A bitmap larger than the client
    // gets negative offsets and is clipped evenly.
    int x = centre ? (r.right - r.left - info.bmWidth) / 2 : 0;
    int y = centre ? (r.bottom - r.top - info.bmHeight) / 2 : 0;
    BitBlt(hdc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

void Paint(HWND hwnd, const Static& s)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD style = StyleOf(hwnd);
    DWORD kind = style & SS_TYPEMASK;
    if (kind == SS_OWNERDRAW) {
        // SS_OWNERDRAW hands the whole client rect and the paint DC to the parent through
        // WM_DRAWITEM; this control draws only the sunken edge, if that style is set.
        DRAWITEMSTRUCT item{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, 0, hwnd, hdc, r, 0};
        SendMessage(GetParent(hwnd), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    } else if (kind == SS_BLACKRECT || kind == SS_GRAYRECT || kind == SS_WHITERECT) {
        // Black maps to the window-frame colour, gray to button shadow and white to the window
        // colour.
        int colour = kind == SS_BLACKRECT ? COLOR_WINDOWFRAME : kind == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_WINDOW;
        FillRect(hdc, &r, GetSysColorBrush(colour));
    } else if (kind == SS_ETCHEDHORZ || kind == SS_ETCHEDVERT || kind == SS_ETCHEDFRAME) {
        UINT sides = kind == SS_ETCHEDHORZ ? BF_TOP : kind == SS_ETCHEDVERT ? BF_LEFT : BF_RECT;
        // Etched lines are cut to a two-pixel strip at the top or left edge before the edge is
        // drawn.
        if (kind == SS_ETCHEDHORZ)
            r.bottom = r.top + 2;
        if (kind == SS_ETCHEDVERT)
            r.right = r.left + 2;
        DrawEdge(hdc, &r, EDGE_ETCHED, sides);
    } else {
        // Text, icon and bitmap kinds clear with the parent's WM_CTLCOLORSTATIC brush. That call
        // may also set the DC's text colour that DrawTextKind then uses.
        HBRUSH background = ParentColours(hwnd, hdc, WM_CTLCOLORSTATIC);
        FillRect(hdc, &r, background);
        // Icons are centred by kIconSize, not by the icon's own size.
        if (kind == SS_ICON)
            DrawIcon(hdc, (style & SS_CENTERIMAGE) ? (r.right - kIconSize) / 2 : 0,
                     (style & SS_CENTERIMAGE) ? (r.bottom - kIconSize) / 2 : 0, static_cast<HICON>(s.image));
        else if (kind == SS_BITMAP)
            DrawBitmap(hdc, r, static_cast<HBITMAP>(s.image), style & SS_CENTERIMAGE);
        else
            DrawTextKind(hwnd, hdc, r, style);
    }
    // SS_SUNKEN is drawn last, over any kind. The client rect is fetched again because the etched
    // branch may have shrunk r.
    if (style & SS_SUNKEN) {
        GetClientRect(hwnd, &r);
        DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT);
    }
    EndPaint(hwnd, &paint);
}

// Swaps the handle and repaints; the previous handle goes back to the caller.
HANDLE SetImage(HWND hwnd, Static& s, HANDLE image)
{
    HANDLE old = s.image;
    s.image = image;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT Handle(HWND hwnd, Static& s, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE: {
        // An icon static's text names its icon, as a resource ID does on Windows ("#32515").
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lparam);
        // The text after '#' goes through atoi, so a non-numeric name yields ID 0. Names without
        // '#' leave the image null.
        if ((StyleOf(hwnd) & SS_TYPEMASK) == SS_ICON && cs->lpszName && cs->lpszName[0] == '#')
            s.image = LoadIcon(nullptr, static_cast<UINT_PTR>(std::atoi(cs->lpszName + 1)));
        return 0;
    }
    case WM_PAINT:
        Paint(hwnd, s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        // Only a static that notifies takes the mouse; the others let it through to their parent.
        return (StyleOf(hwnd) & SS_NOTIFY) ? DefWindowProc(hwnd, message, wparam, lparam) : HTTRANSPARENT;
    case WM_LBUTTONUP:
        // Without SS_NOTIFY, WM_NCHITTEST answers HTTRANSPARENT, so only notifying statics
        // normally get here.
        if (StyleOf(hwnd) & SS_NOTIFY)
            NotifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_GETDLGCODE:
        // DLGC_STATIC marks the control as one the dialog manager does not give focus to.
        return DLGC_STATIC;
    case WM_SETTEXT: {
        // DefWindowProc stores the text first, so the repaint shows the new text.
        LRESULT done = DefWindowProc(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return done;
    }
    case WM_ENABLE:
        // Repaints to switch between normal text and the engraved grey that ControlText draws when
        // disabled.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // STM_SETICON carries the handle in wparam and STM_SETIMAGE carries it in lparam. Both fill
    // the same slot, and STM_SETIMAGE's image type in wparam is not read.
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetImage(hwnd, s, reinterpret_cast<HANDLE>(wparam)));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(s.image);
    case STM_SETIMAGE:
        return reinterpret_cast<LRESULT>(SetImage(hwnd, s, reinterpret_cast<HANDLE>(lparam)));
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s.image);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Static, Handle>(hwnd, message, wparam, lparam);
}

} // namespace win::user
