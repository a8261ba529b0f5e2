/*
 * Runs the box panel, a child of the main window that holds a tree view. Top-level rows are groups
 * and boxes, kept in m_entries under an EntryKey whose packed form is each row's lParam. A box row
 * holds the linked boxes shown as its children, and each child's lParam is the linked box's own
 * id. Every change goes to both the map and the tree, and lookups read the map, except the
 * new-post mark, which lives only in a child's image. Custom drawing shifts and colours top-level
 * rows and shortens long titles; clicks and double clicks are passed to the main window.
 */
#include "CMyBoxWindow.h"

#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/connection/UsageCounters.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/gdi/Gdi.h>

using namespace win;

namespace {

// A row's lParam holds the id's low 32 bits, with bit 40 set for a group, so a group and a box
// with the same id differ; this needs a 64-bit LPARAM.
constexpr LPARAM kGroupBit = LPARAM(1) << 40;
constexpr LPARAM kIdMask = (LPARAM(1) << 32) - 1;
// Pixel shifts of group and box rows in custom draw; the line and mark offsets place those
// pictures relative to the row's text.
constexpr int kGroupShift = 2;
constexpr int kBoxShift = 5;
constexpr int kGroupLineGap = 6;
constexpr int kGroupLineTop = 8;
constexpr int kMarkGap = 2;
constexpr int kMarkTop = 4;
constexpr int kDoubleClickUsage = 40;

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

// Drops bytes from the end until fits accepts the kept length, each step landing on a character's
// first byte, then appends kEllipsis. Example: for two three-byte characters, if 6 does not fit,
// kept goes to 5, then back past two continuation bytes to 3. An empty title, or one where nothing
// fits, gives the ellipsis alone.
std::string ShortenTitle(const std::string& title, const std::function<bool(std::size_t kept)>& fits)
{
    std::size_t kept = title.size();
    while (kept > 0 && !fits(kept)) {
        --kept;
        while (kept > 0 && IsContinuation(static_cast<unsigned char>(title[kept])))
            --kept;
    }
    return title.substr(0, kept) + CMyBoxWindow::kEllipsis;
}

CMyBoxWindow::CMyBoxWindow() = default;

CMyBoxWindow::~CMyBoxWindow()
{
    if (m_hWnd)
        DestroyWindow();
}

LPARAM CMyBoxWindow::EntryParam(EntryKey key)
{
    // Example: id -5 keeps its low 32 bits, 0xFFFFFFFB, and EntryOfParam turns them back into -5
    // through int32; group 7 reads as 7 plus bit 40.
    return (static_cast<LPARAM>(key.id) & kIdMask) | (key.group ? kGroupBit : 0);
}

CMyBoxWindow::EntryKey CMyBoxWindow::EntryOfParam(LPARAM param)
{
    return {static_cast<long>(static_cast<std::int32_t>(param & kIdMask)), (param & kGroupBit) != 0};
}

// The main window object behind the stored parent handle; null when that handle has no
// CMyMainWindow behind it, which its caller checks.
CMyMainWindow* CMyBoxWindow::Main() const { return dynamic_cast<CMyMainWindow*>(fw::Wnd::FromHandle(m_main)); }

bool CMyBoxWindow::Create(HWND parent)
{
    WNDCLASSEX existing;
    if (!GetClassInfoEx(nullptr, kClassName, &existing))
        fw::Wnd::RegisterClass(kClassName, CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
    // The parent handle is kept for posting messages and for Main; the panel fills the parent's
    // client area less the inset margins.
    m_main = parent;
    m_mark = panels::LoadPicture(kMarkPng);
    m_group_line = panels::LoadPicture(kGroupLinePng);
    RECT client;
    GetClientRect(parent, &client);
    if (!CreateEx(0, kClassName, kClassName, WS_CHILD, kInsetLeft, kInsetTop,
                  client.right - kInsetLeft - kInsetRight, client.bottom - kInsetTop - kInsetBottom, parent))
        return false;
    return CreateTree();
}

// Create and ResetTree make the same tree: it fills the panel.
bool CMyBoxWindow::CreateTree()
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    return m_tree.CreateTree(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS, client, m_hWnd, kTreeId);
}

void CMyBoxWindow::Show(bool visible)
{
    if (m_hWnd)
        ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE);
}

