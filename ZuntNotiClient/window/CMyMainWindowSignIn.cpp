// The sign-in life cycle of the main window: web sign-in done, server sign-in, sign-out, the
// lost connection and its reconnection, and the six timers.

#include "CMyMainWindow.h"

#include "MainWindowSettings.h"

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CMisc.h>
#include <ZuntNotiClient/connection/CRecvPacket.h>
#include <ZuntNotiClient/connection/CSendPacket.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <platform/base/Errors.h>
#include <platform/base/Tick.h>
#include <shared/channels/ZuntChannels.h>
#include <shared/skin/CMyMessageDlg.h>
#include <shared/skin/SkinImage.h>

#include <ctime>

using namespace win;

namespace {

// Process-wide, as the network-event receiver writes the network state too.
int g_connection_state = kNeverConnected;
// Both process-wide states start at these values and return to them only through
// ResetProcessState; the connection state moves between kSignedInToServer, kConnectionLost and the
// signed-out values compared or set below.
int g_network_state = kNetworkIdle;

// Periods in milliseconds. The keep-alive fires every 10 to 15 minutes (600000 plus up to 299999
// of jitter). The day check and the usage upload fire hourly, a reconnect attempt every 1 to 2
// minutes, and the unread request every 200 ms until the box list is in.
constexpr UINT kKeepAliveBaseMs = 600000;
constexpr UINT kKeepAliveJitterMs = 300000;
constexpr UINT kDayCheckMs = 3600000;
// The update check has no base period: the whole period is the tick modulo this, so it fires once
// within the first minute, and OnTimer stops it on that first firing.
constexpr UINT kUpdateJitterMs = 60000;
constexpr UINT kUsageUploadMs = 3600000;
constexpr UINT kReconnectBaseMs = 60000;
constexpr UINT kReconnectJitterMs = 60000;
constexpr UINT kUnreadRequestMs = 200;

const char* const kClosedText = "\n연결이 종료되었습니다";
const char* const kClosedCaption = "준트스내버";
const char* const kNoticeCaption = "준트 알림이";

// Posts the sign-in notice to every capture window among the children of every top-level window.
void PostLoginSuccessToCaptureWindows()
{
    // Both callbacks return TRUE, so the walk never stops early and every matching child under
    // every top-level window gets the message.
    EnumWindows(
        [](HWND top, LPARAM) -> BOOL {
            EnumChildWindows(
                top,
                [](HWND child, LPARAM) -> BOOL {
                    char name[64] = {};
                    // GetClassName truncates to 63 characters plus the terminator, so only class
                    // names that fit can match.
                    if (GetClassName(child, name, sizeof name) && std::string(name) == zunt::kCaptureWindowClass)
                        PostMessage(child, WMZ_LOGINSUCCESS, 0, 0);
                    return TRUE;
                },
                0);
            return TRUE;
        },
        0);
}

} // namespace

// Puts both process-wide states back to the values they have at program start.
void ResetProcessState()
{
    g_connection_state = kNeverConnected;
    g_network_state = kNetworkIdle;
}

// A function-local static, so the flag exists at its first use from any caller; callers write it
// through the returned reference, and OnSocketClosed reads it.
bool& NetworkEventsSubscribed()
{
    static bool subscribed = false;
    return subscribed;
}

// The state lives in the process-wide variable rather than in the window, so these accessors and
// the free functions below share one value.
int CMyMainWindow::ConnectionState() const { return g_connection_state; }
void CMyMainWindow::SetConnectionState(int state) { g_connection_state = state; }
int ProcessNetworkState() { return g_network_state; }
void SetProcessNetworkState(int state) { g_network_state = state; }

int CMyMainWindow::NetworkState() const { return g_network_state; }
void CMyMainWindow::SetNetworkState(int state) { g_network_state = state; }

// Signed in means the sign-in HTML dialog reports ready, not that the notice socket is connected.
bool CMyMainWindow::SignedIn() const { return m_html[static_cast<int>(HtmlKind::SignIn)]->IsReady(); }

// Keeps the account for the server sign-in that OnWebLoginDone starts, and marks a sign-in under
// way until OnWebLoginDone or ResetToLoggedOut clears the mark.
void CMyMainWindow::SetStoredAccount(const std::string& member, const std::string& password)
{
    m_member_id = member;
    m_password = password;
    m_signing_in = true;
}

