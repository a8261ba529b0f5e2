// What reaches the main window as a request: the commands of its buttons and of the tray menu,
// the registered messages, the scraps and the packets of the notification server.

#include "CMyMainWindow.h"

#include "MainWindowSettings.h"

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CRecvPacket.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <ZuntNotiClient/options/OptionSettings.h>
#include <platform/base/Text.h>
#include <platform/base/Tick.h>
#include <platform/kernel/Process.h>
#include <shared/channels/ScrapPictures.h>
#include <shared/channels/ZuntChannels.h>
#include <shared/skin/SkinImage.h>

#include <cctype>
#include <cstdio>
#include <memory>

using namespace win;

namespace {

// Caption of the disconnect message boxes; it is the same text as the window's title, kTitle.
const char* const kCaption = "준트 알림이";

// Field i of a packet, empty when the packet is short.
const std::string& F(const CRecvPacket& packet, std::size_t i)
{
    // The static empty string outlives every call, so the returned reference stays valid: a packet
    // with fewer fields than asked for yields an empty field and never reads past Fields().
    static const std::string empty;
    return i < packet.Fields().size() ? packet.Field(i) : empty;
}
// Every numeric field of a packet is converted by CRecvPacket::Number, so all handlers read
// numbers the same way.
long Num(const std::string& text) { return CRecvPacket::Number(text); }
// Same guard as F, for the sub-fields of one item: item "7" asked for sub-field 3 yields the
// static empty string.
const std::string& Sub(const CRecvPacket::Item& item, std::size_t i)
{
    static const std::string empty;
    return i < item.size() ? item[i] : empty;
}
// A leading 'G' marks a group; the rest is its number, so callers pass id.substr(1): "G12" is
// group 12, while "12" is box 12.
bool IsGroup(const std::string& id) { return !id.empty() && id[0] == 'G'; }

// The text is cut at 127 characters. A caller's "%%26" becomes a literal "%26", the encoded '&':
// wparam 42 gives "/myzunt/myzunt.do?action=main%26boxID=42", so the nested parameter stays inside
// the one address handed to the sign-in.
std::string Formatted(const char* format, long number)
{
    char text[128];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

void OpenInBrowser(const std::string& address)
{
    ShellExecute(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace

// The messages listed here go straight to their handlers. Anything else is offered to OnWndMsg,
// and what that leaves unanswered goes on to the base class.
LRESULT CMyMainWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    switch (message) {
    case WM_ERASEBKGND:
        return OnEraseBackground(reinterpret_cast<HDC>(wparam));
    case WM_SIZE:
        OnSize(static_cast<UINT>(wparam), LOWORD(static_cast<DWORD_PTR>(lparam)), HIWORD(static_cast<DWORD_PTR>(lparam)));
        return 0;
    case WM_MOVE:
        OnMove();
        return 0;
    case WM_NCHITTEST:
        return OnNcHitTest(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    case WM_LBUTTONDOWN:
        OnLButtonDown(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return 0;
    case WM_WINDOWPOSCHANGING:
        // Default processing runs first, so OnWindowPosChanging adjusts the WINDOWPOS after the
        // default handling, and its changes are what the system applies.
        result = Default(message, wparam, lparam);
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lparam));
        return result;
    case WM_ACTIVATE:
        OnActivate(wparam);
        return Default(message, wparam, lparam);
    case WM_SYSCOMMAND:
        OnSysCommand(wparam, lparam);
        return 0;
    case WM_COMMAND:
        // Only commands that OnCommand answers with TRUE skip Default; the handled commands that
        // answer FALSE still reach it.
        if (OnCommand(LOWORD(static_cast<DWORD_PTR>(wparam)), reinterpret_cast<HWND>(lparam), &result))
            return result;
        return Default(message, wparam, lparam);
    case WM_COPYDATA:
        OnCopyData(reinterpret_cast<HWND>(wparam), reinterpret_cast<COPYDATASTRUCT*>(lparam));
        return 0; // the sender learns nothing from the answer
    default:
        break;
    }
    // Some messages OnWndMsg acts on but returns false for (WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE,
    // WMZ_CLOSEMSGBOX, WMZ_MINISNABBERSHOW), so they still reach the base class after being
    // handled.
    if (OnWndMsg(message, wparam, lparam, &result))
        return result;
    return fw::Wnd::WindowProc(message, wparam, lparam);
}

// Commands: TRUE when handled with *result as the answer.
BOOL CMyMainWindow::OnCommand(UINT id, HWND control, LRESULT* result)
{
    // Loaded on every command, though only the signed-out home button and the help item read it.
    const CServiceEndpoints endpoints = CServiceEndpoints::Load();
    switch (id) {
    // Most cases act and still return FALSE. TRUE comes only from the topmost toggle, quitting,
    // and the home and badge buttons when a member without a box is sent to the create-box form.
    case kOptionsButton:
    case CTrayIcon::kOptions:
        RunOptions();
        return FALSE;
    case kBoardButton: {
        // The setting records the new state: 1 when the board was hidden and is now shown, 0 the
        // other way round.
        const bool shown = m_board->IsVisible();
        m_board->Show(shown ? SW_HIDE : SW_SHOW);
        MainWindowSettings::Write("BoardWindowState", shown ? 0 : 1);
        return FALSE;
    }
    case kMinimise:
        ShowWindow(m_hWnd, SW_MINIMIZE);
        return FALSE;
    case kCloseToTray:
        // Posted rather than handled here, so the close runs through OnSysCommand after the
        // button's click has returned.
        PostMessage(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return FALSE;
    case kTopmostButton:
    case kToggleTopmost:
        // from_button is true only when the command came from the topmost button's own, non-null
        // window. The tray and menu paths (32777) pass false, which ToggleTopmost turns into TRUE
        // for SetCheck.
        ToggleTopmost(control == m_topmost_button.m_hWnd && control);
        *result = 1;
        return TRUE;
    case kHome:
        if (SignedIn()) {
            if (NeedsBox(&SignInDialog())) {
                *result = 0;
                return TRUE;
            }
            OpenWithLogin("/index/index.do");
        } else {
            OpenInBrowser(endpoints.serviceBase + "/index/index.do");
        }
        return FALSE;
    // The first two badges only post WMZ_OPENMYZUNT, so the sign-in and box checks run in
    // OnWndMsg; 2005 counts usage 33 and 2006 counts 34.
    case 2005:
    case 2006:
        UsageCounters::Count(id == 2005 ? 33 : 34);
        PostMessage(m_hWnd, WMZ_OPENMYZUNT, 0, 0);
        return FALSE;
    case 2007:
    case 2008:
    case 2009:
    case 2010:
        if (SignedIn()) {
            if (NeedsBox(&SignInDialog())) {
                *result = 0;
                return TRUE;
            }
            // Badges 2007 to 2010 count usage 35 to 38; for example 2009 gives 35 + 2 = 37.
            UsageCounters::Count(35 + static_cast<int>(id - 2007));
            char path[160];
            // Home name "abc" gives "/abc/today". Anything past 159 characters is cut off.
            std::snprintf(path, sizeof path, "/%s/today", m_home_name.c_str());
            OpenWithLogin(path);
        }
        return FALSE;
    case kTabBoxes:
    case kTabComments:
    case kTabNotice:
        // Each tab counts its own usage number: 39 for boxes, 41 for comments, 43 for the notice.
        UsageCounters::Count(id == kTabBoxes ? 39 : id == kTabComments ? 41 : 43);
        SelectTab(id);
        return FALSE;
    case CTrayIcon::kQuit:
        // The window is destroyed before the quit message is posted, and TRUE keeps WindowProc
        // from passing the command to Default.
        DestroyWindow();
        PostQuitMessage(0);
        *result = 0;
        return TRUE;
    case CTrayIcon::kOpen:
        // A window hidden in the tray is animated from the tray area to its own rectangle and then
        // shown. A minimised one gets SC_RESTORE posted. Either way it is activated.
        if (!IsWindowVisible(m_hWnd)) {
            RECT from, to;
            GetTrayNotifyRect(&from);
            GetWindowRect(m_hWnd, &to);
            DrawAnimatedRects(m_hWnd, IDANI_CAPTION, &from, &to);
            ShowWindow(m_hWnd, SW_SHOW);
        } else if (IsIconic(m_hWnd)) {
            PostMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        Activate();
        return FALSE;
    case CTrayIcon::kSignOut:
        // The sign-out resets the controls first and only then records that the member signed out.
        ResetToLoggedOut();
        SetConnectionState(kSignedOutByMember);
        return FALSE;
    case CTrayIcon::kSignIn:
        RestoreFromTray();
        return FALSE;
    case CTrayIcon::kMiniBar: {
        // Showing and enabling always change together, so WMZ_MINISNABBERSHOW, which checks
        // Enabled(), cannot bring back a bar the member turned off here.
        const bool shown = m_mini_bar->IsVisible();
        m_mini_bar->Show(!shown);
        m_mini_bar->SetEnabled(!shown);
        MainWindowSettings::Write("MiniSnabberState", shown ? 0 : 1);
        return FALSE;
    }
    case CTrayIcon::kHelp:
        OpenInBrowser(endpoints.serviceBase + "/zuntmaster#snabber");
        return FALSE;
    default:
        return FALSE;
    }
}

// m_options_open guards re-entry while the sheet runs. The mini bar's watch state is set to 2 for
// the sheet's lifetime and restored whatever Run answers.
void CMyMainWindow::RunOptions()
{
    // The sheet's loop dispatches the next request (the band's menu posts one per click, the tray
    // and the button send theirs): it shows the sheet that is open instead of one more on top.
    if (m_options_open) {
        m_options_sheet->ShowOpen();
        return;
    }
    m_options_open = true;
    const int watch = m_mini_bar->WatchState();
    m_mini_bar->SetWatchState(2);
    if (m_options_sheet->Run(this)) {
        // Read with the sheet's own defaults, so that a page never shown means what it would show.
        const int board = static_cast<int>(OptionSettings::Read("BoardWindowState"));
        const int topmost = static_cast<int>(OptionSettings::Read("AlwaysOnTop"));
        const int mini = static_cast<int>(OptionSettings::Read("MiniSnabberState"));
        // The board is shown or hidden from the setting only while signed in; signed out, its
        // visibility stays as it was.
        if (SignedIn())
            m_board->Show(board);
        if (((topmost & 1) != 0) != m_always_on_top)
            ToggleTopmost(false);
        // The board toggles itself when it gets the same kToggleTopmost command, and the command
        // is posted only when the board has a window.
        if (((topmost & 2) != 0) != m_board->StaysOnTop() && m_board->Window())
            PostMessage(m_board->Window(), WM_COMMAND, kToggleTopmost, 0);
        m_mini_bar->Show(mini != 0);
        m_mini_bar->SetEnabled(mini != 0);
    }
    m_mini_bar->SetWatchState(watch);
    m_options_open = false;
}

void CMyMainWindow::ToggleTopmost(bool from_button)
{
    m_always_on_top = !m_always_on_top;
    m_topmost_button.SetCheck(m_always_on_top, from_button ? FALSE : TRUE);
    SetWindowPos(m_hWnd, m_always_on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The board's bit 2 is kept as read: a stored 2 becomes 3 when the main window turns topmost,
    // and 1 becomes 0 when it turns back.
    const int kept = MainWindowSettings::Read("AlwaysOnTop", 0) & 2;
    MainWindowSettings::Write("AlwaysOnTop", (m_always_on_top ? 1 : 0) + kept);
}

void CMyMainWindow::SelectTab(UINT tab)
{
    // Exactly one tab button ends up pushed, and exactly one of the three panes ends up shown. The
    // comments and notice panes get NavigateOnce before they are shown.
    for (auto& button : m_tabs)
        button.SetPushed(button.GetCommandId() == tab);
    if (tab == kTabComments)
        m_comments->NavigateOnce();
    if (tab == kTabNotice)
        HtmlDialog(HtmlKind::Notice).NavigateOnce();
    m_boxes->Show(tab == kTabBoxes);
    m_comments->Show(tab == kTabComments);
    HtmlDialog(HtmlKind::Notice).Show(tab == kTabNotice);
}

// A member without a box is offered the create-box form instead of what was asked.
bool CMyMainWindow::NeedsBox(IHtmlDialog* requester)
{
    // A service number of 0 means the member has no box yet. The requester is recorded so that the
    // form's result can be reported back to it in OnZuntInfoSet.
    if (m_service_number != 0)
        return false;
    ShowCreateBoxDialog(requester);
    return true;
}

void CMyMainWindow::ShowCreateBoxDialog(IHtmlDialog* requester)
{
    // The requester is shared with OpenBoxPopupForm, and the last caller wins; RelayAddBoxItem and
    // OnZuntInfoSet report to whichever was recorded last.
    m_box_requester = requester;
    HtmlDialog(HtmlKind::CreateBox).ShowDialog();
}

void CMyMainWindow::OpenWithLogin(const std::string& address)
{
    // Addresses are paths on the service, passed to the sign-in dialog's submission. Signed out,
    // the call does nothing.
    if (SignedIn())
        SignInDialog().SubmitLogin(address);
}

void CMyMainWindow::OpenBoxPopupForm(const std::string& service_id, const std::string& select_name,
                                     IHtmlDialog* requester)
{
    // The requester is recorded even when the selector is not ready and nothing is opened.
    m_box_requester = requester;
    IHtmlDialog& selector = HtmlDialog(HtmlKind::BoxSelector);
    if (!selector.IsReady())
        return;
    // The values are concatenated as given: service "7" and select name "box" give
    // ".../myzunt/box.do?action=popupform&myZuntID=7&returnSelectName=box".
    selector.Navigate(CServiceEndpoints::Load().serviceBase + "/myzunt/box.do?action=popupform&myZuntID=" + service_id +
                      "&returnSelectName=" + select_name);
    selector.Show(true);
}

void CMyMainWindow::RelayAddBoxItem(long box, const std::string& name)
{
    // Without a recorded requester the item is dropped. Otherwise the item is added to the
    // requester, and its window is raised, brought to the foreground and focused.
    if (!m_box_requester)
        return;
    m_box_requester->AddBoxList(box, name);
    if (HWND requester = m_box_requester->Window()) {
        SetWindowPos(requester, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(requester);
        SetFocus(requester);
    }
}

void CMyMainWindow::OnZuntInfoSet(long first, long second, const std::string& text)
{
    if (!m_box_requester)
        return;
    // When the sign-in dialog itself asked, it gets no page call. In every case its start-page
    // flag is cleared and the web sign-in reruns with the stored account.
    if (m_box_requester != &SignInDialog())
        m_box_requester->CallPageSetInfo(first, second, text);
    SignInDialog().ClearStartPageFlag();
    WebLogin(m_member_id, m_password);
}

void CMyMainWindow::WebLogin(const std::string& member, const std::string& password)
{
    // The account is stored before the dialog signs in, so the notification connection that
    // follows uses these values.
    SetStoredAccount(member, password);
    SignInDialog().LoginWithAccount(member, password);
}

LRESULT CMyMainWindow::OnIsLogin(WPARAM only_ask)
{
    // The answer goes back through WMZ_ISLOGIN's result: 1 when the posting dialog is ready,
    // otherwise 0 after the optional restore and the possible clearing of the account.
    if (HtmlDialog(HtmlKind::NewPost).IsReady())
        return 1;
    if (!only_ask)
        RestoreFromTray();
    // The stored account is what a waiting re-sign-in, or the notification sign-in after a web
    // sign-in under way, signs in with: a band asking meanwhile must not take it away, or the
    // connection would sign in with empty entries.
    if (!m_reconnecting && !m_signing_in) {
        m_member_id.clear();
        m_password.clear();
    }
    return 0;
}

// Registered and application messages: true when handled, with *result as the answer.
bool CMyMainWindow::OnWndMsg(UINT message, WPARAM wparam, LPARAM, LRESULT* result)
{
    *result = 0;
    // The size-move messages return false so default handling goes on. When the drag ends, the
    // sizing flags are cleared and the docking is recomputed once.
    if (message == WM_ENTERSIZEMOVE) {
        m_in_size_move = true;
        return false;
    }
    if (message == WM_EXITSIZEMOVE) {
        m_in_size_move = false;
        m_sizing = false;
        UpdateDocking();
        return false;
    }
    // wparam carries the box number for WM_APP + 2 or the post number for WM_APP + 3, opened
    // signed in at the matching page.
    if (message == WM_APP + 2 || message == WM_APP + 3) {
        OpenWithLogin(Formatted(message == WM_APP + 2 ? "/myzunt/myzunt.do?action=main%%26boxID=%ld"
                                                      : "/myzunt/myzunt.do?action=main%%26postID=%ld",
                                static_cast<long>(wparam)));
        return true;
    }
    if (message == WM_APP + 4) {
        // The box named by wparam leaves the board, and its new-mark is cleared in the box panel.
        m_board->RemoveBox(static_cast<long>(wparam));
        m_boxes->SetNewMark(static_cast<long>(wparam), false);
        return true;
    }
    if (message == WM_APP + 5) {
        // The board reports whether it is shown. The check always follows, but the setting is
        // written only while signed in.
        m_board_button.SetCheck(wparam != 0, TRUE);
        if (SignedIn())
            MainWindowSettings::Write("BoardWindowState", static_cast<int>(wparam));
        return true;
    }
    if (message == WMZ_PACKET_RECEIVED) {
        // The message only says a packet may be waiting: the socket keeps what its reader
        // delivered, so a post from another process hands over nothing.
        OnPacketReceived(m_socket.TakePacket());
        return true;
    }
    if (message == WMZ_NOTI_SOCKET_CLOSED) {
        DWORD error = 0;
        // TakeClosed answers true only while a close is waiting, so a repeated or stray message
        // does nothing.
        if (m_socket.TakeClosed(&error))
            OnSocketClosed(error);
        return true;
    }
    if (message == WMZ_OPENNEWPOST) {
        IHtmlDialog& post = HtmlDialog(HtmlKind::NewPost);
        // The posting dialog opens only when it is ready and the member has a box; otherwise the
        // create-box form may appear instead.
        if (post.IsReady() && !NeedsBox(&SignInDialog()))
            post.ShowDialog();
        return true;
    }
    if (message == WMZ_OPENMYZUNT) {
        if (SignedIn() && !NeedsBox(&SignInDialog()))
            OpenWithLogin("/" + m_home_name);
        return true;
    }
    if (message == WMZ_OPENOPTION) {
        RunOptions();
        return true;
    }
    if (message == WMZ_ISLOGIN) {
        *result = OnIsLogin(wparam);
        return true;
    }
    if (message == WMZ_LOGIN) {
        m_login->Login();
        return true;
    }
    if (message == WMZ_UPDATE) {
        RunUpdateCheck();
        return true;
    }
    if (message == WMZ_RELOGIN) {
        m_login->LoginWithSaved();
        return true;
    }
    if (message == WMZ_CLOSEMSGBOX) {
        HtmlDialog(HtmlKind::NewPost).CloseConfirmBox();
        // Returns false after closing both confirm boxes, so the message still reaches the base
        // class.
        HtmlDialog(HtmlKind::ScrapForm).CloseConfirmBox();
        return false;
    }
    if (message == WMZ_GETZUNTID) {
        // Only a signed-in member can lack a box; a signed-out notifier just answers 0.
        if (!SignedIn() || NeedsBox(&SignInDialog()))
            return true;
        *result = m_service_number;
        return true;
    }
    if (message == WMZ_LOGOUT) {
        // A nonzero wparam records a lost connection, otherwise a member's sign-out. The state is
        // set before the reset.
        SetConnectionState(wparam ? kConnectionLost : kSignedOutByMember);
        ResetToLoggedOut();
        return true;
    }
    if (message == WMZ_SHOWALERTMESSAGE) {
        if (SignedIn())
            ShowAlertBanner();
        return true;
    }
    if (message == WMZ_MINISNABBER) {
        // wparam picks which of the two mini bar commands runs.
        m_mini_bar->Command(wparam ? 2037 : 2036, 999);
        return true;
    }
    if (message == WMZ_MINISNABBERSHOW) {
        // A disabled bar ignores this request, and returning false passes the message on.
        if (m_mini_bar->Enabled())
            m_mini_bar->Show(wparam != 0);
        return false;
    }
    return false;
}

void CMyMainWindow::ShowAlertBanner()
{
    IHtmlDialog& post = HtmlDialog(HtmlKind::NewPost);
    post.SetClientSize(700, 750);
    const std::string image = CServiceEndpoints::Load().serviceBase + "/images/main/img_zuntchild.gif";
    const std::string script =
        std::string("if( !document.all.AlertMessage ) document.body.insertAdjacentHTML( 'afterBegin', '") +
        "<table width=654 height=64 border=0 cellpadding=0 cellspacing=1 bgcolor=#CCCCCC id=AlertMessage "
        "style=\"margin:18 10\">" +
        "<tr><td align=center bgcolor=#F9F9F9><table border=0 cellspacing=0 cellpadding=0><tr><td>" + "<img src=" +
        image + " width=50 height=55></td>" +
        "<td width=20></td><td> 죄송해서 어쩌죠? 본 내용은 저작권 법에 의해 보호 받는 내용 입니다. 주소 담기만이 "
        "허용됩니다.<br>" +
        "주소 하단의 타이틀 부분을 수정 하실 수 있습니다. ( <a href=# class=txt_34>저작권 보호 센터</a> )</td>" +
        "</tr></table></td></tr></table>' );";
    // If the script cannot be converted to UTF-16, nothing runs.
    if (auto text = ToUtf16(script))
        post.ExecScript(*text);
}

BOOL CMyMainWindow::OnCopyData(HWND sender, COPYDATASTRUCT* data)
{
    if (!data)
        return FALSE;
    HtmlKind kind;
    // The scrap code picks the dialog: content goes to the scrap form, a blog address to the blog
    // dialog, an address to the posting dialog. Any other code is refused.
    switch (data->dwData) {
    case zunt::kScrapContent:
        kind = HtmlKind::ScrapForm;
        break;
    case zunt::kScrapBlogAddress:
        kind = HtmlKind::Blog;
        break;
    case zunt::kScrapAddress:
        kind = HtmlKind::NewPost;
        break;
    default:
        return FALSE;
    }
    IHtmlDialog& dialog = HtmlDialog(kind);
    // When the dialog is not ready, the window is restored and the scrap dropped. Content scraps
    // skip the box check; the other two kinds need a box.
    if (!dialog.IsReady()) {
        RestoreFromTray();
        return FALSE;
    }
    if (data->dwData != zunt::kScrapContent && NeedsBox(&SignInDialog()))
        return FALSE;
    dialog.ShowDialog();
    // The scrap is indexed by its own code and kept after its script runs, so PendingScrap and
    // OnPostStored can read it later.
    Scrap& scrap = m_scraps[data->dwData];
    scrap.code = data->dwData;
    scrap.sender = sender;
    scrap.text = zunt::ReadScrapText(*data);
    dialog.ExecScript(scrap.text);
    return TRUE;
}

// The band leaves its picture files for the posting page to read; once the page has stored the
// post nothing reads them again. Only files of the temporary folder with the band's names go,
// whatever else a scrap's text names.
void CMyMainWindow::OnPostStored(HtmlKind kind)
{
    // Only the scrap form and the posting dialog map to a code; the blog dialog and the other
    // kinds remove nothing.
    win::ULONG_PTR code = 0;
    if (kind == HtmlKind::ScrapForm)
        code = zunt::kScrapContent;
    else if (kind == HtmlKind::NewPost)
        code = zunt::kScrapAddress;
    if (code)
        zunt::RemoveScrapPictures(m_scraps[code].text);
}

void CMyMainWindow::OnPacketReceived(std::unique_ptr<CRecvPacket> packet)
{
    // An empty hand-over (nothing was waiting) is ignored. The observer sees the type before
    // handling, and the packet lives until this method returns, so the reference p stays valid
    // throughout.
    if (!packet)
        return;
    if (m_packet_observer)
        m_packet_observer(packet->Type());
    const CRecvPacket& p = *packet;
    switch (p.Type()) {
    case noti::NP_LOGIN:
        // A nonzero field 0 is the server's refusal code and signs out with that message. Zero
        // completes the sign-in and then sets the badges from the packet's items.
        if (long code = Num(F(p, 0))) {
            LogoutWithMessage(static_cast<int>(code));
            break;
        }
        OnServerLoginOk(&p, false);
        SetBadges(p, 3);
        break;
    case noti::NP_BOX_LIST:
        m_box_list_arrived = true;
        for (const auto& item : p.Items())
            m_boxes->AddBox(Num(Sub(item, 0)), Num(Sub(item, 2)), Sub(item, 3), Num(Sub(item, 1)), Num(Sub(item, 4)));
        m_boxes->RemoveEmptyTexts();
        break;
    case noti::NP_COUNTER_DELTA:
        m_tray.StartBlink();
        OnCounterDelta(p);
        break;
    case noti::NP_NEW_POST:
        m_tray.StartBlink();
        // Field 2 is the box. Its state goes to 1 in the panel, but the board gets the post only
        // for boxes it already holds.
        m_boxes->SetBoxState(Num(F(p, 2)), 1);
        if (m_board->LookupBox(Num(F(p, 2))))
            m_board->AddItem(Num(F(p, 0)), F(p, 1), Num(F(p, 2)), F(p, 3), Num(F(p, 4)), F(p, 5), F(p, 6), F(p, 7));
        break;
    case noti::NP_BOX_READ:
        // A read notice changes the box state only when it concerns the member's own service
        // number.
        if (Num(F(p, 0)) == m_service_number)
            m_boxes->SetBoxState(Num(F(p, 2)), 0);
        break;
    case noti::NP_GUESTBOOK_POST:
        m_tray.StartBlink();
        if (CPngNumberButton* badge = Badge(0))
            badge->AddNumber(1);
        // A guestbook post goes under the fixed title "방명록" (guestbook) with box 0; fields 3, 5
        // and 6 fill the rest, and field 4 is not read.
        m_board->AddItem(Num(F(p, 0)), F(p, 1), Num(F(p, 2)), "방명록", 0, F(p, 3), F(p, 5), F(p, 6));
        break;
    case noti::NP_BOX_TREE:
        OnBoxTree(p);
        break;
    case noti::NP_BOX_ADDED:
    case noti::NP_BOX_REMOVED:
        OnBoxIdentifier(p, p.Type() == noti::NP_BOX_ADDED);
        break;
    case noti::NP_BOX_RENAMED:
        OnBoxRenamed(p);
        break;
    case noti::NP_LINK_ADDED:
    case noti::NP_LINK_REMOVED:
    case noti::NP_LINK_MOVED:
        OnLinkPackets(p);
        break;
    case noti::NP_UNREAD_LIST:
    case noti::NP_BOX_POST:
        OnUnreadLists(p);
        break;
    case noti::NP_DISCONNECT:
        // The reset runs before the message box, so the notifier is already signed out while
        // ShowMessage waits for the answer. Field 1 carries the reason.
        SetConnectionState(kSignedOutByServer);
        ResetToLoggedOut();
        ShowDisconnectMessage(static_cast<int>(Num(F(p, 1))));
        break;
    case noti::NP_DAY_CHANGE:
        // A day change replaces every badge with the counts in the packet's items.
        SetBadges(p, 2);
        break;
    case noti::NP_UPDATE_NOTICE:
        OnUpdateNotice(p);
        break;
    default:
        break;
    }
}

// Every badge to 0, then each (kind, value) item added to its kind's badge.
void CMyMainWindow::SetBadges(const CRecvPacket& packet, std::size_t)
{
    // All six badges are zeroed first. Items of a kind that Badge rejects are dropped, and
    // repeated kinds add up: items (0,3) and (0,2) leave badge 0 at 5.
    for (auto& badge : m_badges)
        badge.SetNumber(0);
    for (const auto& item : packet.Items())
        if (CPngNumberButton* badge = Badge(static_cast<int>(Num(Sub(item, 0)))))
            badge->AddNumber(static_cast<int>(Num(Sub(item, 1))));
}

void CMyMainWindow::OnCounterDelta(const CRecvPacket& packet)
{
    for (const auto& item : packet.Items()) {
        CPngNumberButton* badge = Badge(static_cast<int>(Num(Sub(item, 0))));
        if (!badge)
            continue;
        const std::string& sign = Sub(item, 1);
        const int value = static_cast<int>(Num(Sub(item, 2)));
        // A one-letter sign of "p" or "P" adds; any other sign, empty included, subtracts. Item
        // ("2","p","4") adds 4 to kind 2, and ("2","m","1") takes 1 away.
        if (sign.size() == 1 && std::tolower(static_cast<unsigned char>(sign[0])) == 'p')
            badge->AddNumber(value);
        else
            badge->SubtractNumber(value);
    }
}

void CMyMainWindow::OnBoxTree(const CRecvPacket& packet)
{
    // The index is the item's position across groups and boxes alike: items "G3" and "7" give
    // group 3 at 0 and box 7 at 1. The top level is sorted after all are placed.
    int index = 0;
    for (const auto& item : packet.Items()) {
        const std::string& id = Sub(item, 0);
        if (IsGroup(id))
            m_boxes->SetGroupEntry(Num(id.substr(1)), Sub(item, 1), index);
        else
            m_boxes->SetBoxEntry(Num(id), Sub(item, 1), index);
        ++index;
    }
    m_boxes->SortTopLevel();
}

void CMyMainWindow::OnBoxIdentifier(const CRecvPacket& packet, bool added)
{
    // Field 1 is the identifier and field 2 the name. Added entries go to position 0. A removed
    // box also leaves the board, while a removed group leaves only the panel.
    const std::string& id = F(packet, 1);
    if (added) {
        if (IsGroup(id))
            m_boxes->SetGroupEntry(Num(id.substr(1)), F(packet, 2), 0);
        else
            m_boxes->SetBoxEntry(Num(id), F(packet, 2), 0);
        return;
    }
    if (IsGroup(id)) {
        m_boxes->RemoveGroup(Num(id.substr(1)));
        return;
    }
    m_boxes->RemoveBox(Num(id), 0);
    m_board->RemoveBox(Num(id));
}

void CMyMainWindow::OnBoxRenamed(const CRecvPacket& p)
{
    const std::string& id = F(p, 1);
    // A rename in the member's own service updates the panel entry only. For another member's box,
    // the entry FindItem returns is passed to AddBox with the new name, and the board's title is
    // changed.
    if (Num(F(p, 0)) == m_service_number) {
        if (IsGroup(id))
            m_boxes->SetGroupEntry(Num(id.substr(1)), F(p, 2), 0);
        else
            m_boxes->SetBoxEntry(Num(id), F(p, 2), 0);
        return;
    }
    if (auto entry = m_boxes->FindItem(Num(id)))
        m_boxes->AddBox(*entry, Num(id), F(p, 2), 0, 0);
    m_board->SetBoxTitle(Num(id), F(p, 2));
}

void CMyMainWindow::OnLinkPackets(const CRecvPacket& p)
{
    // Field 0 tells whether the member's own service made the change.
    const bool mine = Num(F(p, 0)) == m_service_number;
    switch (p.Type()) {
    case noti::NP_LINK_ADDED:
        // An added link to the member's own service goes into the panel. A link another member
        // added to the member's box, with field 2 as the member's number, raises badge kind 2 by
        // one instead.
        if (mine)
            m_boxes->AddBox(Num(F(p, 1)), Num(F(p, 3)), F(p, 4), Num(F(p, 2)), 0);
        else if (Num(F(p, 2)) == m_service_number)
            if (CPngNumberButton* badge = Badge(2))
                badge->AddNumber(1);
        m_boxes->RemoveEmptyTexts();
        break;
    case noti::NP_LINK_REMOVED:
        if (mine) {
            m_boxes->RemoveBox(Num(F(p, 3)), Num(F(p, 1)));
            m_board->RemoveBox(Num(F(p, 3)));
        }
        break;
    case noti::NP_LINK_MOVED:
        if (mine)
            if (auto record = m_boxes->LookupItem(Num(F(p, 3)))) {
                m_boxes->AddBox(Num(F(p, 2)), Num(F(p, 3)), record->title, record->owner, 0);
                m_boxes->RemoveBox(Num(F(p, 3)), Num(F(p, 1)));
            }
        m_boxes->RemoveEmptyTexts();
        break;
    default:
        break;
    }
}

void CMyMainWindow::OnUnreadLists(const CRecvPacket& p)
{
    if (p.Type() == noti::NP_UNREAD_LIST) {
        // Only boxes already in the panel open on the board, with the item's title from sub-field
        // 2 and its number from sub-field 1, and get the new-mark.
        for (const auto& item : p.Items()) {
            const long box = Num(Sub(item, 0));
            if (auto record = m_boxes->GetBoxItem(box)) {
                m_board->OpenNewPost(box, record->owner, Sub(item, 2), Num(Sub(item, 1)));
                m_boxes->SetNewMark(box, true);
            }
        }
        return;
    }
    // A single box post takes its box from field 1, its title from the panel's record and its
    // number from field 3.
    const long box = Num(F(p, 1));
    if (auto record = m_boxes->LookupItem(box)) {
        m_board->OpenNewPost(box, record->owner, record->title, Num(F(p, 3)));
        m_boxes->SetNewMark(box, true);
    }
}

void CMyMainWindow::ShowDisconnectMessage(int reason)
{
    // Reason 1 means a sign-in elsewhere and 4 means the member left the service; any other reason
    // reports that the server ended the connection.
    const char* text = reason == 1   ? "\n다른 곳에서 로그인 했습니다."
                       : reason == 4 ? "\n   준트을 탈퇴하셨습니다."
                                     : "\n 서버에서 접속을 끊었습니다.";
    ShowMessage(text, kCaption);
}

void CMyMainWindow::OnUpdateNotice(const CRecvPacket& p)
{
    // A nonzero field 1 marks an update as pending and starts the update-check timer, and no
    // notice is shown. Otherwise field 2's text goes to the notice box.
    if (Num(F(p, 1))) {
        m_update_pending = true;
        StartTimer(kUpdateCheckTimer);
        return;
    }
    ShowNotice(F(p, 2));
}

// WMZ_UPDATE runs the same check as start-up: the update object is given this window.
void CMyMainWindow::RunUpdateCheck() { CheckUpdate(); }

void CMyMainWindow::CheckUpdate() { m_update->Run(this); }
