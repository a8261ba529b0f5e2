/*
 * Runs the notifier's icon in the notification area from a hidden popup window. Six icons are
 * built from PNG resources at construction; the icon is added when the window is created and
 * removed when it is destroyed. Notify is the only path to Shell_NotifyIcon and records the index
 * shown. A timer cycles the blink frames until kBlinkLengthMs has passed. A right click loads the
 * embedded menu, makes its items owner-drawn and sets their states, and commands chosen in it are
 * posted on to the main window.
 */
#include "CTrayIcon.h"

#include "CMyMainWindow.h"

#include <platform/base/Tick.h>
#include <platform/resources/Resource.h>
#include <platform/user/Menu.h>
#include <shared/skin/CMyMenu.h>
#include <shared/skin/SkinImage.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace win;

namespace {

constexpr const char* kTrayClass = "ZuntTrayIconWnd";

// Menu 129: its first popup the tray menu, its second the mini bar's capture-kind menu.
const MENUTEMPLATEITEM kTrayMenu[] = {
    {MF_POPUP, 0, "PopupMenu"},
    {MF_STRING, CTrayIcon::kMiniBar, "미니스내버"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CTrayIcon::kHelp, "도움말 보기"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CTrayIcon::kSignIn, "로그인"},
    {MF_STRING, CTrayIcon::kSignOut, "로그아웃"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CTrayIcon::kOptions, "환경설정"},
    {MF_STRING, CTrayIcon::kOpen, "알림이 열기"},
    {MF_END, CTrayIcon::kQuit, "끝내기"},
    {MF_POPUP | MF_END, 0, "MiniSnabberPopupMenu1"},
    {MF_STRING, 32791, "찍어서 캡쳐"},
    {MF_END, 32797, "긁어서 캡쳐"},
};
// LoadTrayMenu finds this template again by the same type and id.
WIN_RESOURCE(tray_menu, RT_MENU, MAKEINTRESOURCE(CTrayIcon::kMenuResource), kTrayMenu);

// Copies the pixels into a tightly packed 32-bit ARGB buffer row by row, because the locked Stride
// can exceed width × 4; a 16-pixel row copies 64 bytes. Returns null when the PNG is missing or
// cannot be locked, and that slot of m_icons stays null.
HICON IconFromPng(UINT id)
{
    std::unique_ptr<Gdiplus::Bitmap> bitmap(LoadPngResource(id));
    if (!bitmap)
        return nullptr;
    int width = static_cast<int>(bitmap->GetWidth()), height = static_cast<int>(bitmap->GetHeight());
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return nullptr;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * width], static_cast<const BYTE*>(data.Scan0) + y * data.Stride,
                    static_cast<size_t>(width) * 4);
    bitmap->UnlockBits(&data);
    return CreateIconFromPixels(width, height, pixels.data());
}

// The item count is the resource size divided by the entry size. Returns null when finding,
// loading or locking fails; the caller destroys the returned menu.
HMENU LoadTrayMenu()
{
    HMODULE module = SkinModule();
    HRSRC found = FindResource(module, MAKEINTRESOURCE(CTrayIcon::kMenuResource), RT_MENU);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return nullptr;
    return LoadMenuIndirect(static_cast<const MENUTEMPLATEITEM*>(bytes),
                            SizeofResource(module, found) / sizeof(MENUTEMPLATEITEM));
}

// Sets or clears one state flag of an item, keeping its other flags and its label.
void SetItemFlag(HMENU menu, UINT id, UINT flag, bool on)
{
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    // GetMenuState returns -1 for an id not in the menu, and the item is then left alone.
    if (state == static_cast<UINT>(-1))
        return;
    state = on ? (state | flag) : (state & ~flag);
    ModifyMenu(menu, id, MF_BYCOMMAND | state, id, nullptr);
}

} // namespace

CTrayIcon::CTrayIcon(CMyMainWindow* main) : m_main(main)
{
    for (int i = 0; i < kIcons; ++i)
        m_icons[i] = IconFromPng(kIconPng[i]);
}

CTrayIcon::~CTrayIcon()
{
    for (HICON icon : m_icons)
        if (icon)
            DestroyIcon(icon);
}

// Registers the class only if it is not registered yet, so a second tray window reuses it; the
// window is a zero-sized popup that is never shown.
BOOL CTrayIcon::CreateTrayWindow()
{
    WNDCLASSEX existing;
    if (!GetClassInfoEx(nullptr, kTrayClass, &existing) && !RegisterClass(kTrayClass))
        return FALSE;
    return CreateEx(0, kTrayClass, "ZuntTray", WS_POPUP, 0, 0, 0, 0, nullptr);
}