// Runs once the web sign-in is through: it points each HTML dialog at its page for this service
// id, and then, unless local_only is set, signs in to the notice server with the account kept by
// SetStoredAccount. With service id 42, NewPost starts at the base followed by
// /boxitem/post.do?...&_zuntID=42.
void CMyMainWindow::OnWebLoginDone(const std::string& service_id, bool local_only)
{
    const std::string base = CServiceEndpoints::Load().serviceBase;
    HtmlDialog(HtmlKind::NewPost)
        .SetStartAddress(base + "/boxitem/post.do?action=createForm&_boxID=0&mode=zs&_zuntID=" + service_id);
    HtmlDialog(HtmlKind::ScrapForm)
        .SetStartAddress(base + "/boxitem/post.do?action=createZSScrapForm&_boxID=0&mode=zs&_zuntID=" + service_id);
    // Two slashes, as the service has always been given this address.
    HtmlDialog(HtmlKind::Blog).SetStartAddress(base + "//boxitem/rss.do?action=createZSForm&_boxID=0&_zuntID=" + service_id);
    HtmlDialog(HtmlKind::Comments).SetStartAddress(base + "/boxitem/comment.do?action=traceByRC&_zuntID=" + service_id);
    HtmlDialog(HtmlKind::Notice).SetStartAddress(base + "/jsp/backoffice/snabberNotice.jsp");
    HtmlDialog(HtmlKind::CreateBox).SetStartAddress(base + "/myzunt/myzunt.do?action=joinform&snabber=true");
    // Only these five dialogs get the start-page flag; BoxSelector is flagged though its address
    // is not set here, and Comments and Notice are not flagged.
    for (HtmlKind kind : {HtmlKind::NewPost, HtmlKind::ScrapForm, HtmlKind::Blog, HtmlKind::BoxSelector,
                          HtmlKind::CreateBox})
        HtmlDialog(kind).SetStartPageFlag();
    // The sign-in mark ends here whether or not the server connect that follows succeeds.
    m_signing_in = false;
    if (!local_only)
        ConnectNotiServer(m_member_id, m_password);
}

// Returns 1 when the socket connected and 0 otherwise, including when another connect is already
// blocking. A failure other than WSAEINTR also shows kConnectFailedMessage on the login panel.
int CMyMainWindow::ConnectNotiServer(const std::string& member_id, const std::string& password)
{
    // A sign-in started from a message that the waiting connect let through must not close the
    // socket under it; it fails and leaves everything to the connect under way.
    if (m_socket.IsBlocking())
        return 0;
    m_member_id = member_id;
    m_password = password;
    // m_connected stays false for the whole blocking connect, so code run from messages pumped
    // during it sees no connection.
    m_connected = false;
    m_login_panel_message = 0;
    m_connected = m_socket.ConnectServer(CServiceEndpoints::Load().notiServer, member_id, password) != FALSE;
    if (!m_connected) {
        // A connect ended from its own loop (a sign-out, the window's end, the quit) is no
        // failure to report: the member or the program asked for it.
        const bool ended = GetLastError() == WSAEINTR;
        m_socket.Close();
        if (!ended) {
            m_login_panel_message = kConnectFailedMessage;
            m_login->ShowLoginError(kConnectFailedMessage);
        }
        return 0;
    }
    // The box list has to arrive again for this connection before OnUnreadRequestTick sends
    // anything.
    m_box_list_arrived = false;
    return 1;
}

// Switches the window to its signed-in look. For a real server sign-in it then reads the service
// number from field 1 and starts the session: it requests the box tree, starts unread polling, the
// keep-alive and the day check, and ends any reconnect.
void CMyMainWindow::OnServerLoginOk(const CRecvPacket* packet, bool local_only)
{
    m_login->ResetPassword();
    m_login->Show(false);
    m_boxes->Show(true);
    // BoardWindowState defaults to 1, so the board shows unless 0 was saved.
    if (MainWindowSettings::Read("BoardWindowState", 1))
        m_board->Show(SW_SHOW);
    UpdateDocking();
    ShowSignedInControls(true);
    SelectTab(kTabBoxes);
    InvalidateRect(m_hWnd, nullptr, TRUE);
    // A local-only sign-in, or one with no packet, has no server session: the number is zeroed,
    // the icon and every badge are reset, and no timer starts.
    if (local_only || !packet) {
        m_service_number = 0;
        m_tray.SetNormalIcon();
        for (auto& badge : m_badges)
            badge.SetNumber(0);
        return;
    }
    // Field 1 is optional; with fewer fields the number is read from an empty string. For
    // "1234;Home" the number comes from the whole field and m_home_name becomes "Home". Without a
    // semicolon, m_home_name keeps its previous value.
    const std::string& field = packet->Fields().size() > 1 ? packet->Field(1) : std::string();
    m_service_number = CRecvPacket::Number(field);
    if (auto semicolon = field.find(';'); semicolon != std::string::npos)
        m_home_name = field.substr(semicolon + 1);
    SendServicePacket(noti::NP_BOX_TREE);
    // Polls every 200 ms but sends only once the box list has arrived, so the unread list follows
    // the box tree.
    StartTimer(kUnreadRequestTimer);
    // The day check compares against this date, so a change is noticed at the first hourly tick
    // after local midnight.
    m_last_date = TodayText();
    StartTimer(kKeepAliveTimer);
    StartTimer(kDayCheckTimer);
    // A sign-in reached through a reconnect attempt ends the attempts, and the count restarts so a
    // later loss gets the full set.
    StopTimer(kReconnectTimer);
    m_reconnect_count = 0;
    g_connection_state = kSignedInToServer;
    m_tray.SetNormalIcon();
    PostLoginSuccessToCaptureWindows();
}

