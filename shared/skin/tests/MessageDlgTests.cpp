// The skinned message box answered by the keys, its buttons, its close button and WM_CLOSE, laid
// out by its picture; the owner-drawn menu's item size and colours.

#include "../CMyMenu.h"
#include <tests/support/PictureFolder.h>
#include "../CMyMessageDlg.h"

#include <platform/gdi/Gdi.h>
#include <platform/user/Injection.h>
#include <platform/user/WindowSurface.h>
#include <tools/desktop/PngWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace win;

namespace {

constexpr int kCloseButton = -1;
constexpr int kWmClose = -2;

// The box with a script: each step runs from its own posted message, inside DoModal's loop.
class ScriptedBox : public CMyMessageDlg {
public:
    ScriptedBox(int set, int kind, bool enter, std::vector<int> steps,
                std::string text = "입력하신 아이디 또는 비밀번호가 일치하지 않습니다.\n다시 입력해 주시겠어요?")
        : CMyMessageDlg(nullptr, std::move(text), "준트 알림이", set, kind, enter), steps(std::move(steps))
    {
    }
    std::vector<int> steps;
    std::vector<POINT> buttons; // top-left corners of the buttons, in the box's coordinates
    RECT message{};             // the message's rectangle in the box
    int lines_height = 0;       // the message's lines measured in its own font across its width
    int box_height = 0;
    bool shaped = false;
    LRESULT background_hit = 0;
    std::string picture;

protected:
    BOOL OnInitDialog() override
    {
        BOOL result = CMyMessageDlg::OnInitDialog();
        PostMessage(m_hWnd, WM_APP, 0, 0);
        return result;
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override
    {
        if (message != WM_APP)
            return CMyMessageDlg::WindowProc(message, wparam, lparam);
        if (buttons.empty())
            Look();
        if (!steps.empty()) {
            int step = steps.front();
            steps.erase(steps.begin());
            Step(step);
            PostMessage(m_hWnd, WM_APP, 0, 0);
        }
        return 0;
    }

private:
    void Look()
    {
        RECT box;
        GetWindowRect(m_hWnd, &box);
        for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[32];
            GetClassName(child, cls, sizeof cls);
            RECT r;
            GetWindowRect(child, &r);
            if (std::string(cls) == CPngButton::kClassName)
                buttons.push_back({r.left - box.left, r.top - box.top});
        }
        std::sort(buttons.begin(), buttons.end(), [](POINT a, POINT b) { return a.x < b.x; });
        box_height = box.bottom - box.top;
        HWND text = win::GetDlgItem(m_hWnd, kMessageText);
        GetWindowRect(text, &message);
        OffsetRect(&message, -box.left, -box.top);
        char shown[512] = {};
        GetWindowText(text, shown, sizeof shown);
        RECT measured{0, 0, message.right - message.left, 0};
        HDC hdc = GetDC(text);
        HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessage(text, WM_GETFONT, 0, 0)));
        DrawText(hdc, shown, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(hdc, old);
        ReleaseDC(text, hdc);
        lines_height = measured.bottom;
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        shaped = GetWindowRgn(m_hWnd, region) != RGN_ERROR;
        DeleteObject(region);
        background_hit = SendMessage(m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(box.left + 150, box.top + 60));
        if (!picture.empty()) {
            UpdateWindow(m_hWnd);
            desktop::Image image;
            std::string error;
            if (desktop::CaptureWindow(m_hWnd, &image))
                WritePng(picture, image, &error);
        }
    }
    void Step(int step)
    {
        if (step == kWmClose) {
            PostMessage(m_hWnd, WM_CLOSE, 0, 0);
        } else if (step == kCloseButton) {
            // The skin buttons carry no control ID: the close button is found where it sits.
            RECT client;
            GetClientRect(m_hWnd, &client);
            POINT at{client.right - kCloseFromRight + 5, kCloseTop + 5};
            ClientToScreen(m_hWnd, &at);
            desktop::Click(at);
        } else {
            desktop::PressKey(step);
        }
    }
};

} // namespace

