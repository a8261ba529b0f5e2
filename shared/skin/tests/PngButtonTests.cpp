// Each button kind driven by input injected from a second thread, as a person's mouse would.

#include "SkinScene.h"

#include <tests/support/PictureFolder.h>
#include <tools/desktop/PngWriter.h>

#include <platform/user/Injection.h>
#include <platform/user/Menu.h>
#include <platform/user/WindowSurface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <functional>

using namespace win;

namespace {

// The flat colour at the centre of each part of the strips (see res/draw_skin.py).
constexpr std::uint32_t kPartColour[] = {0x4070C0, 0x50A0F0, 0x204080};
constexpr std::uint32_t kCheckedPartColour[] = {0x30A040, 0x50D060, 0x206028};
// Inside the parent, away from every button.
constexpr POINT kFarAway{kParentOrigin.x + 5, kParentOrigin.y + 5};

// Turns a COLORREF, laid out as 0x00BBGGRR, into the 0xRRGGBB form the colour tables use, so
// RGB(0x40, 0x70, 0xC0), stored as 0xC07040, comes back as 0x4070C0.
std::uint32_t Rgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// Gives each case a fresh scene, helpers that hand desktop input calls to Inject, and a way to
// read back what the parent window shows. Every helper returns false when the input could not be
// delivered, which the cases turn into ASSERT failures.
class Buttons : public ::testing::Test {
protected:
    // The scene is pumped once before any input arrives, and the cursor is then parked at
    // kFarAway, so each case begins with every button in kNormal.
    void SetUp() override
    {
        m_scene = std::make_unique<SkinScene>();
        Pump();
        // Start every case with the cursor away from the buttons.
        ASSERT_TRUE(Move(kFarAway));
    }
    // Resetting the pointer destroys the scene and its windows before the next case builds its
    // own.
    void TearDown() override { m_scene.reset(); }

    static bool Move(POINT p)
    {
        return Inject([p] { return desktop::MouseMove(p); });
    }
    static bool Button(UINT message, POINT p)
    {
        return Inject([message, p] { return desktop::MouseButton(message, p); });
    }
    static bool Click(POINT p)
    {
        return Inject([p] { return desktop::Click(p); });
    }
    // The point 40 pixels below the centre. For the 20-pixel-high plain button that is 30 pixels
    // past its bottom edge, so the cursor leaves the button without reaching a neighbour above or
    // below.
    static POINT Outside(const CPngButton& button)
    {
        POINT c = SkinScene::Centre(button);
        return POINT{c.x, c.y + 40};
    }

    // The colour the screen shows at a point of the parent window, from its shared surface.
    std::uint32_t ShownAt(POINT screen)
    {
        // UpdateWindow sends any pending WM_PAINT at once, so the capture reflects the state that
        // was just set rather than the previous frame.
        UpdateWindow(m_scene->Parent());
        desktop::Image image;
        // On a failed capture this returns 0xFFFFFFFF. Every real result is masked to 24 bits, so
        // that value can never equal an expected colour and the comparison fails.
        if (!desktop::CaptureWindow(m_scene->Parent(), &image))
            return 0xFFFFFFFF;
        // Turns the screen point into a position in the parent's image. The point must lie inside
        // the captured image.
        int x = screen.x - kParentOrigin.x;
        int y = screen.y - kParentOrigin.y;
        // Only the low 24 bits are kept, so the result can be compared directly with the 0xRRGGBB
        // tables.
        return image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] &
               0xFFFFFF;
    }
    std::uint32_t ShownOn(const CPngButton& button) { return ShownAt(SkinScene::Centre(button)); }

    // Keeps only each posted command's wparam so it can be compared with a plain list of command
    // ids. An id compares equal only when the high word of wparam is 0.
    std::vector<WPARAM> Commands() const
    {
        std::vector<WPARAM> ids;
        for (const PostedCommand& c : m_scene->commands)
            ids.push_back(c.wparam);
        return ids;
    }

    std::unique_ptr<SkinScene> m_scene;
};

} // namespace

