/*
 * Runs the billboard window. It keeps a deque of notices, newest at the front, and one index into
 * it that the rotation timer advances and painting reads. Notices enter through AddItem, either
 * straight from the main window or from AddFeed, which reads a box's new-post page, parses it with
 * ParseBoardFeed and adds each notice. Every removal ends in AfterRemoval so the index stays in
 * range. m_records holds only the boxes opened through OpenNewPost, and only those can be dropped
 * by RemoveBox. The whole window acts as a caption: member drags snap to edges, a double click
 * opens the shown notice and removes it, and its place and on-top choice are kept in the settings.
 */
#include "CMyBoardWindow.h"

#include <ZuntNotiClient/NotiMessages.h>
#include <ZuntNotiClient/connection/AnsweringWait.h>
#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/connection/CServiceRequest.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <ZuntNotiClient/window/EdgeSnap.h>
#include <ZuntNotiClient/window/MainWindowSettings.h>
#include <platform/base/Text.h>
#include <platform/gdi/Gdi.h>
#include <shared/skin/SkinImage.h>

#include <algorithm>
#include <cstdio>

using namespace win;

namespace {

// Counter ids passed to UsageCounters::Count; kOnTopBit is the billboard's value within the shared
// AlwaysOnTop setting, whose value-1 bit ToggleOnTop leaves as it found it.
constexpr int kShowMarkedUsage = 30;
constexpr int kRemoveAllUsage = 31;
constexpr int kOpenPostUsage = 32;
constexpr int kOnTopBit = 2;
// Where OnPaint draws the notice icon, in client pixels.
constexpr POINT kIconAt{19, 59};
// Window size used only when the background picture did not load.
constexpr int kDefaultWidth = 280, kDefaultHeight = 150;

// Formats up to four longs into a 256-byte buffer; a format naming fewer ignores the rest, and a
// longer result is cut to 255 characters.
std::string Format(const char* format, long a, long b, long c = 0, long d = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

} // namespace

CMyBoardWindow::CMyBoardWindow()
{
    // Pictures and fonts are made once, before Create; the negative heights ask for character
    // heights of 12 and 11 units, the larger for title, name and body, the smaller for the tag.
    m_background = panels::LoadPicture(kBackgroundPng);
    m_empty = panels::LoadPicture(kEmptyPng);
    m_icon = panels::LoadPicture(kIconPng);
    m_font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "굴림");
    m_small_font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "돋움");
}

CMyBoardWindow::~CMyBoardWindow()
{
    // The window goes before the fonts, so no paint can run after they are deleted.
    if (m_hWnd)
        DestroyWindow();
    DeleteObject(m_font);
    DeleteObject(m_small_font);
}

