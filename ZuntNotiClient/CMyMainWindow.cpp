#include "CMyMainWindow.h"

#include "NotiMessages.h"

#include <ZuntNotiClient/connection/CRecvPacket.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <platform/base/Errors.h>
#include <shared/channels/ZuntChannels.h>

#include <memory>

using namespace win;

namespace {

constexpr int kSignedOut = 101;
constexpr int kServerSignedOut = 102;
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
        m_connection_state = wparam ? kNetworkLost : kSignedOut;
        ResetToLoggedOut();
        return 0;
    }
    if (message == WMZ_MINISNABBERSHOW) {
        m_mini_bar_shown = wparam != 0;
        return 0;
    }
    if (message == WMZ_CLOSEMSGBOX || message == WMZ_OPENNEWPOST || message == WMZ_OPENOPTION ||
        message == WMZ_SHOWALERTMESSAGE || message == WMZ_OPENMYZUNT || message == WMZ_MINISNABBER ||
        message == WMZ_LOGIN || message == WMZ_RELOGIN || message == WMZ_UPDATE)
        return 0;
    if (message == WMZ_PACKET_RECEIVED) {
        OnPacketReceived(reinterpret_cast<CRecvPacket*>(wparam));
        return 0;
    }
    if (message == WMZ_NOTI_SOCKET_CLOSED) {
        if (m_socket.IsCurrentConnection(lparam))
            OnSocketClosed(static_cast<DWORD>(wparam));
        return 0;
    }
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

int CMyMainWindow::ConnectNotiServer(const std::string& member_id, const std::string& password)
{
    // A sign-in started from a message that the waiting connect let through must not close the
    // socket under it; it fails and leaves everything to the connect under way.
    if (m_socket.IsBlocking())
        return 0;
    m_member_id = member_id;
    m_password = password;
    m_connected = false;
    m_login_panel_message = 0;
    m_connected = m_socket.ConnectServer(CServiceEndpoints::Load().notiServer, member_id, password) != FALSE;
    if (!m_connected) {
        // A connect ended from its own loop (a sign-out, the window's end, the quit) is no
        // failure to report: the member or the program asked for it.
        const bool ended = GetLastError() == WSAEINTR;
        m_socket.Close();
        if (!ended)
            m_login_panel_message = kConnectFailedMessage;
        return 0;
    }
    m_box_list_arrived = false;
    return 1;
}

void CMyMainWindow::OnPacketReceived(CRecvPacket* packet)
{
    std::unique_ptr<CRecvPacket> owned(packet);
    if (owned)
        m_received_types.push_back(owned->Type());
}

// A connection lost while signed in is taken up again by the reconnect; one that ended after
// a sign-out, the member's or the server's, leaves the window signed out.
void CMyMainWindow::OnSocketClosed(DWORD)
{
    m_connected = false;
    if (m_connection_state != kSignedOut && m_connection_state != kServerSignedOut) {
        m_connection_state = kNetworkLost;
        m_reconnect_count = 0;
        return;
    }
    ResetToLoggedOut();
}

void CMyMainWindow::ResetToLoggedOut()
{
    m_socket.Close();
    m_connected = false;
    m_signed_in = false;
}

void CMyMainWindow::OnDestroy()
{
    m_socket.Close();
    FreeQueuedPackets();
}

void CMyMainWindow::FreeQueuedPackets()
{
    MSG msg;
    while (PeekMessage(&msg, m_hWnd, WMZ_PACKET_RECEIVED, WMZ_PACKET_RECEIVED, PM_REMOVE))
        delete reinterpret_cast<CRecvPacket*>(msg.wParam);
}
