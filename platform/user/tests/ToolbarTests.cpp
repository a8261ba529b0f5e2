// The toolbar: layout (hidden buttons, fixed and automatic widths, separators, texts), clicks,
// check buttons, drop-downs, custom draw, images and tooltips, and indexes that name no button.

#include "CommonControlSupport.h"

#include <platform/user/Injection.h>
#include <platform/user/WindowSurface.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace win;
using cctest::Notice;
using cctest::WaitFor;

namespace {

// Command IDs count up from 2001 in button order, so command - 1 is the previous button's command,
// which the layout loop relies on.
enum : int { kLogo = 2001, kHidden, kContent, kPicture, kBlog, kSep1, kWrite, kSep2, kSearch, kBold, kItalic };
constexpr int kBarId = 5;
// One colour per image cell, in order; the image test compares captured pixels against these.
constexpr COLORREF kImageColours[] = {RGB(0, 102, 204), RGB(204, 51, 0), RGB(0, 153, 51), RGB(153, 0, 153)};

// Paints four 16-pixel cells on a magenta 64x16 strip, each holding a filled circle, and adds the
// strip with magenta as the mask colour, giving four 16x16 images. A nonzero shade paints all four
// circles in RGB(255, 200, 0), which is how the hot list is told apart.
HIMAGELIST MakeImages(int shade)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
    cctest::Canvas strip(64, 16, RGB(255, 0, 255));
    for (int i = 0; i < 4; ++i) {
        COLORREF c = kImageColours[i];
        if (shade)
            c = RGB(255, 200, 0);
        HBRUSH brush = CreateSolidBrush(c);
        HGDIOBJ old_brush = SelectObject(strip.dc(), brush);
        // With a null pen the circle has no outline, so its whole inside is the brush colour. The
        // old pen and brush are selected back before the brush is deleted.
        HGDIOBJ old_pen = SelectObject(strip.dc(), GetStockObject(NULL_PEN));
        // Cell i spans x from i*16+1 to i*16+15; for i = 3 that is 49 to 63, so the middle of each
        // cell lies inside the circle.
        Ellipse(strip.dc(), i * 16 + 1, 1, i * 16 + 15, 15);
        SelectObject(strip.dc(), old_pen);
        SelectObject(strip.dc(), old_brush);
        DeleteObject(brush);
    }
    ImageList_AddMasked(list, strip.Release(), RGB(255, 0, 255));
    return list;
}

class Toolbars : public ::testing::Test {
protected:
    void SetUp() override
    {
        images = MakeImages(0);
        hot = MakeImages(1);
    }
    // Some tests destroy the bar themselves, hence the IsWindow check.
    void TearDown() override
    {
        if (IsWindow(bar))
            DestroyWindow(bar);
        ImageList_Destroy(images);
        ImageList_Destroy(hot);
    }
    // CCS_NORESIZE keeps the requested 480x30 size. TB_BUTTONSTRUCTSIZE is sent before any buttons
    // are added. The default extended style draws separate drop-down arrows.
    void Make(DWORD style, DWORD ex_style = TBSTYLE_EX_DRAWDDARROWS)
    {
        bar = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | CCS_NORESIZE | style, 0,
                             0, 480, 30, parent.hwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kBarId)), nullptr,
                             nullptr);
        SendMessage(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        SendMessage(bar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(hot));
        SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(ex_style));
        auto text = [](const char* t) { return reinterpret_cast<INT_PTR>(t); };
        // Eleven buttons with indexes 0 to 10: Logo 0, Hidden 1, Content 2, Picture 3, Blog 4,
        // Sep1 5, Write 6, Sep2 7, Search 8, Bold 9, Italic 10. A separator's first field is its
        // width (8). Bold and Italic form a check group that starts with Italic checked.
        const TBBUTTON buttons[] = {
            {I_IMAGENONE, kLogo, TBSTATE_ENABLED, BTNS_DROPDOWN | BTNS_AUTOSIZE, {}, 0, -1},
            {0, kHidden, TBSTATE_ENABLED | TBSTATE_HIDDEN, BTNS_BUTTON, {}, 0, -1},
            {1, kContent, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, text("내용")},
            {2, kPicture, TBSTATE_ENABLED, BTNS_DROPDOWN | BTNS_AUTOSIZE, {}, 0, text("캡쳐")},
            {3, kBlog, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, text("블로그")},
            {8, kSep1, 0, BTNS_SEP, {}, 0, -1},
            {0, kWrite, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, text("글쓰기")},
            {8, kSep2, 0, BTNS_SEP, {}, 0, -1},
            {I_IMAGENONE, kSearch, TBSTATE_ENABLED, BTNS_DROPDOWN | BTNS_AUTOSIZE, {}, 0, text("준트 검색")},
            {1, kBold, TBSTATE_ENABLED, BTNS_CHECKGROUP, {}, 0, -1},
            {2, kItalic, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECKGROUP, {}, 0, -1},
        };
        ASSERT_TRUE(SendMessage(bar, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons)));
        // cx is set to 61 for Logo, a width the layout test expects exactly even though Logo is
        // BTNS_AUTOSIZE.
        TBBUTTONINFO size{sizeof size, TBIF_SIZE, 0, 0, 0, 0, 61, 0, nullptr, 0};
        SendMessage(bar, TB_SETBUTTONINFO, kLogo, reinterpret_cast<LPARAM>(&size));
        cctest::Pump();
        parent.notices.clear();
        parent.commands.clear();
    }
    RECT Rect(int command)
    {
        RECT r{};
        SendMessage(bar, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // A dx of 0 or more lands 4 + dx pixels inside the left edge; a negative dx lands |dx| inside
    // the right edge. For example, -4 hits the drop-down arrow part. The point is vertically
    // centred and returned in screen coordinates.
    POINT At(int command, int dx = 0)
    {
        RECT r = Rect(command);
        POINT p{dx >= 0 ? r.left + 4 + dx : r.right + dx, (r.top + r.bottom) / 2};
        ClientToScreen(bar, &p);
        return p;
    }
    // Pumping after the click lets the command or notice arrive before the caller checks it.
    void Click(POINT p)
    {
        desktop::Click(p);
        cctest::Pump();
    }

    cctest::Parent parent{40, 40, 500, 120, "툴바"};
    HWND bar = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST hot = nullptr;
};

} // namespace