TEST_F(Buttons, EachKindGoesThroughHoverPressedAndClick)
{
    // The arrow button's press opens its menu instead; it has a case of its own.
    for (CPngButton* button : std::vector<CPngButton*>{&m_scene->plain, &m_scene->push, &m_scene->check, &m_scene->number}) {
        SCOPED_TRACE(button->GetCommandId());
        // Cleared per button so the single-command check below counts only this button's click.
        m_scene->commands.clear();
        POINT centre = SkinScene::Centre(*button);
        // Holds because the previous pass through the loop ended by waiting for kNormal.
        EXPECT_EQ(button->GetState(), CPngButton::kNormal);
        ASSERT_TRUE(Move(centre));
        EXPECT_EQ(button->GetState(), CPngButton::kHover);
        ASSERT_TRUE(Button(WM_LBUTTONDOWN, centre));
        EXPECT_EQ(button->GetState(), CPngButton::kPressed);
        EXPECT_TRUE(button->IsTracking());
        // While the press lasts, the button holds mouse capture, so the release reaches it
        // wherever it happens.
        EXPECT_EQ(GetCapture(), button->GetSafeHwnd());
        ASSERT_TRUE(Button(WM_LBUTTONUP, centre));
        EXPECT_EQ(button->GetState(), CPngButton::kHover);
        EXPECT_EQ(GetCapture(), nullptr);
        // The command is posted rather than sent, so it reaches the scene's record only after a
        // pump.
        Pump();
        ASSERT_EQ(m_scene->commands.size(), 1u);
        // The low word carries the button's id and the high word is 0, the BN_CLICKED notification
        // code.
        EXPECT_EQ(m_scene->commands[0].wparam, MAKEWPARAM(static_cast<WORD>(button->GetCommandId()), 0));
        EXPECT_EQ(m_scene->commands[0].lparam, reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
        // Leaving: the hover timer finds the cursor gone.
        ASSERT_TRUE(Move(Outside(*button)));
        // Moving outside produces no state change on its own; the state is polled until kNormal
        // appears.
        EXPECT_TRUE(PumpUntil([button] { return button->GetState() == CPngButton::kNormal; }));
    }
}

TEST_F(Buttons, TheDrawnPartFollowsTheState)
{
    CPngButton& button = m_scene->plain;
    POINT centre = SkinScene::Centre(button);
    // Index 0 is the normal part, 1 the hover part and 2 the pressed part. SetUp left the cursor
    // away from the button, so the normal part shows first.
    EXPECT_EQ(ShownOn(button), kPartColour[0]);
    ASSERT_TRUE(Move(centre));
    EXPECT_EQ(ShownOn(button), kPartColour[1]);
    ASSERT_TRUE(Button(WM_LBUTTONDOWN, centre));
    EXPECT_EQ(ShownOn(button), kPartColour[2]);
    ASSERT_TRUE(Button(WM_LBUTTONUP, centre));
    // Releasing over the button returns it to the hover part, not the normal one.
    EXPECT_EQ(ShownOn(button), kPartColour[1]);
    // The strip's transparent corners show the parent.
    RECT r;
    GetWindowRect(button, &r);
    // The window's top-left pixel lies in a transparent corner of the strip. kParentColour is a
    // COLORREF, so it goes through Rgb before the comparison.
    EXPECT_EQ(ShownAt(POINT{r.left, r.top}), Rgb(kParentColour));
}

TEST_F(Buttons, AReleaseOutsidePostsNothingAndComingBackShowsPressedAgain)
{
    CPngButton& button = m_scene->plain;
    POINT centre = SkinScene::Centre(button);
    ASSERT_TRUE(Move(centre));
    ASSERT_TRUE(Button(WM_LBUTTONDOWN, centre));
    ASSERT_TRUE(Move(Outside(button)));
    // Dragging out of a pressed button shows it as normal, even though the press is still being
    // tracked.
    EXPECT_EQ(button.GetState(), CPngButton::kNormal);
    ASSERT_TRUE(Button(WM_LBUTTONUP, Outside(button)));
    // Releasing outside ends the tracking but leaves the state at normal, and no command is
    // posted.
    EXPECT_EQ(button.GetState(), CPngButton::kNormal);
    EXPECT_FALSE(button.IsTracking());
    Pump();
    EXPECT_TRUE(m_scene->commands.empty());

    ASSERT_TRUE(Move(centre));
    ASSERT_TRUE(Button(WM_LBUTTONDOWN, centre));
    ASSERT_TRUE(Move(Outside(button)));
    EXPECT_EQ(button.GetState(), CPngButton::kNormal);
    ASSERT_TRUE(Move(centre));
    // Coming back over the button while still holding the press shows it as pressed again, so the
    // release that follows posts exactly one command.
    EXPECT_EQ(button.GetState(), CPngButton::kPressed);
    ASSERT_TRUE(Button(WM_LBUTTONUP, centre));
    Pump();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{kCmdPlain}));
}