TEST(MyMessageDlg, AnswersByItsKeyTableButtonsCloseButtonAndWmClose)
{
    struct Case {
        int set;
        bool enter;
        std::vector<int> steps;
        int result;
    } cases[] = {
        {2, false, {VK_RETURN, VK_ESCAPE}, IDNO},       // Enter swallowed, Escape gives No
        {2, false, {VK_RETURN, kCloseButton}, 8},
        {1, true, {VK_RETURN}, IDOK},
        {1, true, {VK_ESCAPE}, IDCANCEL},
        {0, true, {VK_ESCAPE}, 8},
        {3, true, {VK_RETURN}, IDYES},
        {4, true, {VK_RETURN}, 4},
        {4, false, {VK_ESCAPE}, 8},
        {7, true, {VK_RETURN, VK_ESCAPE}, 8},          // a set beyond the table: only the close button
        {1, true, {kWmClose}, 8},
    };
    for (const Case& c : cases) {
        ScriptedBox box(c.set, 0, c.enter, c.steps);
        EXPECT_EQ(box.DoModal(), c.result) << "set " << c.set;
    }
}

TEST(MyMessageDlg, PlacesItsButtonsByThePictureAndIsShapedAndDraggedByIt)
{
    struct Case {
        int set;
        std::vector<LONG> xs; // the buttons' left edges, the close button last (the picture is 300 wide)
    } cases[] = {
        {0, {115, 280}}, {1, {76, 155, 280}}, {2, {76, 155, 280}}, {3, {36, 115, 194, 280}}, {4, {76, 155, 280}},
        {9, {280}},
    };
    for (const Case& c : cases) {
        ScriptedBox box(c.set, 1, true, {kWmClose});
        box.DoModal();
        std::vector<LONG> xs;
        for (POINT p : box.buttons)
            xs.push_back(p.x);
        EXPECT_EQ(xs, c.xs) << "set " << c.set;
        EXPECT_EQ(box.buttons.back().y, 5);
        if (c.set == 1) {
            EXPECT_EQ(box.buttons.front().y, 130 - 40);
        }
        EXPECT_TRUE(box.shaped);
        EXPECT_EQ(box.background_hit, HTCAPTION);
    }
}

