#include "CMyMainWindow.h"

#include "NotiMessages.h"

#include <shared/channels/ZuntChannels.h>

using namespace win;

namespace {

constexpr int kSignedOut = 101;
constexpr int kNetworkLost = 103;

} // namespace

BOOL CMyMainWindow::CreateMainWindow()
{
    WNDCLASSEX existing;
    if (!GetClassInfoEx(nullptr, zunt::kNotifierWindowClass, &existing) &&
        !fw::Wnd::RegisterClass(zunt::kNotifierWindowClass, CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW)))
        return FALSE;
    return CreateEx(WS_EX_TOOLWINDOW, zunt::kNotifierWindowClass, "Zunt", WS_POPUP, 0, 0, 1, 1, nullptr);
}

LRESULT CMyMainWindow::OnIsLogin(WPARAM only_ask)
{
    if (m_signed_in)
        return 1;
    m_member_id.clear();
    m_password.clear();
    if (!only_ask) {
        ShowWindow(m_hWnd, SW_SHOW);
        SetForegroundWindow(m_hWnd);
    }
    return 0;
}

LRESULT CMyMainWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WMZ_ISLOGIN)
        return OnIsLogin(wparam);
    if (message == WMZ_GETZUNTID)
        return m_signed_in ? static_cast<LRESULT>(m_service_number) : 0;
    if (message == WMZ_LOGOUT) {
        m_signed_in = false;
        m_connection_state = wparam ? kNetworkLost : kSignedOut;
        return 0;
    }
    if (message == WMZ_MINISNABBERSHOW) {
        m_mini_bar_shown = wparam != 0;
        return 0;
    }
    if (message == WMZ_CLOSEMSGBOX || message == WMZ_OPENNEWPOST || message == WMZ_OPENOPTION ||
        message == WMZ_SHOWALERTMESSAGE || message == WMZ_OPENMYZUNT || message == WMZ_MINISNABBER ||
        message == WMZ_LOGIN || message == WMZ_RELOGIN || message == WMZ_UPDATE || message == WMZ_PACKET_RECEIVED)
        return 0;
    if (message == WM_COPYDATA) {
        OnCopyData(reinterpret_cast<HWND>(wparam), reinterpret_cast<COPYDATASTRUCT*>(lparam));
        return 0; // the sender learns nothing from the answer
    }
    return fw::Wnd::WindowProc(message, wparam, lparam);
}

BOOL CMyMainWindow::OnCopyData(HWND sender, COPYDATASTRUCT* data)
{
    if (!data || data->dwData < zunt::kScrapContent || data->dwData > zunt::kScrapAddress)
        return FALSE;
    Scrap& scrap = m_scraps[data->dwData];
    scrap.code = data->dwData;
    scrap.sender = sender;
    scrap.text = zunt::ReadScrapText(*data);
    return TRUE;
}