bool CMyBoardWindow::Create(CMyMainWindow* main)
{
    m_main = main;
    WNDCLASSEX existing;
    // Registers only when the class is not yet known, so creating the window again does not fail
    // on registration.
    if (!GetClassInfoEx(nullptr, kClassName, &existing))
        fw::Wnd::RegisterClass(kClassName, CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    // The window takes the background picture's size, or 280 by 150 when the picture failed to
    // load.
    const SIZE size = m_background ? panels::PictureSize(m_background.get()) : SIZE{kDefaultWidth, kDefaultHeight};
    if (!CreateEx(WS_EX_TOOLWINDOW, kClassName, kTitle, WS_POPUP, 10, 10, size.cx, size.cy, nullptr))
        return false;
    // Clips the window to a shape made from the background picture; after SetWindowRgn succeeds,
    // the system owns the region.
    if (HRGN region = CreateRegionFromBitmap(m_background.get()))
        SetWindowRgn(m_hWnd, region, FALSE);
    // Buttons sit at fixed pixels of the skin: three along the top row and two on the row below
    // it.
    m_on_top_button.CreateButton(m_hWnd, {231, 5});
    m_unused.CreateButton(m_hWnd, {246, 5});
    m_hide.CreateButton(m_hWnd, {261, 5});
    m_show_marked.CreateButton(m_hWnd, {173, 28});
    // Beside "새 글 보기" on its row: the classic place (239, 31) sat 3 pixels lower, over the
    // notice area's border, and too narrow for its label.
    m_remove_all.CreateButton(m_hWnd, {237, 28});
    // Only the value-2 bit counts here: a stored 3 or 2 puts the billboard on top, a stored 1 does
    // not.
    m_on_top = (MainWindowSettings::Read("AlwaysOnTop", 0) & kOnTopBit) != 0;
    m_on_top_button.SetCheck(m_on_top, FALSE);
    return true;
}

int CMyBoardWindow::OnCreate(CREATESTRUCT*)
{
    // Moves to the kept place with SWP_NOSENDCHANGING, so OnWindowPosChanging does not snap it.
    SetWindowPos(m_hWnd, nullptr, MainWindowSettings::Read("BoardWindowX", 0), MainWindowSettings::Read("BoardWindowY", 0),
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    // m_last_rect starts from the kept place, so OnDestroy writes it back even if the window never
    // moves.
    GetWindowRect(m_hWnd, &m_last_rect);
    SetTimer(m_hWnd, kRotateTimer, kRotatePeriodMs, nullptr);
    return 0;
}

void CMyBoardWindow::OnDestroy()
{
    // Saves the top-left of the last place seen while not minimized.
    MainWindowSettings::Write("BoardWindowX", m_last_rect.left);
    MainWindowSettings::Write("BoardWindowY", m_last_rect.top);
    KillTimer(m_hWnd, kRotateTimer);
}

void CMyBoardWindow::Show(int show_command)
{
    if (m_hWnd)
        ShowWindow(m_hWnd, show_command);
}

bool CMyBoardWindow::IsVisible() const { return m_hWnd && IsWindowVisible(m_hWnd); }

// True only for boxes opened through OpenNewPost; notices added for any other box do not count.
bool CMyBoardWindow::LookupBox(long box) { return m_records.count(box) != 0; }

void CMyBoardWindow::AddItem(long number, const std::string& text, long box, const std::string& title, long post,
                             const std::string& name, const std::string& body, const std::string& tag)
{
    // A page read again gives its notices again: a box's post is one notice, the newest copy of
    // it; a notice without a post number is the same one when all it shows is.
    BoardItem item{number, text, box, title, post, name, body, "(" + tag + ")"};
    // A notice with a post number replaces any with the same box and post, whatever they show.
    // With post 0 only an exact copy goes, so two different unnumbered notices of a box both stay.
    std::erase_if(m_items, [&item](const BoardItem& old) {
        return old.box == item.box && old.post == item.post &&
               (item.post != 0 || (old.name == item.name && old.body == item.body && old.tag == item.tag &&
                                   old.text == item.text && old.number == item.number));
    });
    // The newest goes to the front and is shown at once; past 500, the oldest at the back is cut.
    // The tag is stored already wrapped, so a tag abc is kept as (abc).
    m_items.push_front(std::move(item));
    if (m_items.size() > kMaxBoardNotices)
        m_items.resize(kMaxBoardNotices);
    m_current = 0;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CMyBoardWindow::AfterRemoval()
{
    // With 5 notices, current 4, and two removed, 3 are left and 4 % 3 gives 1. An empty deque
    // resets to 0, which CurrentItem reads as no notice.
    m_current = m_items.empty() ? 0 : m_current % m_items.size();
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CMyBoardWindow::RemoveBox(long box)
{
    // A box without a record is left alone with its notices; otherwise the record and all the
    // box's notices go.
    if (!m_records.erase(box))
        return;
    std::erase_if(m_items, [box](const BoardItem& item) { return item.box == box; });
    AfterRemoval();
}

void CMyBoardWindow::RemovePostItems(long post)
{
    // Post 0 matches every notice without a post number, in any box.
    std::erase_if(m_items, [post](const BoardItem& item) { return item.post == post; });
    AfterRemoval();
}

void CMyBoardWindow::ClearItems()
{
    m_items.clear();
    AfterRemoval();
}

void CMyBoardWindow::ClearBoxes()
{
    m_records.clear();
    ClearItems();
}

void CMyBoardWindow::SetBoxTitle(long box, const std::string& title)
{
    // Only the record changes; notices already added keep the title they were given.
    if (auto at = m_records.find(box); at != m_records.end())
        at->second.title = title;
}

void CMyBoardWindow::OpenNewPost(long box, long service_id, const std::string& title, long owner)
{
    // Creates or overwrites the box's record. A nonzero owner is kept as decimal text; owner 0
    // tells the server only when a main window is set.
    BoxRecord& record = m_records[box];
    record.box = box;
    record.service_id = service_id;
    record.title = title;
    if (owner)
        record.owner = std::to_string(owner);
    else if (m_main)
        m_main->SendBoxNotice(noti::NP_BOX_POST, box);
    const CServiceEndpoints endpoints = CServiceEndpoints::Load();
    // Example: box 12 with service id 34 asks for serviceBase followed by
    // /TVNewPost.zt?boxID=12&zuntID=34&count=1; the two unused Format arguments read 0.
    AddFeed(box, title, endpoints.serviceBase + Format("/TVNewPost.zt?boxID=%ld&zuntID=%ld&count=1", box, service_id));
}

void CMyBoardWindow::OpenLinkedPost(long box)
{
    // Nothing happens without a main window, or when the tree gives no owner for the box.
    if (!m_main)
        return;
    IBoxPanel& tree = m_main->BoxPanel();
    const long owner = tree.FindBox(box);
    if (!owner)
        return;
    // The box the link sits under is sent as boxID, or 0 when there is none. No record is made, so
    // RemoveBox will not drop these notices.
    const long mine = tree.FindItem(box).value_or(0);
    const CServiceEndpoints endpoints = CServiceEndpoints::Load();
    AddFeed(box, tree.GetBoxName(box),
            endpoints.serviceBase + Format("/TVNewPost.zt?boxID=%ld&zuntID=%ld&linkedZuntID=%ld&linkedBoxID=%ld", mine,
                                           m_main->ServiceNumber(), owner, box));
}

CMyBoardWindow::FeedRead CMyBoardWindow::AddFeed(long box, const std::string& title, const std::string& url)
{
    // Read on a worker, the windows answering meanwhile; a feed that has not come by the deadline
    // is given up, as one that failed.
    CServiceRequest::Answer answer;
    BOOL got = FALSE;
    // Set to Failed first, so each early return reports failure: a wait ending other than Done, a
    // failed Get, or a status other than 200.
    m_last_feed = FeedRead::Failed;
    if (RunAnswering([&](HANDLE cancel) { got = CServiceRequest::Get(url, &answer, cancel, kMaxFeedBytes); },
                     kFeedDeadlineMs) != WaitEnd::Done ||
        !got || answer.status != 200)
        return m_last_feed;
    // The page is in CP949; the billboard keeps its texts in UTF-8 like the rest of the program.
    // A cut page may end inside a character too, which the lossy conversion replaces; that part
    // lies in the unfinished notice, which goes.
    const std::string page = FromUtf16Lossy(ToUtf16Lossy(answer.body, CP_949));
    // Each notice is pushed to the front in page order, so the page's last notice ends up first
    // and is the one shown. A cut page is parsed as not whole, so its cut last notice goes.
    for (const FeedNotice& notice : ParseBoardFeed(page, !answer.cut))
        AddItem(0, "", box, title, notice.post, notice.name, notice.body, notice.tag);
    m_last_feed = answer.cut ? FeedRead::Cut : FeedRead::Whole;
    return m_last_feed;
}

void CMyBoardWindow::Rotate()
{
    if (m_items.empty())
        return;
    // Steps to the next, older notice and wraps: with 3 notices, index 2 goes to 0.
    m_current = (m_current + 1) % m_items.size();
    if (m_hWnd) {
        const RECT area = NoticeArea();
        // Only the notice area is repainted; erasing it redraws the background there first.
        InvalidateRect(m_hWnd, &area, TRUE);
    }
}

void CMyBoardWindow::OnTimer(UINT_PTR id)
{
    if (id == kRotateTimer)
        Rotate();
}

RECT CMyBoardWindow::NoticeArea() const
{
    // The empty-board picture's size, placed at kNoticeArea, so the area is exactly where that
    // picture is drawn.
    const SIZE size = panels::PictureSize(m_empty.get());
    return {kNoticeArea.x, kNoticeArea.y, kNoticeArea.x + size.cx, kNoticeArea.y + size.cy};
}

void CMyBoardWindow::OnEraseBkgnd(HDC hdc)
{
    panels::DrawPicture(hdc, m_background.get(), 0, 0);
    // The empty picture is drawn only while there is no notice, since OnPaint draws nothing then.
    if (m_items.empty())
        panels::DrawPicture(hdc, m_empty.get(), kNoticeArea.x, kNoticeArea.y);
}

void CMyBoardWindow::OnPaint()
{
    // The class has CS_OWNDC, so the device context keeps what is selected between paints; the old
    // font, colour and mode are therefore put back before EndPaint.
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(m_hWnd, &paint);
    if (const BoardItem* item = CurrentItem()) {
        const SIZE area = panels::PictureSize(m_empty.get());
        const int w = static_cast<int>(area.cx), h = static_cast<int>(area.cy);
        const int icon_width = static_cast<int>(panels::PictureSize(m_icon.get()).cx);
        panels::DrawPicture(hdc, m_icon.get(), kIconAt.x, kIconAt.y);
        HGDIOBJ old_font = SelectObject(hdc, m_font);
        const COLORREF old_colour = SetTextColor(hdc, kTextColour);
        const int old_mode = SetBkMode(hdc, TRANSPARENT);
        // The title runs from 24 pixels right of the icon's width to 9 past the area's width.
        RECT title{icon_width + 24, 59, w + 9, h + 50};
        DrawText(hdc, item->title.c_str(), -1, &title, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        std::string name = item->name;
        RECT name_rect{19, 86, w - 31, h + 50};
        const RECT name_box = name_rect;
        // DT_CALCRECT only measures. It sets the right edge to the name's width, which is then
        // held to the box, so the tag starts where the name really ends: a name ending at x 120
        // puts the tag at 122.
        DrawText(hdc, name.c_str(), -1, &name_rect, DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS | DT_CALCRECT);
        name_rect.right = std::min(name_rect.right, name_box.right);
        DrawText(hdc, name.c_str(), -1, &name_rect, DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
        SelectObject(hdc, m_small_font);
        // The tag sits 2 pixels lower for its smaller font.
        RECT tag{name_rect.right + 2, name_rect.top + 2, name_rect.right + 52, name_rect.bottom};
        DrawText(hdc, item->tag.c_str(), -1, &tag, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        // Measured, a long tag would run on over the window's frame; it ends clear of the area's
        // rounded border instead.
        tag.right = std::min(tag.right, NoticeArea().right - kTagMargin);
        DrawText(hdc, item->tag.c_str(), -1, &tag, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(hdc, m_font);
        // The body is drawn in black; title, name and tag use kTextColour.
        SetTextColor(hdc, RGB(0, 0, 0));
        RECT body{11, 108, w - 7, h + 46};
        DrawText(hdc, item->body.c_str(), -1, &body, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
        SetBkMode(hdc, old_mode);
        SetTextColor(hdc, old_colour);
        SelectObject(hdc, old_font);
    }
    EndPaint(m_hWnd, &paint);
}

void CMyBoardWindow::OnWindowPosChanging(WINDOWPOS* pos)
{
    // As for the main window, only the member's own moves snap: a place the program sets (the
    // kept one, a docked billboard following the main window) is taken as it is.
    if ((pos->flags & SWP_NOMOVE) || !m_in_move)
        return;
    RECT r;
    GetWindowRect(m_hWnd, &r);
    // The size comes from the current rectangle when the move leaves it unchanged, since pos then
    // carries no size.
    const int width = (pos->flags & SWP_NOSIZE) ? r.right - r.left : pos->cx;
    const int height = (pos->flags & SWP_NOSIZE) ? r.bottom - r.top : pos->cy;
    const RECT wanted{pos->x, pos->y, pos->x + width, pos->y + height};
    // The work area of the monitor the wanted place lies on; Beside is then applied to the point
    // that Inside left.
    const RECT work = MainWindowSettings::WorkAreaNear(wanted, MONITOR_DEFAULTTONULL);
    POINT at{pos->x, pos->y};
    EdgeSnap::Inside(at, SIZE{width, height}, work, kSnapDistance);
    if (m_main && m_main->m_hWnd) {
        RECT main;
        GetWindowRect(m_main->m_hWnd, &main);
        EdgeSnap::Beside(at, SIZE{width, height}, main, kSnapDistance);
    }
    pos->x = at.x;
    pos->y = at.y;
}

// WM_NCHITTEST answers HTCAPTION everywhere, so any double click on the window arrives here.
void CMyBoardWindow::OnNcLButtonDblClk()
{
    const BoardItem* item = CurrentItem();
    if (!item)
        return;
    // Copied out because item points into m_items, which the removal below changes; for post 0,
    // all unnumbered notices go.
    const long post = item->post;
    if (m_main) {
        if (post) {
            PostMessage(m_main->m_hWnd, WM_APP + 3, static_cast<WPARAM>(post), 0);
            UsageCounters::Count(kOpenPostUsage);
        } else {
            // An unnumbered notice sends WMZ_OPENMYZUNT instead and is not counted.
            PostMessage(m_main->m_hWnd, WMZ_OPENMYZUNT, 0, 0);
        }
    }
    RemovePostItems(post);
}

void CMyBoardWindow::ToggleOnTop(bool from_outside)
{
    m_on_top = !m_on_top;
    m_on_top_button.SetCheck(m_on_top, from_outside);
    // The new state is applied at once and then stored, keeping the value-1 bit: from 3, turning
    // off writes 1; from 0, turning on writes 2.
    SetWindowPos(m_hWnd, m_on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const int previous = MainWindowSettings::Read("AlwaysOnTop", 0);
    MainWindowSettings::Write("AlwaysOnTop", (m_on_top ? kOnTopBit : 0) | (previous & 1));
}

bool CMyBoardWindow::OnCommand(UINT id)
{
    // Returns true only for the on-top toggles, which WindowProc ends with 0; every other command,
    // kUnused included, also reaches the base procedure.
    switch (id) {
    case kHide:
        ShowWindow(m_hWnd, SW_HIDE);
        return false;
    case kStayOnTop:
    case kToggleFromOutside:
        ToggleOnTop(id == kToggleFromOutside);
        return true;
    case kShowMarked:
        if (m_main)
            for (long box : m_main->BoxPanel().MarkedBoxes())
                OpenLinkedPost(box);
        UsageCounters::Count(kShowMarkedUsage);
        return false;
    case kRemoveAll:
        ClearItems();
        UsageCounters::Count(kRemoveAllUsage);
        return false;
    default:
        return false;
    }
}

LRESULT CMyBoardWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND:
        OnEraseBkgnd(reinterpret_cast<HDC>(wparam));
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_NCHITTEST:
        // Answering as caption everywhere makes a drag anywhere move the window.
        return HTCAPTION;
    case WM_NCLBUTTONDBLCLK:
        OnNcLButtonDblClk();
        break;
    case WM_WINDOWPOSCHANGING:
        // Default runs first, then the snap adjusts the place it left.
        Default(message, wparam, lparam);
        OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lparam));
        return 0;
    case WM_MOVE:
        // Minimized places are not kept, so OnDestroy never saves one.
        if (!IsIconic(m_hWnd))
            GetWindowRect(m_hWnd, &m_last_rect);
        break;
    case WM_ENTERSIZEMOVE:
        // Marks a drag by the member, the only kind of move OnWindowPosChanging snaps.
        m_in_move = true;
        break;
    case WM_EXITSIZEMOVE:
        m_in_move = false;
        if (m_main)
            m_main->UpdateDocking();
        break;
    case WM_SHOWWINDOW:
        // After default handling, the shown-or-hidden flag in wparam is passed on to the main
        // window.
        Default(message, wparam, lparam);
        if (m_main && m_main->m_hWnd)
            SendMessage(m_main->m_hWnd, WM_APP + 5, wparam, 0);
        return 0;
    case WM_COMMAND:
        if (OnCommand(LOWORD(wparam)))
            return 0;
        break;
    default:
        break;
    }
    return fw::Wnd::WindowProc(message, wparam, lparam);
}