void CMyBoxWindow::SetSize(int width, int height)
{
    if (m_hWnd)
        SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CMyBoxWindow::BoxGroup* CMyBoxWindow::Entry(EntryKey key)
{
    // Entry only finds; EntryFor creates a default entry on a miss, so callers that must not add
    // one use Entry.
    auto at = m_entries.find(key);
    return at == m_entries.end() ? nullptr : &at->second;
}

CMyBoxWindow::BoxGroup& CMyBoxWindow::EntryFor(EntryKey key) { return m_entries[key]; }

void CMyBoxWindow::InsertTopLevel(EntryKey key, BoxGroup& entry)
{
    // Appends at the root and stores the row handle in the entry; only SortTopLevel sets the row's
    // place. The tree view copies the text, so entry.name may change afterwards.
    TVINSERTSTRUCT in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    in.item.pszText = const_cast<LPSTR>(entry.name.c_str());
    in.item.iImage = in.item.iSelectedImage = kEntryImage;
    in.item.lParam = EntryParam(key);
    entry.item = reinterpret_cast<HTREEITEM>(SendMessage(Tree(), TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
}

void CMyBoxWindow::InsertPlaceholder(BoxGroup& entry)
{
    TVINSERTSTRUCT in{};
    in.hParent = entry.item;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    in.item.pszText = const_cast<LPSTR>(kPlaceholder);
    in.item.iImage = in.item.iSelectedImage = kPlaceholderImage;
    // lParam 0 marks the placeholder: custom draw colours it as placeholder text, and a double
    // click ignores it.
    in.item.lParam = 0;
    SendMessage(Tree(), TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in));
}

void CMyBoxWindow::SetItemText(HTREEITEM item, const std::string& text)
{
    TVITEM d{};
    d.mask = TVIF_TEXT;
    d.hItem = item;
    d.pszText = const_cast<LPSTR>(text.c_str());
    SendMessage(Tree(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&d));
}

void CMyBoxWindow::SetItemImage(HTREEITEM item, int image)
{
    TVITEM d{};
    d.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    d.hItem = item;
    d.iImage = d.iSelectedImage = image;
    SendMessage(Tree(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&d));
}

int CMyBoxWindow::ItemImage(HTREEITEM item)
{
    TVITEM d{};
    d.mask = TVIF_IMAGE;
    d.hItem = item;
    // Returns -1 when the row cannot be read; ItemParam likewise returns 0, the placeholder's
    // value.
    return SendMessage(Tree(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&d)) ? d.iImage : -1;
}

LPARAM CMyBoxWindow::ItemParam(HTREEITEM item)
{
    TVITEM d{};
    d.mask = TVIF_PARAM;
    d.hItem = item;
    return SendMessage(Tree(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&d)) ? d.lParam : 0;
}

std::string CMyBoxWindow::ItemText(HTREEITEM item)
{
    // Texts longer than this buffer come back cut.
    char buffer[512] = "";
    TVITEM d{};
    d.mask = TVIF_TEXT;
    d.hItem = item;
    d.pszText = buffer;
    d.cchTextMax = sizeof buffer;
    return SendMessage(Tree(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&d)) ? buffer : "";
}

void CMyBoxWindow::DeleteItem(HTREEITEM item)
{
    if (item)
        SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

void CMyBoxWindow::SetGroupEntry(long group, const std::string& name, int index)
{
    // Groups are made bold and never get a placeholder; an existing row only has its name changed.
    // index becomes the sort order.
    const EntryKey key{group, true};
    BoxGroup& entry = EntryFor(key);
    entry.name = name;
    entry.group = true;
    entry.order = static_cast<std::uint32_t>(index);
    if (entry.item)
        SetItemText(entry.item, name);
    else
        InsertTopLevel(key, entry);
    TVITEM bold{};
    bold.mask = TVIF_STATE;
    bold.hItem = entry.item;
    bold.state = bold.stateMask = TVIS_BOLD;
    SendMessage(Tree(), TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&bold));
}

void CMyBoxWindow::SetBoxEntry(long box, const std::string& name, int index)
{
    const EntryKey key{box, false};
    BoxGroup& entry = EntryFor(key);
    entry.name = name;
    entry.order = static_cast<std::uint32_t>(index);
    if (entry.item) {
        SetItemText(entry.item, name);
        return;
    }
    // A new box row is expanded, then given the placeholder as its first child; an existing one
    // only changes its text and keeps its children.
    InsertTopLevel(key, entry);
    SendMessage(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(entry.item));
    InsertPlaceholder(entry);
}

void CMyBoxWindow::AddBox(long parent, long box, const std::string& title, long owner, long flag)
{
    const EntryKey key{parent, false};
    // Makes the parent's row first when it has none, with order 0 and whatever name is already
    // known for it.
    if (!Entry(key) || !Entry(key)->item)
        SetBoxEntry(parent, Entry(key) ? Entry(key)->name : std::string(), 0);
    BoxGroup& entry = *Entry(key);
    BoxItem& linked = entry.boxes[box];
    linked.title = title;
    // Makes the next custom draw measure the title again.
    linked.fitted = false;
    // Owner and flag change only when nonzero, so a later call with 0 keeps the values given
    // before.
    if (owner)
        linked.owner = owner;
    if (flag)
        linked.new_posts = flag;
    SendMessage(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(entry.item));
    // An existing child only gets its full title back, which FitTitle may shorten again on the
    // next draw.
    if (linked.item) {
        SetItemText(linked.item, title);
        return;
    }
    TVINSERTSTRUCT in{};
    in.hParent = entry.item;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    in.item.pszText = const_cast<LPSTR>(title.c_str());
    in.item.iImage = in.item.iSelectedImage = kLinkedImage;
    // The child's lParam is the plain linked box id, without the group bit; clicks and custom draw
    // read it back.
    in.item.lParam = box;
    linked.item = reinterpret_cast<HTREEITEM>(SendMessage(Tree(), TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
}

void CMyBoxWindow::RemoveEmptyTexts()
{
    for (auto& [key, entry] : m_entries) {
        if (!entry.item)
            continue;
        auto first = reinterpret_cast<HTREEITEM>(
            SendMessage(Tree(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(entry.item)));
        // Skips an entry with no children or only one; the placeholder goes only when it is first
        // and a real child follows it.
        if (!first || !SendMessage(Tree(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(first)))
            continue;
        if (ItemText(first) == kPlaceholder)
            DeleteItem(first);
    }
}

void CMyBoxWindow::RemoveEntry(std::map<EntryKey, BoxGroup>::iterator at)
{
    // Children's rows are deleted before the entry's own row, then the map entry; the iterator is
    // invalid afterwards.
    for (auto& [id, linked] : at->second.boxes)
        DeleteItem(linked.item);
    at->second.boxes.clear();
    DeleteItem(at->second.item);
    m_entries.erase(at);
}

void CMyBoxWindow::RemoveBox(long box, long parent)
{
    // With a parent, only that parent's link to box goes. Without one, a top-level box row goes
    // with all its links; otherwise box's link is removed from every entry that holds it.
    if (parent) {
        BoxGroup* entry = Entry({parent, false});
        if (!entry)
            return;
        auto at = entry->boxes.find(box);
        if (at == entry->boxes.end())
            return;
        DeleteItem(at->second.item);
        entry->boxes.erase(at);
        return;
    }
    if (auto at = m_entries.find({box, false}); at != m_entries.end()) {
        RemoveEntry(at);
        return;
    }
    for (auto& [key, entry] : m_entries)
        if (auto at = entry.boxes.find(box); at != entry.boxes.end()) {
            DeleteItem(at->second.item);
            entry.boxes.erase(at);
        }
}

void CMyBoxWindow::RemoveGroup(long group)
{
    if (auto at = m_entries.find({group, true}); at != m_entries.end())
        RemoveEntry(at);
}

CMyBoxWindow::BoxItem* CMyBoxWindow::LinkedBox(long box)
{
    // Null when box is a top-level box row, even if it is also linked; otherwise the first link
    // found in map order.
    if (m_entries.count({box, false}))
        return nullptr;
    for (auto& [key, entry] : m_entries)
        if (auto at = entry.boxes.find(box); at != entry.boxes.end())
            return &at->second;
    return nullptr;
}

void CMyBoxWindow::SetBoxState(long box, int state)
{
    if (BoxItem* linked = LinkedBox(box)) {
        linked->new_posts = state;
        // The whole tree is repainted so custom draw adds or takes away the mark.
        InvalidateRect(Tree(), nullptr, TRUE);
    }
}

void CMyBoxWindow::SetNewMark(long box, bool mark)
{
    // The mark is the child's image, set on every entry that links the box; MarkedBoxes reads it
    // back from the tree.
    for (auto& [key, entry] : m_entries)
        if (auto at = entry.boxes.find(box); at != entry.boxes.end() && at->second.item)
            SetItemImage(at->second.item, mark ? kMarkedImage : kLinkedImage);
}

std::optional<long> CMyBoxWindow::FindItem(long box)
{
    // Gives the id of the first entry in map order that links box; none when box is a top-level
    // box row or is not linked.
    if (m_entries.count({box, false}))
        return std::nullopt;
    for (auto& [key, entry] : m_entries)
        if (entry.boxes.count(box))
            return key.id;
    return std::nullopt;
}

std::optional<BoxRecord> CMyBoxWindow::LookupItem(long box)
{
    if (BoxItem* linked = LinkedBox(box))
        return BoxRecord{linked->title, linked->owner};
    return std::nullopt;
}

std::optional<BoxRecord> CMyBoxWindow::GetBoxItem(long box) { return LookupItem(box); }

long CMyBoxWindow::FindBox(long box)
{
    // Gives the owner of the first link found, or 0 when box is not linked or no owner was given;
    // unlike FindItem, a top-level box row is not skipped.
    for (auto& [key, entry] : m_entries)
        if (auto at = entry.boxes.find(box); at != entry.boxes.end())
            return at->second.owner;
    return 0;
}

std::string CMyBoxWindow::GetBoxName(long box)
{
    for (auto& [key, entry] : m_entries)
        if (auto at = entry.boxes.find(box); at != entry.boxes.end())
            return at->second.title;
    return kUnknownName;
}

std::vector<long> CMyBoxWindow::MarkedBoxes()
{
    std::vector<long> marked;
    // A box linked under several entries is listed once for each marked link.
    for (auto& [key, entry] : m_entries)
        for (auto& [id, linked] : entry.boxes)
            if (linked.item && ItemImage(linked.item) == kMarkedImage)
                marked.push_back(id);
    return marked;
}

void CMyBoxWindow::Clear()
{
    m_entries.clear();
    // Destroying the control takes all its rows; while the panel exists, it is made again empty.
    m_tree.DestroyWindow();
    if (m_hWnd)
        CreateTree();
}

int CMyBoxWindow::CompareItems(LPARAM a, LPARAM b, LPARAM panel)
{
    // Orders top-level rows by their order field, so 2 against 5 gives -1; a row missing from the
    // map compares equal. panel is the object SortTopLevel passes.
    auto self = reinterpret_cast<CMyBoxWindow*>(panel);
    const BoxGroup* first = self->Entry(EntryOfParam(a));
    const BoxGroup* second = self->Entry(EntryOfParam(b));
    if (!first || !second)
        return 0;
    return first->order > second->order ? 1 : first->order < second->order ? -1 : 0;
}

void CMyBoxWindow::SortTopLevel()
{
    // Sorts only the root's children; this is passed so CompareItems can reach m_entries.
    TVSORTCB sort{TVI_ROOT, &CMyBoxWindow::CompareItems, reinterpret_cast<LPARAM>(this)};
    SendMessage(Tree(), TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

LRESULT CMyBoxWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<NMHDR*>(lparam));
    case WM_SIZE:
        // Keeps the tree the size of the panel's client area.
        if (Tree())
            SetWindowPos(Tree(), nullptr, 0, 0, LOWORD(lparam), HIWORD(lparam), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == 2002)
            ShowWindow(m_hWnd, SW_HIDE);
        break;
    default:
        break;
    }
    return panels::ChildPanelWnd::WindowProc(message, wparam, lparam);
}

LRESULT CMyBoxWindow::OnNotify(NMHDR* header)
{
    // Only the tree's notifications are handled; anything else answers 0.
    if (!header || header->idFrom != kTreeId)
        return 0;
    switch (header->code) {
    case NM_CLICK:
        OnClick();
        return 0;
    case NM_DBLCLK:
        return OnDoubleClick();
    case NM_CUSTOMDRAW:
        return OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(header));
    default:
        return 0; // a drag that begins does nothing
    }
}

HTREEITEM CMyBoxWindow::HitItem(UINT flags_wanted)
{
    // Hit-tests the cursor's current place, since these notifications carry no point; a row counts
    // only when the hit flags include one of flags_wanted.
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(Tree(), &at);
    TVHITTESTINFO hit{at, 0, nullptr};
    SendMessage(Tree(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    return hit.hItem && (hit.flags & flags_wanted) ? hit.hItem : nullptr;
}

// Only a click on the picture counts: a linked box tells the server it was read, a marked one
// also clears its mark on the billboard and in the tree.
void CMyBoxWindow::OnClick()
{
    HTREEITEM item = HitItem(TVHT_ONITEMICON);
    if (!item)
        return;
    const long box = static_cast<long>(ItemParam(item));
    CMyMainWindow* main = Main();
    switch (ItemImage(item)) {
    case kLinkedImage:
        if (main)
            main->SendBoxNotice(noti::NP_BOX_POST, box);
        break;
    case kMarkedImage:
        // The main window is posted the box before the opened notice is sent.
        PostMessage(m_main, WM_APP + 4, static_cast<WPARAM>(box), 0);
        if (main)
            main->SendBoxNotice(noti::NP_BOX_OPENED, box);
        break;
    default:
        break;
    }
}

LRESULT CMyBoxWindow::OnDoubleClick()
{
    HTREEITEM item = HitItem(TVHT_ONITEMLABEL);
    // Every path returns 1, so the tree never does its own double-click handling; only a hit on
    // the label counts.
    if (!item)
        return 1;
    const LPARAM param = ItemParam(item);
    // Param 0 is the placeholder, which does nothing.
    if (!param)
        return 1;
    // A child row posts its linked box id; a top-level row posts its id only when it is a box, not
    // a group.
    if (SendMessage(Tree(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item))) {
        PostMessage(m_main, WM_APP + 2, static_cast<WPARAM>(param), 0);
        UsageCounters::Count(kDoubleClickUsage);
        return 1;
    }
    const EntryKey key = EntryOfParam(param);
    if (const BoxGroup* entry = Entry(key); entry && !entry->group)
        PostMessage(m_main, WM_APP + 2, static_cast<WPARAM>(key.id), 0);
    return 1;
}

void CMyBoxWindow::FitTitle(HDC hdc, BoxItem& box)
{
    // Set first, so a title is measured once until AddBox resets it.
    box.fitted = true;
    SIZE title{}, dots{};
    GetTextExtentPoint32(hdc, kEllipsis, 3, &dots);
    RECT client;
    GetClientRect(Tree(), &client);
    // With new posts, the width of the dots is held back as space for the mark.
    const int reserve = box.new_posts ? dots.cx : 0;
    const int room = client.right - reserve - kShortenReserve;
    // One pass over the title measures it and finds how much of it fits with the dots after it
    // (advances add up), so that a title of thousands of characters costs one measuring.
    int fit = 0;
    // One measuring gives both the full width and the count that fits in room less the dots.
    GetTextExtentExPoint(hdc, box.title.c_str(), static_cast<int>(box.title.size()), room - dots.cx, &fit, nullptr, &title);
    // A title whose full width fits in the width less kFitReserve stays whole; otherwise it is cut
    // to the fit count, stepped back to a character start, with the ellipsis after it.
    if (client.right - reserve - kFitReserve >= title.cx)
        return;
    SetItemText(box.item, ShortenTitle(box.title, [fit](std::size_t kept) { return kept <= static_cast<std::size_t>(fit); }));
}

LRESULT CMyBoxWindow::OnCustomDraw(NMTVCUSTOMDRAW* draw)
{
    NMCUSTOMDRAW& cd = draw->nmcd;
    auto item = reinterpret_cast<HTREEITEM>(cd.dwItemSpec);
    switch (cd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Asks for a notification for each row.
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        if (draw->iLevel == 0) {
            const BoxGroup* entry = Entry(EntryOfParam(cd.lItemlParam));
            if (!entry)
                return CDRF_DODEFAULT;
            // Top-level rows are shifted by moving the viewport origin, saved here and put back in
            // the post-paint stage.
            GetViewportOrgEx(cd.hdc, &m_saved_origin);
            OffsetViewportOrgEx(cd.hdc, entry->group ? kGroupShift : kBoxShift, 0, nullptr);
            if (entry->group) {
                // Groups take kGroupColour and iLevel -1, which the post-paint stage tests before
                // drawing the group line.
                draw->clrText = kGroupColour;
                draw->iLevel = -1;
            }
            return CDRF_NOTIFYPOSTPAINT;
        }
        // A child row with lParam 0 is the placeholder.
        if (!cd.lItemlParam) {
            draw->clrText = kPlaceholderColour;
            return CDRF_DODEFAULT;
        }
        // A linked box is fitted on its first draw; with new posts, it gets the mark just right of
        // its text rectangle.
        if (BoxItem* linked = LinkedBox(static_cast<long>(cd.lItemlParam))) {
            if (!linked->fitted)
                FitTitle(cd.hdc, *linked);
            if (linked->new_posts && m_mark) {
                RECT text{};
                if (TreeView_GetItemRect(Tree(), item, &text, TRUE))
                    panels::DrawPicture(cd.hdc, m_mark.get(), text.right + kMarkGap, text.top + kMarkTop);
            }
        }
        return CDRF_DODEFAULT;
    case CDDS_ITEMPOSTPAINT:
        // Restores the origin saved at this row's pre-paint; only top-level rows asked for this
        // stage.
        SetViewportOrgEx(cd.hdc, m_saved_origin.x, m_saved_origin.y, nullptr);
        if (draw->iLevel == -1) {
            const BoxGroup* entry = Entry(EntryOfParam(cd.lItemlParam));
            RECT text{};
            if (entry && TreeView_GetItemRect(Tree(), item, &text, TRUE))
                panels::DrawPicture(cd.hdc, m_group_line.get(), text.right + kGroupShift + kGroupLineGap,
                                    text.top + kGroupLineTop);
        }
        return CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}
