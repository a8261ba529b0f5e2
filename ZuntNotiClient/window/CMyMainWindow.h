#pragma once

// The notifier's main window, of class ZuntNotiClientClass: the window the band, the updater and
// the uninstaller find, and the owner of everything the notifier shows: the skin buttons and
// badges, the HTML dialogs, the panels, the billboard, the mini bar, the tray icon and the
// notification socket. It runs on the UI thread only.
//
// CMyMainWindow.cpp: creation, skin, layout, moving, docking and destruction.
// CMyMainWindowSignIn.cpp: the sign-in life cycle and the six timers.
// CMyMainWindowDispatch.cpp: commands, registered messages, scraps and packets.

#include "CTrayIcon.h"
#include "NotiPanels.h"

#include <ZuntNotiClient/CNotiSocket.h>
#include <platform/framework/Wnd.h>
#include <platform/gdiplus/Gdiplus.h>
#include <shared/skin/CPngCheckButton.h>
#include <shared/skin/CPngNumberButton.h>
#include <shared/skin/CPngPushButton.h>

class CMyMessageDlg;

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CRecvPacket;

// Connection states, process-wide.
enum : int {
    kNeverConnected = 0,
    kSignedInToServer = 100,
    kSignedOutByMember = 101,
    kSignedOutByServer = 102,
    kConnectionLost = 103,
};
// Network states, process-wide (written by the network-event receiver as well).
enum : int {
    kNetworkIdle = 0,
    kNetworkBack = 200,
    kNetworkLost = 201,
    kNetworkLossActedOn = 202,
};

// The process-wide network state, for the network-event receiver, which has no window of its own.
int ProcessNetworkState();
void SetProcessNetworkState(int state);

// Starts the process-wide state over; the main window's constructor calls it.
void ResetProcessState();
// Whether the network-event subscriptions were stored (start-up sets it).
bool& NetworkEventsSubscribed();

class CMyMainWindow : public fw::Wnd {
public:
    // Skin pictures and their sizes.
    static constexpr win::UINT kSignedInPng = 3104;
    static constexpr win::UINT kSignedOutPng = 3105;
    static constexpr int kMinimumHeight = 185;
    static constexpr int kSnapDistance = 10;
    static constexpr int kSizeEdgeRows = 4;
    static constexpr int kSizeCorner = 10;
    static constexpr int kPanelMarginWidth = 24;
    static constexpr int kPanelMarginHeight = 179;
    static constexpr int kDefaultPosition = 10;
    static constexpr const char* kTitle = "준트 알림이";
    // The program's icon, the main window's and the HTML dialogs' small and big icon.
    static constexpr win::UINT kIconResource = 448;

    enum Command : win::UINT {
        kOptionsButton = 1101,
        kBoardButton = 1102,
        kMinimise = 2001,
        kCloseToTray = 2002,
        kTopmostButton = 2003,
        kHome = 2004,
        kFirstBadge = 2005,
        kLastBadge = 2010,
        kTabBoxes = 2021,
        kTabComments = 2022,
        kTabNotice = 2023,
        kToggleTopmost = 32777,
    };
    enum Timer : win::UINT_PTR {
        kKeepAliveTimer = 1,
        kDayCheckTimer = 2,
        kUpdateCheckTimer = 3,
        kUsageUploadTimer = 4,
        kReconnectTimer = 5,
        kUnreadRequestTimer = 6,
    };
    static constexpr int kMaxReconnects = 3;
    static constexpr int kSignInFailedMessage = 500;
    // The login panel's message for a failed connection.
    static constexpr int kConnectFailedMessage = 1229;

    CMyMainWindow();
    ~CMyMainWindow() override;

    // The window and its set-up; FALSE when it cannot be made.
    win::BOOL CreateMainWindow();
    // Gives a window of the notifier the program's icon (resource 448) as small and big icon.
    static void SetProgramIcon(win::HWND hwnd);

    // The sign-in steps (see CMyMainWindowSignIn.cpp).
    void OnWebLoginDone(const std::string& service_id, bool local_only);
    void OnServerLoginOk(const CRecvPacket* packet, bool local_only);
    void ResetToLoggedOut(bool close_socket = true);
    void LogoutWithMessage(int code);
    void Logout();
    // The server closed the connection, the reader has stopped and the packets it posted have
    // been taken.
    void OnSocketClosed(win::DWORD error);
    // Connects to the notification server of the settings with the member's ID and password
    // and sends the sign-in: 1 when connected and sent, else 0 (the login panel then shows
    // message 1229). The server's answer arrives later as a packet. A call made while a connect
    // or the sign-in's send waits answers 0 and changes nothing. A sign-out or the window's end
    // while the connect waits ends it: 0, no message, nothing left open or running.
    int ConnectNotiServer(const std::string& member_id, const std::string& password);

