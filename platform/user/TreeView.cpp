// The tree-view control: a tree of items kept as linked siblings under an invisible root, the
// rows it shows worked out from the expanded items, and the classic drawing, mouse, keys and
// scrolling over them. The parent hears of changes through WM_NOTIFY.

#include "ControlsInternal.h"
#include "ItemList.h"
#include "UserInternal.h"

#include <platform/user/Frame.h>
#include <platform/user/TreeView.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace win {

// Keeps a tree of items for a tree-view window and draws, scrolls and edits it in answer to
// messages and input. Items sit in doubly linked sibling lists under an invisible, always expanded
// root; the Tree's items set records every live handle so Valid can turn away stale ones. The
// shown rows are a pre-order flattening of expanded items, rebuilt lazily by Rows whenever
// rows_dirty is set, with a row index map rebuilt after it. Places works out each row's geometry
// and is shared by hit-testing and drawing, and a scroll bar of the control's own is drawn in the
// right strip. Selection, expansion, deletion, clicks and drawing are reported to the parent
// through WM_NOTIFY, and Invalidate folds bursts of changes into one repaint.
struct TreeItem {
    TreeItem* parent = nullptr;
    TreeItem* first = nullptr;
    TreeItem* last = nullptr;
    TreeItem* next = nullptr;
    TreeItem* previous = nullptr;
    std::string text;
    int image = 0;
    int selected_image = 0;
    UINT state = 0;
    int children = 0; // cChildren as the program set it; -1: work it out
    LPARAM param = 0;
};

// An image list of equal cells, each a 32-bit top-down DIB section of width by height; an image's
// index is its place in cells.
struct TreeImages {
    int width = 0;
    int height = 0;
    std::vector<HBITMAP> cells;
};

// Non-positive sizes give null. The caller owns the list and frees it with TreeImages_Destroy.
HTREEIMAGES TreeImages_Create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto images = new TreeImages;
    images->width = width;
    images->height = height;
    return images;
}

int TreeImages_Add(HTREEIMAGES images, HBITMAP bitmap)
{
    // The bitmap must be 32 bits per pixel, a whole number of cells wide and at least one cell
    // high; otherwise -1 comes back and nothing is added. With 16-wide cells a 48-wide strip adds
    // three cells and returns the index of the first, 0 on an empty list and 3 on the next such
    // call.
    BITMAP info{};
    if (!images || !bitmap || !GetObject(bitmap, sizeof info, &info) || info.bmBitsPixel != 32 ||
        info.bmWidth < images->width || info.bmWidth % images->width || std::abs(info.bmHeight) < images->height)
        return -1;
    const int first = static_cast<int>(images->cells.size());
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    HGDIOBJ old_source = SelectObject(source, bitmap);
    for (int x = 0; x < info.bmWidth; x += images->width) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = images->width;
        // A negative height makes the DIB top-down, so its first row is the top row of the cell,
        // matching the strip's rows copied from y 0.
        bi.bmiHeader.biHeight = -images->height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP cell = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old_target = SelectObject(target, cell);
        // Only the top height rows of the strip are copied; any rows below are ignored.
        BitBlt(target, 0, 0, images->width, images->height, source, x, 0, SRCCOPY);
        // The cell is selected out again before it is stored, so the DC no longer holds it.
        SelectObject(target, old_target);
        images->cells.push_back(cell);
    }
    SelectObject(source, old_source);
    DeleteDC(source);
    DeleteDC(target);
    return first;
}

int TreeImages_Count(HTREEIMAGES images) { return images ? static_cast<int>(images->cells.size()) : 0; }

void TreeImages_Destroy(HTREEIMAGES images)
{
    if (!images)
        return;
    // Only the cells made by TreeImages_Add are deleted; bitmaps passed to it stay with their
    // caller.
    for (HBITMAP cell : images->cells)
        DeleteObject(cell);
    delete images;
}