TEST_F(Buttons, CancelModeEndsAPressAndItsReleaseDoesNothing)
{
    CPngButton& button = m_scene->plain;
    POINT centre = SkinScene::Centre(button);
    ASSERT_TRUE(Move(centre));
    ASSERT_TRUE(Button(WM_LBUTTONDOWN, centre));
    // SendMessage is synchronous, so the state checks that follow see the result of the cancel.
    SendMessage(button, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(button.GetState(), CPngButton::kNormal);
    EXPECT_FALSE(button.IsTracking());
    EXPECT_EQ(GetCapture(), nullptr);
    // After the cancel, a release over the button's centre no longer counts as a click.
    ASSERT_TRUE(Button(WM_LBUTTONUP, centre));
    Pump();
    EXPECT_TRUE(m_scene->commands.empty());
}

TEST_F(Buttons, AReleaseActsOnlyWhenItEndsAPressTheButtonTracked)
{
    POINT plain = SkinScene::Centre(m_scene->plain);
    POINT check = SkinScene::Centre(m_scene->check);
    POINT arrow = SkinScene::Centre(m_scene->arrow);
    // Opens the arrow button's drop-down, for the cases that then close it with a further click.
    auto open_menu = [arrow] {
        return desktop::MouseMove(arrow) && desktop::MouseButton(WM_LBUTTONDOWN, arrow) &&
               desktop::MouseButton(WM_LBUTTONUP, arrow);
    };
    struct Case {
        const char* what;
        std::function<bool()> steps;
    };
    // Each case ends with a release over a button whose press that button never tracked, so none
    // may post a command or flip the check button.
    const Case cases[] = {
        {"pressed on the parent, released on a button",
         [&] {
             return desktop::MouseButton(WM_LBUTTONDOWN, kFarAway) && desktop::MouseMove(plain) &&
                    desktop::MouseButton(WM_LBUTTONUP, plain);
         }},
        {"pressed on the parent, released on the check button",
         [&] {
             return desktop::MouseButton(WM_LBUTTONDOWN, kFarAway) && desktop::MouseMove(check) &&
                    desktop::MouseButton(WM_LBUTTONUP, check);
         }},
        {"the click that closes a drop-down lands on a button", [&] { return open_menu() && desktop::Click(plain); }},
        {"the arrow button's own click closes its drop-down", [&] { return open_menu() && desktop::Click(arrow); }},
    };
    for (const Case& c : cases) {
        m_scene->commands.clear();
        // The check button is reset to unchecked before each case, so a flip caused by a stray
        // release would show up as checked.
        m_scene->check.SetCheck(FALSE, TRUE);
        ASSERT_TRUE(Inject(c.steps)) << c.what;
        Pump();
        EXPECT_EQ(Commands(), std::vector<WPARAM>{}) << c.what;
        EXPECT_FALSE(m_scene->check.GetCheck()) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        // Moving away leaves the next case starting with no button hovered.
        ASSERT_TRUE(Move(kFarAway));
    }
}

TEST_F(Buttons, APushedButtonIgnoresClicksAndStaysDrawnPressed)
{
    CPngPushButton& push = m_scene->push;
    push.SetPushed(TRUE);
    POINT centre = SkinScene::Centre(push);
    // A pushed button shows the pressed part even while the cursor is away from it.
    EXPECT_EQ(ShownOn(push), kPartColour[2]);
    ASSERT_TRUE(Move(centre));
    // Hovering still sets the hover state, yet the picture stays on the pressed part.
    EXPECT_EQ(push.GetState(), CPngButton::kHover);
    EXPECT_EQ(ShownOn(push), kPartColour[2]);
    ASSERT_TRUE(Click(centre));
    Pump();
    EXPECT_TRUE(m_scene->commands.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    push.SetPushed(FALSE);
    // Once unpushed, the button shows the hover part because the cursor is still over it.
    EXPECT_EQ(ShownOn(push), kPartColour[1]);
    ASSERT_TRUE(Click(centre));
    Pump();
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{kCmdPush}));
}

