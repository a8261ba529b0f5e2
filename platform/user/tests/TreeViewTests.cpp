// The tree view driven by its messages and by injected input, checked by what it answers and by
// the notifications its parent hears; one picture of a tree is left in the build folder.

#include <platform/gdi/Gdi.h>
#include <tests/support/PictureFolder.h>
#include <platform/user/Controls.h>
#include <platform/user/Injection.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win;

namespace {

// The tree's child id, which is also the idFrom of its notices.
constexpr int kTreeId = 77;

// These are globals because ParentProc is a plain window procedure with no object to hold state.
// SetUp resets them before each test.
std::vector<UINT> g_heard;
bool g_veto_expand = false;
COLORREF g_custom_colour = CLR_INVALID;
int g_post_paints = 0;

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != WM_NOTIFY)
        return DefWindowProc(hwnd, message, wparam, lparam);
    auto header = reinterpret_cast<NMHDR*>(lparam);
    // Custom draw runs in stages. When no colour is set, prepaint asks for nothing more. When a
    // colour is set, prepaint asks for item notices, each item prepaint sets the text colour and
    // asks for a post-paint, and every remaining stage reaching this code is counted as a
    // post-paint.
    if (header->code == NM_CUSTOMDRAW) {
        auto cd = reinterpret_cast<NMTVCUSTOMDRAW*>(lparam);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return g_custom_colour == CLR_INVALID ? CDRF_DODEFAULT : CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            cd->clrText = g_custom_colour;
            return CDRF_NOTIFYPOSTPAINT;
        }
        ++g_post_paints;
        return CDRF_DODEFAULT;
    }
    // Focus and key notices are left out so that tests comparing g_heard do not depend on focus
    // changes or key presses.
    if (header->code != NM_SETFOCUS && header->code != NM_KILLFOCUS && header->code != TVN_KEYDOWN)
        g_heard.push_back(header->code);
    // A nonzero answer to TVN_ITEMEXPANDING stops the expansion, so only the veto flag can refuse
    // it.
    return header->code == TVN_ITEMEXPANDING && g_veto_expand;
}

// Runs every queued message so that painting, notices and injected input have finished before the
// next check.
void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class Trees : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TreeTestParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClass(&wc);
        parent = CreateWindowEx(0, "TreeTestParent", "트리", WS_POPUP | WS_VISIBLE, 40, 40, 220, 200, nullptr,
                                nullptr, nullptr, nullptr);
        tree = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                              TVS_SHOWSELALWAYS, 5, 5, 200, 180, parent, reinterpret_cast<HMENU>(kTreeId), nullptr, nullptr);
        ASSERT_NE(tree, nullptr);
        // The parent is brought to the foreground so injected clicks and keys reach it.
        SetForegroundWindow(parent);
        g_heard.clear();
        g_veto_expand = false;
        g_custom_colour = CLR_INVALID;
        g_post_paints = 0;
    }
    void TearDown() override { DestroyWindow(parent); }

    // The insertion point can be TVI_FIRST, TVI_LAST, TVI_SORT or an existing sibling. The tree's
    // answer is returned as is, so a failed insert gives null.
    HTREEITEM Add(HTREEITEM under, const char* text, LPARAM param = 0, HTREEITEM after = TVI_LAST)
    {
        TVINSERTSTRUCT in{};
        in.hParent = under;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<LPSTR>(text);
        in.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // With TVGN_ROOT, TVGN_CARET or TVGN_FIRSTVISIBLE no starting item is needed, so the default
    // null is passed.
    HTREEITEM Next(WPARAM how, HTREEITEM from = nullptr)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
    }
    std::string Text(HTREEITEM item)
    {
        char buffer[64] = "";
        TVITEM d{};
        d.mask = TVIF_TEXT;
        d.hItem = item;
        d.pszText = buffer;
        d.cchTextMax = sizeof buffer;
        // A failed query, such as one on a deleted handle, yields "(none)" instead of an empty
        // string, so a stale handle is not mistaken for an item with an empty label.
        return SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&d)) ? buffer : "(none)";
    }
    void Expand(HTREEITEM item, WPARAM how = TVE_EXPAND)
    {
        SendMessage(tree, TVM_EXPAND, how, reinterpret_cast<LPARAM>(item));
    }
    // The rows shown, top to bottom, as their texts.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        // Walking next-visible skips the children of collapsed items, so the result shows exactly
        // what expansion has opened.
        for (HTREEITEM i = Next(TVGN_ROOT); i; i = Next(TVGN_NEXTVISIBLE, i))
            rows.push_back(Text(i));
        return rows;
    }
    RECT ItemRect(HTREEITEM item, bool text_only)
    {
        RECT r{};
        // With text_only true the rectangle covers just the label. With false it covers the whole
        // row.
        EXPECT_TRUE(TreeView_GetItemRect(tree, item, &r, text_only));
        return r;
    }
    POINT Screen(POINT client)
    {
        ClientToScreen(tree, &client);
        return client;
    }

    HWND parent = nullptr;
    HWND tree = nullptr;
};

} // namespace

