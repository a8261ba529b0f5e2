// The tab control: items in and out, choosing by mouse and keys with the parent's say, out-of-range
// indexes, hit testing icon from label, and the display area.

#include "CommonControlSupport.h"

#include <platform/user/Injection.h>

#include <gtest/gtest.h>

#include <string>

using namespace win;
using cctest::Notice;

namespace {

// The control ID travels as the child's menu handle; the parent's recorded notices carry it back,
// so the expected notices name kTabsId.
constexpr int kTabsId = 7;

// Three text tabs in a parent that records notifications: each tab's lParam is 100 plus its index,
// and only the middle tab has an image.
class TabControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        tabs = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 300, 150,
                              parent.hwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTabsId)), nullptr, nullptr);
        // The list holds a single 16x16 image, so image 0 is the only valid image index.
        images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
        cctest::Canvas picture(16, 16, RGB(0, 102, 204));
        ImageList_AddMasked(images, picture.Release(), CLR_NONE);
        SendMessage(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        const char* titles[] = {"일반", "툴바", "알림이"};
        for (int i = 0; i < 3; ++i) {
            // Fields in order are mask, state, state mask, text, text size, image and lParam. Tab
            // 1 gets image 0 and the others -1, so only tab 1 draws an icon. Inserting at index i
            // after i tabs appends, so each insert returns i.
            TCITEM item{TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE, 0, 0, const_cast<LPSTR>(titles[i]), 0, i == 1 ? 0 : -1,
                        100 + i};
            EXPECT_EQ(SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
        }
        cctest::Pump();
        // Notices from creation are pumped and dropped, so each test sees only its own.
        parent.notices.clear();
    }
    void TearDown() override { ImageList_Destroy(images); }
    // desktop::Click takes screen coordinates, while TCM_GETITEMRECT answers in the control's
    // client coordinates, hence ClientToScreen.
    POINT TabCentre(int index)
    {
        RECT r;
        SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(tabs, &p);
        return p;
    }
    // Returns -1 when no tab is chosen, which the deletion test checks.
    LRESULT Current() { return SendMessage(tabs, TCM_GETCURSEL, 0, 0); }

    cctest::Parent parent{60, 60, 340, 200, "환경 설정"};
    HWND tabs = nullptr;
    HIMAGELIST images = nullptr;
};

} // namespace

TEST_F(TabControls, TheMouseAndKeysChooseAndTheParentMayRefuse)
{
    EXPECT_EQ(Current(), 0); // the first tab is chosen as it arrives
    desktop::Click(TabCentre(2));
    cctest::Pump();
    EXPECT_EQ(Current(), 2);
    // A mouse choice asks first (TCN_SELCHANGING), reports the change, and only then sends
    // NM_CLICK.
    EXPECT_EQ(parent.notices, (std::vector<Notice>{{kTabsId, TCN_SELCHANGING}, {kTabsId, TCN_SELCHANGE},
                                                   {kTabsId, NM_CLICK}}));
    // The click also gave the control focus, which is why the arrow keys below reach it.
    EXPECT_EQ(GetFocus(), tabs);
    parent.notices.clear();
    desktop::PressKey(VK_LEFT);
    cctest::Pump();
    EXPECT_EQ(Current(), 1);
    desktop::PressKey(VK_RIGHT);
    desktop::PressKey(VK_RIGHT); // already the last: nothing
    cctest::Pump();
    EXPECT_EQ(Current(), 2);
    // Only two changes are counted: left to 1, then the first right to 2; the second right sends
    // no TCN_SELCHANGE.
    EXPECT_EQ(parent.Count(TCN_SELCHANGE), 2);

    // A nonzero answer to TCN_SELCHANGING refuses the change, so the click below leaves tab 2
    // chosen.
    parent.on_notify = [](NMHDR* header) -> LRESULT { return header->code == TCN_SELCHANGING; };
    parent.notices.clear();
    desktop::Click(TabCentre(0));
    cctest::Pump();
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(parent.Count(TCN_SELCHANGE), 0);
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 0, 0), 2); // the program chooses without a word
    // That single TCN_SELCHANGING comes from the refused click; TCM_SETCURSEL asks nothing, so the
    // refusal cannot stop it.
    EXPECT_EQ(parent.Count(TCN_SELCHANGING), 1);
    EXPECT_EQ(Current(), 0);
    cctest::SaveWindow(parent.hwnd(), "tab-control.png");
}

TEST_F(TabControls, ItemsKeepTheirFieldsAndBadIndexesFail)
{
    char text[16] = {};
    TCITEM item{TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE, 0, 0, text, sizeof text, 0, 0};
    ASSERT_TRUE(SendMessage(tabs, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, "툴바");
    EXPECT_EQ(item.lParam, 101);
    EXPECT_EQ(item.iImage, 0);
    struct Case {
        UINT message;
        WPARAM index;
        LRESULT result;
    } cases[] = {{TCM_GETITEM, 3, FALSE},      {TCM_SETITEM, 3, FALSE},     {TCM_DELETEITEM, 3, FALSE},
                 {TCM_GETITEMRECT, 5, FALSE},  {TCM_SETCURSEL, 3, -1},      {TCM_GETITEM, static_cast<WPARAM>(-1), FALSE},
                 {TCM_INSERTITEM, static_cast<WPARAM>(-1), -1}};
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(tabs, c.message, c.index, reinterpret_cast<LPARAM>(&item)), c.result) << std::hex << c.message;
    // Deleting the chosen tab leaves none chosen; one before it moves the choice along.
    SendMessage(tabs, TCM_SETCURSEL, 2, 0);
    // Tab 2 was chosen, so deleting tab 0 shifts it down to index 1.
    EXPECT_TRUE(SendMessage(tabs, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(SendMessage(tabs, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(Current(), -1);
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_TRUE(SendMessage(tabs, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(TabControls, HitTestsTellIconFromLabelAndTheDisplayAreaLiesInTheBody)
{
    RECT r;
    SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    struct Case {
        POINT pt;
        LRESULT index;
        UINT flags;
    } cases[] = {{{r.left + 1, r.top + 8}, 0, TCHT_ONITEMLABEL}, // the chosen tab lies over its neighbour's edge
                 {{r.left + 3, r.top + 8}, 1, TCHT_ONITEMLABEL},
                 {{r.right - 2, r.top + 8}, 1, TCHT_ONITEMLABEL},
                 {{150, 100}, -1, TCHT_NOWHERE}};
    for (const Case& c : cases) {
        TCHITTESTINFO info{c.pt, 0};
        EXPECT_EQ(SendMessage(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.index) << c.pt.x;
        EXPECT_EQ(info.flags, c.flags) << c.pt.x;
    }
    // The icon: somewhere in the left part of the middle tab, found by scanning.
    bool found_icon = false;
    // The scan walks the vertical middle of tab 1 from its left edge and stops at the first point
    // reported as tab 1's icon.
    for (int x = r.left; x < r.right && !found_icon; ++x) {
        TCHITTESTINFO info{{x, (r.top + r.bottom) / 2}, 0};
        found_icon = SendMessage(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)) == 1 &&
                     info.flags == TCHT_ONITEMICON;
    }
    EXPECT_TRUE(found_icon);

    // FALSE shrinks a window rectangle to the display area below the tab row and inside the
    // borders; TRUE grows it back, so top returns to 0 and right to 300.
    RECT area{0, 0, 300, 150};
    SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GT(area.top, r.bottom);
    EXPECT_GT(area.left, 0);
    EXPECT_LT(area.right, 300);
    SendMessage(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 300);
}
