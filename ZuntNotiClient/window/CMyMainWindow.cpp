#include "CMyMainWindow.h"

#include "EdgeSnap.h"
#include "MainWindowSettings.h"
#include "NotiStandIns.h"

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/CRecvPacket.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <platform/gdi/Gdi.h>
#include <platform/user/Icon.h>
#include <shared/channels/ZuntChannels.h>
#include <shared/skin/SkinImage.h>

#include <algorithm>

using namespace win;

namespace {

struct ButtonPlace {
    CPngButton* button;
    POINT at;
};

// The four corners are cut by a 4 x 1 strip, a 1 x 4 strip and a 2 x 2 square each.
HRGN CornerCutRegion(int width, int height)
{
    // The region starts as the whole window and loses each cut piece; the caller passes it to
    // SetWindowRgn, which then owns it.
    HRGN region = CreateRectRgn(0, 0, width, height);
    auto cut = [&](int x, int y, int w, int h) {
        HRGN piece = CreateRectRgn(x, y, x + w, y + h);
        CombineRgn(region, region, piece, RGN_DIFF);
        DeleteObject(piece);
    };
    const int right = width, bottom = height;
    // Each entry is a corner's coordinates and the inward direction along x and y.
    for (auto [x, y, dx, dy] : {std::array<int, 4>{0, 0, 1, 1}, {right, 0, -1, 1}, {0, bottom, 1, -1},
                                {right, bottom, -1, -1}}) {
        auto at = [&](int offset_x, int offset_y, int w, int h) {
            // For a far edge the piece is placed back from the corner, e.g. width 280 with a 4 x 1
            // strip gives x = 280 - 0 - 4 = 276, covering columns 276 to 279.
            cut(dx > 0 ? x + offset_x : x - offset_x - w, dy > 0 ? y + offset_y : y - offset_y - h, w, h);
        };
        at(0, 0, 4, 1);
        at(0, 0, 1, 4);
        at(0, 0, 2, 2);
    }
    return region;
}

} // namespace

CMyMainWindow::CMyMainWindow()
{
    ResetProcessState();
    const NotiPanelFactory& f = PanelFactory();
    // One dialog per HtmlKind value, indexed by that value, for as many kinds as m_html holds.
    for (int kind = 0; kind < static_cast<int>(m_html.size()); ++kind)
        m_html[kind] = f.html ? f.html(HtmlKind(kind), this) : MakeStandInHtmlDialog(HtmlKind(kind), this);
    m_login = f.login ? f.login() : MakeStandInLoginPanel();
    m_boxes = f.boxes ? f.boxes() : MakeStandInBoxPanel();
    m_board = f.board ? f.board() : MakeStandInBoard();
    m_comments = f.comments ? f.comments() : MakeStandInCommentPanel();
    m_mini_bar = f.mini_bar ? f.mini_bar() : MakeStandInMiniBar();
    m_options_sheet = f.options ? f.options() : MakeStandInOptionsSheet();
    m_update = f.update ? f.update() : MakeStandInUpdateCheck();
}

CMyMainWindow::~CMyMainWindow()
{
    // Destroying here lets OnDestroy save and clean up while the panels and socket still exist;
    // the board and mini bar are then released before the socket closes.
    if (m_hWnd)
        DestroyWindow();
    m_board.reset();
    m_mini_bar.reset();
    m_socket.Close();
}

BOOL CMyMainWindow::CreateMainWindow()
{
    WNDCLASSEX existing;
    // The class is registered once per process, and a later window reuses it; creation fails only
    // when the class is neither found nor registered.
    if (!GetClassInfoEx(nullptr, zunt::kNotifierWindowClass, &existing) &&
        !fw::Wnd::RegisterClass(zunt::kNotifierWindowClass, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                                LoadCursor(nullptr, IDC_ARROW)))
        return FALSE;
    m_signed_in_image.reset(LoadPngResource(kSignedInPng));
    m_signed_out_image.reset(LoadPngResource(kSignedOutPng));
    // Without the signed-in picture the window falls back to 280 x 355.
    int width = m_signed_in_image ? static_cast<int>(m_signed_in_image->GetWidth()) : 280;
    int height = m_signed_in_image ? static_cast<int>(m_signed_in_image->GetHeight()) : 355;
    return CreateEx(WS_EX_APPWINDOW, zunt::kNotifierWindowClass, kTitle,
                    WS_POPUP | WS_VISIBLE | WS_SYSMENU | WS_MINIMIZEBOX, kDefaultPosition, kDefaultPosition, width,
                    height, nullptr);
}

