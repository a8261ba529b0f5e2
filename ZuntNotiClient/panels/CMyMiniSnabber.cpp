/*
 * A small topmost tool bar of image buttons for capturing from an open browser window, going home
 * and starting a new post, which can be collapsed to a narrow strip. Create reads the stored
 * capture kind, place and width, and builds the buttons. WM_COMMAND goes through Command: home and
 * new post go on to the main window, collapse and expand resize the bar, and all other ids go to
 * OnCaptureCommand, which finds the browser's capture window and sends it WMZ_CAPTURE. The
 * collapse state lives in MiniBarCollapseState() and is shared with whoever reads it. OnDestroy
 * writes the place and width back for the next Create.
 */
#include "CMyMiniSnabber.h"

#include <ZuntNotiClient/ForegroundWatch.h>
#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/EdgeSnap.h>
#include <ZuntNotiClient/window/MainWindowSettings.h>
#include <platform/gdi/Gdi.h>
#include <shared/channels/ZuntChannels.h>
#include <shared/skin/CMyMenu.h>
#include <shared/skin/SkinImage.h>

#include <algorithm>
#include <cstdlib>

using namespace win;

namespace {

// Menu item images: index 0 is for the click-capture item and index 1 for the drag-capture item,
// as OnDrawItem picks them.
constexpr UINT kMenuPngs[2] = {3144, 3145};
constexpr int kMenuBitmapWidth = 17, kMenuBitmapHeight = 16;
constexpr int kMenuTextLeft = 22;

struct Usage {
    UINT command;
    int id;
};
// Maps a command id to a usage counter id. CountUsage counts every matching row, and an id that is
// not listed counts nothing.
constexpr Usage kUsage[] = {{2004, 45}, {2031, 46}, {2032, 47}, {2038, 48}, {2033, 49}, {2035, 50}};

void CountUsage(UINT command)
{
    for (const Usage& u : kUsage)
        if (u.command == command)
            UsageCounters::Count(u.id);
}

} // namespace

CMyMiniSnabber::CMyMiniSnabber()
{
    // Only a stored 1 selects drag capture. Any other value, including the default 0, gives click
    // capture.
    m_capture_type = MainWindowSettings::Read("CaptureType", 0) == 1 ? 1 : 0;
}

CMyMiniSnabber::~CMyMiniSnabber()
{
    if (m_hWnd)
        DestroyWindow();
    // The menu bitmaps belong to the bar and are freed here.
    for (HBITMAP bitmap : m_menu_bitmaps)
        if (bitmap)
            DeleteObject(bitmap);
}

// Each coordinate as a 16-bit two's complement half, so that a place left of or above the
// primary screen comes back as it went.
LONG CMyMiniSnabber::PackPosition(int x, int y)
{
    // Example: (-10, 20) packs as 0xFFF60014, and UnpackPosition sign-extends 0xFFF6 back to -10.
    // Coordinates outside the 16-bit range wrap.
    return static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(x)) << 16) | static_cast<WORD>(y));
}

POINT CMyMiniSnabber::UnpackPosition(DWORD value)
{
    return {static_cast<SHORT>(HIWORD(value)), static_cast<SHORT>(LOWORD(value))};
}

CPngButton* CMyMiniSnabber::ButtonOf(UINT command)
{
    // A linear search by command id; returns null when no button has that id.
    for (CPngButton& b : m_buttons)
        if (b.GetCommandId() == command)
            return &b;
    return nullptr;
}

void CMyMiniSnabber::ShowButton(UINT command, bool shown)
{
    // SW_SHOWNA shows the button without activating the bar.
    if (CPngButton* b = ButtonOf(command); b && b->m_hWnd)
        ShowWindow(b->m_hWnd, shown ? SW_SHOWNA : SW_HIDE);
}