TEST_F(Buttons, ACheckButtonFlipsBeforeItsCommandAndShowsItsSecondPicture)
{
    CPngCheckButton& check = m_scene->check;
    POINT centre = SkinScene::Centre(check);
    ASSERT_TRUE(Click(centre));
    Pump();
    ASSERT_EQ(m_scene->commands.size(), 1u);
    // check_state records the check as already set when the first command arrived, so the flip
    // happens before the command is posted.
    EXPECT_TRUE(m_scene->commands[0].check_state);
    // While checked and hovered, the button draws from the second strip's hover part.
    EXPECT_EQ(ShownOn(check), kCheckedPartColour[1]);
    ASSERT_TRUE(Click(centre));
    Pump();
    ASSERT_EQ(m_scene->commands.size(), 2u);
    EXPECT_FALSE(m_scene->commands[1].check_state);
    EXPECT_EQ(ShownOn(check), kPartColour[1]);
    // Setting the check directly redraws the button in the checked picture without any click.
    check.SetCheck(TRUE, TRUE);
    EXPECT_EQ(ShownOn(check), kCheckedPartColour[1]);
    // A press released outside flips nothing.
    ASSERT_TRUE(Button(WM_LBUTTONDOWN, centre));
    // Pressing inside and releasing outside leaves the check set by SetCheck unchanged.
    ASSERT_TRUE(Button(WM_LBUTTONUP, Outside(check)));
    EXPECT_TRUE(check.GetCheck());
}

namespace {

// The leftmost column of the button where the badge's orange shows.
int BadgeColumn(const desktop::Image& image, const RECT& button)
{
    // Scans column by column, so the first hit is the leftmost orange column. The result is that
    // column's offset from the button's left edge, or -1 if no pixel passes: red above 0xC0 and
    // blue below 0x60.
    for (int x = button.left; x < button.right; ++x)
        for (int y = button.top; y < button.bottom; ++y) {
            std::uint32_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                           static_cast<size_t>(x)];
            if (((p >> 16) & 0xFF) > 0xC0 && (p & 0xFF) < 0x60)
                return x - button.left;
        }
    return -1;
}

} // namespace

TEST_F(Buttons, TheNumberBadgeIsDrawnAndMovesRightForTheWideCommands)
{
    CPngNumberButton wide(kCmdWideNumber, kPngNumberButton);
    // A second number button, with the wide command, is created in the same parent so both badges
    // appear in one capture.
    ASSERT_TRUE(wide.CreateButton(m_scene->Parent(), POINT{20, 50}));
    for (int n : {0, -3, 7}) {
        m_scene->number.SetNumber(n);
        wide.SetNumber(n);
        // The number reads back as it was set, negative values included.
        EXPECT_EQ(wide.GetNumber(), n);
        UpdateWindow(m_scene->Parent());
        desktop::Image image;
        ASSERT_TRUE(desktop::CaptureWindow(m_scene->Parent(), &image));
        RECT narrow_rect, wide_rect;
        GetWindowRect(m_scene->number, &narrow_rect);
        GetWindowRect(wide, &wide_rect);
        // Window rectangles are in screen coordinates; shifting them by the parent's origin puts
        // them in the captured image's coordinates.
        OffsetRect(&narrow_rect, -kParentOrigin.x, -kParentOrigin.y);
        OffsetRect(&wide_rect, -kParentOrigin.x, -kParentOrigin.y);
        int narrow_at = BadgeColumn(image, narrow_rect);
        EXPECT_GE(narrow_at, CPngNumberButton::kBadgeOffset) << n;
        // For every number tried, the wide command's badge starts exactly 10 columns further right
        // than the narrow one's.
        EXPECT_EQ(BadgeColumn(image, wide_rect), narrow_at + 10) << n;
    }
    wide.AddNumber(5);
    wide.SubtractNumber(2);
    // The loop left the number at 7, so adding 5 gives 12 and subtracting 2 gives 10.
    EXPECT_EQ(wide.GetNumber(), 10);
}

