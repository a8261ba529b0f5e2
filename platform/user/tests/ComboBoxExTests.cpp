// The extended combo box: items with images, indents and parameters, the inner controls, and the
// news of its edit.

#include "CommonControlSupport.h"

#include <platform/user/Injection.h>

#include <gtest/gtest.h>

#include <string>

using namespace win;
using cctest::Notice;

namespace {

constexpr int kBoxId = 12;

class ExtendedCombos : public ::testing::Test {
protected:
    void Make(DWORD kind)
    {
        box = CreateWindowEx(0, WC_COMBOBOXEX, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | kind, 10, 10, 200,
                             150, parent.hwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kBoxId)), nullptr, nullptr);
        ASSERT_NE(box, nullptr);
        images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
        cctest::Canvas strip(32, 16, RGB(255, 0, 255));
        RECT first{2, 2, 14, 14}, second{18, 2, 30, 14};
        HBRUSH blue = CreateSolidBrush(RGB(0, 102, 204)), red = CreateSolidBrush(RGB(204, 51, 0));
        FillRect(strip.dc(), &first, blue);
        FillRect(strip.dc(), &second, red);
        DeleteObject(blue);
        DeleteObject(red);
        ImageList_AddMasked(images, strip.Release(), RGB(255, 0, 255));
        SendMessage(box, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        const char* texts[] = {"받은 편지함", "보관함", "블로그"};
        for (int i = 0; i < 3; ++i) {
            COMBOBOXEXITEM item{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM,
                                -1, const_cast<LPSTR>(texts[i]), 0, i % 2, i % 2, 0, i == 2 ? 1 : 0, 500 + i};
            EXPECT_EQ(SendMessage(box, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
        }
        cctest::Pump();
        parent.notices.clear();
        parent.commands.clear();
    }
    void TearDown() override
    {
        if (IsWindow(box))
            DestroyWindow(box);
        ImageList_Destroy(images);
    }
    cctest::Parent parent{100, 100, 240, 200, "검색"};
    HWND box = nullptr;
    HIMAGELIST images = nullptr;
};

} // namespace

TEST_F(ExtendedCombos, ItemsKeepTheirImagesIndentsAndParameters)
{
    Make(CBS_DROPDOWNLIST);
    EXPECT_EQ(SendMessage(box, CB_GETCOUNT, 0, 0), 3);
    char text[32] = {};
    COMBOBOXEXITEM read{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_INDENT | CBEIF_LPARAM, 2, text, sizeof text, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SendMessage(box, CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_STREQ(text, "블로그");
    EXPECT_EQ(read.iImage, 0);
    EXPECT_EQ(read.iIndent, 1);
    EXPECT_EQ(read.lParam, 502);
    EXPECT_EQ(SendMessage(box, CB_GETITEMDATA, 1, 0), 501);
    struct Case {
        const char* what;
        UINT message;
        WPARAM wparam;
        INT_PTR item;
        LRESULT result;
    } cases[] = {
        {"insert past the end", CBEM_INSERTITEM, 0, 4, -1},
        {"read past the end", CBEM_GETITEM, 0, 3, FALSE},
        {"set past the end", CBEM_SETITEM, 0, 7, FALSE},
        {"delete past the end", CBEM_DELETEITEM, 3, 0, CB_ERR},
        {"data past the end", CB_GETITEMDATA, 3, 0, CB_ERR},
        {"plain strings are not items", CB_ADDSTRING, 0, 0, CB_ERR},
    };
    for (const Case& c : cases) {
        COMBOBOXEXITEM item{CBEIF_TEXT, c.item, const_cast<LPSTR>("x"), 2, 0, 0, 0, 0, 0};
        EXPECT_EQ(SendMessage(box, c.message, c.wparam, reinterpret_cast<LPARAM>(&item)), c.result) << c.what;
    }
    EXPECT_EQ(SendMessage(box, CBEM_DELETEITEM, 0, 0), 2);
    EXPECT_EQ(parent.notices, (std::vector<Notice>{{kBoxId, CBEN_DELETEITEM}}));
    EXPECT_EQ(SendMessage(box, CB_GETITEMDATA, 0, 0), 501);
    EXPECT_EQ(SendMessage(box, CBEM_GETEDITCONTROL, 0, 0), 0);

    // The chosen item's news come from the extended control, and its dropped list draws images.
    SendMessage(box, CB_SETCURSEL, 1, 0);
    SetFocus(box);
    desktop::PressKey(VK_UP);
    cctest::Pump();
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL, 0, 0), 0);
    EXPECT_NE(std::find(parent.commands.begin(), parent.commands.end(), MAKEWPARAM(kBoxId, CBN_SELCHANGE)),
              parent.commands.end());
    SendMessage(box, CB_SHOWDROPDOWN, TRUE, 0);
    cctest::Pump();
    cctest::SaveWindow(nullptr, "combo-box-ex.png");
    SendMessage(box, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ExtendedCombos, TheEditTellsWhenItIsEditedAndChanged)
{
    Make(CBS_DROPDOWN);
    HWND edit = reinterpret_cast<HWND>(SendMessage(box, CBEM_GETEDITCONTROL, 0, 0));
    HWND combo = reinterpret_cast<HWND>(SendMessage(box, CBEM_GETCOMBOCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), combo);
    EXPECT_EQ(GetParent(combo), box);
    SetFocus(box);
    cctest::Pump();
    EXPECT_EQ(parent.Count(CBEN_BEGINEDIT), 1);
    EXPECT_FALSE(SendMessage(box, CBEM_HASEDITCHANGED, 0, 0));
    desktop::Type(u"사진");
    cctest::Pump();
    char text[32];
    GetWindowText(box, text, sizeof text);
    EXPECT_STREQ(text, "사진");
    EXPECT_NE(std::find(parent.commands.begin(), parent.commands.end(), MAKEWPARAM(kBoxId, CBN_EDITCHANGE)),
              parent.commands.end());
    EXPECT_TRUE(SendMessage(box, CBEM_HASEDITCHANGED, 0, 0));
    EXPECT_FALSE(SendMessage(box, CBEM_HASEDITCHANGED, 0, 0));
    SetFocus(parent.hwnd());
    cctest::Pump();
    EXPECT_EQ(parent.Count(CBEN_ENDEDIT), 1);
    // The edit sits right of where the image goes.
    RECT edit_rect, combo_rect;
    GetWindowRect(edit, &edit_rect);
    GetWindowRect(combo, &combo_rect);
    EXPECT_GE(edit_rect.left - combo_rect.left, 16);
}