TEST_F(Toolbars, ButtonsAreLaidOutInOneRowWithoutTheHiddenOnes)
{
    Make(TBSTYLE_FLAT | TBSTYLE_LIST);
    RECT logo = Rect(kLogo);
    EXPECT_EQ(logo.left, 0);
    EXPECT_EQ(logo.right - logo.left, 61);
    RECT hidden{};
    // A hidden button has no rectangle, so TB_GETRECT fails for it.
    EXPECT_FALSE(SendMessage(bar, TB_GETRECT, kHidden, reinterpret_cast<LPARAM>(&hidden)));
    // Because the hidden button takes no room, Content starts right where Logo ends.
    EXPECT_EQ(Rect(kContent).left, logo.right);
    EXPECT_EQ(Rect(kSep1).right - Rect(kSep1).left, 8);
    // kPicture - 1 is kContent, and so on, so each listed button must start where the one before
    // it ends.
    for (int command : {kPicture, kBlog, kSep1, kWrite})
        EXPECT_EQ(Rect(command).left, Rect(command - 1).right) << command;
    // A longer text makes an automatic button wider; hiding one moves the rest left.
    int narrow = Rect(kContent).right - Rect(kContent).left;
    TBBUTTONINFO text{sizeof text, TBIF_TEXT, 0, 0, 0, 0, 0, 0, const_cast<LPSTR>("내용 보기"), 0};
    EXPECT_TRUE(SendMessage(bar, TB_SETBUTTONINFO, kContent, reinterpret_cast<LPARAM>(&text)));
    EXPECT_GT(Rect(kContent).right - Rect(kContent).left, narrow);
    int picture_left = Rect(kPicture).left;
    SendMessage(bar, TB_HIDEBUTTON, kContent, TRUE);
    EXPECT_EQ(Rect(kPicture).left, logo.right);
    EXPECT_LT(Rect(kPicture).left, picture_left);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONHIDDEN, kContent, 0), TRUE);
    // Without the list style the text goes below the image and the row is taller.
    LONG list_height = Rect(kWrite).bottom - Rect(kWrite).top;
    SendMessage(bar, TB_SETSTYLE, 0, static_cast<LPARAM>(GetWindowLong(bar, GWL_STYLE) & ~TBSTYLE_LIST));
    EXPECT_GT(Rect(kWrite).bottom - Rect(kWrite).top, list_height);
}

