#pragma once

// A grid of items (frames, backgrounds, brushes, erasers, stickers, balloon shapes) drawn from one
// bitmap whose upper half shows the items normally and whose lower half shows them selected. It
// has no window: it paints into its owner window and is offered the owner's clicks.

#include <platform/base/Types.h>

#include <string>
#include <vector>

class CSelectionTool {
public:
    class CUserCallback {
    public:
        virtual ~CUserCallback() = default;
        virtual void OnItemSelected(int id) = 0;
    };

    void Init(win::HWND owner, const char* bitmap, const win::RECT& rect, CUserCallback* callback);
    // The rectangle relative to the grid.
    void AddItem(int id, const win::RECT& rect);
    void Draw(win::HDC dc) const;
    // Through a device context of the owner window.
    void Redraw() const;
    // A click inside an item selects it, redraws, tells the callback; false elsewhere.
    bool HitTest(win::POINT p);
    void ClearSelection(bool redraw);
    void SetSelection(int id, bool redraw);
    void SelectAt(int position);
    int GetSelectedIndex() const;
    int Selected() const { return selected_; }
    const win::RECT& Rect() const { return rect_; }
    // The item's rectangle in the owner's client area; empty for an unknown id.
    win::RECT ItemRect(int id) const;

private:
    struct Item {
        int id;
        win::RECT rect;
        int added;
    };
    // Items in the order of a hash map of 17 buckets, newest first within a bucket.
    std::vector<Item> Ordered() const;

    win::HWND owner_ = nullptr;
    std::string bitmap_;
    win::RECT rect_{};
    CUserCallback* callback_ = nullptr;
    std::vector<Item> items_;
    int selected_ = 0;
};