int CMyMainWindow::OnCreate(CREATESTRUCT*)
{
    PlaceFromSettings();
    SetProgramIcon(m_hWnd);
    CreateButtons();
    CreatePanels();
    UsageCounters::Reset();
    StartTimer(kUsageUploadTimer);
    // The mini bar is shown unless the setting is stored as 0.
    const bool mini = MainWindowSettings::Read("MiniSnabberState", 1) != 0;
    m_mini_bar->Show(mini);
    m_mini_bar->SetEnabled(mini);
    m_tray.CreateTrayWindow();
    UpdateDocking();
    // Posted, not sent, so sign-in or the update check runs after creation has finished; AutoLogin
    // picks sign-in, otherwise the update check.
    PostMessage(m_hWnd, MainWindowSettings::Read("AutoLogin", 0) ? WMZ_LOGIN : WMZ_UPDATE, 0, 0);
    return 0;
}

void CMyMainWindow::SetProgramIcon(HWND hwnd)
{
    if (HICON icon = LoadIcon(reinterpret_cast<HINSTANCE>(SkinModule()), kIconResource)) {
        SendMessage(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        SendMessage(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
}

// The saved place, kept inside the nearest work area: a screen that shrank or a monitor that
// went must not leave the window where nobody can reach it.
void CMyMainWindow::PlaceFromSettings()
{
    RECT now;
    GetWindowRect(m_hWnd, &now);
    const int width = now.right - now.left;
    // The width always stays the created one, and only the height comes from the settings, raised
    // to at least kMinimumHeight.
    int height = MainWindowSettings::Read("MainWindowHeight", now.bottom - now.top);
    height = std::max(height, kMinimumHeight);
    RECT wanted{MainWindowSettings::Read("MainWindowX", kDefaultPosition),
                MainWindowSettings::Read("MainWindowY", kDefaultPosition), 0, 0};
    wanted.right = wanted.left + width;
    wanted.bottom = wanted.top + height;
    RECT placed =
        MainWindowSettings::KeepInside(wanted, MainWindowSettings::WorkAreaNear(wanted, MONITOR_DEFAULTTONEAREST));
    SetWindowPos(m_hWnd, nullptr, placed.left, placed.top, width, placed.bottom - placed.top, SWP_NOZORDER);
    m_saved_rect = placed;
}

void CMyMainWindow::CreateButtons()
{
    m_home.CreateButton(m_hWnd, POINT{9, 8});
    m_topmost_button.CreateButton(m_hWnd, POINT{231, 5});
    // Only bit 0 of AlwaysOnTop counts, and ToggleTopmost runs only when that differs from the
    // current state.
    const bool topmost = (MainWindowSettings::Read("AlwaysOnTop", 0) & 1) != 0;
    m_topmost_button.SetCheck(topmost, FALSE);
    if (topmost != m_always_on_top)
        ToggleTopmost(true);
    m_minimise.CreateButton(m_hWnd, POINT{246, 5});
    m_close.CreateButton(m_hWnd, POINT{261, 5});
    m_board_button.CreateButton(m_hWnd, POINT{173, 31});
    m_options.CreateButton(m_hWnd, POINT{219, 31});
    const int tab_x[3] = {3, 95, 187};
    for (int i = 0; i < 3; ++i)
        m_tabs[i].CreateButton(m_hWnd, POINT{tab_x[i], 123});
    m_tabs[0].SetPushed(TRUE);
    const POINT badge_at[6] = {{23, 78}, {105, 78}, {187, 78}, {23, 97}, {105, 97}, {187, 97}};
    for (int i = 0; i < 6; ++i)
        m_badges[i].CreateButton(m_hWnd, badge_at[i]);
    // Tabs, badges, board and options buttons start hidden until sign-in.
    ShowSignedInControls(false);
}

void CMyMainWindow::CreatePanels()
{
    // These six dialogs have no owner; the notice dialog is the only one owned by this window.
    for (HtmlKind kind : {HtmlKind::NewPost, HtmlKind::ScrapForm, HtmlKind::SignIn, HtmlKind::Blog,
                          HtmlKind::BoxSelector, HtmlKind::CreateBox})
        HtmlDialog(kind).Create(nullptr);
    HtmlDialog(HtmlKind::Notice).Create(m_hWnd);
    m_comments->Create(m_hWnd);
    m_login->Create(this);
    m_login->Show(true);
    m_boxes->Create(m_hWnd);
    m_board->Create(this);
    m_mini_bar->Create(this);
}

void CMyMainWindow::ShowSignedInControls(bool shown)
{
    const int command = shown ? SW_SHOW : SW_HIDE;
    for (CPngButton* button : {static_cast<CPngButton*>(&m_board_button), static_cast<CPngButton*>(&m_options)})
        ShowWindow(*button, command);
    for (auto& tab : m_tabs)
        ShowWindow(tab, command);
    for (auto& badge : m_badges)
        ShowWindow(badge, command);
}

IHtmlDialog& CMyMainWindow::HtmlDialog(HtmlKind kind)
{
    // The comments dialog belongs to the comments panel, not to m_html.
    if (kind == HtmlKind::Comments)
        return m_comments->Dialog();
    return *m_html[static_cast<int>(kind)];
}

CPngNumberButton* CMyMainWindow::Badge(int kind)
{
    // Counter kind → badge: 0 → 2006, 1 → 2009, 2 → 2007, 3 → 2010, 4 → 2008, 6 → 2005.
    static constexpr int kBadgeOfKind[7] = {1, 4, 2, 5, 3, -1, 0};
    // Kind 5 and kinds outside 0..6 have no badge and give null; e.g. kind 3 maps to index 5, the
    // last badge.
    if (kind < 0 || kind > 6 || kBadgeOfKind[kind] < 0)
        return nullptr;
    return &m_badges[kBadgeOfKind[kind]];
}

CPngButton* CMyMainWindow::Button(UINT id)
{
    for (CPngButton* b : {static_cast<CPngButton*>(&m_options), static_cast<CPngButton*>(&m_board_button),
                          static_cast<CPngButton*>(&m_topmost_button), &m_home, &m_minimise, &m_close,
                          static_cast<CPngButton*>(&m_tabs[0]), static_cast<CPngButton*>(&m_tabs[1]),
                          static_cast<CPngButton*>(&m_tabs[2])})
        if (b->GetCommandId() == id)
            return b;
    // Badge ids run contiguously from kFirstBadge, so id kFirstBadge + 2 is m_badges[2]; any other
    // id gives null.
    if (id >= kFirstBadge && id <= kLastBadge)
        return &m_badges[id - kFirstBadge];
    return nullptr;
}

BOOL CMyMainWindow::OnEraseBackground(HDC hdc)
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int w = client.right, h = client.bottom;
    Gdiplus::Graphics g(hdc);
    // The signed-out picture is used while the login panel shows.
    if (m_login->IsVisible()) {
        Gdiplus::Bitmap* image = m_signed_out_image.get();
        if (!image)
            return TRUE;
        // Below the minimum height the picture is stretched to the width at its own height, with
        // no slicing.
        if (h < kMinimumHeight) {
            g.DrawImage(image, Gdiplus::Rect(0, 0, w, static_cast<INT>(image->GetHeight())), 0, 0,
                        static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()), Gdiplus::UnitPixel);
            return TRUE;
        }
        // Three slices: the top 25 rows and the bottom 25 (source rows 200..224) are copied, and
        // source rows 25..199 stretch to fill h - 50; e.g. h = 400 stretches 175 rows to 350.
        g.DrawImage(image, Gdiplus::Rect(0, 0, w, 25), 0, 0, w, 25, Gdiplus::UnitPixel);
        g.DrawImage(image, Gdiplus::Rect(0, 25, w, h - 50), 0, 25, w, 175, Gdiplus::UnitPixel);
        g.DrawImage(image, Gdiplus::Rect(0, h - 25, w, 25), 0, 200, w, 25, Gdiplus::UnitPixel);
        // TRUE in every case, so the default erase never paints over the picture.
        return TRUE;
    }
    Gdiplus::Bitmap* image = m_signed_in_image.get();
    if (!image)
        return TRUE;
    if (h < kMinimumHeight) {
        g.DrawImage(image, 0, 0);
        return TRUE;
    }
    g.DrawImage(image, Gdiplus::Rect(0, 0, w, 160), 0, 0, w, 160, Gdiplus::UnitPixel);
    // Same three slices for the signed-in picture: 160 rows on top, source rows 160..329 stretched
    // to h - 185, and rows 330..354 at the bottom.
    g.DrawImage(image, Gdiplus::Rect(0, 160, w, h - 185), 0, 160, w, 170, Gdiplus::UnitPixel);
    g.DrawImage(image, Gdiplus::Rect(0, h - 25, w, 25), 0, 330, w, 25, Gdiplus::UnitPixel);
    return TRUE;
}

void CMyMainWindow::OnSize(UINT kind, int width, int height)
{
    // Skipped when minimised, so the saved place and the panel sizes keep the restored window's
    // values.
    if (kind == SIZE_MINIMIZED)
        return;
    SaveWindowRect();
    const int panel_w = width - kPanelMarginWidth, panel_h = height - kPanelMarginHeight;
    m_boxes->SetSize(panel_w, panel_h);
    m_comments->SetSize(panel_w, panel_h);
    HtmlDialog(HtmlKind::Notice).SetSize(panel_w, panel_h);
    // The corners are cut again for each new size, since the region is fixed in pixels.
    SetWindowRgn(m_hWnd, CornerCutRegion(width, height), TRUE);
}

void CMyMainWindow::SaveWindowRect()
{
    if (!IsIconic(m_hWnd))
        GetWindowRect(m_hWnd, &m_saved_rect);
}

LRESULT CMyMainWindow::OnNcHitTest(POINT screen)
{
    // The lost network is acted on once: WMZ_LOGOUT goes to the first notifier-class window, and
    // the state moves on so the next hit test does not repeat it.
    if (NetworkState() == kNetworkLost) {
        SendMessage(FindWindow(zunt::kNotifierWindowClass, nullptr), WMZ_LOGOUT, 1, 0);
        SetNetworkState(kNetworkLossActedOn);
        return HTCAPTION;
    }
    // A pending update check runs here, stopping its timer first so it does not fire again as
    // well.
    if (m_update_pending) {
        StopTimer(kUpdateCheckTimer);
        RunUpdateCheck();
        m_update_pending = false;
        return HTCAPTION;
    }
    RECT r;
    GetWindowRect(m_hWnd, &r);
    // The whole window drags by its caption; only the top rows and the bottom-right corner answer
    // HTCLIENT, so that OnLButtonDown can start sizing there.
    if (screen.y < r.top + kSizeEdgeRows)
        return HTCLIENT;
    if (screen.x >= r.right - kSizeCorner && screen.y >= r.bottom - kSizeCorner)
        return HTCLIENT;
    return HTCAPTION;
}

void CMyMainWindow::OnLButtonDown(POINT client)
{
    RECT r;
    GetClientRect(m_hWnd, &r);
    WPARAM edge = 0;
    if (client.y < kSizeEdgeRows)
        edge = WMSZ_TOP;
    else if (client.x >= r.right - kSizeCorner && client.y >= r.bottom - kSizeCorner)
        edge = WMSZ_BOTTOM;
    if (!edge)
        return;
    // m_sizing tells OnWindowPosChanging that this loop sizes, and SC_SIZE with the edge starts
    // the system's sizing loop once the capture is released.
    m_sizing = true;
    ReleaseCapture();
    SendMessage(m_hWnd, WM_SYSCOMMAND, SC_SIZE | edge, 0);
}

// The snaps belong to the member's drags: a place the program sets (the saved one, a docked
// billboard's follow) is taken as it is.
void CMyMainWindow::OnWindowPosChanging(WINDOWPOS* pos)
{
    // Only the member's own move or size loop is snapped.
    if (!m_in_size_move)
        return;
    RECT r{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
    const RECT work = MainWindowSettings::WorkAreaNear(r, MONITOR_DEFAULTTONEAREST);
    RECT now;
    GetWindowRect(m_hWnd, &now);
    HWND board = m_board->Window();
    RECT b{};
    const bool board_shown = board && m_board->IsVisible() && GetWindowRect(board, &b);
    if (m_sizing && !(pos->flags & SWP_NOSIZE)) {
        // The width never changes; the top and the bottom snap to the work area.
        pos->cx = now.right - now.left;
        int top = pos->y, bottom = pos->y + pos->cy;
        // The minimum height is kept on the edge being dragged: with minimum H, a top dragged to
        // within H of the bottom becomes bottom - H.
        if (bottom - top < kMinimumHeight) {
            if (top != now.top)
                top = bottom - kMinimumHeight;
            else
                bottom = top + kMinimumHeight;
        }
        if (top != now.top)
            EdgeSnap::Edge(top, work.top, kSnapDistance);
        if (bottom != now.bottom)
            EdgeSnap::Edge(bottom, work.bottom, kSnapDistance);
        if (board_shown && m_board_docked) {
            // With the board docked above, the board's top snaps to the work area and this
            // window's top follows it.
            if (m_dock_flags & 1) {
                int board_top = top - (b.bottom - b.top);
                if (EdgeSnap::Edge(board_top, work.top, kSnapDistance))
                    top = board_top + (b.bottom - b.top);
            } else if (m_dock_flags == 2) {
                int board_bottom = bottom + (b.bottom - b.top);
                if (EdgeSnap::Edge(board_bottom, work.bottom, kSnapDistance))
                    bottom = board_bottom - (b.bottom - b.top);
                m_dock_offset.y += (bottom - top) - (now.bottom - now.top);
                SetWindowPos(board, nullptr, now.left + m_dock_offset.x, top + m_dock_offset.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
            }
        }
        pos->y = top;
        pos->cy = bottom - top;
        return;
    }
    if (pos->flags & SWP_NOMOVE)
        return;
    // A cx or cy of 0 means the current width or height.
    const SIZE size{pos->cx ? pos->cx : now.right - now.left, pos->cy ? pos->cy : now.bottom - now.top};
    POINT at{pos->x, pos->y};
    EdgeSnap::Inside(at, size, work, kSnapDistance);
    if (board_shown && !m_board_docked) {
        // An undocked shown board is something to snap beside.
        EdgeSnap::Beside(at, size, b, kSnapDistance);
    } else if (board_shown) {
        // The docked billboard's own edges snap to the work area, and this window follows it.
        const int bw = b.right - b.left, bh = b.bottom - b.top;
        int bx = at.x + m_dock_offset.x, by = at.y + m_dock_offset.y;
        // Flag 4 puts the board at this window's left and flag 8 at its right; whichever edge
        // snaps moves this window with it.
        if (((m_dock_flags & 4) && EdgeSnap::Span(bx, bw, false, work.left, kSnapDistance)) ||
            ((m_dock_flags & 8) && EdgeSnap::Span(bx, bw, true, work.right, kSnapDistance)))
            at.x = bx - m_dock_offset.x;
        if (((m_dock_flags & 1) && EdgeSnap::Span(by, bh, false, work.top, kSnapDistance)) ||
            (m_dock_flags == 2 && EdgeSnap::Span(by, bh, true, work.bottom, kSnapDistance)))
            at.y = by - m_dock_offset.y;
    }
    pos->x = at.x;
    pos->y = at.y;
}

void CMyMainWindow::UpdateDocking()
{
    HWND board = m_board->Window();
    RECT b{}, me{};
    // Flags: 1 when this top meets the board's bottom, 2 when this bottom meets the board's top or
    // bottom, 4 when this left meets the board's right, 8 when the board's left meets this right.
    m_dock_flags = 0;
    if (board && m_board->IsVisible() && GetWindowRect(board, &b) && GetWindowRect(m_hWnd, &me)) {
        if (me.top == b.bottom)
            m_dock_flags |= 1;
        if (me.bottom == b.top || me.bottom == b.bottom)
            m_dock_flags |= 2;
        if (me.left == b.right)
            m_dock_flags |= 4;
        if (b.left == me.right)
            m_dock_flags |= 8;
    }
    m_board_docked = m_dock_flags != 0;
    // The offset is recorded only when docked; OnMove and OnWindowPosChanging place the board by
    // it.
    if (m_board_docked)
        m_dock_offset = POINT{b.left - me.left, b.top - me.top};
}

void CMyMainWindow::OnMove()
{
    if (IsIconic(m_hWnd))
        return;
    SaveWindowRect();
    HWND board = m_board->Window();
    // The docked board follows from the saved place, which SaveWindowRect has just refreshed.
    if (m_board_docked && board)
        SetWindowPos(board, nullptr, m_saved_rect.left + m_dock_offset.x, m_saved_rect.top + m_dock_offset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
}

void CMyMainWindow::OnActivate(WPARAM state)
{
    HWND board = m_board->Window();
    // On activation the board is placed directly behind this window in z-order, without being
    // activated.
    if (LOWORD(state) != WA_INACTIVE && board)
        SetWindowPos(board, m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CMyMainWindow::OnSysCommand(WPARAM command, LPARAM lparam)
{
    // The low four bits of a system command are masked off; close animates into the tray and hides
    // the window instead of destroying it.
    if ((command & 0xFFF0) == SC_CLOSE) {
        RECT from, to;
        GetWindowRect(m_hWnd, &from);
        GetTrayNotifyRect(&to);
        DrawAnimatedRects(m_hWnd, IDANI_CAPTION, &from, &to);
        ShowWindow(m_hWnd, SW_HIDE);
        return;
    }
    Default(WM_SYSCOMMAND, command, lparam);
}

void CMyMainWindow::RestoreFromTray()
{
    // A hidden window is animated out of the tray and shown, while a minimised one gets a posted
    // restore; either way it is then brought to the front and focused.
    if (!IsWindowVisible(m_hWnd)) {
        RECT from, to;
        GetTrayNotifyRect(&from);
        GetWindowRect(m_hWnd, &to);
        DrawAnimatedRects(m_hWnd, IDANI_CAPTION, &from, &to);
        ShowWindow(m_hWnd, SW_SHOW);
        Activate();
    } else if (IsIconic(m_hWnd)) {
        PostMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        Activate();
    }
    SetFocus(m_hWnd);
    BringWindowToTop(m_hWnd);
    SetForegroundWindow(m_hWnd);
}

void CMyMainWindow::Activate() { SetActiveWindow(m_hWnd); }

void CMyMainWindow::OnDestroy()
{
    // The place comes from m_saved_rect, which was last taken while the window was not minimised.
    MainWindowSettings::Write("MainWindowX", m_saved_rect.left);
    MainWindowSettings::Write("MainWindowY", m_saved_rect.top);
    MainWindowSettings::Write("MainWindowHeight", m_saved_rect.bottom - m_saved_rect.top);
    StopTimer(kUsageUploadTimer);
    UsageCounters::CountSettings();
    // Counters are uploaded only when some were used.
    if (UsageCounters::AnyUsed())
        UsageCounters::Upload();
    for (UINT_PTR id : {kKeepAliveTimer, kDayCheckTimer, kUpdateCheckTimer, kReconnectTimer, kUnreadRequestTimer})
        StopTimer(static_cast<Timer>(id));
    // The socket closes first, so no new packets arrive while the queue is emptied.
    m_socket.Close();
    FreeQueuedPackets();
    m_tray.DestroyWindow();
}

// The looks still queued go with the window; what they would have looked at, the socket frees.
void CMyMainWindow::FreeQueuedPackets()
{
    MSG msg;
    // Queued packet messages are removed without being dispatched, so no handler looks at a packet
    // after DropDelivered frees it.
    while (PeekMessage(&msg, m_hWnd, WMZ_PACKET_RECEIVED, WMZ_PACKET_RECEIVED, PM_REMOVE))
        continue;
    m_socket.DropDelivered();
}