TEST_F(Toolbars, ClicksCommandChecksAndRefusals)
{
    Make(TBSTYLE_FLAT | TBSTYLE_LIST);
    Click(At(kContent));
    EXPECT_EQ(parent.commands, (std::vector<WPARAM>{MAKEWPARAM(kContent, BN_CLICKED)}));
    SendMessage(bar, TB_ENABLEBUTTON, kBlog, FALSE);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONENABLED, kBlog, 0), FALSE);
    // Blog is disabled, so this click adds no command; the size check below covers both this click
    // and the drag-away.
    Click(At(kBlog));
    // Down on a button, up away from it: no command.
    desktop::MouseButton(WM_LBUTTONDOWN, At(kWrite));
    // The button goes down on Write, but the pointer moves 60 pixels away before it comes up.
    desktop::MouseMove({At(kWrite).x, At(kWrite).y + 60});
    desktop::MouseButton(WM_LBUTTONUP, {At(kWrite).x, At(kWrite).y + 60});
    cctest::Pump();
    EXPECT_EQ(parent.commands.size(), 1u);
    // A check group keeps one checked.
    Click(At(kBold));
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, kBold, 0), TRUE);
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, kItalic, 0), FALSE);
    // Clicking the checked Bold again leaves it checked, because the group keeps one checked, yet
    // it still sends a command.
    Click(At(kBold));
    EXPECT_EQ(SendMessage(bar, TB_ISBUTTONCHECKED, kBold, 0), TRUE);
    EXPECT_EQ(parent.commands.back(), MAKEWPARAM(kBold, BN_CLICKED));
    SendMessage(bar, TB_CHECKBUTTON, kItalic, TRUE);
    EXPECT_EQ(SendMessage(bar, TB_GETSTATE, kItalic, 0), TBSTATE_ENABLED | TBSTATE_CHECKED);
}

TEST_F(Toolbars, DropDownsTellTheirParentWhereTheButtonIs)
{
    struct Case {
        const char* what;
        DWORD ex_style;
        int dx; // from the button's left (>= 0) or right (< 0) edge
        LRESULT answer;
        int dropdowns;
        size_t commands;
    } cases[] = {
        {"the arrow part drops down", TBSTYLE_EX_DRAWDDARROWS, -4, TBDDRET_DEFAULT, 1, 0},
        {"the face part is a button", TBSTYLE_EX_DRAWDDARROWS, 0, TBDDRET_DEFAULT, 0, 1},
        {"without arrows the whole button drops down", 0, 0, TBDDRET_DEFAULT, 1, 0},
        {"treated as pressed it commands as well", 0, 0, TBDDRET_TREATPRESSED, 1, 1},
    };
    // Each case builds a fresh bar with its own extended style and destroys it at the end.
    for (const Case& c : cases) {
        Make(TBSTYLE_FLAT | TBSTYLE_LIST, c.ex_style);
        RECT dropped{};
        int item = 0;
        // The handler records the button rectangle and item from TBN_DROPDOWN, checks that the
        // button shows pressed while the parent decides, and returns the case's answer.
        parent.on_notify = [&](NMHDR* header) -> LRESULT {
            if (header->code != TBN_DROPDOWN)
                return 0;
            auto* notice = reinterpret_cast<NMTOOLBAR*>(header);
            dropped = notice->rcButton;
            item = notice->iItem;
            EXPECT_EQ(SendMessage(bar, TB_ISBUTTONPRESSED, kPicture, 0), TRUE) << c.what; // shown pressed meanwhile
            return c.answer;
        };
        Click(At(kPicture, c.dx));
        EXPECT_EQ(parent.Count(TBN_DROPDOWN), c.dropdowns) << c.what;
        EXPECT_EQ(parent.commands.size(), c.commands) << c.what;
        if (c.dropdowns) {
            EXPECT_EQ(item, kPicture) << c.what;
            RECT r = Rect(kPicture);
            // The rectangle handed to the parent is the whole button as TB_GETRECT gives it, arrow
            // part included.
            EXPECT_TRUE(EqualRect(&dropped, &r)) << c.what;
        }
        EXPECT_EQ(SendMessage(bar, TB_ISBUTTONPRESSED, kPicture, 0), FALSE) << c.what;
        // The handler refers to this iteration's locals, so it is cleared before they go out of
        // scope and before the next Make can send notices.
        parent.on_notify = nullptr;
        DestroyWindow(bar);
    }
}