namespace {

// The badge's ink: pixels where the orange outweighs the button's blue, edges included.
std::vector<bool> BadgeInk(const desktop::Image& image, const RECT& r)
{
    // Produces one flag per pixel of r, row by row, so two regions of equal size can be compared
    // index by index.
    std::vector<bool> ink;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
            // A pixel counts as ink when red exceeds blue by more than 0x20. The button blue
            // 0x4070C0 fails that test, while the text colour 0xFF4E00 passes it.
            ink.push_back(static_cast<int>((p >> 16) & 0xFF) > static_cast<int>(p & 0xFF) + 0x20);
        }
    return ink;
}

// The ink of `text` in the badge's face at a given width, at `left` and centred in height, over a
// blue like the button's.
std::vector<bool> TextInk(const std::string& text, int face_width, int left, int width, int height)
{
    // A negative biHeight makes the 32-bit DIB top-down, so row 0 is the top row, as in a captured
    // image.
    HDC hdc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    RECT all{0, 0, width, height};
    // The fill is the same blue as the normal part, kPartColour[0], so anti-aliased glyph edges
    // blend with the same background as on the button.
    HBRUSH blue = CreateSolidBrush(RGB(0x40, 0x70, 0xC0));
    FillRect(hdc, &all, blue);
    DeleteObject(blue);
    // The font is bold Verdana, 12 high, with face_width as the average character width; the
    // caller tries several widths.
    HFONT font = CreateFont(12, face_width, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Verdana");
    HGDIOBJ old_font = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0xFF, 0x4E, 0x00));
    RECT place{left, 0, width, height};
    // DT_VCENTER takes effect only together with DT_SINGLELINE. DT_NOCLIP lets the text run past
    // the rectangle, so it is drawn uncut.
    DrawText(hdc, text.c_str(), -1, &place, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    desktop::Image image{width, height, std::vector<std::uint32_t>(static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = GetPixel(hdc, x, y);
            // Each pixel is read back through Rgb so BadgeInk finds red in bits 16 to 23, as it
            // does in a captured image.
            image.pixels[static_cast<size_t>(y) * width + x] = Rgb(c);
        }
    SelectObject(hdc, old_font);
    DeleteObject(font);
    SelectObject(hdc, old);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    // The result has width times height flags, the same size and order as BadgeInk gives for a
    // badge rectangle of those dimensions.
    return BadgeInk(image, all);
}

} // namespace

