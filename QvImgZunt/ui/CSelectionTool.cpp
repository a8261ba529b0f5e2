/*
 * Keeps a list of selectable cells inside one grid rectangle of an owner window, paints the grid
 * from a bitmap and highlights the selected cell by copying that cell's area from the bitmap's
 * lower half. Init must run before AddItem, because each cell is stored in owner coordinates
 * offset from the grid origin. HitTest, SelectAt and GetSelectedIndex all walk the cells in the
 * order Ordered builds. Only HitTest reports a choice to the callback; the other setters change
 * the selection silently.
 */
#include <QvImgZunt/ui/CSelectionTool.h>

#include <QvImgZunt/ui/UiBitmaps.h>

#include <platform/gdi/Gdi.h>
#include <platform/user/User.h>

#include <algorithm>

using namespace win;

namespace {
constexpr int kBuckets = 17;
}

void CSelectionTool::Init(HWND owner, const char* bitmap, const RECT& rect, CUserCallback* callback)
{
    owner_ = owner;
    bitmap_ = bitmap;
    rect_ = rect;
    callback_ = callback;
}

void CSelectionTool::AddItem(int id, const RECT& r)
{
    // The last field records the insertion count, so Ordered can put later cells first within a
    // bucket.
    items_.push_back({id, {rect_.left + r.left, rect_.top + r.top, rect_.left + r.right, rect_.top + r.bottom},
                      static_cast<int>(items_.size())});
}

// Ids are grouped by their remainder modulo 17, then newest first within a group; for ids 100 to
// 107 this gives 102, 103, 104, 105, 106, 107, 100, 101, since 100 and 101 fall in remainders 15
// and 16.
std::vector<CSelectionTool::Item> CSelectionTool::Ordered() const
{
    std::vector<Item> order = items_;
    std::stable_sort(order.begin(), order.end(), [](const Item& a, const Item& b) {
        // Adding kBuckets before the second modulo keeps negative ids in 0 to 16, so -1 lands in
        // bucket 16.
        const int ba = ((a.id % kBuckets) + kBuckets) % kBuckets, bb = ((b.id % kBuckets) + kBuckets) % kBuckets;
        return ba != bb ? ba < bb : a.added > b.added;
    });
    return order;
}

RECT CSelectionTool::ItemRect(int id) const
{
    for (const Item& item : items_)
        if (item.id == id)
            return item.rect;
    return {};
}

void CSelectionTool::Draw(HDC dc) const
{
    const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
    DrawUiBitmap(dc, bitmap_.c_str(), rect_.left, rect_.top, w, h);
    if (selected_ < 0)
        return;
    for (const Item& item : items_)
        if (item.id == selected_)
            DrawUiBitmap(dc, bitmap_.c_str(), item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                         item.rect.bottom - item.rect.top, item.rect.left - rect_.left, item.rect.top - rect_.top + h);
}

void CSelectionTool::Redraw() const
{
    if (!owner_)
        return;
    HDC dc = GetDC(owner_);
    Draw(dc);
    ReleaseDC(owner_, dc);
}

bool CSelectionTool::HitTest(POINT p)
{
    if (!PtInRect(&rect_, p))
        return false;
    // The first cell in Ordered that contains the point wins; a click inside the grid but between
    // cells leaves the selection unchanged.
    for (const Item& item : Ordered())
        if (PtInRect(&item.rect, p)) {
            selected_ = item.id;
            // The highlight is repainted before the callback runs.
            Redraw();
            if (callback_)
                callback_->OnItemSelected(item.id);
            return true;
        }
    return false;
}

void CSelectionTool::ClearSelection(bool redraw)
{
    selected_ = -1;
    if (redraw)
        Redraw();
}

void CSelectionTool::SetSelection(int id, bool redraw)
{
    selected_ = id;
    if (redraw)
        Redraw();
}

void CSelectionTool::SelectAt(int position)
{
    const std::vector<Item> order = Ordered();
    // Positions count in Ordered order, not insertion order; an out-of-range position is ignored,
    // and no callback fires.
    if (position < 0 || position >= static_cast<int>(order.size()))
        return;
    selected_ = order[static_cast<std::size_t>(position)].id;
    Redraw();
}

int CSelectionTool::GetSelectedIndex() const
{
    // Gives -1 when nothing is selected and also when the selected id is not among the cells.
    if (selected_ < 0)
        return -1;
    const std::vector<Item> order = Ordered();
    for (std::size_t i = 0; i < order.size(); i++)
        if (order[i].id == selected_)
            return static_cast<int>(i);
    return -1;
}