TEST_F(Toolbars, CustomDrawIsAskedAtTheStagesThePainterWants)
{
    std::vector<std::pair<DWORD, DWORD_PTR>> stages;
    // The handler is in place before Make so it sees every paint. Answering CDDS_PREPAINT with
    // CDRF_NOTIFYITEMDRAW asks for per-item stages, and only Logo and Search ask for a post-paint
    // stage.
    parent.on_notify = [&](NMHDR* header) -> LRESULT {
        if (header->code != NM_CUSTOMDRAW)
            return 0;
        auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(header);
        stages.emplace_back(draw->nmcd.dwDrawStage, draw->nmcd.dwItemSpec);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
            return draw->nmcd.dwItemSpec == kLogo || draw->nmcd.dwItemSpec == kSearch ? CDRF_NOTIFYPOSTPAINT
                                                                                    : CDRF_DODEFAULT;
        return CDRF_DODEFAULT;
    };
    Make(TBSTYLE_FLAT | TBSTYLE_LIST);
    // Stages from creation are dropped. InvalidateRect followed by UpdateWindow repaints at once,
    // so the stages are collected without pumping.
    stages.clear();
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), (std::pair<DWORD, DWORD_PTR>{CDDS_PREPAINT, 0}));
    std::vector<DWORD_PTR> post;
    int items = 0;
    for (auto [stage, item] : stages) {
        items += stage == CDDS_ITEMPREPAINT;
        if (stage == CDDS_ITEMPOSTPAINT)
            post.push_back(item);
        EXPECT_NE(item, static_cast<DWORD_PTR>(kHidden));
    }
    // Eleven buttons minus the hidden one gives ten.
    EXPECT_EQ(items, 10); // every button that shows, separators too
    EXPECT_EQ(post, (std::vector<DWORD_PTR>{kLogo, kSearch}));
}

TEST_F(Toolbars, ImagesChangeByIndexAndTheHotListShowsUnderTheMouse)
{
    Make(TBSTYLE_FLAT | TBSTYLE_LIST);
    // Captures the parent and reads the pixel 11 pixels in from the button's left edge at
    // mid-height. The point is mapped from bar client coordinates to the screen, then offset by
    // the parent frame's top-left corner to index the row-major capture; only the low 24 bits are
    // compared.
    auto image_pixel = [&](int command) {
        RECT r = Rect(command);
        desktop::Image image;
        desktop::CaptureWindow(parent.hwnd(), &image);
        POINT p{r.left + 3 + 8, (r.top + r.bottom) / 2};
        MapWindowPoints(bar, nullptr, &p, 1);
        RECT frame;
        GetWindowRect(parent.hwnd(), &frame);
        return image.pixels[static_cast<size_t>(p.y - frame.top) * image.width + (p.x - frame.left)] & 0xFFFFFF;
    };
    // Repacks a COLORREF, whose bytes run blue-green-red from high to low, as 0xRRGGBB so it
    // compares with captured pixels.
    auto pixel_of = [](COLORREF c) { return static_cast<std::uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); };
    cctest::Pump();
    EXPECT_EQ(image_pixel(kBlog), pixel_of(kImageColours[3]));
    // With TBIF_BYINDEX, wParam is an index rather than a command, so Blog's command is first
    // turned into its index; the new image is 0.
    int index = static_cast<int>(SendMessage(bar, TB_COMMANDTOINDEX, kBlog, 0));
    TBBUTTONINFO image{sizeof image, TBIF_IMAGE | TBIF_BYINDEX, 0, 0, 0, 0, 0, 0, nullptr, 0};
    EXPECT_TRUE(SendMessage(bar, TB_SETBUTTONINFO, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&image)));
    cctest::Pump();
    EXPECT_EQ(image_pixel(kBlog), pixel_of(kImageColours[0]));
    // Hovering makes Content the hot item, and a hot button draws from the hot list, hence the
    // shaded colour.
    desktop::MouseMove(At(kContent));
    cctest::Pump();
    EXPECT_EQ(SendMessage(bar, TB_GETHOTITEM, 0, 0), SendMessage(bar, TB_COMMANDTOINDEX, kContent, 0));
    EXPECT_EQ(image_pixel(kContent), pixel_of(RGB(255, 200, 0)));
    cctest::SaveWindow(parent.hwnd(), "toolbar.png");
}