TEST_F(Trees, InsertInOrderNavigateAndRejectStaleHandles)
{
    HTREEITEM b = Add(TVI_ROOT, "b");
    HTREEITEM a = Add(TVI_ROOT, "a", 0, TVI_FIRST);
    // Inserting after b puts c right behind b. Then TVI_SORT places "bb" between "b" and "c" by
    // text, which gives the order a, b, bb, c.
    HTREEITEM c = Add(TVI_ROOT, "c", 0, b);
    HTREEITEM sorted = Add(TVI_ROOT, "bb", 0, TVI_SORT);
    HTREEITEM child = Add(b, "b1", 42);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "bb", "c"}));
    // The count includes b1 even though b is collapsed and b1 is not among the rows.
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Next(TVGN_CHILD, b), child);
    EXPECT_EQ(Next(TVGN_PARENT, child), b);
    EXPECT_EQ(Next(TVGN_PARENT, b), nullptr);
    EXPECT_EQ(Next(TVGN_NEXT, b), sorted);
    EXPECT_EQ(Next(TVGN_PREVIOUS, c), sorted);
    EXPECT_EQ(Next(TVGN_PREVIOUS, a), nullptr);

    TVITEM d{};
    d.mask = TVIF_PARAM | TVIF_CHILDREN;
    d.hItem = child;
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&d)));
    EXPECT_EQ(d.lParam, 42);
    EXPECT_EQ(d.cChildren, 0);

    // Deleting a parent takes its children with it, each announced; their handles are dead.
    ASSERT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
    // Two notices are sent, one for b and one for its child b1.
    EXPECT_EQ(std::count(g_heard.begin(), g_heard.end(), TVN_DELETEITEM), 2);
    EXPECT_EQ(Text(child), "(none)");
    EXPECT_FALSE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
    // A dead parent handle makes the insert fail instead of creating an item.
    EXPECT_EQ(Add(b, "orphan"), nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "bb", "c"}));
    ASSERT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Next(TVGN_ROOT), nullptr);
}

TEST_F(Trees, ExpandCollapseAndTheSelectionThatFollows)
{
    HTREEITEM box = Add(TVI_ROOT, "box");
    HTREEITEM inner = Add(box, "inner");
    Add(inner, "deep");
    Add(TVI_ROOT, "last");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"box", "last"}));
    Expand(box);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"box", "inner", "last"}));
    // Expanding sends exactly the asking notice and then the done notice. No selection notices
    // appear because nothing changes selection.
    EXPECT_EQ(g_heard, (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
    Expand(inner);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"box", "inner", "deep", "last"}));

    // Selecting a hidden item opens its ancestors; collapsing above the selection takes it up.
    Expand(box, TVE_COLLAPSE);
    HTREEITEM deep = Next(TVGN_CHILD, inner);
    ASSERT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(deep)));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"box", "inner", "deep", "last"}));
    // Collapsing an ancestor of the selected item moves the selection up to that ancestor.
    Expand(box, TVE_TOGGLE);
    EXPECT_EQ(Next(TVGN_CARET), box);

    // A parent that refuses the expansion keeps the item closed.
    g_veto_expand = true;
    Expand(box);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"box", "last"}));

    // Deleting the selection moves it to the next sibling.
    ASSERT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(box)));
    EXPECT_EQ(Text(Next(TVGN_CARET)), "last");
}

