// The extended combo box: items with images, indents and parameters, the inner controls, and the
// news of its edit.

#include "CommonControlSupport.h"

#include <platform/user/Injection.h>
#include <platform/user/WindowSurface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

using namespace win;
using cctest::Notice;

namespace {

// The box's control id; the notices and commands the parent records are matched against it.
constexpr int kBoxId = 12;

// Each test calls Make first with the combo kind; TearDown destroys the box, if it still exists,
// and the image list.
class ExtendedCombos : public ::testing::Test {
protected:
    void Make(DWORD kind)
    {
        box = CreateWindowEx(0, WC_COMBOBOXEX, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | kind, 10, 10, 200,
                             150, parent.hwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kBoxId)), nullptr, nullptr);
        ASSERT_NE(box, nullptr);
        // 16 by 16 images with a mask, so the magenta fill of the strip below becomes transparent.
        images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
        // A 32 by 16 strip holds two images: image 0 is a blue square and image 1 a red one, each
        // inset 2 pixels on magenta.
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
            // iItem -1 appends. Images go 0, 1, 0 by i % 2. Only the third item is indented by 1,
            // and the parameters are 500, 501 and 502.
            COMBOBOXEXITEM item{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM,
                                -1, const_cast<LPSTR>(texts[i]), 0, i % 2, i % 2, 0, i == 2 ? 1 : 0, 500 + i};
            // Each append answers its new index, 0, 1 and 2.
            EXPECT_EQ(SendMessage(box, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
        }
        // Notices and commands from creation and inserts are dropped, so the tests count only what
        // they cause.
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
    // Reads item 2 into a 32-byte buffer; its image is 0 because 2 % 2 is 0.
    COMBOBOXEXITEM read{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_INDENT | CBEIF_LPARAM, 2, text, sizeof text, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SendMessage(box, CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_STREQ(text, "블로그");
    EXPECT_EQ(read.iImage, 0);
    EXPECT_EQ(read.iIndent, 1);
    EXPECT_EQ(read.lParam, 502);
    // CB_GETITEMDATA gives back the item's lParam, here 501 for item 1.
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
    // With three items, each index in the table is out of range; iItem carries the index for the
    // item messages and wparam for delete and data.
    for (const Case& c : cases) {
        // cchTextMax of 2 fits "x" and its terminator.
        COMBOBOXEXITEM item{CBEIF_TEXT, c.item, const_cast<LPSTR>("x"), 2, 0, 0, 0, 0, 0};
        EXPECT_EQ(SendMessage(box, c.message, c.wparam, reinterpret_cast<LPARAM>(&item)), c.result) << c.what;
    }
    // Deleting item 0 answers the count left, 2, and sends exactly one CBEN_DELETEITEM.
    EXPECT_EQ(SendMessage(box, CBEM_DELETEITEM, 0, 0), 2);
    EXPECT_EQ(parent.notices, (std::vector<Notice>{{kBoxId, CBEN_DELETEITEM}}));
    // The former item 1 is now index 0, so its data 501 moves with it.
    EXPECT_EQ(SendMessage(box, CB_GETITEMDATA, 0, 0), 501);
    // A drop-down list has no edit, so the box answers null.
    EXPECT_EQ(SendMessage(box, CBEM_GETEDITCONTROL, 0, 0), 0);

    // The chosen item's news come from the extended control, and its dropped list draws images.
    SendMessage(box, CB_SETCURSEL, 1, 0);
    // With item 1 selected, the Up key moves the selection to 0.
    SetFocus(box);
    desktop::PressKey(VK_UP);
    cctest::Pump();
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL, 0, 0), 0);
    // The selection change reaches the parent as WM_COMMAND carrying the box's id, not that of its
    // inner combo.
    EXPECT_NE(std::find(parent.commands.begin(), parent.commands.end(), MAKEWPARAM(kBoxId, CBN_SELCHANGE)),
              parent.commands.end());
    // The list is dropped before the capture and closed again before TearDown.
    SendMessage(box, CB_SHOWDROPDOWN, TRUE, 0);
    cctest::Pump();
    // A null window captures the whole screen, so whatever is drawn outside the box's own
    // rectangle shows too.
    cctest::SaveWindow(nullptr, "combo-box-ex.png");
    SendMessage(box, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ExtendedCombos, TheEditTellsWhenItIsEditedAndChanged)
{
    Make(CBS_DROPDOWN);
    // The edit sits inside the inner combo, which sits inside the box; the two parent checks below
    // hold that order.
    HWND edit = reinterpret_cast<HWND>(SendMessage(box, CBEM_GETEDITCONTROL, 0, 0));
    HWND combo = reinterpret_cast<HWND>(SendMessage(box, CBEM_GETCOMBOCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), combo);
    EXPECT_EQ(GetParent(combo), box);
    SetFocus(box);
    cctest::Pump();
    // Focusing the box starts one edit session.
    EXPECT_EQ(parent.Count(CBEN_BEGINEDIT), 1);
    EXPECT_FALSE(SendMessage(box, CBEM_HASEDITCHANGED, 0, 0));
    desktop::Type(u"사진");
    cctest::Pump();
    char text[32];
    // The box's title gives back the text typed into its edit.
    GetWindowText(box, text, sizeof text);
    EXPECT_STREQ(text, "사진");
    EXPECT_NE(std::find(parent.commands.begin(), parent.commands.end(), MAKEWPARAM(kBoxId, CBN_EDITCHANGE)),
              parent.commands.end());
    // The flag reads true once and is cleared by being read, so the second query is false.
    EXPECT_TRUE(SendMessage(box, CBEM_HASEDITCHANGED, 0, 0));
    EXPECT_FALSE(SendMessage(box, CBEM_HASEDITCHANGED, 0, 0));
    // Moving focus away ends the session with one CBEN_ENDEDIT.
    SetFocus(parent.hwnd());
    cctest::Pump();
    EXPECT_EQ(parent.Count(CBEN_ENDEDIT), 1);
    // The edit sits right of where the image goes.
    RECT edit_rect, combo_rect;
    GetWindowRect(edit, &edit_rect);
    GetWindowRect(combo, &combo_rect);
    // 16 is the width of one image in the list.
    EXPECT_GE(edit_rect.left - combo_rect.left, 16);
}

namespace {

// A text longer than any buffer a control might keep it in, its first character one byte long so
// that no power of two falls between two Korean characters.
std::string LongText()
{
    // 'a' plus 1500 three-byte characters plus the three-byte '끝' is 4504 bytes, so a cut anywhere
    // drops the final character the compare looks for.
    std::string text = "a";
    for (int i = 0; i < 1500; ++i)
        text += "가";
    return text + "끝";
}

} // namespace

// Every control that keeps, mirrors or answers its text gives the whole of it back, however long.
TEST(LongTexts, EachControlGivesBackTheWholeText)
{
    cctest::Parent parent{100, 100, 300, 200, "긴 글"};
    // kTitle reads through GetWindowTextLength and GetWindowText, kAnswer through WM_GETTEXTLENGTH
    // and WM_GETTEXT to the control.
    enum Read { kTitle, kAnswer };
    struct Case {
        const char* window_class;
        DWORD style;
        Read read;
    } const cases[] = {
        {WC_COMBOBOX, CBS_DROPDOWN, kAnswer}, {WC_COMBOBOXEX, CBS_DROPDOWN, kTitle},
        {WC_COMBOBOXEX, CBS_DROPDOWN, kAnswer}, {WC_STATIC, SS_LEFT, kTitle},
        {WC_BUTTON, BS_PUSHBUTTON, kTitle}, {WC_EDIT, ES_AUTOHSCROLL, kAnswer},
    };
    const std::string text = LongText();
    for (const Case& c : cases) {
        HWND hwnd = CreateWindowEx(0, c.window_class, "", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 200, 100, parent.hwnd(),
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr) << c.window_class;
        EXPECT_TRUE(SetWindowText(hwnd, text.c_str())) << c.window_class;
        cctest::Pump();
        std::string back;
        if (c.read == kTitle) {
            // One byte more than the length leaves room for the terminator; the second resize
            // keeps only the count copied.
            back.resize(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1);
            back.resize(static_cast<size_t>(GetWindowText(hwnd, back.data(), static_cast<int>(back.size()))));
        } else {
            back.resize(static_cast<size_t>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1);
            back.resize(static_cast<size_t>(
                SendMessage(hwnd, WM_GETTEXT, back.size(), reinterpret_cast<LPARAM>(back.data()))));
        }
        // The sizes are compared first, so a cut shows as a short message before the full compare.
        EXPECT_EQ(back.size(), text.size()) << c.window_class << (c.read == kTitle ? " title" : " answer");
        EXPECT_EQ(back, text) << c.window_class;
        DestroyWindow(hwnd);
    }
}

// A buffer too small for the text takes as many whole characters as fit, never part of one.
TEST(LongTexts, AShortBufferTakesWholeCharactersOnly)
{
    // The title is 7 bytes: 'a' takes 1, and '가' and '나' take 3 each.
    cctest::Parent parent{100, 100, 300, 200, "a가나"};
    const struct {
        int size;
        const char* expected;
    } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a"}, {5, "a가"}, {6, "a가"}, {7, "a가"}, {8, "a가나"}};
    // A buffer of size n holds n - 1 bytes. For example, size 7 allows 6 bytes, which end inside
    // '나' (bytes 4 to 6), so the cut backs off to byte 4 and gives "a가"; size 8 holds all 7 bytes.
    for (const auto& c : cases) {
        char title[16];
        // Filling with 'x' makes a missing terminator fail the string compare.
        std::memset(title, 'x', sizeof title);
        EXPECT_EQ(GetWindowText(parent.hwnd(), title, c.size), static_cast<int>(std::strlen(c.expected))) << c.size;
        EXPECT_STREQ(title, c.expected) << c.size;
        std::memset(title, 'x', sizeof title);
        SendMessage(parent.hwnd(), WM_GETTEXT, static_cast<WPARAM>(c.size), reinterpret_cast<LPARAM>(title));
        EXPECT_STREQ(title, c.expected) << "WM_GETTEXT " << c.size;
    }
}

// A static control paints the lines of all of its text, not those of its first two kilobytes:
// the rows below where those would end carry ink.
TEST(LongTexts, AStaticPaintsItsWholeText)
{
    std::string text;
    // About 6000 bytes of repeated words.
    while (text.size() < 6000)
        text += "word ";
    // A popup at the screen origin, 700 by 600, so the capture is not clipped by a parent.
    HWND label = CreateWindowEx(0, WC_STATIC, text.c_str(), WS_POPUP | WS_VISIBLE | SS_LEFT, 0, 0, 700, 600, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(label, nullptr);
    HDC hdc = GetDC(label);
    // The control's own font is selected, so the measurements match what the static paints.
    HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessage(label, WM_GETFONT, 0, 0)));
    RECT cut{0, 0, 700, 0}, whole{0, 0, 700, 0};
    // cut measures the lines of the first 2047 characters, and whole measures all of them.
    DrawText(hdc, text.c_str(), 2047, &cut, DT_CALCRECT | DT_WORDBREAK);
    DrawText(hdc, text.c_str(), -1, &whole, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(hdc, old);
    ReleaseDC(label, hdc);
    // The whole text must reach at least 20 pixels past the cut and stay inside the 600-pixel
    // window, or the check below would prove nothing.
    ASSERT_LT(cut.bottom + 20, std::min<LONG>(whole.bottom, 600));
    InvalidateRect(label, nullptr, TRUE);
    UpdateWindow(label);
    cctest::Pump();
    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(label, &image));
    // The last pixel of the top row is taken as the background colour.
    const std::uint32_t background = image.pixels[static_cast<size_t>(image.width) - 1];
    int inked = 0;
    // Counting starts 4 rows below where the cut text would end.
    for (int y = cut.bottom + 4; y < std::min<LONG>(whole.bottom, image.height); ++y)
        for (int x = 0; x < image.width; ++x)
            inked += image.pixels[static_cast<size_t>(y) * image.width + x] != background;
    // More than 100 pixels must differ from the background.
    EXPECT_GT(inked, 100);
    DestroyWindow(label);
}