TEST_F(Toolbars, TooltipsTakeTheirTextFromTheParentByCommand)
{
    Make(TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS);
    SendMessage(bar, TB_GETTOOLTIPS, 0, 0); // made now, so its delay can be short
    HWND tip = reinterpret_cast<HWND>(SendMessage(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    // A 20 ms initial delay lets the tip appear soon after the pointer rests.
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 20);
    // The tooltip asks the parent for text through TTN_GETDISPINFO with idFrom set to the button's
    // command; only Picture gets text.
    parent.on_notify = [&](NMHDR* header) -> LRESULT {
        if (header->code == TTN_GETDISPINFO) {
            auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
            info->lpszText = const_cast<LPSTR>(header->idFrom == kPicture ? "찍어서 캡쳐" : "");
        }
        return 0;
    };
    desktop::MouseMove(At(kPicture));
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(tip); }));
    char text[64];
    GetWindowText(tip, text, sizeof text);
    EXPECT_STREQ(text, "찍어서 캡쳐");
    // Moving 70 pixels below the button leaves the bar, which hides the tip.
    desktop::MouseMove({At(kPicture).x, At(kPicture).y + 70});
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(tip); }));
    DestroyWindow(bar);
    EXPECT_FALSE(IsWindow(tip)); // the toolbar's own tooltip goes with it
}

TEST_F(Toolbars, IndexesAndCommandsThatNameNoButtonFail)
{
    Make(TBSTYLE_FLAT);
    TBBUTTON button{};
    TBBUTTONINFO info{sizeof info, TBIF_IMAGE, 0, 0, 0, 0, 0, 0, nullptr, 0};
    // A cbSize of 4 is smaller than the structure, so even a real command fails with -1.
    TBBUTTONINFO short_info{4, TBIF_IMAGE, 0, 0, 0, 0, 0, 0, nullptr, 0};
    RECT r{};
    struct Case {
        const char* what;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        LRESULT result;
    } cases[] = {
        {"button past the end", TB_GETBUTTON, 11, reinterpret_cast<LPARAM>(&button), FALSE},
        {"delete a negative index", TB_DELETEBUTTON, static_cast<WPARAM>(-1), 0, FALSE},
        {"rect of an unknown command", TB_GETRECT, 9999, reinterpret_cast<LPARAM>(&r), FALSE},
        {"rect past the end", TB_GETITEMRECT, 11, reinterpret_cast<LPARAM>(&r), FALSE},
        {"state of an unknown command", TB_GETSTATE, 9999, 0, -1},
        {"enabled of an unknown command", TB_ISBUTTONENABLED, 9999, 0, -1},
        {"enable an unknown command", TB_ENABLEBUTTON, 9999, TRUE, FALSE},
        {"info of an unknown command", TB_GETBUTTONINFO, 9999, reinterpret_cast<LPARAM>(&info), -1},
        {"info with a short size", TB_GETBUTTONINFO, kContent, reinterpret_cast<LPARAM>(&short_info), -1},
        {"set info of an unknown command", TB_SETBUTTONINFO, 9999, reinterpret_cast<LPARAM>(&info), FALSE},
        {"text of an unknown command", TB_GETBUTTONTEXT, 9999, 0, -1},
        {"index of an unknown command", TB_COMMANDTOINDEX, 9999, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(bar, c.message, c.wparam, c.lparam), c.result) << c.what;
    // None of the failing calls removed a button.
    EXPECT_EQ(SendMessage(bar, TB_BUTTONCOUNT, 0, 0), 11);
    POINT on_separator{Rect(kSep1).left + 2, 5};
    // A point on a separator gives a negative result, here -6 for kSep1 at index 5, while Content
    // at index 2 gives 2; both points use bar client coordinates.
    EXPECT_EQ(SendMessage(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&on_separator)), -6);
    POINT on_content{Rect(kContent).left + 2, 5};
    EXPECT_EQ(SendMessage(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&on_content)), 2);
    char text[16];
    // The result is the text length without the terminator, 9 here, which fits the 16-byte buffer.
    EXPECT_EQ(SendMessage(bar, TB_GETBUTTONTEXT, kBlog, reinterpret_cast<LPARAM>(text)), 9);
    EXPECT_STREQ(text, "블로그");
    // Deleting index 0 (Logo) shifts every later button down one, so Content moves from 2 to 1.
    EXPECT_TRUE(SendMessage(bar, TB_DELETEBUTTON, 0, 0));
    EXPECT_EQ(SendMessage(bar, TB_COMMANDTOINDEX, kContent, 0), 1);
}