bool CMyMiniSnabber::Create(CMyMainWindow* main)
{
    m_main = main;
    WNDCLASSEX existing;
    if (!GetClassInfoEx(nullptr, kClassName, &existing))
        fw::Wnd::RegisterClass(kClassName, CS_HREDRAW | CS_VREDRAW | CS_OWNDC);
    m_background = panels::LoadPicture(kBackgroundPng);
    // The default place is the bottom-right corner of the work area found for a small rectangle at
    // the origin.
    const RECT work = MainWindowSettings::WorkAreaNear(RECT{0, 0, 10, 10}, MONITOR_DEFAULTTONULL);
    if (!CreateEx(WS_EX_TOOLWINDOW, kClassName, kTitle, WS_POPUP, work.right - kDefaultWidth,
                  work.bottom - kDefaultHeight, kDefaultWidth, kDefaultHeight, nullptr))
        return false;
    SetShapeRegion(false);
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i].CreateButton(m_hWnd, kPlaces[i]);
    m_arrow.CreateButton(m_hWnd, kArrowPlace);
    // Only the capture button that matches the current kind stays visible. Expand is hidden
    // because the bar starts expanded.
    ShowButton(m_capture_type == 0 ? kDragCapture : kClickCapture, false);
    ShowButton(kExpand, false);
    for (int i = 0; i < 2; ++i) {
        panels::Picture picture = panels::LoadPicture(kMenuPngs[i]);
        m_menu_bitmaps[i] = panels::PictureSection(picture.get());
    }
    // Any 32-bit value may be stored, so absence shows as two readings that differ.
    const int stored_position = MainWindowSettings::Read("MiniSnabberPosition", 0);
    // Both readings agree only when a value is stored, and only then does the stored place replace
    // the default.
    if (stored_position == MainWindowSettings::Read("MiniSnabberPosition", 1)) {
        // Kept inside the nearest work area, so that a place from another screen layout (or a
        // top edge above the screen) never leaves the bar out of reach.
        const POINT at = UnpackPosition(static_cast<DWORD>(stored_position));
        // The width the bar will actually take, collapsed or full, is used so the keep-inside test
        // fits the real rectangle.
        const int width = MainWindowSettings::Read("MiniSnabberWidth", kDefaultWidth) < kStoredWatcherWidth
                              ? kCollapsedWidth
                              : kDefaultWidth;
        const RECT wanted{at.x, at.y, at.x + width, at.y + kDefaultHeight};
        const RECT inside =
            MainWindowSettings::KeepInside(wanted, MainWindowSettings::WorkAreaNear(wanted, MONITOR_DEFAULTTONULL));
        SetWindowPos(m_hWnd, nullptr, inside.left, inside.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    }
    MiniBarCollapseState() = kMiniExpanded;
    const int stored_width = MainWindowSettings::Read("MiniSnabberWidth", kDefaultWidth);
    // Only a stored width below kStoredWatcherWidth restores the collapsed state, marked as the
    // member's choice. OnDestroy stores exactly kStoredWatcherWidth for a bar the watcher folded,
    // so such a bar opens expanded.
    if (stored_width < kStoredWatcherWidth) {
        MiniBarCollapseState() = kMiniCollapsedByMember;
        ShowCapturing(false);
        ShowButton(kCollapse, false);
        ShowButton(kExpand, true);
        SetWindowPos(m_hWnd, nullptr, 0, 0, kCollapsedWidth, kDefaultHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        // Rebuilt for the narrow width without a redraw, since the window has not been shown yet.
        SetShapeRegion(false);
    }
    RECT r;
    GetWindowRect(m_hWnd, &r);
    // The tip window is created at the bar's corner and hidden at once; OnExpand shows it later.
    if (m_tip.Show(r.left, r.top, CZuntToolTipWnd::kGuideKind))
        ShowWindow(m_tip.m_hWnd, SW_HIDE);
    // The bar is made topmost last, after its place and size are settled.
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    return true;
}

void CMyMiniSnabber::Show(bool visible)
{
    if (m_hWnd)
        ShowWindow(m_hWnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool CMyMiniSnabber::IsVisible() const { return m_hWnd && IsWindowVisible(m_hWnd); }
// These accessors reach shared state, so other code that reads MiniBarEnabled() or
// MiniBarCollapseState() sees the same values.
void CMyMiniSnabber::SetEnabled(bool enabled) { MiniBarEnabled() = enabled; }
bool CMyMiniSnabber::Enabled() const { return MiniBarEnabled(); }
int CMyMiniSnabber::WatchState() const { return MiniBarCollapseState(); }
void CMyMiniSnabber::SetWatchState(int state) { MiniBarCollapseState() = state; }

// The client rectangle less its top-left and bottom-left pixels.
void CMyMiniSnabber::SetShapeRegion(bool redraw)
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    HRGN region = CreateRectRgn(0, 0, client.right, client.bottom);
    // Example: a 200 by 30 client area loses the pixels at (0,0) and (0,29). After a successful
    // SetWindowRgn, the system owns the region.
    for (int y : {0, static_cast<int>(client.bottom) - 1}) {
        HRGN pixel = CreateRectRgn(0, y, 1, y + 1);
        CombineRgn(region, region, pixel, RGN_DIFF);
        DeleteObject(pixel);
    }
    SetWindowRgn(m_hWnd, region, redraw);
}

void CMyMiniSnabber::ShowCapturing(bool shown)
{
    // Click and drag capture show in turn, so at most one of the two is visible.
    for (UINT id : {kSelection, kBlogAddress, kPageAddress, kNewPost})
        ShowButton(id, shown);
    ShowButton(kClickCapture, shown && m_capture_type == 0);
    ShowButton(kDragCapture, shown && m_capture_type == 1);
    if (m_arrow.m_hWnd)
        ShowWindow(m_arrow.m_hWnd, shown ? SW_SHOWNA : SW_HIDE);
}

void CMyMiniSnabber::Resize(bool collapse)
{
    RECT w;
    GetWindowRect(m_hWnd, &w);
    // The expanded width comes from the background image, or kDefaultWidth when there is no image.
    const int width = collapse ? kCollapsedWidth : (m_background ? static_cast<int>(m_background->GetWidth()) : kDefaultWidth);
    if (w.right - w.left != width) {
        // The right edge stays, but a bar at the left edge collapses towards it.
        const int left = collapse && w.left == 0 ? 0 : static_cast<int>(w.right) - width;
        SetWindowPos(m_hWnd, nullptr, left, w.top, width, w.bottom - w.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The shape and the repaint are redone even when the width did not change.
    SetShapeRegion(true);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CMyMiniSnabber::OnCollapse(LPARAM lparam)
{
    // kFromWatcher in lparam marks the fold as the watcher's; any other value marks it as the
    // member's.
    MiniBarCollapseState() = lparam == kFromWatcher ? kMiniCollapsedByWatcher : kMiniCollapsedByMember;
    ShowButton(kCollapse, false);
    ShowButton(kExpand, true);
    ShowCapturing(false);
    Resize(true);
}

void CMyMiniSnabber::OnExpand(LPARAM lparam)
{
    // With no browser frame open, the bar does not expand. The tip shows at the bar's corner for
    // kTipMs, then OnTimer hides it, and the state stays as it was.
    if (!FindWindow(kBrowserFrameClass, nullptr)) {
        SetTimer(m_hWnd, kTipTimer, kTipMs, nullptr);
        RECT bar;
        GetWindowRect(m_hWnd, &bar);
        m_tip.PlaceAt(bar.left, bar.top);
        if (m_tip.m_hWnd)
            SetWindowPos(m_tip.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return;
    }
    // An expand sent by the watcher leaves the state alone; any other expand marks the bar
    // expanded.
    if (lparam != kFromWatcher)
        MiniBarCollapseState() = kMiniExpanded;
    ShowButton(kCollapse, true);
    ShowButton(kExpand, false);
    ShowCapturing(true);
    Resize(false);
}

// The capture buttons and the menu: true when handled here.
bool CMyMiniSnabber::OnCaptureCommand(UINT id)
{
    // A choice of capture kind is kept even with no browser open; only the capture needs one.
    if (id == kMenuClickCapture || id == kMenuDragCapture) {
        m_capture_type = id == kMenuDragCapture ? 1 : 0;
        MainWindowSettings::Write("CaptureType", m_capture_type);
        ShowButton(kClickCapture, m_capture_type == 0);
        ShowButton(kDragCapture, m_capture_type == 1);
        // The command is posted, not sent, so the chosen capture starts through the normal button
        // path after this command returns.
        PostMessage(m_hWnd, WM_COMMAND, m_capture_type ? kDragCapture : kClickCapture, 0);
        return true;
    }
    HWND browser = FindWindow(kBrowserFrameClass, nullptr);
    HWND capture = browser ? FindCaptureWindow(browser) : nullptr;
    // Returns false with no browser frame or no capture window in it; nothing is sent or counted.
    if (!capture)
        return false;
    // Before capturing, the browser is raised and the notifier window is asked to close its
    // message box.
    SetWindowPos(browser, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (HWND main = FindWindow(zunt::kNotifierWindowClass, nullptr))
        SendMessage(main, WMZ_CLOSEMSGBOX, 0, 0);
    switch (id) {
    case kSelection:
    case kClickCapture:
    case kDragCapture: {
        RECT r{};
        if (CPngButton* b = ButtonOf(id))
            GetWindowRect(b->m_hWnd, &r);
        // The button's screen top-left is packed as PackPosition does, x high and y low. It stays
        // (0,0) if no button has this id.
        const LPARAM at = static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(r.left)) << 16) | static_cast<WORD>(r.top));
        const WPARAM kind = id == kSelection ? zunt::kCaptureSelection : id == kClickCapture ? zunt::kCaptureElement : zunt::kCaptureArea;
        SendMessage(capture, WMZ_CAPTURE, kind, at);
        break;
    }
    case kBlogAddress:
    case kPageAddress:
        SendMessage(capture, WMZ_CAPTURE, id == kBlogAddress ? zunt::kCaptureBlogAddress : zunt::kCaptureAddress, 0);
        break;
    default:
        break;
    }
    // For any other id, true is still returned once a capture window exists, even though nothing
    // was sent.
    CountUsage(id);
    return true;
}

void CMyMiniSnabber::Command(int id, LPARAM lparam)
{
    const UINT command = static_cast<UINT>(id);
    switch (command) {
    case kHome:
        if (m_main)
            SendMessage(m_main->m_hWnd, WM_COMMAND, kHome, 0);
        CountUsage(command);
        return;
    case kNewPost:
        if (m_main) {
            // The login check is sent before the new-post request, and both are synchronous.
            SendMessage(m_main->m_hWnd, WMZ_ISLOGIN, 0, 0);
            SendMessage(m_main->m_hWnd, WMZ_OPENNEWPOST, 0, 0);
        }
        CountUsage(command);
        return;
    case kCollapse:
        OnCollapse(lparam);
        return;
    case kExpand:
        OnExpand(lparam);
        return;
    default:
        OnCaptureCommand(command);
        return;
    }
}

void CMyMiniSnabber::OnWindowPosChanging(WINDOWPOS* pos)
{
    // A pure size change skips the clamping.
    if (pos->flags & SWP_NOMOVE)
        return;
    RECT r;
    GetWindowRect(m_hWnd, &r);
    const int width = (pos->flags & SWP_NOSIZE) ? r.right - r.left : pos->cx;
    const int height = (pos->flags & SWP_NOSIZE) ? r.bottom - r.top : pos->cy;
    const RECT work =
        MainWindowSettings::WorkAreaNear(RECT{pos->x, pos->y, pos->x + width, pos->y + height}, MONITOR_DEFAULTTONULL);
    int x = pos->x, y = pos->y;
    // The left edge is clamped to 0 and the right and bottom edges to the work area; the top is
    // left to EdgeSnap. Example: with work.right 1920 and width 200, x 1800 becomes 1720.
    if (x < 0)
        x = 0;
    if (x + width > work.right)
        x = work.right - width;
    if (y + height > work.bottom)
        y = work.bottom - height;
    POINT at{x, y};
    EdgeSnap::Inside(at, SIZE{width, height}, work, kSnapDistance);
    pos->x = at.x;
    pos->y = at.y;
}

void CMyMiniSnabber::OnEraseBkgnd(HDC hdc)
{
    // Without a background nothing is drawn, and WindowProc still reports the erase as done.
    if (!m_background)
        return;
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int image_width = static_cast<int>(m_background->GetWidth());
    const int height = client.bottom;
    // A client area as wide as the image takes the whole image. Otherwise the image's left part
    // fills all but the last kRightEndWidth pixels, and the image's last kRightEndWidth columns
    // form the right end.
    if (client.right == image_width) {
        panels::DrawPicture(hdc, m_background.get(), 0, 0);
        return;
    }
    panels::DrawPicturePart(hdc, m_background.get(), 0, 0, 0, 0, client.right - kRightEndWidth, height);
    panels::DrawPicturePart(hdc, m_background.get(), client.right - kRightEndWidth, 0, image_width - kRightEndWidth, 0,
                            kRightEndWidth, height);
}

void CMyMiniSnabber::OnDrawItem(DRAWITEMSTRUCT* item)
{
    const bool selected = item->itemState & ODS_SELECTED;
    HBRUSH fill = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    FillRect(item->hDC, &item->rcItem, fill);
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    // Only the drag-capture item uses image 1; every other menu item uses image 0.
    const int index = item->itemID == kMenuDragCapture ? 1 : 0;
    if (HBITMAP bitmap = m_menu_bitmaps[index]) {
        HDC memory = CreateCompatibleDC(item->hDC);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(item->hDC, item->rcItem.left + 2, item->rcItem.top + 2, kMenuBitmapWidth, kMenuBitmapHeight, memory,
                   0, 0, kMenuBitmapWidth, kMenuBitmapHeight, blend);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    const std::string label = CMyMenu::ItemLabel(item);
    RECT r = item->rcItem;
    r.left += kMenuTextLeft;
    SetBkMode(item->hDC, TRANSPARENT);
    DrawText(item->hDC, label.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CMyMiniSnabber::OnTimer(UINT_PTR id)
{
    // The timer fires once: the tip is hidden and the timer killed.
    if (id != kTipTimer)
        return;
    if (m_tip.m_hWnd)
        ShowWindow(m_tip.m_hWnd, SW_HIDE);
    KillTimer(m_hWnd, kTipTimer);
}

void CMyMiniSnabber::OnDestroy()
{
    m_tip.DestroyWindow();
    RECT r;
    GetWindowRect(m_hWnd, &r);
    // A bar the watcher folded starts expanded next time: its place is where it would stand
    // expanded, the right edge kept.
    const bool folded_by_watcher = MiniBarCollapseState() == kMiniCollapsedByWatcher;
    // Example: a watcher-folded bar with right edge 1900 is saved with left 1900-kDefaultWidth. A
    // bar at left 0 keeps 0.
    const int left = folded_by_watcher && r.left != 0 ? static_cast<int>(r.right) - kDefaultWidth : static_cast<int>(r.left);
    MainWindowSettings::Write("MiniSnabberPosition", PackPosition(left, r.top));
    MainWindowSettings::Write("MiniSnabberWidth", MiniBarCollapseState() == kMiniCollapsedByWatcher
                                                      ? kStoredWatcherWidth
                                                      : static_cast<int>(r.right - r.left));
}

LRESULT CMyMiniSnabber::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wparam), lparam);
        return 0;
    case WM_WINDOWPOSCHANGING:
        // Default runs first so the structure is filled, then OnWindowPosChanging adjusts it in
        // place.
        Default(message, wparam, lparam);
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lparam));
        return 0;
    case WM_ERASEBKGND:
        OnEraseBkgnd(reinterpret_cast<HDC>(wparam));
        return TRUE;
    // Painting only validates the area; all drawing happens in OnEraseBkgnd.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(m_hWnd, &paint);
        EndPaint(m_hWnd, &paint);
        return 0;
    }
    case WM_NCHITTEST:
        // Reporting the whole bar as caption lets any point drag it. Buttons are child windows, so
        // they still get their own clicks.
        return HTCAPTION;
    case WM_NCLBUTTONDOWN:
        // Pressing on a watcher-folded bar while a browser is open marks it expanded and tells the
        // notifier window. The break keeps the default drag handling.
        if (MiniBarCollapseState() == kMiniCollapsedByWatcher && FindWindow(kBrowserFrameClass, nullptr)) {
            MiniBarCollapseState() = kMiniExpanded;
            if (HWND main = FindWindow(zunt::kNotifierWindowClass, nullptr))
                SendMessage(main, WMZ_MINISNABBER, 1, 0);
        }
        break;
    case WM_MEASUREITEM:
        // Every owner-drawn menu item gets the same fixed size.
        if (auto item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam); item && item->CtlType == ODT_MENU) {
            item->itemWidth = kMenuItemSize.cx;
            item->itemHeight = kMenuItemSize.cy;
            return TRUE;
        }
        break;
    case WM_DRAWITEM:
        if (auto item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam); item && item->CtlType == ODT_MENU) {
            OnDrawItem(item);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return fw::Wnd::WindowProc(message, wparam, lparam);
}
