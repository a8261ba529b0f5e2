#pragma once

// The notifier's main window, of class ZuntNotiClientClass: the window the band, the updater and
// the uninstaller find. For now it answers the channel messages from its own small state (signed
// out, no service number) and keeps the scraps it receives for the posting dialogs.

#include "CNotiSocket.h"

#include <platform/framework/Wnd.h>

#include <string>
#include <vector>

class CMyMainWindow : public fw::Wnd {
public:
    // The window and its set-up; FALSE when it cannot be made.
    win::BOOL CreateMainWindow();

    struct Scrap {
        win::ULONG_PTR code = 0;
        win::HWND sender = nullptr;
        std::u16string text;
    };
    // The last scrap of each kind waiting for its dialog (index: the scrap code 1 to 3).
    const Scrap& PendingScrap(win::ULONG_PTR code) const { return m_scraps[code < 4 ? code : 0]; }
    bool SignedIn() const { return m_signed_in; }
    int ConnectionState() const { return m_connection_state; }

    // Connects to the notification server of the settings with the member's ID and password
    // and sends the sign-in: 1 when connected and sent, else 0 (the login panel then shows
    // message 1229). The server's answer arrives later as a packet. A call made while a connect
    // or the sign-in's send waits answers 0 and changes nothing. A sign-out or the window's end
    // while the connect waits ends it: 0, no message, nothing left open or running.
    int ConnectNotiServer(const std::string& member_id, const std::string& password);
    // WMZ_NOTI_SOCKET_CLOSED: the server closed the connection, the reader has stopped and the
    // packets it posted have been taken.
    void OnSocketClosed(win::DWORD error);

    // The login panel's message for a failed connection.
    static constexpr int kConnectFailedMessage = 1229;

    bool NotiConnected() const { return m_connected; }
    // The message the login panel was last asked to show, 0 for none.
    int LoginPanelMessage() const { return m_login_panel_message; }
    // The types of the packets that reached the packet entry, in their order of arrival; their
    // dispatch is still to come.
    const std::vector<win::LONG>& ReceivedPacketTypes() const { return m_received_types; }
    const CNotiSocket& NotiSocket() const { return m_socket; }

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    win::BOOL OnCopyData(win::HWND sender, win::COPYDATASTRUCT* data) override;

private:
    win::LRESULT OnIsLogin(win::WPARAM only_ask);
    // WMZ_PACKET_RECEIVED: the window owns the packet from here and deletes it.
    void OnPacketReceived(CRecvPacket* packet);
    void OnDestroy() override;
    void ResetToLoggedOut();
    // Packets the reader posted that were not taken before the window went.
    void FreeQueuedPackets();

    bool m_signed_in = false;
    win::DWORD m_service_number = 0;
    std::string m_member_id;
    std::string m_password;
    int m_connection_state = 0;
    bool m_mini_bar_shown = true;
    Scrap m_scraps[4];
    bool m_connected = false;
    bool m_box_list_arrived = false;
    int m_reconnect_count = 0;
    int m_login_panel_message = 0;
    std::vector<win::LONG> m_received_types;
    CNotiSocket m_socket{this};
};