// NIM_ADD also sets the callback message and, when kTip is non-empty, the tooltip; NIM_MODIFY
// changes only the icon. m_shown tracks the last index added or modified, and a delete leaves it
// unchanged.
BOOL CTrayIcon::Notify(DWORD message, int icon)
{
    NOTIFYICONDATA data;
    data.hWnd = m_hWnd;
    data.uID = kIconId;
    data.uFlags = NIF_ICON;
    data.hIcon = m_icons[icon];
    if (message == NIM_ADD) {
        data.uFlags |= NIF_MESSAGE;
        data.uCallbackMessage = kCallbackMessage;
        std::strncpy(data.szTip, kTip, sizeof data.szTip - 1);
        if (data.szTip[0])
            data.uFlags |= NIF_TIP;
    }
    if (message != NIM_DELETE)
        m_shown = icon;
    return Shell_NotifyIcon(message, &data);
}

int CTrayIcon::OnCreate(CREATESTRUCT*)
{
    Notify(NIM_ADD, 0);
    return 0;
}

void CTrayIcon::OnDestroy()
{
    KillTimer(m_hWnd, kBlinkTimer);
    Notify(NIM_DELETE, 0);
}

void CTrayIcon::SetNormalIcon() { Notify(NIM_MODIFY, 0); }

void CTrayIcon::StartBlink()
{
    m_blink_start = GetTickCount();
    m_blinking = true;
    SetTimer(m_hWnd, kBlinkTimer, kBlinkPeriodMs, nullptr);
}

void CTrayIcon::StopBlink()
{
    KillTimer(m_hWnd, kBlinkTimer);
    m_blinking = false;
    Notify(NIM_MODIFY, 0);
}

void CTrayIcon::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer)
        return;
    // Unsigned subtraction keeps the elapsed time right across a tick wrap. The blink ends on icon
    // 1, a notice waiting, not on the normal icon.
    if (GetTickCount() - m_blink_start > kBlinkLengthMs) {
        KillTimer(m_hWnd, kBlinkTimer);
        m_blinking = false;
        m_frame = 0;
        Notify(NIM_MODIFY, 1);
        return;
    }
    // Frames 2, 3, 4, 5, 4, 3, and again.
    Notify(NIM_MODIFY, (m_frame < 4 ? m_frame : 6 - m_frame) + 2);
    m_frame = (m_frame + 1) % 6;
}

LRESULT CTrayIcon::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Mouse events on the icon arrive here with the mouse message in lparam.
    if (message == kCallbackMessage) {
        OnNotify(lparam);
        return 1;
    }
    if (message == WM_COMMAND) {
        // The main window handles the command; posting it lets TrackPopupMenu return first.
        PostMessage(*m_main, WM_COMMAND, wparam, lparam);
        return Default(message, wparam, lparam);
    }
    return fw::Wnd::WindowProc(message, wparam, lparam);
}

void CTrayIcon::OnNotify(LPARAM mouse_message)
{
    if (mouse_message == WM_LBUTTONDBLCLK)
        m_main->RestoreFromTray();
    else if (mouse_message == WM_RBUTTONUP)
        ShowMenu();
}

void CTrayIcon::ShowMenu()
{
    IMiniBar& mini = m_main->MiniBar();
    // The watch state is held at 2 while the menu is up and restored on every path out, including
    // when no menu loads.
    const int watch = mini.WatchState();
    mini.SetWatchState(2);
    HMENU whole = LoadTrayMenu();
    HMENU popup = whole ? GetSubMenu(whole, 0) : nullptr;
    if (popup) {
        CMyMenu menu;
        menu.Attach(popup);
        // Every non-separator item becomes owner-drawn, keeping its id and its other flags.
        for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
            UINT flags = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
            if (!(flags & MF_SEPARATOR))
                ModifyMenu(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_OWNERDRAW | flags, GetMenuItemID(popup, i),
                           nullptr);
        }
        SetMenuDefaultItem(popup, kOpen, FALSE);
        // When signed in, Sign in is greyed; when signed out, Sign out is greyed.
        SetItemFlag(popup, m_main->SignedIn() ? kSignIn : kSignOut, MF_GRAYED, true);
        SetItemFlag(popup, kMiniBar, MF_CHECKED, mini.Exists() && mini.IsVisible());
        if (m_menu_shown)
            m_menu_shown(popup);
        POINT cursor;
        GetCursorPos(&cursor);
        // Bringing the window to the foreground before tracking and posting WM_NULL after it is
        // the usual way to make a notification-area menu close on a click elsewhere.
        SetForegroundWindow(m_hWnd);
        menu.TrackPopupMenu(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, m_hWnd);
        PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
    if (whole)
        DestroyMenu(whole);
    mini.SetWatchState(watch);
}