    void RestoreFromTray();
    void UpdateDocking();
    void Activate();
    // The packet entry: the window owns the packet from here and deletes it.
    void OnPacketReceived(std::unique_ptr<CRecvPacket> packet);
    // Told the type of each packet that reaches the packet entry, before its handling: tests and
    // benchmarks keep what they need of it; the program sets none.
    void SetPacketObserver(std::function<void(win::LONG)> observer) { m_packet_observer = std::move(observer); }

    // Called by the HTML dialogs.
    void OpenBoxPopupForm(const std::string& service_id, const std::string& select_name, IHtmlDialog* requester);
    void RelayAddBoxItem(long box, const std::string& name);
    void OpenWithLogin(const std::string& address);
    void ShowCreateBoxDialog(IHtmlDialog* requester);
    // The create-box form made a box: the form that asked hears of it, and the web sign-in runs
    // again so that the new box counts.
    void OnZuntInfoSet(long first, long second, const std::string& text);
    void WebLogin(const std::string& member, const std::string& password);

    // The update check (ZuntNotiClient/update): at start-up, before every sign-in and after an
    // update notice. GetTextFromUrl gives a page's body, or an empty text on any failure.
    void CheckUpdate();
    static std::string GetTextFromUrl(const std::string& url);

    // Tells the server the member looked at a linked box (type 22, the read notice, or 23, the
    // click on a box marked new): the member's number, the box and "n".
    void SendBoxNotice(win::LONG type, long box);

    // The login panel gives the account it signed in with.
    void SetStoredAccount(const std::string& member, const std::string& password);
    const std::string& StoredMember() const { return m_member_id; }
    const std::string& StoredPassword() const { return m_password; }

    struct Scrap {
        win::ULONG_PTR code = 0;
        win::HWND sender = nullptr;
        std::u16string text;
    };
    // A posting dialog's page stored its post: the pictures of the scrap it ran are taken.
    void OnPostStored(HtmlKind kind);
    // The last scrap of each kind handed to its dialog (index: the scrap code 1 to 3).
    const Scrap& PendingScrap(win::ULONG_PTR code) const { return m_scraps[code < 4 ? code : 0]; }

    // The state others read.
    bool SignedIn() const;
    int ConnectionState() const;
    int NetworkState() const;
    void SetConnectionState(int state);
    void SetNetworkState(int state);
    int ReconnectCount() const { return m_reconnect_count; }
    bool Reconnecting() const { return m_reconnecting; }
    bool NotiConnected() const { return m_connected; }
    win::LONG ServiceNumber() const { return m_service_number; }
    const std::string& HomeName() const { return m_home_name; }
    bool AlwaysOnTop() const { return m_always_on_top; }
    bool UpdatePending() const { return m_update_pending; }
    // The message the login panel was last asked to show, 0 for none.
    int LoginPanelMessage() const { return m_login_panel_message; }
    const CNotiSocket& NotiSocket() const { return m_socket; }
    CNotiSocket& NotiSocket() { return m_socket; }

    // The badge of a counter kind (0 to 6 but 5), or NULL.
    CPngNumberButton* Badge(int kind);
    CPngButton* Button(win::UINT id);
    CTrayIcon& TrayIcon() { return m_tray; }
    IHtmlDialog& SignInDialog() { return *m_html[static_cast<int>(HtmlKind::SignIn)]; }
    IHtmlDialog& HtmlDialog(HtmlKind kind);
    ILoginPanel& LoginPanel() { return *m_login; }
    IBoxPanel& BoxPanel() { return *m_boxes; }
    IBoardWindow& Board() { return *m_board; }
    ICommentPanel& CommentPanel() { return *m_comments; }
    IMiniBar& MiniBar() { return *m_mini_bar; }
    // Timers running now, for tests.
    bool TimerRunning(Timer id) const { return m_timers.count(id) != 0; }
    win::UINT TimerPeriod(Timer id) const;

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
    int OnCreate(win::CREATESTRUCT* create) override;
    void OnDestroy() override;
    void OnTimer(win::UINT_PTR id) override;
    win::BOOL OnCopyData(win::HWND sender, win::COPYDATASTRUCT* data) override;
    // The period of a timer as it is started; tests shorten them.
    virtual win::UINT PeriodFor(Timer id) const;
    // Shows a skinned message box and waits for its answer.
    virtual void ShowMessage(const std::string& text, const std::string& caption);
    // Shows the server's notice in the one notice box: a box already open takes the new text in
    // place of its own, so that the notices of a flood never stack boxes or modal loops.
    virtual void ShowNotice(const std::string& text);

private:
    // Creation and layout (CMyMainWindow.cpp).
    void CreateButtons();
    void CreatePanels();
    void PlaceFromSettings();
    win::BOOL OnEraseBackground(win::HDC hdc);
    void OnSize(win::UINT kind, int width, int height);
    win::LRESULT OnNcHitTest(win::POINT screen);
    void OnLButtonDown(win::POINT client);
    void OnWindowPosChanging(win::WINDOWPOS* pos);
    void OnMove();
    void OnActivate(win::WPARAM state);
    void OnSysCommand(win::WPARAM command, win::LPARAM lparam);
    void SaveWindowRect();
    void ShowSignedInControls(bool shown);