// A count reads whole on its badge, or as a run of nines with a plus, never as a smaller number
// cut off at the button's edge; the badge is read back from the picture against each text drawn
// in the badge's face at any of its widths, uncut, and the pictures written as badges-*.png.
TEST_F(Buttons, EveryCountReadsOnItsBadge)
{
    CPngNumberButton wide(kCmdWideNumber, kPngNumberButton);
    ASSERT_TRUE(wide.CreateButton(m_scene->Parent(), POINT{20, 50}));
    // A narrow badge shows up to five digits and then "99999+". A wide badge shows up to three
    // digits and then "999+". Negative counts are shown with their sign.
    const struct {
        bool wide;
        int count;
        const char* shown;
    } cases[] = {
        {false, 7, "7"},           {false, 9999, "9999"},       {false, 12345, "12345"},
        {false, 99999, "99999"},   {false, 100000, "99999+"},   {false, 1234567, "99999+"},
        {false, 2147483647, "99999+"}, {false, 20000, "20000"}, {true, 999, "999"},
        {true, 1000, "999+"},      {true, 12345, "999+"},       {true, 1234567, "999+"},
        {false, -12, "-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.wide ? " wide" : ""));
        CPngNumberButton& button = c.wide ? wide : m_scene->number;
        button.SetNumber(c.count);
        UpdateWindow(m_scene->Parent());
        desktop::Image image;
        ASSERT_TRUE(desktop::CaptureWindow(m_scene->Parent(), &image));
        RECT r;
        GetWindowRect(button, &r);
        OffsetRect(&r, -kParentOrigin.x, -kParentOrigin.y);
        // Only the 12345 cases are saved, so there is one picture for the narrow badge and one for
        // the wide badge.
        if (c.count == 12345)
            WritePng(testsupport::PictureFolder() + "/badges-" + (c.wide ? "wide" : "narrow") + ".png", image,
                     nullptr);
        const int offset = c.wide ? CPngNumberButton::kWideBadgeOffset : CPngNumberButton::kBadgeOffset;
        // Beyond the button's edge, where a cut text would go on.
        RECT badge = r;
        badge.left += offset;
        // The region reaches 40 pixels past the button's right edge. Text drawn uncut puts ink
        // there, which a badge cut at the edge lacks, so a cut badge produces many differing
        // pixels.
        badge.right = std::min(badge.right + 40, image.width);
        const std::vector<bool> ink = BadgeInk(image, badge);
        int best = 1 << 30, inked = 0;
        // Each face width from 4 to 7 is tried, and the one with the fewest differing pixels is
        // kept. On a tie, the narrower width stays.
        for (int face_width = 4; face_width <= 7; ++face_width) {
            const std::vector<bool> expected =
                TextInk(c.shown, face_width, 0, badge.right - badge.left, badge.bottom - badge.top);
            int differing = 0, count = 0;
            for (size_t i = 0; i < ink.size(); ++i) {
                differing += ink[i] != expected[i];
                count += expected[i];
            }
            if (differing < best)
                best = differing, inked = count;
        }
        // Requiring more than 10 inked pixels in the expected text stops a nearly empty match from
        // passing.
        EXPECT_GT(inked, 10);
        // At most a tenth of the expected ink may differ; for example, 120 inked pixels allow 12
        // differences.
        EXPECT_LE(best, inked / 10);
    }
}

// Adding and subtracting saturate at the ends of int instead of wrapping. For example, -4 - kMin
// is -4 + 2147483648 = 2147483644, which is kMax - 3 and fits without clamping.
TEST(PngNumberButton, CountsStopAtTheEndsOfInt)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int start;
        bool add;
        int by;
        int expected;
    };
    const Case cases[] = {
        {kMax - 1, true, 5, kMax}, {kMin + 1, false, 5, kMin}, {kMin, true, kMin, kMin},
        {kMax, false, kMin, kMax}, {-4, false, kMin, kMax - 3}, {7, true, -9, -2},
    };
    for (const Case& c : cases) {
        // The count is worked on a button that was never created as a window.
        CPngNumberButton button(kCmdNumber, kPngNumberButton);
        button.SetNumber(c.start);
        if (c.add)
            button.AddNumber(c.by);
        else
            button.SubtractNumber(c.by);
        EXPECT_EQ(button.GetNumber(), c.expected) << c.start << (c.add ? " + " : " - ") << c.by;
    }
}

TEST_F(Buttons, TheArrowButtonsMenuPostsTheChosenCommand)
{
    CPngArrowButton& arrow = m_scene->arrow;
    POINT centre = SkinScene::Centre(arrow);
    RECT button;
    GetWindowRect(arrow, &button);
    RECT menu{};
    // This point lies 10 pixels inside the menu's left edge and halfway down its second item. The
    // menu's top is button.bottom + kMenuDrop, and the second item starts one item height below
    // that.
    POINT second{button.left - CPngArrowButton::kLeftMenuShift + 10,
                 button.bottom + CPngArrowButton::kMenuDrop + kSceneItemHeight + kSceneItemHeight / 2};
    // The menu window exists only between the press and the release, so its rectangle is read
    // inside the same injected sequence.
    ASSERT_TRUE(Inject([&] {
        if (!desktop::MouseMove(centre) || !desktop::MouseButton(WM_LBUTTONDOWN, centre))
            return false;
        // The menu's loop is running on the other thread now.
        GetWindowRect(FindWindow(kPopupMenuClass, nullptr), &menu);
        return desktop::MouseButton(WM_LBUTTONUP, centre) && desktop::Click(second);
    }));
    EXPECT_EQ(menu.left, button.left - CPngArrowButton::kLeftMenuShift);
    EXPECT_EQ(menu.top, button.bottom + CPngArrowButton::kMenuDrop);
    EXPECT_EQ(menu.right - menu.left, kSceneItemWidth);
    // The menu is one item wide and exactly two items high.
    EXPECT_EQ(menu.bottom - menu.top, 2 * kSceneItemHeight);
    // Made owner-drawn, the items still carry their labels for the parent to draw.
    ASSERT_GE(m_scene->menu_labels.size(), 2u);
    EXPECT_EQ(m_scene->menu_labels[0], "first");
    EXPECT_EQ(m_scene->menu_labels[1], "second");
    ASSERT_EQ(m_scene->commands.size(), 1u);
    // The chosen item's id arrives as the whole wparam, and lparam names the arrow button as the
    // sender.
    EXPECT_EQ(m_scene->commands[0].wparam, kCmdMenuSecond);
    EXPECT_EQ(m_scene->commands[0].lparam, reinterpret_cast<LPARAM>(arrow.GetSafeHwnd()));
    EXPECT_FALSE(arrow.IsTracking());
    EXPECT_EQ(arrow.GetState(), CPngButton::kNormal);
    // After the choice, no popup menu window remains.
    EXPECT_EQ(FindWindow(kPopupMenuClass, nullptr), nullptr);
}

