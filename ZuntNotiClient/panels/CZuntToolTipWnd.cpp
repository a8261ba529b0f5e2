/*
 * Builds and places the guide tip balloon. Show registers the class if it is missing and sizes the
 * balloon from the above picture, or 85 x 46 when that picture fails to load. It then places the
 * balloon with Placement, creates the popup and loads the pictures for the chosen side. PlaceAt
 * repeats the placement and reloads the pictures only when the side changes. LoadPictures owns the
 * two bitmaps that FreeBitmaps releases and cuts the window to the balloon's shape.
 */
#include "CZuntToolTipWnd.h"

#include <ZuntNotiClient/window/MainWindowSettings.h>
#include <platform/gdi/Gdi.h>
#include <shared/skin/SkinImage.h>

#include <algorithm>

using namespace win;

namespace {

RECT WorkAreaAt(POINT at)
{
    // A one-pixel rect at the point lets the work-area lookup choose the monitor nearest to it.
    return MainWindowSettings::WorkAreaNear(RECT{at.x, at.y, at.x + 1, at.y + 1}, MONITOR_DEFAULTTONEAREST);
}

} // namespace

CZuntToolTipWnd::~CZuntToolTipWnd()
{
    if (m_hWnd)
        DestroyWindow();
    FreeBitmaps();
}

void CZuntToolTipWnd::FreeBitmaps()
{
    if (m_balloon)
        DeleteObject(m_balloon);
    if (m_text)
        DeleteObject(m_text);
    m_balloon = m_text = nullptr;
}

RECT CZuntToolTipWnd::Placement(int x, int y, SIZE balloon, const RECT& work, bool* above)
{
    // One threshold for both: the balloon goes above exactly when its top would still be inside.
    *above = y - balloon.cy - kGapAbove >= work.top;
    RECT r;
    // Example, anchor (200, 300) with an 85 x 46 balloon: it goes above; left = 200 - 42 + 15 =
    // 173, top = 300 - 46 - 3 = 251.
    r.left = x - balloon.cx / 2 + kTailShift;
    r.top = *above ? y - balloon.cy - kGapAbove : y + kGapBelow;
    // The max keeps the clamp range valid when the balloon is larger than the area, and it then
    // sits at the left or top edge; anchor (5, 300) gives left -22, clamped to 0.
    r.left = std::clamp(r.left, work.left, std::max(work.left, work.right - balloon.cx));
    r.top = std::clamp(r.top, work.top, std::max(work.top, work.bottom - balloon.cy));
    r.right = r.left + balloon.cx;
    r.bottom = r.top + balloon.cy;
    return r;
}

void CZuntToolTipWnd::LoadPictures()
{
    FreeBitmaps();
    // The balloon picture follows the side in m_above: kAbovePng above, kBelowPng below.
    panels::Picture balloon = panels::LoadPicture(m_above ? kAbovePng : kBelowPng);
    panels::Picture text = panels::LoadPicture(kTextPng);
    m_balloon = panels::PictureSection(balloon.get());
    m_text = panels::PictureSection(text.get());
    m_balloon_size = panels::PictureSize(balloon.get());
    m_text_size = panels::PictureSize(text.get());
    // The region can only be set once the window exists; it cuts the window to the balloon's
    // shape.
    if (m_hWnd)
        if (HRGN region = CreateRegionFromBitmap(balloon.get()))
            SetWindowRgn(m_hWnd, region, TRUE);
}

BOOL CZuntToolTipWnd::Show(int x, int y, int kind)
{
    WNDCLASSEX existing;
    if (!GetClassInfoEx(nullptr, kClassName, &existing))
        fw::Wnd::RegisterClass(kClassName, CS_HREDRAW | CS_VREDRAW | CS_OWNDC);
    // Any kind other than kGuideKind only registers the class and returns FALSE.
    if (kind != kGuideKind)
        return FALSE;
    panels::Picture probe = panels::LoadPicture(kAbovePng);
    const SIZE size = probe ? panels::PictureSize(probe.get()) : SIZE{85, 46};
    // Placement also sets m_above, which LoadPictures reads next.
    const RECT r = Placement(x, y, size, WorkAreaAt({x, y}), &m_above);
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, kTitle, WS_POPUP, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, nullptr))
        return FALSE;
    // The pictures are loaded after CreateEx, so the window region can be applied.
    LoadPictures();
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return TRUE;
}

void CZuntToolTipWnd::PlaceAt(int x, int y)
{
    if (!m_hWnd)
        return;
    const bool was_above = m_above;
    const RECT r = Placement(x, y, m_balloon_size, WorkAreaAt({x, y}), &m_above);
    // The pictures are reloaded only when the balloon changes side.
    if (was_above != m_above)
        LoadPictures();
    SetWindowPos(m_hWnd, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CZuntToolTipWnd::OnPaint()
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(m_hWnd, &paint);
    // The balloon is drawn first, then the text over it, offset by the side it is on.
    BlendBitmap(hdc, m_balloon, m_balloon_size, {0, 0});
    BlendBitmap(hdc, m_text, m_text_size, m_above ? kTextAbove : kTextBelow);
    EndPaint(m_hWnd, &paint);
}

LRESULT CZuntToolTipWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    // WM_CLOSE is swallowed, so the band's close leaves the tip as it is.
    case WM_CLOSE:
        return 0;
    case WM_MOUSEACTIVATE:
        // A click never activates the tip.
        return MA_NOACTIVATE;
    default:
        return fw::Wnd::WindowProc(message, wparam, lparam);
    }
}