    // Timers (CMyMainWindowSignIn.cpp).
    void StartTimer(Timer id);
    void StopTimer(Timer id);
    void OnDayCheck();
    void OnReconnectTick();
    void OnUnreadRequestTick();
    void SendServicePacket(win::LONG type);
    static std::string TodayText();

    // Dispatch (CMyMainWindowDispatch.cpp).
    win::BOOL OnCommand(win::UINT id, win::HWND control, win::LRESULT* result);
    bool OnWndMsg(win::UINT message, win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result);
    win::LRESULT OnIsLogin(win::WPARAM only_ask);
    void RunOptions();
    void ToggleTopmost(bool from_button);
    void SelectTab(win::UINT tab);
    void ShowAlertBanner();
    bool NeedsBox(IHtmlDialog* requester);
    void ShowDisconnectMessage(int reason);
    void SetBadges(const CRecvPacket& packet, std::size_t items_field);
    void OnCounterDelta(const CRecvPacket& packet);
    void OnBoxTree(const CRecvPacket& packet);
    void OnBoxIdentifier(const CRecvPacket& packet, bool added);
    void OnBoxRenamed(const CRecvPacket& packet);
    void OnLinkPackets(const CRecvPacket& packet);
    void OnUnreadLists(const CRecvPacket& packet);
    void OnUpdateNotice(const CRecvPacket& packet);
    void RunUpdateCheck();
    // Packets the reader posted that were not taken before the window went.
    void FreeQueuedPackets();

    std::string m_last_date;
    std::array<std::unique_ptr<IHtmlDialog>, 8> m_html;
    CPngPushButton m_options{kOptionsButton, 3012};
    CPngCheckButton m_board_button{kBoardButton, 3010, 3009};
    CPngCheckButton m_topmost_button{kTopmostButton, 3022, 3023};
    CPngButton m_home{kHome, 3027};
    CPngButton m_minimise{kMinimise, 3017};
    CPngButton m_close{kCloseToTray, 3011};
    CPngPushButton m_tabs[3] = {{kTabBoxes, 3109}, {kTabComments, 3110}, {kTabNotice, 3111}};
    CPngNumberButton m_badges[6] = {{2005, 3112}, {2006, 3113}, {2007, 3114},
                                    {2008, 3115}, {2009, 3116}, {2010, 3117}};
    CNotiSocket m_socket{this};
    std::string m_member_id;
    std::string m_password;
    std::string m_home_name;
    std::unique_ptr<ILoginPanel> m_login;
    std::unique_ptr<IBoxPanel> m_boxes;
    std::unique_ptr<IBoardWindow> m_board;
    std::unique_ptr<ICommentPanel> m_comments;
    std::unique_ptr<IMiniBar> m_mini_bar;
    std::unique_ptr<IOptionsSheet> m_options_sheet;
    std::unique_ptr<IUpdateCheck> m_update;
    CTrayIcon m_tray{this};
    std::unique_ptr<win::Gdiplus::Bitmap> m_signed_in_image;
    std::unique_ptr<win::Gdiplus::Bitmap> m_signed_out_image;
    win::LONG m_service_number = 0;
    bool m_always_on_top = false;
    bool m_sizing = false;
    bool m_in_size_move = false;
    bool m_options_open = false;
    bool m_board_docked = false;
    int m_dock_flags = 0;
    win::POINT m_dock_offset{};
    win::RECT m_saved_rect{};
    bool m_connected = false;
    bool m_box_list_arrived = false;
    int m_reconnect_count = 0;
    bool m_reconnecting = false;
    bool m_signing_in = false; // from the stored account's setting until the connect takes it
    bool m_update_pending = false;
    CMyMessageDlg* m_notice_box = nullptr; // while ShowNotice's box is open
    int m_login_panel_message = 0;
    IHtmlDialog* m_box_requester = nullptr;
    Scrap m_scraps[4];
    std::map<win::UINT_PTR, win::UINT> m_timers;
    std::function<void(win::LONG)> m_packet_observer;
};
