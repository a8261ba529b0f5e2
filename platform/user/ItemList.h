#pragma once

// The items of a list box, and of a combo box's list: texts with their item data, an optional
// sort, the current selection and the first item shown. Indexes out of range answer LB_ERR (the
// same -1 as CB_ERR).

#include "ControlsInternal.h"

#include <string>
#include <vector>

namespace win::user {

struct ItemList {
    struct Item {
        std::string text;
        LPARAM data = 0;
    };
    std::vector<Item> items;
    int current = -1;
    int top = 0;
    bool sorted = false;
    bool has_strings = true; // false: owner-drawn without strings, the "text" is the item data

    LRESULT Add(const char* text, LPARAM data);
    LRESULT Insert(int index, const char* text, LPARAM data);
    LRESULT Delete(int index);
    void Reset();
    // Case-insensitive: a prefix match, or the whole text with exact; searching starts after
    // `after` and wraps.
    LRESULT Find(int after, const char* text, bool exact) const;
    LRESULT Text(int index, LPSTR buffer) const;
    LRESULT TextLength(int index) const;
    LRESULT Data(int index) const;
    LRESULT SetData(int index, LPARAM data);
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(items.size()); }
    int Count() const { return static_cast<int>(items.size()); }
};

// Draws the items from `top` in rows of `row_height`, the current one highlighted; owner-drawn
// lists send WM_DRAWITEM to `owner` for each instead.
void DrawItems(HWND hwnd, HDC hdc, const ItemList& list, RECT area, int row_height, bool focused, HWND owner,
               UINT owner_type, bool owner_draw);
// The row height for a control's font.
int RowHeight(HWND hwnd);

} // namespace win::user