// Returns the window to its signed-out look. With close_socket false, the socket and m_connected
// are left as they are. The reconnect and update timers are not stopped here, which lets the
// reconnect tick call this from inside its own run.
void CMyMainWindow::ResetToLoggedOut(bool close_socket)
{
    m_signing_in = false;
    UsageCounters::CountSettings();
    StopTimer(kKeepAliveTimer);
    StopTimer(kDayCheckTimer);
    if (close_socket) {
        m_socket.Close();
        m_connected = false;
    }
    CMisc::WebLogout();
    m_login_panel_message = 0;
    m_login->ShowLoginError(0);
    m_boxes->Clear();
    m_board->ClearBoxes();
    // Only these four dialogs are reset; Blog, Comments and BoxSelector keep their pages.
    for (HtmlKind kind : {HtmlKind::NewPost, HtmlKind::ScrapForm, HtmlKind::CreateBox, HtmlKind::SignIn})
        HtmlDialog(kind).Reset();
    m_boxes->Show(false);
    m_board->Show(SW_HIDE);
    m_comments->Show(false);
    HtmlDialog(HtmlKind::Notice).Show(false);
    ShowSignedInControls(false);
    m_login->Show(true);
    InvalidateRect(m_hWnd, nullptr, TRUE);
    m_tray.StopBlink();
}

void CMyMainWindow::LogoutWithMessage(int code)
{
    m_login_panel_message = code;
    m_login->ShowLoginError(code);
    ResetToLoggedOut();
    // Set after the reset, this marks the sign-out as the server's, so a socket close that follows
    // leaves the window signed out instead of starting a reconnect.
    g_connection_state = kSignedOutByServer;
}

// A failed sign-in page while the reconnect timer runs is one of its attempts failing: the
// member hears of it only when the attempts are over, not once per attempt.
void CMyMainWindow::Logout()
{
    if (!m_reconnecting) {
        m_login_panel_message = kSignInFailedMessage;
        m_login->ShowLoginError(kSignInFailedMessage);
    }
    ResetToLoggedOut();
}

// A connection lost while signed in is taken up again by the reconnect; one that ended after
// a sign-out, the member's or the server's, leaves the window signed out.
void CMyMainWindow::OnSocketClosed(DWORD error)
{
    // m_connected drops first, whichever path follows.
    m_connected = false;
    // While the network itself is reported lost, this close starts no reset and no reconnect here.
    if (NetworkEventsSubscribed() && g_network_state == kNetworkLost)
        return;
    // Every state except the two signed-out ones is treated as a lost connection: the count
    // restarts and the reconnect timer runs, and its first tick switches the window to the
    // signed-out look.
    if (g_connection_state != kSignedOutByMember && g_connection_state != kSignedOutByServer) {
        g_connection_state = kConnectionLost;
        m_reconnect_count = 0;
        StartTimer(kReconnectTimer);
        return;
    }
    ResetToLoggedOut();
    // Error 0 is a plain close and shows no message.
    if (error)
        ShowMessage(kClosedText, kClosedCaption);
}

void CMyMainWindow::ShowMessage(const std::string& text, const std::string& caption)
{
    CMyMessageDlg box(this, text, caption, 0, 2, true);
    box.DoModal();
}

// Allows only one notice box at a time: while the first box's modal loop runs, further notices
// replace its text instead of stacking. m_notice_box points at the stack object only for the
// length of DoModal.
void CMyMainWindow::ShowNotice(const std::string& text)
{
    if (m_notice_box) {
        m_notice_box->ReplaceMessage(text);
        return;
    }
    CMyMessageDlg box(this, text, kNoticeCaption, 0, 2, true);
    m_notice_box = &box;
    box.DoModal();
    m_notice_box = nullptr;
}