// However many lines a message takes, they all lie above the picture's separator (50 rows above
// the bottom) and the buttons; a box too short for them grows, its buttons with its bottom edge.
TEST(MyMessageDlg, LaysItsMessageOutSoThatNoLineIsCovered)
{
    struct Case {
        const char* what;
        int set;
        std::string text;
        bool grows;
    } cases[] = {
        {"two lines", 0, "\n로그인에 실패하였습니다. Code : 500", false},
        {"the refused sign-in", 4,
         " 입력하신 아이디 또는 비밀번호가 일치하지 않습니다. 다시 입력해 주시겠어요?  \n 아이디 도메인이 ZUNT.kr인지 "
         "hanbitmail.net인지도 확인해주세요.",
         true},
        {"four short lines", 0, "첫째 줄\n둘째 줄\n셋째 줄\n넷째 줄", true},
        {"many lines", 2, "1\n2\n3\n4\n5\n6\n7\n8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedBox box(c.set, 1, true, {kWmClose}, c.text);
        box.DoModal();
        EXPECT_GE(box.message.bottom - box.message.top, box.lines_height);
        EXPECT_LE(box.message.top + box.lines_height, box.box_height - 50 - 1);
        EXPECT_EQ(box.box_height > 130, c.grows);
        ASSERT_FALSE(box.buttons.empty());
        EXPECT_EQ(box.buttons.front().y, box.box_height - 40);
        EXPECT_TRUE(box.shaped);
    }
}

TEST(MyMessageDlg, ABackgroundKindOutsideTheTableTakesKindZero)
{
    for (int kind : {-1, 4, 100}) {
        ScriptedBox box(1, kind, true, {kWmClose});
        EXPECT_EQ(box.GetBackgroundKind(), 0);
        EXPECT_EQ(box.DoModal(), 8);
        EXPECT_TRUE(box.shaped) << kind;
    }
}

TEST(MyMessageDlg, IsDrawnLegibly)
{
    ScriptedBox box(4, 1, false, {kWmClose});
    box.picture = testsupport::PictureFolder() + "/skin-message-box.png";
    box.DoModal();
    EXPECT_TRUE(std::filesystem::exists(box.picture));
    // The refused sign-in's message, which makes the box grow.
    ScriptedBox refused(4, 1, false, {kWmClose},
                        " 입력하신 아이디 또는 비밀번호가 일치하지 않습니다. 다시 입력해 주시겠어요?  \n 아이디 도메인이 "
                        "ZUNT.kr인지 hanbitmail.net인지도 확인해주세요.");
    refused.picture = testsupport::PictureFolder() + "/skin-message-box-long.png";
    refused.DoModal();
    EXPECT_TRUE(std::filesystem::exists(refused.picture));
}

TEST(MyMenu, MeasuresEveryItemTheSameAndDrawsTheSelectedOneFramed)
{
    CMyMenu menu;
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, 1, 0, 0, 0};
    menu.MeasureItem(&measure);
    EXPECT_EQ(measure.itemWidth, 71u);
    EXPECT_EQ(measure.itemHeight, 16u);
    // A label that fits keeps the item's width; a longer one widens it to hold the whole label.
    MEASUREITEMSTRUCT short_label{ODT_MENU, 0, 2, 0, 0, reinterpret_cast<ULONG_PTR>("zunt.kr")};
    menu.MeasureItem(&short_label);
    EXPECT_EQ(short_label.itemWidth, 71u);
    const char* long_text = "hanbitmail.net.example";
    MEASUREITEMSTRUCT long_label{ODT_MENU, 0, 3, 0, 0, reinterpret_cast<ULONG_PTR>(long_text)};
    menu.MeasureItem(&long_label);
    HDC screen = CreateCompatibleDC(nullptr);
    HGDIOBJ font = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    GetTextExtentPoint32(screen, long_text, static_cast<int>(strlen(long_text)), &extent);
    SelectObject(screen, font);
    DeleteDC(screen);
    EXPECT_GT(extent.cx + CMyMenu::kTextLeft, 71);
    EXPECT_EQ(long_label.itemWidth, static_cast<UINT>(extent.cx + 2 * CMyMenu::kTextLeft));
    EXPECT_EQ(long_label.itemHeight, 16u);

    HDC hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 80, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    struct Case {
        UINT state, action;
        RECT rect;
        COLORREF edge, centre;
    } cases[] = {
        {0, ODA_DRAWENTIRE, {0, 0, 71, 16}, CMyMenu::kFace, CMyMenu::kFace},
        {ODS_SELECTED, ODA_DRAWENTIRE, {0, 16, 71, 32}, CMyMenu::kSelectedFrame, CMyMenu::kSelectedFace},
        {ODS_SELECTED, ODA_FOCUS, {0, 0, 71, 16}, CMyMenu::kFace, CMyMenu::kFace},
    };
    for (const Case& c : cases) {
        DRAWITEMSTRUCT item{ODT_MENU, 0, 1, c.action, c.state, nullptr, hdc, c.rect,
                            reinterpret_cast<ULONG_PTR>("")};
        menu.DrawItem(&item);
        EXPECT_EQ(GetPixel(hdc, c.rect.left, c.rect.top), c.edge);
        EXPECT_EQ(GetPixel(hdc, c.rect.left + 1, c.rect.top + 1), c.centre);
    }
    SelectObject(hdc, old);
    DeleteObject(bitmap);
    DeleteDC(hdc);

    HMENU handle = CreatePopupMenu();
    {
        CMyMenu owner_drawn;
        owner_drawn.Attach(handle);
    }
    EXPECT_TRUE(IsMenu(handle)); // the user of the menu destroys it
    DestroyMenu(handle);
}

// The default item is told apart by weight alone: same face, same place, more ink; and the
// device context gets its own font back for the items drawn after it.
TEST(MyMenu, DrawsTheDefaultItemBoldAndGivesTheFontBack)
{
    HDC hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 71, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    HGDIOBJ menu_font = GetStockObject(DEFAULT_GUI_FONT);
    HGDIOBJ old_font = SelectObject(hdc, menu_font);
    SetTextColor(hdc, RGB(0, 0, 0));
    CMyMenu menu;
    auto ink = [&](UINT state, int top) {
        RECT rect{0, top, 71, top + 16};
        DRAWITEMSTRUCT item{ODT_MENU, 0, 32776, ODA_DRAWENTIRE, state, nullptr, hdc, rect,
                            reinterpret_cast<ULONG_PTR>("알림이 열기")};
        menu.DrawItem(&item);
        EXPECT_EQ(GetCurrentObject(hdc, OBJ_FONT), menu_font);
        // Ink as the darkness summed over the item: anti-aliased strokes count by how dark they are.
        int dark = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                dark += GetRValue(CMyMenu::kFace) - GetRValue(GetPixel(hdc, x, y));
        return dark;
    };
    const int plain = ink(0, 0);
    const int bold = ink(ODS_DEFAULT, 16);
    EXPECT_GT(plain, 20 * 0xF9); // the text is there at all
    EXPECT_GT(bold, plain * 6 / 5);
    SelectObject(hdc, old_font);
    SelectObject(hdc, old);
    DeleteObject(bitmap);
    DeleteDC(hdc);
}