namespace user {

namespace {

constexpr int kDefaultIndent = 19;
constexpr int kButtonSide = 9;
constexpr int kImageGap = 3;
constexpr int kLabelPadding = 2;
constexpr int kScrollWidth = 16;
constexpr int kWheelLines = 3;
// A press must move more than this many pixels on some axis before it becomes a drag.
constexpr int kDragDistance = 4;
// Scroll-bar requests (WM_VSCROLL's low word), as the scroll bar sends them.
constexpr WORD kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5,
               kTop = 6, kBottom = 7;
// OnKey expands on kKeyAdd and collapses on kKeySubtract.
constexpr WPARAM kKeyAdd = 0x6B, kKeySubtract = 0x6D;
// Marks a colour the program has not set; Colour swaps it for the system colour.
constexpr COLORREF kDefaultColour = CLR_INVALID;

struct Tree {
    TreeItem root;
    // Every item handle ever returned and not yet deleted; Valid looks handles up here before any
    // is used.
    std::unordered_set<TreeItem*> items;
    std::vector<TreeItem*> rows; // the items shown when scrolled to the top, in order
    // Row index of each item in rows, rebuilt by RowOf after rows changes.
    std::unordered_map<const TreeItem*, int> row_of;
    bool row_of_dirty = true;
    bool paint_pending = false; // an invalidation is on its way; more need not be asked for
    // Set by every change to structure or expansion; Rows rebuilds the list when it sees it.
    bool rows_dirty = true;
    // The selected item, or null.
    TreeItem* caret = nullptr;
    // The item drawn with the drop highlight, set only by TVM_SELECTITEM with TVGN_DROPHILITE.
    TreeItem* drop = nullptr;
    int top = 0; // first row shown
    int indent = kDefaultIndent;
    int item_height = 0; // 0 until the font gives it
    // True once the program set the height with TVM_SETITEMHEIGHT; a new font or image list then
    // leaves item_height alone.
    bool height_set = false;
    HTREEIMAGES images = nullptr;
    // Cells for the state pictures, chosen by the state-image bits of each item's state.
    HTREEIMAGES state_images = nullptr;
    COLORREF background = kDefaultColour;
    COLORREF text_colour = kDefaultColour;
    bool focused = false;
    TreeItem* pressed = nullptr; // item under a press, until the drag starts or the button goes up
    // Client point of the left press, measured against for the drag threshold and sent with
    // TVN_BEGINDRAG.
    POINT press_at{};
    bool dragging_thumb = false;
    // Distance from the thumb's top to the pointer when the thumb was grabbed.
    int thumb_grab = 0;
    // Cleared by WM_SETREDRAW with 0; while clear, Invalidate asks for no repaint.
    bool redraw = true;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

bool Valid(const Tree& t, HTREEITEM item) { return item && t.items.count(item); }

// Null and TVI_ROOT both mean the invisible root; a handle that is not a live item gives null,
// which Insert and SortChildren treat as failure.
TreeItem* ParentOf(Tree& t, HTREEITEM parent)
{
    if (!parent || parent == TVI_ROOT)
        return &t.root;
    return Valid(t, parent) ? parent : nullptr;
}

// Counts ancestors below the root: top-level items are 0 and their children 1. The loop stops at
// the root because only the root has no parent.
int Level(const TreeItem* item)
{
    int level = 0;
    for (const TreeItem* p = item->parent; p && p->parent; p = p->parent)
        ++level;
    return level;
}

bool Expanded(const TreeItem* item) { return item->state & TVIS_EXPANDED; }

// A cChildren of -1, which Insert sets unless told otherwise, means look at the real children; any
// other value is the program's word, so an item can show a button before its children are added.
bool HasChildren(const TreeItem* item) { return item->children < 0 ? item->first != nullptr : item->children > 0; }

// Pre-order walk: an item is followed by its shown descendants, and the whole subtree of a
// collapsed item is skipped even where items inside it are expanded.
void Collect(const TreeItem* parent, std::vector<TreeItem*>& rows)
{
    for (TreeItem* child = parent->first; child; child = child->next) {
        rows.push_back(child);
        if (Expanded(child))
            Collect(child, rows);
    }
}

// The list is rebuilt only when rows_dirty is set, and a rebuild marks row_of dirty as well
// because indices may have shifted. Callers holding the reference see its contents change at the
// next rebuild.
const std::vector<TreeItem*>& Rows(Tree& t)
{
    if (t.rows_dirty) {
        t.rows.clear();
        Collect(&t.root, t.rows);
        t.rows_dirty = false;
        t.row_of_dirty = true;
    }
    return t.rows;
}

// Gives -1 for an item not among the rows, such as one under a collapsed ancestor.
int RowOf(Tree& t, const TreeItem* item)
{
    Rows(t);
    if (t.row_of_dirty) {
        t.row_of.clear();
        for (std::size_t i = 0; i < t.rows.size(); ++i)
            t.row_of[t.rows[i]] = static_cast<int>(i);
        t.row_of_dirty = false;
    }
    auto at = t.row_of.find(item);
    return at == t.row_of.end() ? -1 : at->second;
}

// Worked out lazily from the font's row height plus 2, at least 16, and kept until OnSetFont or
// OnSetItemHeight(-1) sets it back to 0.
int ItemHeight(HWND hwnd, Tree& t)
{
    if (!t.item_height)
        t.item_height = std::max(RowHeight(hwnd) + 2, 16);
    return t.item_height;
}

RECT Client(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// Counts whole rows only and never less than 1: a client 100 high with 18-pixel rows gives 5.
int VisibleRows(HWND hwnd, Tree& t) { return std::max(1, static_cast<int>(Client(hwnd).bottom) / ItemHeight(hwnd, t)); }

// True when all rows together are taller than the client area; the scroll bar is then drawn in the
// right kScrollWidth pixels by DrawScrollBar.
bool NeedsScrollBar(HWND hwnd, Tree& t)
{
    return static_cast<int>(Rows(t).size()) * ItemHeight(hwnd, t) > Client(hwnd).bottom;
}

// The highest row that may be first shown: 12 rows with 5 visible give 7.
int MaxTop(HWND hwnd, Tree& t) { return std::max(0, static_cast<int>(Rows(t).size()) - VisibleRows(hwnd, t)); }

// The width the items may use: the client area less the scroll bar when one shows.
int ItemsWidth(HWND hwnd, Tree& t)
{
    return static_cast<int>(Client(hwnd).right) - (NeedsScrollBar(hwnd, t) ? kScrollWidth : 0);
}

// Changes come in bursts (a whole tree filled at once): one invalidation until the next paint.
void Invalidate(HWND hwnd, Tree& t)
{
    // paint_pending is cleared when Paint starts, so the first change after each paint asks again.
    if (t.redraw && !t.paint_pending) {
        InvalidateRect(hwnd, nullptr, TRUE);
        t.paint_pending = true;
    }
}

void ClampTop(HWND hwnd, Tree& t) { t.top = std::clamp(t.top, 0, MaxTop(hwnd, t)); }

// Fills in the sender fields and sends WM_NOTIFY to the parent with the control's ID, passing the
// address of the header so the parent can reach the larger structure that begins with it. The
// parent's answer is returned, or 0 when there is no parent.
LRESULT Notify(HWND hwnd, NMHDR& header, UINT code)
{
    header.hwndFrom = hwnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    header.code = code;
    HWND parent = GetParent(hwnd);
    return parent ? SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

LRESULT NotifySimple(HWND hwnd, UINT code)
{
    NMHDR header{};
    return Notify(hwnd, header, code);
}

// Reports handle, state, images and lParam but never text, with every state bit marked valid. A
// null item gives an all-zero TVITEM, as for the old item on a first selection.
TVITEM Describe(TreeItem* item)
{
    TVITEM d{};
    if (!item)
        return d;
    d.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    d.hItem = item;
    d.state = item->state;
    d.stateMask = 0xFFFF;
    d.iImage = item->image;
    d.iSelectedImage = item->selected_image;
    d.lParam = item->param;
    return d;
}

// Sends one NMTREEVIEW notification; at is only meaningful for TVN_BEGINDRAG.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, TreeItem* old_item, TreeItem* new_item, POINT at = {})
{
    NMTREEVIEW n{};
    n.action = action;
    n.itemOld = Describe(old_item);
    n.itemNew = Describe(new_item);
    n.ptDrag = at;
    return Notify(hwnd, n.hdr, code);
}

// Geometry of one row: where the button, the pictures and the label sit.
struct RowPlaces {
    int line_x;   // centre of the item's own indent column
    RECT button;  // the plus or minus box
    RECT state;   // the state picture, empty without one
    RECT image;   // the picture, empty without an image list
    RECT label;   // the text with its padding
};

// Measured with the control's normal font; bold text adds one pixel per six characters plus two,
// so 12 characters gain 4.
int TextWidth(HWND hwnd, const TreeItem* item)
{
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, ControlFont(hwnd));
    SIZE size{};
    GetTextExtentPoint32(hdc, item->text.c_str(), static_cast<int>(item->text.size()), &size);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    // Bold text is drawn with a synthesised or bold face a little wider.
    return size.cx + ((item->state & TVIS_BOLD) ? static_cast<int>(item->text.size()) / 6 + 2 : 0);
}

// One indent column per level, plus one when TVS_LINESATROOT gives top-level items a column too.
// With indent 19 and one column, line_x is 9 and the button runs from 5 to 14 across, centred on
// the row; the pictures start at x 19. A top-level item without root lines has no column of its
// own, and its line_x of -10 lies off to the left, which the drawing and hit-test code never use.
RowPlaces Places(HWND hwnd, Tree& t, TreeItem* item, int row)
{
    const int height = ItemHeight(hwnd, t);
    const int y = (row - t.top) * height;
    const bool root_lines = StyleOf(hwnd) & TVS_LINESATROOT;
    const int columns = Level(item) + (root_lines ? 1 : 0);
    RowPlaces p{};
    p.line_x = (columns - 1) * t.indent + t.indent / 2;
    const int cy = y + height / 2;
    p.button = {p.line_x - kButtonSide / 2, cy - kButtonSide / 2, p.line_x - kButtonSide / 2 + kButtonSide,
                cy - kButtonSide / 2 + kButtonSide};
    int x = columns * t.indent;
    if (t.state_images && (item->state & TVIS_STATEIMAGEMASK)) {
        p.state = {x, cy - t.state_images->height / 2, x + t.state_images->width, cy - t.state_images->height / 2 + t.state_images->height};
        x = p.state.right;
    }
    if (t.images) {
        p.image = {x, cy - t.images->height / 2, x + t.images->width, cy - t.images->height / 2 + t.images->height};
        x = p.image.right + kImageGap;
    }
    // The label fills the row's height and is as wide as the text plus padding on both sides;
    // getting its width opens a DC, so every call to Places measures text.
    p.label = {x, y, x + TextWidth(hwnd, item) + 2 * kLabelPadding, y + height};
    return p;
}

// Inserts a new item under the given parent and returns it, or null when the parent handle is not
// valid. TVIS_SELECTED is removed from the given state so selection changes only through Select.
TreeItem* Insert(HWND hwnd, Tree& t, const TVINSERTSTRUCT& in)
{
    TreeItem* parent = ParentOf(t, in.hParent);
    if (!parent)
        return nullptr;
    auto item = new TreeItem;
    item->parent = parent;
    item->children = -1;
    const TVITEM& d = in.item;
    if ((d.mask & TVIF_TEXT) && d.pszText)
        item->text = d.pszText;
    if (d.mask & TVIF_IMAGE)
        item->image = d.iImage;
    if (d.mask & TVIF_SELECTEDIMAGE)
        item->selected_image = d.iSelectedImage;
    if (d.mask & TVIF_PARAM)
        item->param = d.lParam;
    if (d.mask & TVIF_STATE)
        item->state = d.state & d.stateMask & ~TVIS_SELECTED;
    if (d.mask & TVIF_CHILDREN)
        item->children = d.cChildren;
    // TVI_SORT puts the item after the last leading sibling whose text compares less than or
    // equal, byte by byte, so equal texts keep insertion order. A sibling handle counts only when
    // it is live and under the same parent; anything else, TVI_LAST included, puts the item last.
    TreeItem* after = nullptr; // insert after this sibling, null: first
    if (in.hInsertAfter == TVI_FIRST) {
        after = nullptr;
    } else if (in.hInsertAfter == TVI_SORT) {
        after = nullptr;
        for (TreeItem* s = parent->first; s && s->text <= item->text; s = s->next)
            after = s;
    } else if (in.hInsertAfter && in.hInsertAfter != TVI_LAST && Valid(t, in.hInsertAfter) &&
               in.hInsertAfter->parent == parent) {
        after = in.hInsertAfter;
    } else {
        after = parent->last;
    }
    // Splices the item in after after, or at the head when after is null, updating the parent's
    // first or last pointer when the item becomes an end of the list.
    item->previous = after;
    item->next = after ? after->next : parent->first;
    (item->next ? item->next->previous : parent->last) = item;
    (after ? after->next : parent->first) = item;
    // Registering the item makes Valid accept the handle handed back to the caller.
    t.items.insert(item);
    t.rows_dirty = true;
    Invalidate(hwnd, t);
    return item;
}

// Takes the item out of its sibling list only; its parent pointer and its own children stay as
// they were.
void Unlink(TreeItem* item)
{
    TreeItem* parent = item->parent;
    (item->previous ? item->previous->next : parent->first) = item->next;
    (item->next ? item->next->previous : parent->last) = item->previous;
    item->next = item->previous = nullptr;
}

bool Contains(const TreeItem* ancestor, const TreeItem* item)
{
    for (; item; item = item->parent)
        if (item == ancestor)
            return true;
    return false;
}

void Select(HWND hwnd, Tree& t, TreeItem* item, UINT action);

// Children go first, so the parent hears TVN_DELETEITEM for the deepest items before their
// ancestors. Each recursive call unlinks the first child, which is why the loop keeps reading
// item->first. The drop and press pointers are cleared so they never point at freed items; the
// caret is dealt with by Delete before this runs.
void DeleteTree(HWND hwnd, Tree& t, TreeItem* item)
{
    while (item->first)
        DeleteTree(hwnd, t, item->first);
    NotifyTree(hwnd, TVN_DELETEITEM, 0, item, nullptr);
    Unlink(item);
    t.items.erase(item);
    if (t.drop == item)
        t.drop = nullptr;
    if (t.pressed == item)
        t.pressed = nullptr;
    delete item;
}

BOOL Delete(HWND hwnd, Tree& t, HTREEITEM target)
{
    // Null or TVI_ROOT empties the whole tree but keeps the root; an unknown handle fails.
    TreeItem* item = target == TVI_ROOT || !target ? &t.root : (Valid(t, target) ? target : nullptr);
    if (!item)
        return FALSE;
    // The selection moves off what goes: to the next sibling, else the previous, else the parent.
    if (t.caret && Contains(item, t.caret)) {
        // Deleting the root leaves no heir, so the selection is cleared.
        TreeItem* heir = item == &t.root ? nullptr : (item->next ? item->next : item->previous);
        // A top-level item's parent is the root, which can never be selected, so such an item with
        // no siblings leaves no heir.
        if (!heir && item != &t.root && item->parent != &t.root)
            heir = item->parent;
        Select(hwnd, t, heir, TVC_UNKNOWN);
        // The parent may refuse the change through TVN_SELCHANGING, so the caret is cleared
        // directly to keep it off the items about to be freed.
        if (t.caret && Contains(item, t.caret))
            t.caret = nullptr;
    }
    if (item == &t.root) {
        while (t.root.first)
            DeleteTree(hwnd, t, t.root.first);
    } else {
        DeleteTree(hwnd, t, item);
    }
    t.rows_dirty = true;
    Invalidate(hwnd, t);
    return TRUE;
}

// Expands each collapsed ancestor directly, without TVN_ITEMEXPANDING or TVN_ITEMEXPANDED, then
// scrolls as little as needed. An item above the view becomes the top row; one below becomes the
// last visible row: row 10 with 5 rows visible makes top 6.
void EnsureVisible(HWND hwnd, Tree& t, TreeItem* item)
{
    for (TreeItem* p = item->parent; p && p != &t.root; p = p->parent)
        if (!Expanded(p)) {
            p->state |= TVIS_EXPANDED;
            t.rows_dirty = true;
        }
    const int row = RowOf(t, item);
    if (row < 0)
        return;
    const int visible = VisibleRows(hwnd, t);
    if (row < t.top)
        t.top = row;
    else if (row >= t.top + visible)
        t.top = row - visible + 1;
    ClampTop(hwnd, t);
}

// Selecting the current caret does nothing, and a nonzero answer to TVN_SELCHANGING leaves
// everything unchanged. A null item clears the selection. The old item loses TVIS_SELECTED before
// the new one gains it and is scrolled into view; TVN_SELCHANGED comes last.
void Select(HWND hwnd, Tree& t, TreeItem* item, UINT action)
{
    if (item == t.caret)
        return;
    if (NotifyTree(hwnd, TVN_SELCHANGING, action, t.caret, item))
        return;
    TreeItem* old = t.caret;
    if (old)
        old->state &= ~TVIS_SELECTED;
    t.caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        EnsureVisible(hwnd, t, item);
    }
    Invalidate(hwnd, t);
    NotifyTree(hwnd, TVN_SELCHANGED, action, old, item);
}

BOOL Expand(HWND hwnd, Tree& t, TreeItem* item, WPARAM how, UINT action = 0)
{
    // Only the low two bits choose the operation, so further flag bits are ignored; values other
    // than TVE_EXPAND, TVE_COLLAPSE and TVE_TOGGLE fail.
    how &= 0x3;
    const bool open = how == TVE_TOGGLE ? !Expanded(item) : how == TVE_EXPAND;
    if (how != TVE_EXPAND && how != TVE_COLLAPSE && how != TVE_TOGGLE)
        return FALSE;
    // An item already in the wanted state succeeds without any notification.
    if (open == Expanded(item))
        return TRUE;
    const WPARAM done = open ? TVE_EXPAND : TVE_COLLAPSE;
    // Notifications go out only for items with real children; a nonzero answer to
    // TVN_ITEMEXPANDING stops the change. The action reported is what happens, so a toggle shows
    // as TVE_EXPAND or TVE_COLLAPSE.
    if (item->first && NotifyTree(hwnd, TVN_ITEMEXPANDING, static_cast<UINT>(done), nullptr, item))
        return FALSE;
    (void)action;
    if (open)
        item->state |= TVIS_EXPANDED;
    else
        item->state &= ~TVIS_EXPANDED;
    // A collapse that hides the selection moves it to the collapsed item.
    if (!open && t.caret && t.caret != item && Contains(item, t.caret))
        Select(hwnd, t, item, TVC_UNKNOWN);
    t.rows_dirty = true;
    Invalidate(hwnd, t);
    if (item->first)
        NotifyTree(hwnd, TVN_ITEMEXPANDED, static_cast<UINT>(done), nullptr, item);
    return TRUE;
}

// Text is cut to cchTextMax - 1 characters and always ends with a null. A stateMask of 0 reads
// every state bit, and cChildren comes back as 0 or 1 rather than the program's count.
BOOL GetItem(Tree& t, TVITEM* d)
{
    if (!d || !Valid(t, d->hItem))
        return FALSE;
    TreeItem* item = d->hItem;
    if (d->mask & TVIF_TEXT) {
        if (d->pszText && d->cchTextMax > 0) {
            std::size_t n = std::min(item->text.size(), static_cast<std::size_t>(d->cchTextMax - 1));
            std::memcpy(d->pszText, item->text.data(), n);
            d->pszText[n] = '\0';
        }
    }
    if (d->mask & TVIF_IMAGE)
        d->iImage = item->image;
    if (d->mask & TVIF_SELECTEDIMAGE)
        d->iSelectedImage = item->selected_image;
    if (d->mask & TVIF_PARAM)
        d->lParam = item->param;
    if (d->mask & TVIF_STATE)
        d->state = item->state & (d->stateMask ? d->stateMask : 0xFFFFu);
    if (d->mask & TVIF_CHILDREN)
        d->cChildren = HasChildren(item) ? 1 : 0;
    return TRUE;
}

// Text changes only when pszText is given. A state change neither notifies nor scrolls, but a
// change of TVIS_EXPANDED marks the rows for rebuilding so the view follows it.
BOOL SetItem(HWND hwnd, Tree& t, const TVITEM* d)
{
    if (!d || !Valid(t, d->hItem))
        return FALSE;
    TreeItem* item = d->hItem;
    if ((d->mask & TVIF_TEXT) && d->pszText)
        item->text = d->pszText;
    if (d->mask & TVIF_IMAGE)
        item->image = d->iImage;
    if (d->mask & TVIF_SELECTEDIMAGE)
        item->selected_image = d->iSelectedImage;
    if (d->mask & TVIF_PARAM)
        item->param = d->lParam;
    if (d->mask & TVIF_CHILDREN)
        item->children = d->cChildren;
    if (d->mask & TVIF_STATE) {
        // Selection and expansion have their own messages; here they change the flags only.
        const UINT mask = d->stateMask;
        const bool was_expanded = Expanded(item);
        item->state = (item->state & ~mask) | (d->state & mask);
        if (was_expanded != Expanded(item))
            t.rows_dirty = true;
    }
    Invalidate(hwnd, t);
    return TRUE;
}

// Steps through the shown rows; gives null past either end or for an item that is not shown.
TreeItem* NextVisible(Tree& t, TreeItem* item, int step)
{
    const auto& rows = Rows(t);
    int row = RowOf(t, item);
    if (row < 0)
        return nullptr;
    row += step;
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
}

// TVGN_CHILD with null or TVI_ROOT gives the first top-level item, and TVGN_PARENT of a top-level
// item gives null because the root is never handed out. TVGN_LASTVISIBLE is the last of all shown
// rows, not the last one on screen. Unknown requests give null.
LRESULT GetNext(HWND hwnd, Tree& t, WPARAM how, HTREEITEM from)
{
    TreeItem* item = Valid(t, from) ? from : nullptr;
    TreeItem* found = nullptr;
    switch (how) {
    case TVGN_ROOT:
        found = t.root.first;
        break;
    case TVGN_NEXT:
        found = item ? item->next : nullptr;
        break;
    case TVGN_PREVIOUS:
        found = item ? item->previous : nullptr;
        break;
    case TVGN_PARENT:
        found = item && item->parent != &t.root ? item->parent : nullptr;
        break;
    case TVGN_CHILD:
        found = item ? item->first : (!from || from == TVI_ROOT ? t.root.first : nullptr);
        break;
    case TVGN_FIRSTVISIBLE:
        ClampTop(hwnd, t);
        found = t.top < static_cast<int>(Rows(t).size()) ? Rows(t)[static_cast<std::size_t>(t.top)] : nullptr;
        break;
    case TVGN_NEXTVISIBLE:
        found = item ? NextVisible(t, item, 1) : nullptr;
        break;
    case TVGN_PREVIOUSVISIBLE:
        found = item ? NextVisible(t, item, -1) : nullptr;
        break;
    case TVGN_LASTVISIBLE:
        found = Rows(t).empty() ? nullptr : Rows(t).back();
        break;
    case TVGN_DROPHILITE:
        found = t.drop;
        break;
    case TVGN_CARET:
        found = t.caret;
        break;
    default:
        break;
    }
    return reinterpret_cast<LRESULT>(found);
}

// A point outside the items area gets only the outside flags, combined (above and to the left at
// once), and no item; the scroll bar strip counts as to the right. Inside, the row is top plus y
// divided by the row height: y 40 with 18-pixel rows and top 3 gives row 5. Only x is compared
// after that because the row is already known.
void HitTest(HWND hwnd, Tree& t, TVHITTESTINFO* info)
{
    info->hItem = nullptr;
    const RECT client = Client(hwnd);
    const POINT pt = info->pt;
    UINT flags = 0;
    if (pt.y < 0)
        flags |= TVHT_ABOVE;
    if (pt.y >= client.bottom)
        flags |= TVHT_BELOW;
    if (pt.x < 0)
        flags |= TVHT_TOLEFT;
    if (pt.x >= ItemsWidth(hwnd, t))
        flags |= TVHT_TORIGHT;
    if (flags) {
        info->flags = flags;
        return;
    }
    ClampTop(hwnd, t);
    const int row = t.top + pt.y / ItemHeight(hwnd, t);
    const auto& rows = Rows(t);
    if (row >= static_cast<int>(rows.size())) {
        info->flags = TVHT_NOWHERE;
        return;
    }
    TreeItem* item = rows[static_cast<std::size_t>(row)];
    const RowPlaces p = Places(hwnd, t, item, row);
    info->hItem = item;
    auto inside = [&](const RECT& r) { return pt.x >= r.left && pt.x < r.right; };
    // The button zone is the item's whole indent column, wider than the drawn box: line_x 28 with
    // indent 19 covers x 19 to 37. It is tested first, so it wins over anything else there.
    if (HasChildren(item) && (StyleOf(hwnd) & TVS_HASBUTTONS) && inside(RECT{p.line_x - t.indent / 2, 0, p.line_x + t.indent / 2 + 1, 0}) &&
        (Level(item) > 0 || (StyleOf(hwnd) & TVS_LINESATROOT)))
        info->flags = TVHT_ONITEMBUTTON;
    else if (!IsRectEmpty(&p.state) && inside(p.state))
        info->flags = TVHT_ONITEMSTATEICON;
    else if (!IsRectEmpty(&p.image) && inside(p.image))
        info->flags = TVHT_ONITEMICON;
    else if (inside(p.label))
        info->flags = TVHT_ONITEMLABEL;
    else if (pt.x < (IsRectEmpty(&p.state) ? (IsRectEmpty(&p.image) ? p.label.left : p.image.left) : p.state.left))
        info->flags = TVHT_ONITEMINDENT;
    else
        info->flags = TVHT_ONITEMRIGHT;
}

// Drawing.

COLORREF Colour(COLORREF set, int system) { return set == kDefaultColour ? GetSysColor(system) : set; }

// Sets every second pixel along whichever axis changes, so it draws only vertical lines (x0 equal
// to x1) or horizontal ones.
void DottedLine(HDC hdc, int x0, int y0, int x1, int y1)
{
    const COLORREF grey = GetSysColor(COLOR_BTNSHADOW);
    for (int x = x0, y = y0; x <= x1 && y <= y1; (x0 == x1 ? y : x) += 2)
        SetPixel(hdc, x, y, grey);
}

// Vertical lines start on an even absolute y, one pixel down when the row starts on an odd y, so
// the dots of consecutive rows keep the same spacing and join up.
void DrawLines(HWND hwnd, Tree& t, HDC hdc, TreeItem* item, const RowPlaces& p, int y)
{
    const int height = ItemHeight(hwnd, t);
    const int cy = y + height / 2;
    const bool root_lines = StyleOf(hwnd) & TVS_LINESATROOT;
    const bool own_column = Level(item) > 0 || root_lines;
    if (own_column) {
        // Half a line up to the row above, half down when a sibling follows, one across.
        DottedLine(hdc, p.line_x, y + ((y & 1) ? 1 : 0), p.line_x, item->next ? y + height - 1 : cy);
        DottedLine(hdc, p.line_x + 2, cy, p.line_x + t.indent / 2 + 2, cy);
    }
    // The lines of the ancestors that have siblings below.
    int x = p.line_x;
    // Walks the ancestors below the root, one indent column further left each time; a line runs
    // the full height of the row through each ancestor that has a later sibling. Without
    // TVS_LINESATROOT the walk stops before the top-level column.
    for (const TreeItem* a = item->parent; a && a->parent && (Level(a) > 0 || root_lines); a = a->parent) {
        x -= t.indent;
        if (a->next)
            DottedLine(hdc, x, y + ((y & 1) ? 1 : 0), x, y + height - 1);
    }
}

// A minus sign when open; closed items get the upright stroke too and show a plus.
void DrawButton(HDC hdc, const RECT& b, bool open)
{
    HBRUSH white = GetSysColorBrush(COLOR_WINDOW);
    FillRect(hdc, &b, white);
    FrameRect(hdc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    HBRUSH ink = GetSysColorBrush(COLOR_WINDOWTEXT);
    RECT across{b.left + 2, cy, b.right - 2, cy + 1};
    FillRect(hdc, &across, ink);
    if (!open) {
        RECT down{cx, b.top + 2, cx + 1, b.bottom - 2};
        FillRect(hdc, &down, ink);
    }
}

// An index outside the list draws nothing. The cell is blended through its own alpha channel.
void DrawImage(HDC hdc, HTREEIMAGES images, int index, const RECT& at)
{
    if (!images || index < 0 || index >= static_cast<int>(images->cells.size()))
        return;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, images->cells[static_cast<std::size_t>(index)]);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(hdc, at.left, at.top, images->width, images->height, source, 0, 0, images->width, images->height, blend);
    SelectObject(source, old);
    DeleteDC(source);
}

// One bold font is kept for all tree views and rebuilt, deleting the previous one, whenever the
// asking control's font differs from the one it was made from.
HFONT BoldFont(HWND hwnd)
{
    static HFONT bold = nullptr;
    static HFONT made_from = nullptr;
    HFONT base = ControlFont(hwnd);
    if (made_from != base) {
        LOGFONT lf{};
        GetObject(base, sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        if (bold)
            DeleteObject(bold);
        bold = CreateFontIndirect(&lf);
        made_from = base;
    }
    return bold;
}

// The selection shows only with focus or TVS_SHOWSELALWAYS, and without focus it is highlighted
// with COLOR_BTNFACE. With item notifications on, the parent gets CDDS_ITEMPREPAINT with the
// proposed colours and may change them, skip the default drawing with CDRF_SKIPDEFAULT, keep a
// font it selected with CDRF_NEWFONT or ask for CDDS_ITEMPOSTPAINT.
void DrawRow(HWND hwnd, Tree& t, HDC hdc, TreeItem* item, int row, bool item_draw)
{
    const int height = ItemHeight(hwnd, t);
    const int y = (row - t.top) * height;
    const RECT whole{0, y, ItemsWidth(hwnd, t), y + height};
    const bool selected = (item->state & TVIS_SELECTED) && (t.focused || (StyleOf(hwnd) & TVS_SHOWSELALWAYS));
    const bool hilite = selected || item == t.drop;
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdc = hdc;
    cd.nmcd.rc = whole;
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
    cd.nmcd.uItemState = (hilite ? CDIS_SELECTED : 0) | (t.focused && item == t.caret ? CDIS_FOCUS : 0);
    cd.nmcd.lItemlParam = item->param;
    cd.clrText = hilite && t.focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Colour(t.text_colour, COLOR_WINDOWTEXT);
    cd.clrTextBk = hilite ? GetSysColor(t.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : Colour(t.background, COLOR_WINDOW);
    cd.iLevel = Level(item);
    LRESULT asked = CDRF_DODEFAULT;
    if (item_draw) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        asked = Notify(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
    if (!(asked & CDRF_SKIPDEFAULT)) {
        const RowPlaces p = Places(hwnd, t, item, row);
        if (StyleOf(hwnd) & TVS_HASLINES)
            DrawLines(hwnd, t, hdc, item, p, y);
        if ((StyleOf(hwnd) & TVS_HASBUTTONS) && HasChildren(item) && (Level(item) > 0 || (StyleOf(hwnd) & TVS_LINESATROOT)))
            DrawButton(hdc, p.button, Expanded(item));
        // The state picture's cell is the state-image bits shifted down by 12, less one, so state
        // picture 1 draws cell 0.
        if (!IsRectEmpty(&p.state))
            DrawImage(hdc, t.state_images, static_cast<int>((item->state & TVIS_STATEIMAGEMASK) >> 12) - 1, p.state);
        // The selected image is used only for the caret while it is selected.
        if (!IsRectEmpty(&p.image))
            DrawImage(hdc, t.images, item == t.caret && (item->state & TVIS_SELECTED) ? item->selected_image : item->image, p.image);
        RECT label = p.label;
        // The highlight covers the label only, not the whole row.
        if (hilite) {
            HBRUSH fill = CreateSolidBrush(cd.clrTextBk);
            FillRect(hdc, &label, fill);
            DeleteObject(fill);
        }
        HGDIOBJ old_font = SelectObject(hdc, (asked & CDRF_NEWFONT) ? GetCurrentObject(hdc, OBJ_FONT)
                                                 : (item->state & TVIS_BOLD) ? BoldFont(hwnd) : ControlFont(hwnd));
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, cd.clrText);
        RECT text = label;
        text.left += kLabelPadding;
        DrawText(hdc, item->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        SelectObject(hdc, old_font);
        if (t.focused && item == t.caret)
            DrawFocusRect(hdc, &label);
    }
    if (item_draw && (asked & CDRF_NOTIFYPOSTPAINT)) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        Notify(hwnd, cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

// The thumb moves between the two arrow boxes, its length in proportion to the visible rows (at
// least 8) and its offset in proportion to top. A client 232 high gives a track of 200; 40 rows
// with 10 visible make it 50 long; with max top 30 and top 15 it is offset 75, spanning y 91 to
// 141.
RECT ThumbRect(HWND hwnd, Tree& t)
{
    const RECT c = Client(hwnd);
    const int track = std::max(0, static_cast<int>(c.bottom) - 2 * kScrollWidth);
    const int total = static_cast<int>(Rows(t).size());
    const int visible = VisibleRows(hwnd, t);
    const int length = total ? std::max(8, track * visible / total) : track;
    const int max_top = MaxTop(hwnd, t);
    const int offset = max_top ? (track - length) * t.top / max_top : 0;
    return {c.right - kScrollWidth, kScrollWidth + offset, c.right, kScrollWidth + offset + length};
}

// Four lines of widths 1, 3, 5 and 7 form the triangle, widening downwards for up and upwards for
// down.
void DrawArrow(HDC hdc, RECT box, bool up)
{
    DrawEdge(hdc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        RECT line{cx - i, y, cx + i + 1, y + 1};
        FillRect(hdc, &line, ink);
    }
}

void DrawScrollBar(HWND hwnd, Tree& t, HDC hdc)
{
    const RECT c = Client(hwnd);
    RECT track{c.right - kScrollWidth, 0, c.right, c.bottom};
    FillRect(hdc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    DrawArrow(hdc, {track.left, 0, track.right, kScrollWidth}, true);
    DrawArrow(hdc, {track.left, c.bottom - kScrollWidth, track.right, c.bottom}, false);
    RECT thumb = ThumbRect(hwnd, t);
    DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// A DC passed in wParam is drawn into directly; otherwise the paint comes from BeginPaint. Only
// the items area is filled, and the scroll bar is drawn last over its strip.
void Paint(HWND hwnd, Tree& t, HDC given)
{
    PAINTSTRUCT paint{};
    HDC hdc = given ? given : BeginPaint(hwnd, &paint);
    // Cleared first so that changes the parent makes during custom drawing can ask for another
    // paint.
    t.paint_pending = false;
    ClampTop(hwnd, t);
    RECT client = Client(hwnd);
    HBRUSH back = CreateSolidBrush(Colour(t.background, COLOR_WINDOW));
    RECT items{0, 0, ItemsWidth(hwnd, t), client.bottom};
    FillRect(hdc, &items, back);
    DeleteObject(back);
    NMCUSTOMDRAW whole{};
    whole.dwDrawStage = CDDS_PREPAINT;
    whole.hdc = hdc;
    whole.rc = client;
    const LRESULT asked = Notify(hwnd, whole.hdr, NM_CUSTOMDRAW);
    const auto rows = Rows(t); // a copy: the parent may change items while drawing them
    // One row more than fits is drawn to fill a partly shown bottom row; the Valid test skips
    // items the parent deleted during earlier rows.
    const int last = std::min(static_cast<int>(rows.size()), t.top + VisibleRows(hwnd, t) + 1);
    for (int row = t.top; row < last; ++row)
        if (Valid(t, rows[static_cast<std::size_t>(row)]))
            DrawRow(hwnd, t, hdc, rows[static_cast<std::size_t>(row)], row, asked & CDRF_NOTIFYITEMDRAW);
    if (asked & CDRF_NOTIFYPOSTPAINT) {
        whole.dwDrawStage = CDDS_POSTPAINT;
        Notify(hwnd, whole.hdr, NM_CUSTOMDRAW);
    }
    if (NeedsScrollBar(hwnd, t))
        DrawScrollBar(hwnd, t, hdc);
    if (!given)
        EndPaint(hwnd, &paint);
}

// Input.

void ScrollTo(HWND hwnd, Tree& t, int top)
{
    // Repaints only when clamping leaves top different from before.
    const int old = t.top;
    t.top = top;
    ClampTop(hwnd, t);
    if (t.top != old)
        Invalidate(hwnd, t);
}

// The thumb requests take the row number from the position given, which Handle reads as signed 16
// bits.
void OnVScroll(HWND hwnd, Tree& t, WORD request, int position)
{
    const int page = VisibleRows(hwnd, t);
    switch (request) {
    case kLineUp:
        ScrollTo(hwnd, t, t.top - 1);
        break;
    case kLineDown:
        ScrollTo(hwnd, t, t.top + 1);
        break;
    case kPageUp:
        ScrollTo(hwnd, t, t.top - page);
        break;
    case kPageDown:
        ScrollTo(hwnd, t, t.top + page);
        break;
    case kThumbPosition:
    case kThumbTrack:
        ScrollTo(hwnd, t, position);
        break;
    case kTop:
        ScrollTo(hwnd, t, 0);
        break;
    case kBottom:
        ScrollTo(hwnd, t, MaxTop(hwnd, t));
        break;
    default:
        break;
    }
}

// A press in the scroll bar's strip: true when it was one.
bool ScrollBarPress(HWND hwnd, Tree& t, POINT pt)
{
    // The strip splits into the up arrow, the down arrow, the track above and below the thumb,
    // which page, and the thumb itself, which starts a captured drag.
    if (!NeedsScrollBar(hwnd, t) || pt.x < ItemsWidth(hwnd, t))
        return false;
    const RECT c = Client(hwnd);
    const RECT thumb = ThumbRect(hwnd, t);
    if (pt.y < kScrollWidth)
        OnVScroll(hwnd, t, kLineUp, 0);
    else if (pt.y >= c.bottom - kScrollWidth)
        OnVScroll(hwnd, t, kLineDown, 0);
    else if (pt.y < thumb.top)
        OnVScroll(hwnd, t, kPageUp, 0);
    else if (pt.y >= thumb.bottom)
        OnVScroll(hwnd, t, kPageDown, 0);
    else {
        t.dragging_thumb = true;
        t.thumb_grab = pt.y - thumb.top;
        SetCapture(hwnd);
    }
    return true;
}

// The inverse of ThumbRect, rounded to the nearest row: room is the track less the thumb's length,
// so with room 150, max top 30 and offset 75 the top becomes (2250 + 75) / 150 = 15.
void DragThumb(HWND hwnd, Tree& t, int y)
{
    const RECT c = Client(hwnd);
    const RECT thumb = ThumbRect(hwnd, t);
    const int room = static_cast<int>(c.bottom) - 2 * kScrollWidth - (thumb.bottom - thumb.top);
    if (room <= 0)
        return;
    const int offset = std::clamp(y - t.thumb_grab - kScrollWidth, 0, room);
    ScrollTo(hwnd, t, (offset * MaxTop(hwnd, t) + room / 2) / room);
}

// The right button neither uses the scroll bar nor toggles buttons but still selects the item
// under it, then sends NM_RCLICK. A left press on an item arms the drag check and captures the
// mouse.
void OnButtonDown(HWND hwnd, Tree& t, POINT pt, bool right)
{
    SetFocus(hwnd);
    if (!right && ScrollBarPress(hwnd, t, pt))
        return;
    TVHITTESTINFO hit{pt, 0, nullptr};
    HitTest(hwnd, t, &hit);
    if (!right && hit.hItem && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, t, hit.hItem, TVE_TOGGLE);
        return;
    }
    if (hit.hItem && (hit.flags & TVHT_ONITEM)) {
        if (!right) {
            t.pressed = hit.hItem;
            t.press_at = pt;
            SetCapture(hwnd);
        }
        Select(hwnd, t, hit.hItem, TVC_BYMOUSE);
    }
    if (right)
        NotifySimple(hwnd, NM_RCLICK);
}

// Ending a thumb drag sends nothing; any other left release sends NM_CLICK, even when no item was
// pressed.
void OnButtonUp(HWND hwnd, Tree& t)
{
    if (t.dragging_thumb) {
        t.dragging_thumb = false;
        ReleaseCapture();
        return;
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    t.pressed = nullptr;
    NotifySimple(hwnd, NM_CLICK);
}

// Once the pointer moves past the threshold the press becomes a drag: capture is released and
// TVN_BEGINDRAG carries the press point, unless TVS_DISABLEDRAGDROP is set.
void OnMouseMove(HWND hwnd, Tree& t, POINT pt)
{
    if (t.dragging_thumb) {
        DragThumb(hwnd, t, pt.y);
        return;
    }
    if (!t.pressed || (std::abs(pt.x - t.press_at.x) <= kDragDistance && std::abs(pt.y - t.press_at.y) <= kDragDistance))
        return;
    TreeItem* dragged = t.pressed;
    t.pressed = nullptr;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!(StyleOf(hwnd) & TVS_DISABLEDRAGDROP))
        NotifyTree(hwnd, TVN_BEGINDRAG, 0, nullptr, dragged, t.press_at);
}

void OnKey(HWND hwnd, Tree& t, WPARAM key)
{
    NMTVKEYDOWN k{};
    k.wVKey = static_cast<WORD>(key);
    // The parent hears of every key before it is handled; its answer does not stop the handling.
    Notify(hwnd, k.hdr, TVN_KEYDOWN);
    const auto& rows = Rows(t);
    if (rows.empty())
        return;
    // With nothing selected the keys start from the first row, and Down then selects that first
    // row instead of the second.
    TreeItem* at = t.caret ? t.caret : rows.front();
    const int page = VisibleRows(hwnd, t);
    const int row = std::max(0, RowOf(t, at));
    // Every target row is clamped into the list, so keys at either end select the end row again.
    auto go = [&](int r) { Select(hwnd, t, Rows(t)[static_cast<std::size_t>(std::clamp(r, 0, static_cast<int>(Rows(t).size()) - 1))], TVC_BYKEYBOARD); };
    switch (key) {
    case VK_UP:
        go(row - 1);
        break;
    case VK_DOWN:
        go(t.caret ? row + 1 : 0);
        break;
    // Pages move one row less than a screenful so one row stays in view.
    case VK_PRIOR:
        go(row - (page - 1));
        break;
    case VK_NEXT:
        go(row + (page - 1));
        break;
    case VK_HOME:
        go(0);
        break;
    case VK_END:
        go(static_cast<int>(rows.size()) - 1);
        break;
    // Collapses an open item with children; otherwise moves to the parent, except for top-level
    // items.
    case VK_LEFT:
        if (Expanded(at) && at->first)
            Expand(hwnd, t, at, TVE_COLLAPSE);
        else if (at->parent != &t.root)
            Select(hwnd, t, at->parent, TVC_BYKEYBOARD);
        break;
    // Expands a closed item with children, or steps into its first child when already open.
    case VK_RIGHT:
        if (!Expanded(at) && at->first)
            Expand(hwnd, t, at, TVE_EXPAND);
        else if (at->first)
            Select(hwnd, t, at->first, TVC_BYKEYBOARD);
        break;
    case kKeyAdd:
        Expand(hwnd, t, at, TVE_EXPAND);
        break;
    case kKeySubtract:
        Expand(hwnd, t, at, TVE_COLLAPSE);
        break;
    case VK_RETURN:
        NotifySimple(hwnd, NM_RETURN);
        break;
    default:
        break;
    }
}

// The item's handle arrives in the first bytes of the RECT, which the answer then overwrites.
// Items that are not shown fail. The rectangle is relative to the current scroll, so items
// scrolled away get coordinates outside the client area.
BOOL ItemRect(HWND hwnd, Tree& t, bool text_only, RECT* r)
{
    if (!r)
        return FALSE;
    HTREEITEM item = nullptr;
    std::memcpy(&item, r, sizeof item);
    if (!Valid(t, item))
        return FALSE;
    const int row = RowOf(t, item);
    if (row < 0)
        return FALSE;
    const RowPlaces p = Places(hwnd, t, item, row);
    *r = text_only ? p.label : RECT{0, p.label.top, ItemsWidth(hwnd, t), p.label.bottom};
    return TRUE;
}

int Compare(const TreeItem* a, const TreeItem* b) { return a->text.compare(b->text); }

// Sorts only the direct children, stably, so equal items keep their order. With a callback the
// items' lParam values are compared through it; without one the texts are compared byte by byte.
// The sorted order is then relinked from scratch.
BOOL SortChildren(HWND hwnd, Tree& t, TreeItem* parent, PFNTVCOMPARE compare, LPARAM data)
{
    if (!parent)
        return FALSE;
    std::vector<TreeItem*> children;
    for (TreeItem* c = parent->first; c; c = c->next)
        children.push_back(c);
    std::stable_sort(children.begin(), children.end(), [&](TreeItem* a, TreeItem* b) {
        return compare ? compare(a->param, b->param, data) < 0 : Compare(a, b) < 0;
    });
    parent->first = parent->last = nullptr;
    TreeItem* previous = nullptr;
    for (TreeItem* c : children) {
        c->previous = previous;
        c->next = nullptr;
        (previous ? previous->next : parent->first) = c;
        previous = c;
    }
    parent->last = previous;
    t.rows_dirty = true;
    Invalidate(hwnd, t);
    return TRUE;
}

// The remaining message handlers, in the order of the dispatch below; each takes its message's
// arguments decoded.

// The root is the invisible parent of the top-level items, always expanded.
void OnCreate(Tree& t)
{
    t.root.state = TVIS_EXPANDED;
    t.root.children = -1;
}

// A new font gives a new row height unless the program set one.
void OnSetFont(Tree& t)
{
    if (!t.height_set)
        t.item_height = 0;
}

// Clamping first keeps the view from running past the end when the window grows.
void OnSize(HWND hwnd, Tree& t)
{
    ClampTop(hwnd, t);
    Invalidate(hwnd, t);
}

// Losing capture ends both the press that might become a drag and a thumb drag.
void OnCaptureChanged(Tree& t)
{
    t.pressed = nullptr;
    t.dragging_thumb = false;
}

// A double click on an item toggles it unless the parent took NM_DBLCLK.
void OnDoubleClick(HWND hwnd, Tree& t, POINT at)
{
    // Double clicks on the scroll bar act as a second press there.
    if (NeedsScrollBar(hwnd, t) && at.x >= ItemsWidth(hwnd, t)) {
        ScrollBarPress(hwnd, t, at);
        return;
    }
    if (NotifySimple(hwnd, NM_DBLCLK))
        return;
    TVHITTESTINFO hit{at, 0, nullptr};
    HitTest(hwnd, t, &hit);
    if (hit.hItem && (hit.flags & TVHT_ONITEM))
        Expand(hwnd, t, hit.hItem, TVE_TOGGLE);
}

void OnMouseWheel(HWND hwnd, Tree& t, int delta)
{
    // Each notch scrolls three rows, up for positive deltas.
    ScrollTo(hwnd, t, t.top + (delta > 0 ? -kWheelLines : kWheelLines));
}

void OnFocus(HWND hwnd, Tree& t, bool focused)
{
    t.focused = focused;
    NotifySimple(hwnd, t.focused ? NM_SETFOCUS : NM_KILLFOCUS);
    Invalidate(hwnd, t);
}

LRESULT OnInsertItem(HWND hwnd, Tree& t, const TVINSERTSTRUCT* insert)
{
    return insert ? reinterpret_cast<LRESULT>(Insert(hwnd, t, *insert)) : 0;
}

// The indent leaves room for the expand button at least.
void OnSetIndent(HWND hwnd, Tree& t, int indent)
{
    // The indent never goes below the button's side plus 4, that is 13.
    t.indent = std::max(indent, kButtonSide + 4);
    Invalidate(hwnd, t);
}

// Rows grow to hold the images unless the program set their height; the answer is the list it
// replaces.
HTREEIMAGES OnSetImageList(HWND hwnd, Tree& t, HTREEIMAGES& slot, HTREEIMAGES images)
{
    HTREEIMAGES old = slot;
    slot = images;
    // The row height only grows, to one more than the image height: font rows of 18 with 24-high
    // images become 25.
    if (slot && !t.height_set)
        t.item_height = std::max(ItemHeight(hwnd, t), slot->height + 1);
    Invalidate(hwnd, t);
    return old;
}

// A null item may clear the caret or the drop highlight. Selecting answers whether the caret is
// now the item, false when the parent refused. TVGN_FIRSTVISIBLE scrolls the item to the top,
// clamped by MaxTop, so an item near the end may not end up first.
BOOL OnSelectItem(HWND hwnd, Tree& t, WPARAM which, HTREEITEM item)
{
    if (item && !Valid(t, item))
        return FALSE;
    if (which == TVGN_CARET) {
        Select(hwnd, t, item, TVC_UNKNOWN);
        return t.caret == item;
    }
    if (which == TVGN_DROPHILITE) {
        t.drop = item;
        Invalidate(hwnd, t);
        return TRUE;
    }
    if (which == TVGN_FIRSTVISIBLE && item) {
        const int row = RowOf(t, item);
        if (row < 0)
            return FALSE;
        ScrollTo(hwnd, t, row);
        return TRUE;
    }
    return FALSE;
}

HTREEITEM OnHitTest(HWND hwnd, Tree& t, TVHITTESTINFO* info)
{
    if (!info)
        return nullptr;
    HitTest(hwnd, t, info);
    return info->hItem;
}

BOOL OnSortChildrenCallback(HWND hwnd, Tree& t, const TVSORTCB* sort)
{
    return sort ? SortChildren(hwnd, t, ParentOf(t, sort->hParent), sort->lpfnCompare, sort->lParam) : FALSE;
}

BOOL OnEnsureVisible(HWND hwnd, Tree& t, HTREEITEM item)
{
    if (!Valid(t, item))
        return FALSE;
    EnsureVisible(hwnd, t, item);
    Invalidate(hwnd, t);
    return TRUE;
}

// -1 gives the height back to the font; the answer is the height before.
int OnSetItemHeight(HWND hwnd, Tree& t, int asked)
{
    // The height is read first, so it is worked out from the font if not yet known; 0 and negative
    // values other than -1 change nothing but still return it.
    const int old = ItemHeight(hwnd, t);
    if (asked == -1) {
        t.height_set = false;
        t.item_height = 0;
    } else if (asked > 0) {
        t.item_height = asked;
        t.height_set = true;
    }
    ClampTop(hwnd, t);
    Invalidate(hwnd, t);
    return old;
}

// The answer is the colour before.
COLORREF OnSetColour(HWND hwnd, Tree& t, COLORREF& slot, COLORREF colour)
{
    // Passing CLR_INVALID sets the system colour back.
    const COLORREF old = slot;
    slot = colour;
    Invalidate(hwnd, t);
    return old;
}

LRESULT Handle(HWND hwnd, Tree& t, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Decoded once for every message; each case uses whichever reading applies.
    auto item = reinterpret_cast<HTREEITEM>(lparam);
    const POINT at = PointParam(lparam);
    switch (message) {
    case WM_CREATE:          // void OnCreate(t)
        OnCreate(t);
        return 0;
    case WM_SETFONT:         // void OnSetFont(t)
        OnSetFont(t);
        return 0;
    case WM_PAINT:           // void Paint(hwnd, t, HDC given)
        Paint(hwnd, t, reinterpret_cast<HDC>(wparam));
        return 0;
    // Paint fills the background itself, so erasing is skipped.
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:            // void OnSize(hwnd, t)
        OnSize(hwnd, t);
        return 0;
    case WM_SETREDRAW:
        t.redraw = wparam != 0;
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:     // void OnButtonDown(hwnd, t, POINT at, bool right)
        OnButtonDown(hwnd, t, at, false);
        return 0;
    case WM_RBUTTONDOWN:
        OnButtonDown(hwnd, t, at, true);
        return 0;
    case WM_LBUTTONUP:       // void OnButtonUp(hwnd, t)
        OnButtonUp(hwnd, t);
        return 0;
    case WM_MOUSEMOVE:       // void OnMouseMove(hwnd, t, POINT at)
        OnMouseMove(hwnd, t, at);
        return 0;
    case WM_CAPTURECHANGED:  // void OnCaptureChanged(t)
        OnCaptureChanged(t);
        return 0;
    case WM_LBUTTONDBLCLK:   // void OnDoubleClick(hwnd, t, POINT at)
        OnDoubleClick(hwnd, t, at);
        return 0;
    case WM_RBUTTONDBLCLK:
        NotifySimple(hwnd, NM_RDBLCLK);
        return 0;
    case WM_MOUSEWHEEL:      // void OnMouseWheel(hwnd, t, int delta)
        OnMouseWheel(hwnd, t, static_cast<short>(HIWORD(wparam)));
        return 0;
    case WM_VSCROLL:         // void OnVScroll(hwnd, t, WORD request, int position)
        OnVScroll(hwnd, t, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
        return 0;
    case WM_KEYDOWN:         // void OnKey(hwnd, t, WPARAM key)
        OnKey(hwnd, t, wparam);
        return 0;
    case WM_SETFOCUS:        // void OnFocus(hwnd, t, bool focused)
        OnFocus(hwnd, t, true);
        return 0;
    case WM_KILLFOCUS:
        OnFocus(hwnd, t, false);
        return 0;
    // Empties the tree, so the parent hears TVN_DELETEITEM for every item before the window goes.
    case WM_DESTROY:         // BOOL Delete(hwnd, t, HTREEITEM target)
        Delete(hwnd, t, TVI_ROOT);
        return 0;
    case TVM_INSERTITEM:     // LRESULT OnInsertItem(hwnd, t, const TVINSERTSTRUCT*)
        return OnInsertItem(hwnd, t, reinterpret_cast<const TVINSERTSTRUCT*>(lparam));
    case TVM_DELETEITEM:
        return Delete(hwnd, t, item);
    case TVM_EXPAND:         // BOOL Expand(hwnd, t, TreeItem* item, WPARAM how)
        return Valid(t, item) ? Expand(hwnd, t, item, wparam) : FALSE;
    case TVM_GETITEMRECT:    // BOOL ItemRect(hwnd, t, bool text_only, RECT* r)
        return ItemRect(hwnd, t, wparam != 0, reinterpret_cast<RECT*>(lparam));
    case TVM_GETCOUNT:
        // Counts every item, those under collapsed items as well.
        return static_cast<LRESULT>(t.items.size());
    case TVM_GETINDENT:
        return t.indent;
    case TVM_SETINDENT:      // void OnSetIndent(hwnd, t, int indent)
        OnSetIndent(hwnd, t, static_cast<int>(wparam));
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wparam == TVSIL_STATE ? t.state_images : t.images);
    case TVM_SETIMAGELIST:   // HTREEIMAGES OnSetImageList(hwnd, t, HTREEIMAGES& slot, HTREEIMAGES images)
        return reinterpret_cast<LRESULT>(OnSetImageList(hwnd, t, wparam == TVSIL_STATE ? t.state_images : t.images,
                                                        reinterpret_cast<HTREEIMAGES>(lparam)));
    case TVM_GETNEXTITEM:    // LRESULT GetNext(hwnd, t, WPARAM how, HTREEITEM from)
        return GetNext(hwnd, t, wparam, item);
    case TVM_SELECTITEM:     // BOOL OnSelectItem(hwnd, t, WPARAM which, HTREEITEM item)
        return OnSelectItem(hwnd, t, wparam, item);
    case TVM_GETITEM:        // BOOL GetItem(t, TVITEM*)
        return GetItem(t, reinterpret_cast<TVITEM*>(lparam));
    case TVM_SETITEM:        // BOOL SetItem(hwnd, t, const TVITEM*)
        return SetItem(hwnd, t, reinterpret_cast<const TVITEM*>(lparam));
    case TVM_GETVISIBLECOUNT:
        return VisibleRows(hwnd, t);
    case TVM_HITTEST:        // HTREEITEM OnHitTest(hwnd, t, TVHITTESTINFO*)
        return reinterpret_cast<LRESULT>(OnHitTest(hwnd, t, reinterpret_cast<TVHITTESTINFO*>(lparam)));
    case TVM_SORTCHILDREN:
        return SortChildren(hwnd, t, ParentOf(t, item), nullptr, 0);
    case TVM_SORTCHILDRENCB: // BOOL OnSortChildrenCallback(hwnd, t, const TVSORTCB*)
        return OnSortChildrenCallback(hwnd, t, reinterpret_cast<const TVSORTCB*>(lparam));
    case TVM_ENSUREVISIBLE:  // BOOL OnEnsureVisible(hwnd, t, HTREEITEM item)
        return OnEnsureVisible(hwnd, t, item);
    case TVM_SETITEMHEIGHT:  // int OnSetItemHeight(hwnd, t, int asked)
        return OnSetItemHeight(hwnd, t, static_cast<short>(LOWORD(wparam)));
    case TVM_GETITEMHEIGHT:
        return ItemHeight(hwnd, t);
    case TVM_SETBKCOLOR:     // COLORREF OnSetColour(hwnd, t, COLORREF& slot, COLORREF colour)
        return static_cast<LRESULT>(OnSetColour(hwnd, t, t.background, static_cast<COLORREF>(lparam)));
    case TVM_SETTEXTCOLOR:
        return static_cast<LRESULT>(OnSetColour(hwnd, t, t.text_colour, static_cast<COLORREF>(lparam)));
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(t.background);
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(t.text_colour);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

// Lists the messages whose lParam points to a structure, or for TVM_SETIMAGELIST to an image list
// object.
bool TreeViewPointerMessages(UINT message)
{
    switch (message) {
    case TVM_INSERTITEM:
    case TVM_GETITEMRECT:
    case TVM_GETITEM:
    case TVM_SETITEM:
    case TVM_HITTEST:
    case TVM_SORTCHILDRENCB:
    case TVM_SETIMAGELIST: // its images are an object of this process
        return true;
    default:
        return false;
    }
}

// The window procedure registered for tree views; per-window state and dispatch are left to
// ControlProc with Tree and Handle.
LRESULT TreeViewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return ControlProc<Tree, Handle>(hwnd, message, wparam, lparam);
}

} // namespace user

} // namespace win