TEST_F(Buttons, EscapeOrAClickBesideTheMenuChoosesNothing)
{
    CPngArrowButton& arrow = m_scene->arrow;
    POINT centre = SkinScene::Centre(arrow);
    ASSERT_TRUE(Inject([&] {
        return desktop::MouseMove(centre) && desktop::MouseButton(WM_LBUTTONDOWN, centre) &&
               desktop::PressKey(VK_ESCAPE);
    }));
    // Escape closes the menu, and the cursor is still over the button, so it shows hover.
    EXPECT_EQ(arrow.GetState(), CPngButton::kHover);
    ASSERT_TRUE(Inject([&] {
        // The second press opens the menu again, and a click at kFarAway lands outside it and
        // closes it without a choice.
        return desktop::MouseButton(WM_LBUTTONDOWN, centre) && desktop::Click(kFarAway);
    }));
    Pump();
    EXPECT_TRUE(m_scene->commands.empty());
    EXPECT_EQ(arrow.GetState(), CPngButton::kNormal);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(PngButton, IsOnePartWideAndAMissingPictureDrawsNothing)
{
    SkinScene scene;
    RECT r;
    GetWindowRect(scene.plain, &r);
    // The plain button takes its size from one part of its strip: 30 wide and 20 high.
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 20);
    CPngButton missing(1, kMissingPicture);
    // Creation succeeds even though the picture is missing, and the resulting window has zero
    // width.
    EXPECT_TRUE(missing.CreateButton(scene.Parent(), POINT{0, 0}));
    UpdateWindow(scene.Parent());
    GetWindowRect(missing, &r);
    EXPECT_EQ(r.right - r.left, 0);
}

TEST_F(Buttons, TheSecondSelectorsMenuHangsRightAlignedUnderTheButton)
{
    // The third constructor argument, 1, makes this the second selector, whose menu lines up with
    // the button's right edge.
    CPngArrowButton right(kCmdArrow, kPngArrowButton, 1);
    ASSERT_TRUE(right.CreateButton(m_scene->Parent(), POINT{300, 50}));
    UpdateWindow(m_scene->Parent());
    POINT centre = SkinScene::Centre(right);
    RECT button;
    GetWindowRect(right, &button);
    RECT menu{};
    // This point is 10 pixels left of the button's right edge and halfway down the first item,
    // which lies inside a right-aligned menu.
    POINT item{button.right - 10, button.bottom + CPngArrowButton::kMenuDrop + kSceneItemHeight / 2};
    ASSERT_TRUE(Inject([&] {
        if (!desktop::MouseMove(centre) || !desktop::MouseButton(WM_LBUTTONDOWN, centre))
            return false;
        GetWindowRect(FindWindow(kPopupMenuClass, nullptr), &menu);
        return desktop::Click(item);
    }));
    // The menu's right edge matches the button's, while its top sits kMenuDrop below the button,
    // as for the first selector.
    EXPECT_EQ(menu.right, button.right);
    EXPECT_EQ(menu.top, button.bottom + CPngArrowButton::kMenuDrop);
    EXPECT_EQ(Commands(), (std::vector<WPARAM>{kCmdOtherMenu}));
}