// Jitter comes from the tick count at the call, so each start draws a new period. At tick 1234567,
// the keep-alive gets 600000 + 1234567 % 300000 = 634567 ms. An unknown id gives 0.
UINT CMyMainWindow::PeriodFor(Timer id) const
{
    const DWORD tick = GetTickCount();
    switch (id) {
    case kKeepAliveTimer:
        return kKeepAliveBaseMs + tick % kKeepAliveJitterMs;
    case kDayCheckTimer:
        return kDayCheckMs;
    case kUpdateCheckTimer:
        return tick % kUpdateJitterMs;
    case kUsageUploadTimer:
        return kUsageUploadMs;
    case kReconnectTimer:
        return kReconnectBaseMs + tick % kReconnectJitterMs;
    case kUnreadRequestTimer:
        return kUnreadRequestMs;
    }
    return 0;
}

// Returns 0 when the timer is not running; the map holds the period of each running timer.
UINT CMyMainWindow::TimerPeriod(Timer id) const
{
    auto it = m_timers.find(id);
    return it == m_timers.end() ? 0 : it->second;
}

// Restarting a running id draws a new period, because SetTimer with the same window and id resets
// that timer. m_reconnecting follows the reconnect timer, and Logout reads it.
void CMyMainWindow::StartTimer(Timer id)
{
    const UINT period = PeriodFor(id);
    m_timers[id] = period;
    if (id == kReconnectTimer)
        m_reconnecting = true;
    SetTimer(m_hWnd, id, period, nullptr);
}

void CMyMainWindow::StopTimer(Timer id)
{
    m_timers.erase(id);
    if (id == kReconnectTimer)
        m_reconnecting = false;
    // The map and the flag are updated even without a window handle; only KillTimer needs one.
    if (m_hWnd)
        KillTimer(m_hWnd, id);
}

void CMyMainWindow::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kKeepAliveTimer:
        SendServicePacket(noti::NP_KEEPALIVE);
        break;
    case kDayCheckTimer:
        OnDayCheck();
        break;
    // The update check runs once per start: the timer is stopped before the check runs.
    case kUpdateCheckTimer:
        StopTimer(kUpdateCheckTimer);
        m_update_pending = false;
        RunUpdateCheck();
        break;
    case kUsageUploadTimer:
        UsageCounters::Upload();
        break;
    case kReconnectTimer:
        OnReconnectTick();
        break;
    case kUnreadRequestTimer:
        OnUnreadRequestTick();
        break;
    default:
        break;
    }
}

// Compares YYYYMMDD strings. On the first tick with a new local date, it sends NP_DAY_CHANGE once
// and keeps the new date.
void CMyMainWindow::OnDayCheck()
{
    std::string today = TodayText();
    if (today == m_last_date)
        return;
    SendServicePacket(noti::NP_DAY_CHANGE);
    m_last_date = today;
}

// The first tick switches to the signed-out look; then up to three re-sign-ins, one per tick.
void CMyMainWindow::OnReconnectTick()
{
    // Count 0 marks the first tick after the loss. Ticks 1 to kMaxReconnects each send one
    // WMZ_RELOGIN, which is handled before SendMessage returns; the next tick stops the timer.
    // With a limit of 3, the fourth tick ends the attempts.
    if (m_reconnect_count == 0)
        ResetToLoggedOut();
    if (m_reconnect_count == kMaxReconnects) {
        StopTimer(kReconnectTimer);
        m_reconnect_count = 0;
        return;
    }
    ++m_reconnect_count;
    SendMessage(m_hWnd, WMZ_RELOGIN, 0, 0);
}

void CMyMainWindow::OnUnreadRequestTick()
{
    // Keeps polling until the box list has arrived, then sends the request once and stops.
    if (!m_box_list_arrived)
        return;
    SendServicePacket(noti::NP_UNREAD_LIST);
    StopTimer(kUnreadRequestTimer);
}

// Every service packet begins with the service number from the server sign-in, which is 0 after a
// local-only sign-in.
void CMyMainWindow::SendServicePacket(LONG type)
{
    CSendPacket packet(type);
    packet.AddNumber(m_service_number);
    m_socket.SendPacket(packet);
}

void CMyMainWindow::SendBoxNotice(LONG type, long box)
{
    CSendPacket packet(type);
    packet.AddNumber(m_service_number);
    packet.AddNumber(static_cast<LONG>(box));
    // Fields in order: the service number, the box number, then the string "n".
    packet.AddString("n");
    m_socket.SendPacket(packet);
}

// The local date as eight digits, year then month then day, so two calls on the same local day
// give equal strings; the 16-byte buffer holds the nine bytes needed.
std::string CMyMainWindow::TodayText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}
