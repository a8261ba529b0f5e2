/*
 * Keeps the items of a list box or a combo box's list in a vector and draws them in rows. Add
 * places an item in case-insensitive order when the list is sorted and appends it otherwise.
 * Insert, Delete and Reset keep `current` (the selection) and `top` (the first row shown) on the
 * same items or inside the list. Without strings, the pointer passed as text is stored as the
 * item's data, and Text copies those bytes out. RowHeight and DrawItems are the painting half.
 */
#include "ItemList.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace win::user {

LRESULT ItemList::Add(const char* text, LPARAM data)
{
    if (!sorted)
        return Insert(-1, text, data);
    // upper_bound puts the new item after every item that compares equal, so equal texts stay in
    // the order they were added: adding "b" to ["A", "B", "c"] lands at index 2.
    std::string value = has_strings && text ? text : "";
    auto at = std::upper_bound(items.begin(), items.end(), value,
                               [](const std::string& v, const Item& item) { return strcasecmp(v.c_str(), item.text.c_str()) < 0; });
    return Insert(static_cast<int>(at - items.begin()), text, data);
}

// -1 and Count() both append; any other index outside 0..Count() answers LB_ERR and changes
// nothing.
LRESULT ItemList::Insert(int index, const char* text, LPARAM data)
{
    if (index < -1 || index > Count())
        return LB_ERR;
    if (index == -1)
        index = Count();
    Item item;
    if (has_strings)
        item.text = text ? text : "";
    else
        item.data = reinterpret_cast<LPARAM>(text);
    // A nonzero `data` overrides the stored value, including the pointer a list without strings
    // keeps.
    if (data)
        item.data = data;
    items.insert(items.begin() + index, std::move(item));
    // Moves the selection along with its item: with current 2, inserting at 1 makes current 3. No
    // selection (-1) is never moved, since index is at least 0 here.
    if (current >= index)
        ++current;
    return index;
}

LRESULT ItemList::Delete(int index)
{
    if (!Valid(index))
        return LB_ERR;
    items.erase(items.begin() + index);
    if (current == index)
        current = -1;
    else if (current > index)
        --current;
    // Keeps top on an existing item: with top 4 and 3 items left, top becomes 2; an empty list
    // gives 0.
    top = std::clamp(top, 0, std::max(0, Count() - 1));
    return Count();
}

void ItemList::Reset()
{
    items.clear();
    current = -1;
    top = 0;
}

LRESULT ItemList::Find(int after, const char* text, bool exact) const
{
    if (!text || items.empty())
        return LB_ERR;
    // The answer is the number of items left, not the index.
    size_t length = std::strlen(text);
    // An `after` out of range starts the search at item 0.
    int start = (after < -1 || after >= Count()) ? -1 : after;
    // Visits each index once, wrapping and ending on `after` itself: with 3 items and after 1, the
    // order is 2, 0, 1.
    for (int step = 1; step <= Count(); ++step) {
        int i = (start + step) % Count();
        const std::string& t = items[static_cast<size_t>(i)].text;
        bool match = exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, length) == 0;
        if (match)
            return i;
    }
    return LB_ERR;
}

LRESULT ItemList::Text(int index, LPSTR buffer) const
{
    if (!Valid(index))
        return LB_ERR;
    const Item& item = items[static_cast<size_t>(index)];
    // Without strings the buffer receives the raw LPARAM bytes and the answer is their size,
    // matching TextLength.
    if (!has_strings) {
        if (buffer)
            std::memcpy(buffer, &item.data, sizeof item.data);
        return sizeof item.data;
    }
    // With a null buffer only the length is answered; otherwise the copy includes the terminator,
    // which the length leaves out.
    if (buffer)
        std::memcpy(buffer, item.text.c_str(), item.text.size() + 1);
    return static_cast<LRESULT>(item.text.size());
}

LRESULT ItemList::TextLength(int index) const
{
    if (!Valid(index))
        return LB_ERR;
    return has_strings ? static_cast<LRESULT>(items[static_cast<size_t>(index)].text.size()) : sizeof(LPARAM);
}

LRESULT ItemList::Data(int index) const { return Valid(index) ? items[static_cast<size_t>(index)].data : LB_ERR; }

LRESULT ItemList::SetData(int index, LPARAM data)
{
    if (!Valid(index))
        return LB_ERR;
    items[static_cast<size_t>(index)].data = data;
    return TRUE;
}

int RowHeight(HWND hwnd)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    TEXTMETRIC m{};
    GetTextMetrics(dc, &m);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The font's height plus two pixels of spacing, and never less than one pixel.
    return std::max<int>(1, m.tmHeight + 2);
}

void DrawItems(HWND hwnd, HDC hdc, const ItemList& list, RECT area, int row_height, bool focused, HWND owner,
               UINT owner_type, bool owner_draw)
{
    for (int i = list.top; i < list.Count(); ++i) {
        int y = area.top + (i - list.top) * row_height;
        // Stops at the first row that would begin at or below the area's bottom edge.
        if (y >= area.bottom)
            break;
        RECT row{area.left, y, area.right, y + row_height};
        bool selected = i == list.current;
        if (owner_draw) {
            DRAWITEMSTRUCT item{owner_type, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                                (selected ? ODS_SELECTED : 0u) | (selected && focused ? ODS_FOCUS : 0u), hwnd, hdc, row,
                                static_cast<ULONG_PTR>(list.items[static_cast<size_t>(i)].data)};
            SendMessage(owner, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
            continue;
        }
        // The colour is saved and restored so a highlighted row's text colour does not carry over
        // to the next row.
        COLORREF colour = GetTextColor(hdc);
        if (selected) {
            FillRect(hdc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        RECT text = row;
        text.left += 2;
        ControlText(hwnd, hdc, list.items[static_cast<size_t>(i)].text, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                    IsWindowEnabled(hwnd));
        SetTextColor(hdc, colour);
        if (selected && focused)
            DrawFocusRect(hdc, &row);
    }
}

} // namespace win::user