TEST_F(Trees, HitTestsTellTheButtonThePictureAndTheLabelApart)
{
    // The image list gives each row a picture between the button and the label, so the icon region
    // is there to hit.
    HTREEIMAGES images = TreeImages_Create(14, 12);
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    HTREEITEM top = Add(TVI_ROOT, "top");
    Add(top, "child");
    const RECT label = ItemRect(top, true);
    const int y = (label.top + label.bottom) / 2;
    const int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    // Each case gives a point in tree client coordinates, the flags expected back, and whether the
    // hit should name the top item.
    struct Case {
        int x, y;
        UINT flags;
        bool item;
    };
    // The probes sit on the button column at half the indent (TVS_LINESATROOT gives root items a
    // button), on the picture left of the label, on the label, right of the label, below the only
    // visible rows, above the client area, and beyond the 200-pixel-wide tree.
    const Case cases[] = {
        {indent / 2, y, TVHT_ONITEMBUTTON, true},
        {label.left - 3 - 7, y, TVHT_ONITEMICON, true},
        {label.left + 3, y, TVHT_ONITEMLABEL, true},
        {label.right + 5, y, TVHT_ONITEMRIGHT, true},
        {10, 150, TVHT_NOWHERE, false},
        {10, -4, TVHT_ABOVE, false},
        {500, y, TVHT_TORIGHT, false},
    };
    for (const Case& c : cases) {
        TVHITTESTINFO hit{{c.x, c.y}, 0, nullptr};
        SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        EXPECT_EQ(hit.flags, c.flags) << c.x << "," << c.y;
        EXPECT_EQ(hit.hItem, c.item ? top : nullptr) << c.x << "," << c.y;
    }
    // The image list is detached before it is destroyed, so the tree never holds a destroyed list.
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    TreeImages_Destroy(images);
}

TEST_F(Trees, TheMouseSelectsTogglesAndTellsTheParent)
{
    HTREEITEM top = Add(TVI_ROOT, "top");
    HTREEITEM child = Add(top, "child");
    HTREEITEM other = Add(TVI_ROOT, "other");
    Pump();
    const RECT label = ItemRect(other, true);
    ASSERT_TRUE(desktop::Click(Screen({label.left + 4, (label.top + label.bottom) / 2})));
    Pump();
    EXPECT_EQ(Next(TVGN_CARET), other);
    // A click on another row's label sends, in order, the asking notice, the changed notice and
    // then the click.
    EXPECT_EQ(g_heard, (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED, NM_CLICK}));

    // A press on the plus box opens the item without selecting it.
    const RECT row = ItemRect(top, false);
    const int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    ASSERT_TRUE(desktop::Click(Screen({indent / 2, (row.top + row.bottom) / 2})));
    Pump();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"top", "child", "other"}));
    EXPECT_EQ(Next(TVGN_CARET), other);

    // Keys walk the rows; Left goes to the parent, then closes it.
    SetFocus(tree);
    // Home goes to "top", and Down goes to "child", which is visible because the plus-box click
    // opened "top".
    for (int key : {VK_HOME, VK_DOWN})
        ASSERT_TRUE(desktop::PressKey(key));
    Pump();
    EXPECT_EQ(Next(TVGN_CARET), child);
    ASSERT_TRUE(desktop::PressKey(VK_LEFT));
    Pump();
    EXPECT_EQ(Next(TVGN_CARET), top);
    // A second Left on the now-selected, expanded parent collapses it instead of moving further.
    ASSERT_TRUE(desktop::PressKey(VK_LEFT));
    Pump();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"top", "other"}));
    ASSERT_TRUE(desktop::PressKey(VK_END));
    Pump();
    EXPECT_EQ(Next(TVGN_CARET), other);
}

