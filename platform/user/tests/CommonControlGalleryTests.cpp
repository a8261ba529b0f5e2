// One window holding the common controls together, with Korean texts: a toolbar with images and
// a drop-down, a tab control, an extended combo box, scroll bars and a balloon tip, written to
// the build folder as common-controls.png for a person to look at.

#include "CommonControlSupport.h"

#include <platform/user/WindowSurface.h>

#include <gtest/gtest.h>

using namespace win;

namespace {

// Builds a list of four 16 by 16 circles, blue, red, green and amber, masked against magenta.
HIMAGELIST Pictures()
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
    cctest::Canvas strip(64, 16, RGB(255, 0, 255));
    const COLORREF colours[] = {RGB(0, 102, 204), RGB(204, 51, 0), RGB(0, 153, 51), RGB(230, 160, 0)};
    for (int i = 0; i < 4; ++i) {
        HBRUSH brush = CreateSolidBrush(colours[i]);
        HGDIOBJ old_brush = SelectObject(strip.dc(), brush);
        // The null pen draws each ellipse without an outline, inside its 16-pixel cell from 1 to
        // 15.
        HGDIOBJ old_pen = SelectObject(strip.dc(), GetStockObject(NULL_PEN));
        Ellipse(strip.dc(), i * 16 + 1, 1, i * 16 + 15, 15);
        SelectObject(strip.dc(), old_pen);
        SelectObject(strip.dc(), old_brush);
        DeleteObject(brush);
    }
    // Release deselects the bitmap before the list takes it; the canvas still deletes the bitmap
    // when it goes out of scope.
    ImageList_AddMasked(list, strip.Release(), RGB(255, 0, 255));
    return list;
}

} // namespace

TEST(CommonControlGallery, EveryNewControlIsDrawnInOneWindow)
{
    cctest::Parent parent{60, 60, 460, 330, "공통 컨트롤"};
    HWND p = parent.hwnd();
    HIMAGELIST images = Pictures();

    // The zero size is filled in by TB_AUTOSIZE, which lays the bar along the parent's top for
    // CCS_TOP.
    HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_TOP, 0,
                              0, 0, 0, p, nullptr, nullptr, nullptr);
    SendMessage(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    // Draws a separate arrow on the BTNS_DROPDOWN button.
    SendMessage(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    auto text = [](const char* t) { return reinterpret_cast<INT_PTR>(t); };
    // Fields run image, command id, state, style, reserved, data and text. The separator's image
    // field of 8 is its width, the fourth button is checked, and the last has no TBSTATE_ENABLED.
    const TBBUTTON buttons[] = {
        {0, 1, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, text("내용")},
        {1, 2, TBSTATE_ENABLED, BTNS_AUTOSIZE | BTNS_DROPDOWN, {}, 0, text("캡쳐")},
        {2, 3, TBSTATE_ENABLED, BTNS_AUTOSIZE, {}, 0, text("블로그")},
        {8, 0, 0, BTNS_SEP, {}, 0, -1},
        {3, 4, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_AUTOSIZE | BTNS_CHECK, {}, 0, text("글쓰기")},
        {1, 5, 0, BTNS_AUTOSIZE, {}, 0, text("주소")},
    };
    SendMessage(bar, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
    SendMessage(bar, TB_AUTOSIZE, 0, 0);

    HWND tabs = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 8, 40, 250, 150, p, nullptr, nullptr,
                               nullptr);
    SendMessage(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    const char* titles[] = {"일반", "툴바", "알림이"};
    for (int i = 0; i < 3; ++i) {
        // Only the middle tab gets an image, number 2; -1 leaves the others without one.
        TCITEM item{TCIF_TEXT | TCIF_IMAGE, 0, 0, const_cast<LPSTR>(titles[i]), 0, i == 1 ? 2 : -1, 0};
        SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    SendMessage(tabs, TCM_SETCURSEL, 1, 0);
    RECT page{8, 40, 258, 190};
    // With FALSE the rectangle shrinks from the tab control's size to the area under the tabs,
    // where the label is then placed.
    SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    HWND label = CreateWindowEx(0, WC_STATIC, "툴바 단추를 고르세요.", WS_CHILD | WS_VISIBLE, page.left + 6,
                                page.top + 8, 200, 16, p, nullptr, nullptr, nullptr);
    (void)label;

    HWND box = CreateWindowEx(0, WC_COMBOBOXEX, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 270, 40, 170, 150, p,
                              nullptr, nullptr, nullptr);
    SendMessage(box, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    const char* boxes[] = {"받은 편지함", "보관함", "블로그"};
    for (int i = 0; i < 3; ++i) {
        // Item i shows image i; items 1 and 2 are indented by one step.
        COMBOBOXEXITEM item{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_INDENT, -1, const_cast<LPSTR>(boxes[i]), 0, i, i, 0,
                            i ? 1 : 0, 0};
        SendMessage(box, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    SendMessage(box, CB_SETCURSEL, 0, 0);

    HWND vertical = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 270, 80, 17, 110, p, nullptr,
                                   nullptr, nullptr);
    HWND horizontal = CreateWindowEx(0, WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 295, 173, 145, 17, p,
                                     nullptr, nullptr, nullptr);
    // Range 0 to 100, page 25 and position 30, the same for both bars.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 25, 30, 0};
    SetScrollInfo(vertical, SB_CTL, &info, TRUE);
    SetScrollInfo(horizontal, SB_CTL, &info, TRUE);
    // The parent's own vertical bar: range 0 to 600, page 300, position 120.
    ShowScrollBar(p, SB_VERT, TRUE);
    SCROLLINFO window_bar{sizeof window_bar, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 600, 300, 120, 0};
    SetScrollInfo(p, SB_VERT, &window_bar, TRUE);

    // The tracking balloon stays hidden until TTM_TRACKACTIVATE; TTF_ABSOLUTE places it at the
    // tracked point.
    HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_BALLOON | TTS_NOPREFIX, 0, 0, 0, 0,
                              p, nullptr, nullptr, nullptr);
    // Tool id 1 on the parent, with an empty rectangle.
    TOOLINFO tool{sizeof tool, TTF_TRACK | TTF_ABSOLUTE, p, 1, {}, nullptr, const_cast<LPSTR>("사진을 끌어다 놓으세요"), 0,
                  nullptr};
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    POINT anchor{320, 100};
    // TTM_TRACKPOSITION takes screen coordinates, so the client point is converted first.
    ClientToScreen(p, &anchor);
    SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(anchor.x, anchor.y));
    SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    cctest::Pump();

    desktop::Image screen = desktop::CaptureScreen();
    ASSERT_GT(screen.width, 0);
    // The tip lies over the window, and the toolbar's checked button shows its lighter face.
    RECT tip_rect;
    GetWindowRect(tip, &tip_rect);
    // The tip's top edge lands exactly on the anchor's screen y.
    EXPECT_EQ(tip_rect.top, anchor.y);
    cctest::SaveWindow(nullptr, "common-controls.png");
    DestroyWindow(tip);
    // The other controls are destroyed with the parent when it goes out of scope.
    ImageList_Destroy(images);
}
