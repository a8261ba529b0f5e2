/*
 * Builds the capture guide tip as a popup that owns itself. ShowTip loads the mode's bubble and
 * text pictures inside a GDI+ session, turns them into GDI bitmaps, cuts the window to the
 * bubble's shape and shows it topmost without activating it. OnPaint draws the bubble at the
 * origin and the text at an offset that depends on whether the bubble is above the anchor.
 * CloseGuideTips finds tips by class name and closes them.
 */
#include "CCaptureTipWnd.h"

#include <platform/gdi/Gdi.h>
#include <platform/gdiplus/Bitmap.h>
#include <platform/gdiplus/GdiplusSession.h>
#include <shared/skin/SkinImage.h>

#include <memory>

using namespace win;
namespace G = win::Gdiplus;

namespace zunt {

namespace {

// The tip is centred on the anchor, then shifted 15 pixels right. It ends 3 pixels above the
// anchor, or starts 23 pixels below it.
constexpr int kTipLeftShift = 15;
constexpr int kTipGapAbove = 3;
constexpr int kTipGapBelow = 23;
// In a bubble below the anchor, the text sits 10 pixels lower than in one above it.
constexpr POINT kTextAbove{6, 6};
constexpr POINT kTextBelow{6, 16};

struct TipPictures {
    UINT bubble;
    UINT text;
};

TipPictures PicturesFor(int mode, bool above)
{
    // Mode 2 takes the area pictures. Every other mode takes the ordinary bubble, with picture
    // text for 1 and content text for anything else.
    if (mode == 2)
        return {above ? UINT(kTipAreaBubbleAbove) : UINT(kTipAreaBubbleBelow), UINT(kTipAreaText)};
    return {above ? UINT(kTipBubbleAbove) : UINT(kTipBubbleBelow), mode == 1 ? UINT(kTipPictureText) : UINT(kTipContentText)};
}

HBITMAP ToBitmap(G::Bitmap* picture, SIZE* size)
{
    HBITMAP bitmap = nullptr;
    // Returns null, leaving size untouched, for a missing picture or a failed conversion. The
    // caller then owns the returned bitmap.
    if (!picture || picture->GetHBITMAP(G::Color(0, 0, 0, 0), &bitmap) != G::Ok)
        return nullptr;
    *size = {static_cast<LONG>(picture->GetWidth()), static_cast<LONG>(picture->GetHeight())};
    return bitmap;
}

} // namespace

void CloseGuideTips()
{
    constexpr int kMaxTipsClosed = 64; // a window that ignores WM_CLOSE cannot hold us here
    // Each WM_CLOSE destroys the tip just found, so the next FindWindow turns up another one.
    for (int i = 0; i < kMaxTipsClosed; ++i) {
        HWND tip = FindWindow(kCaptureTipClass, nullptr);
        if (!tip)
            break;
        SendMessage(tip, WM_CLOSE, 0, 0);
    }
    // Only the first window of this class is closed.
    if (HWND notifier_tip = FindWindow("CZuntToolTipWnd_Class", nullptr))
        SendMessage(notifier_tip, WM_CLOSE, 0, 0);
}

RECT CCaptureTipWnd::Placement(int x, int y, int width, int height, bool* above)
{
    *above = y >= kTipBelowLimit;
    RECT rect{};
    rect.left = x - width / 2 + kTipLeftShift;
    rect.right = rect.left + width;
    rect.top = *above ? y - height - kTipGapAbove : y + kTipGapBelow;
    rect.bottom = *above ? y - kTipGapAbove : y + height + kTipGapBelow;
    return rect;
}

bool CCaptureTipWnd::ShowTip(HWND owner, int x, int y, int mode)
{
    // Registration runs once per process. If it fails, atom stays 0 and every later call returns
    // false.
    static const ATOM atom = RegisterClass(kCaptureTipClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                                           LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    if (!atom)
        return false;
    // The unique_ptr frees the object on each failure return until the window exists.
    auto tip = std::unique_ptr<CCaptureTipWnd>(new CCaptureTipWnd);
    tip->m_above = y >= kTipBelowLimit;
    const TipPictures pictures = PicturesFor(mode, tip->m_above);
    HRGN region = nullptr;
    {
        G::GdiplusSession gdiplus;
        if (!gdiplus.Ok())
            return false;
        std::unique_ptr<G::Bitmap> bubble(LoadPngResource(pictures.bubble));
        std::unique_ptr<G::Bitmap> text(LoadPngResource(pictures.text));
        tip->m_bubble = ToBitmap(bubble.get(), &tip->m_bubbleSize);
        tip->m_text = ToBitmap(text.get(), &tip->m_textSize);
        region = CreateRegionFromBitmap(bubble.get());
    }
    // The region is deleted here because no window has taken it yet.
    if (!tip->m_bubble || !tip->m_text) {
        if (region)
            DeleteObject(region);
        return false;
    }
    bool above = true;
    // This recomputes the same above-or-below test as m_above, from the same y.
    const RECT r = Placement(x, y, tip->m_bubbleSize.cx, tip->m_bubbleSize.cy, &above);
    if (!tip->CreateEx(WS_EX_TOOLWINDOW, kCaptureTipClass, "", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       owner)) {
        if (region)
            DeleteObject(region);
        return false;
    }
    // The window takes the region over, so it is not deleted afterwards.
    if (region)
        SetWindowRgn(tip->m_hWnd, region, FALSE);
    SetWindowPos(tip->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // From here PostNcDestroy frees the object once the window is destroyed.
    tip.release(); // the window owns it now
    return true;
}

// Runs from PostNcDestroy, or from the unique_ptr when ShowTip fails.
CCaptureTipWnd::~CCaptureTipWnd()
{
    if (m_bubble)
        DeleteObject(m_bubble);
    if (m_text)
        DeleteObject(m_text);
}

LRESULT CCaptureTipWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // Destroying, not hiding, takes the object with the window, which is what lets the loop in
    // CloseGuideTips move on to the next tip.
    case WM_CLOSE: DestroyWindow(); return 0;
    default: return Wnd::WindowProc(message, wparam, lparam);
    }
}

void CCaptureTipWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    BlendBitmap(dc, m_bubble, m_bubbleSize, {0, 0});
    BlendBitmap(dc, m_text, m_textSize, m_above ? kTextAbove : kTextBelow);
    EndPaint(m_hWnd, &ps);
}

} // namespace zunt