TEST_F(Trees, ATallTreeScrollsToTheSelectionByWheelAndByItsBar)
{
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 60; ++i)
        items.push_back(Add(TVI_ROOT, ("item " + std::to_string(i)).c_str()));
    const int visible = static_cast<int>(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0));
    ASSERT_LT(visible, 60);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[40]));
    // Selecting item 40 scrolls just far enough to make it the last full row. For example, with 10
    // visible rows the first visible row becomes 40 − 10 + 1 = 31.
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[static_cast<std::size_t>(40 - visible + 1)]);
    SendMessage(tree, WM_VSCROLL, 7 /* bottom */, 0);
    // Scrolling to the bottom leaves the last item, 59, in the bottom row, so the first visible
    // row is 60 − visible.
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[static_cast<std::size_t>(60 - visible)]);
    SendMessage(tree, WM_VSCROLL, 6 /* top */, 0);
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[0]);

    Pump();
    SetFocus(tree);
    RECT client;
    GetClientRect(tree, &client);
    // A delta of −120 is one notch toward the user, which scrolls down. The expectation is that
    // this moves the first row to item 3.
    ASSERT_TRUE(desktop::Wheel(Screen({50, 50}), -120));
    Pump();
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[3]);
    // The bar's down arrow at the bottom-right corner, then a press on its track below the thumb.
    ASSERT_TRUE(desktop::Click(Screen({client.right - 8, client.bottom - 8})));
    Pump();
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[4]);
    ASSERT_TRUE(desktop::Click(Screen({client.right - 8, client.bottom - 24})));
    Pump();
    // A press on the track pages down by exactly the visible row count, from item 4 to item 4 +
    // visible.
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[static_cast<std::size_t>(4 + visible)]);
}

TEST_F(Trees, SortByTheParentsRuleAndDrawItsColours)
{
    for (LPARAM order : {3, 1, 2})
        Add(TVI_ROOT, ("order " + std::to_string(order)).c_str(), order);
    // The sort structure's last field is handed to the comparer as its third argument. Here it is
    // 1, so b − a orders the items by descending lParam: 3, 2, 1.
    TVSORTCB sort{TVI_ROOT, [](LPARAM a, LPARAM b, LPARAM descending) {
                      return static_cast<int>(descending ? b - a : a - b);
                  },
                  1};
    ASSERT_TRUE(SendMessage(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"order 3", "order 2", "order 1"}));

    HTREEITEM first = Next(TVGN_ROOT);
    Add(first, "한글 항목");
    Expand(first);
    TVITEM bold{};
    bold.mask = TVIF_STATE;
    bold.hItem = first;
    bold.state = bold.stateMask = TVIS_BOLD;
    SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&bold));
    // The selection goes to "order 2", so "order 1" is left as an unselected row for the colour
    // check.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Next(TVGN_NEXT, first)));
    g_custom_colour = RGB(200, 0, 0);
    InvalidateRect(tree, nullptr, TRUE);
    Pump();
    // Four rows are visible, "order 3", its expanded Korean child, "order 2" and "order 1", and
    // each gets one post-paint.
    EXPECT_EQ(g_post_paints, 4);

    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(parent, &image));
    std::string error;
    EXPECT_TRUE(WritePng(testsupport::PictureFolder() + "/tree-view.png", image, &error)) << error;
    // The parent's red reaches the text of an unselected row.
    const RECT label = ItemRect(Next(TVGN_NEXT, Next(TVGN_NEXT, first)), true);
    bool red = false;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x) {
            // The tree was placed at 5, 5 in the parent, so tree coordinates shift by 5 into the
            // parent's picture. The test takes bits 16 to 23 of each pixel as red and bits 8 to 15
            // as green.
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(y + 5) * image.width + static_cast<std::size_t>(x + 5)];
            red = red || (((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 90);
        }
    EXPECT_TRUE(red);
}
