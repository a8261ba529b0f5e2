/*
 * Tests the components alone and inside a document: balloon text areas and margins, how a text box
 * grows, where its border and text take a press, what it draws, pixel-sized formats, and the
 * shared ownership that frees each component once.
 */
#include "DocumentFixture.h"

#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/CTextBox.h>
#include <QvImgZunt/document/EditCommands.h>

#include <platform/gdi/Gdi.h>

#include <gtest/gtest.h>

using namespace win;

namespace {

TEST(Balloon, TextAreaAndMarginsFollowTheShape)
{
    struct Case {
        const char* name;
        SIZE text;
    } cases[] = {{"G_BALLOON1", {153, 83}}, {"G_BALLOON2", {187, 91}}, {"G_BALLOON3", {151, 65}}, {"G_BALLOON4", {100, 75}}};
    for (const Case& c : cases) {
        // GetBalloonTextRect keeps the given left and top and sets right and bottom from the
        // shape's text area.
        RECT r{30, 40, 0, 0};
        GetBalloonTextRect(c.name, r);
        EXPECT_EQ(r, RECT({30, 40, 30 + c.text.cx, 40 + c.text.cy})) << c.name;
    }
    ImageSurface picture;
    FillPattern(picture, 202, 140);
    CTextBox box(RECT{30, 40, 183, 123}, CharFormat{}, false);
    // A balloon set on a box makes it a BALLOONBOX, with margins and a display picture fixed by
    // the shape and the picture given.
    box.SetBalloon(std::make_unique<CQvBalloonItem>("G_BALLOON1", TAIL_AS_DRAWN, 255, &picture));
    EXPECT_EQ(box.Balloon()->left_margin_, 24);
    EXPECT_EQ(box.Balloon()->top_margin_, 11);
    EXPECT_EQ(box.Balloon()->DisplayPicture().Width(), 201);
    EXPECT_EQ(box.GetTypeName(), "BALLOONBOX");
}

TEST(TextBox, GrowsWithItsTextAndNeverShrinks)
{
    ImageSurface page;
    page.CreateFilled(0xFFFFFFFF, 400, 200);
    CTextBox box(10, 10, CharFormat{}, false);
    // A box made at a point starts 110 by 40 pixels; RequestResize only widens it, so shorter text
    // keeps the grown rectangle.
    EXPECT_EQ(box.GetRect(), RECT({10, 10, 120, 50}));
    box.SetText("안녕하세요, 오늘은 사진을 꾸며 봅니다");
    box.RequestResize(page.DC());
    const RECT grown = box.GetRect();
    EXPECT_GT(grown.right, 120);
    box.SetText("짧게");
    box.RequestResize(page.DC());
    EXPECT_EQ(box.GetRect(), grown);

    // With true as last argument the box starts 10 by 10, fits its text in both directions, offers
    // no handles and cannot be edited.
    CTextBox stamp(5, 5, CharFormat{}, true);
    EXPECT_EQ(stamp.GetRect(), RECT({5, 5, 15, 15}));
    stamp.SetText("zunt.com");
    stamp.RequestResize(page.DC());
    const int wide = stamp.GetRect().right;
    stamp.SetText("z");
    stamp.RequestResize(page.DC());
    EXPECT_LT(stamp.GetRect().right, wide);
    HitRecord hit;
    EXPECT_FALSE(stamp.HitTestHandles(4, 4, hit));
    EXPECT_FALSE(stamp.IsEditable());
}

TEST(TextBox, BorderMovesAndInsideTypes)
{
    CTextBox box(RECT{10, 10, 60, 40}, CharFormat{}, false);
    HitRecord hit;
    // A press inside the rectangle types; a press just outside lands on the border and moves the
    // box.
    ASSERT_TRUE(box.HitTest(20, 20, hit));
    EXPECT_EQ(hit.kind, HIT_TEXT);
    ASSERT_TRUE(box.HitTest(8, 20, hit));
    EXPECT_EQ(hit.kind, HIT_MOVE);
    EXPECT_FALSE(box.HitTest(5, 20, hit));
}

// The rectangle's right and bottom edges are outside it: a press on them takes the border.
TEST(TextBox, TheRectanglesFarEdgesBelongToTheBorder)
{
    CTextBox box(RECT{10, 10, 60, 40}, CharFormat{}, false);
    // The border is a band four pixels wide outside the rectangle: on the left, 10 types, 9 to 6
    // move and 5 misses; on the right, 60 to 63 move and 64 misses.
    struct Case {
        int x, y;
        bool hits;
        int kind;
    } cases[] = {
        {10, 20, true, HIT_TEXT}, {9, 20, true, HIT_MOVE},  {6, 20, true, HIT_MOVE},   {5, 20, false, 0},
        {59, 20, true, HIT_TEXT}, {60, 20, true, HIT_MOVE}, {63, 20, true, HIT_MOVE},  {64, 20, false, 0},
        {30, 10, true, HIT_TEXT}, {30, 9, true, HIT_MOVE},  {30, 39, true, HIT_TEXT},  {30, 40, true, HIT_MOVE},
        {30, 43, true, HIT_MOVE}, {30, 44, false, 0},
    };
    for (const Case& c : cases) {
        HitRecord hit;
        ASSERT_EQ(box.HitTest(c.x, c.y, hit), c.hits) << c.x << "," << c.y;
        if (c.hits) {
            EXPECT_EQ(hit.kind, c.kind) << c.x << "," << c.y;
        }
    }
}

TEST(TextBox, DrawsItsTextWhereItIs)
{
    ImageSurface page;
    page.CreateFilled(0xFFFFFFFF, 200, 80);
    CharFormat format;
    format.colour = 0x202020;
    format.twips = 16 * 20;
    CTextBox box(RECT{20, 10, 180, 60}, format, false);
    box.SetText("사진 꾸미기");
    box.Hide();
    box.DrawContent(page.DC(), {0, 0});
    int dark_inside = 0, dark_outside = 0;
    // A pixel whose low byte is under 0x80 counts as dark; with 0x202020 text on white only glyph
    // pixels count, and none may lie left of, above or below the box.
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 200; x++)
            if ((page.Pixel(x, y) & 0xFF) < 0x80)
                (x >= 20 && y >= 10 && y < 60 ? dark_inside : dark_outside)++;
    EXPECT_GT(dark_inside, 20);
    EXPECT_EQ(dark_outside, 0);
}

// A text box with nothing of its own to undo leaves the undo to the document's commands.
TEST(TextBox, UndoFallsBackToTheDocument)
{
    NullDocumentHost host;
    Frames frames;
    auto doc = MakeDocument(100, 80, frames[1], &host);
    auto box = std::make_shared<CTextBox>(20, 20, CharFormat{}, false);
    doc->Execute(std::make_unique<CAddComponentCmd>(*doc, box));
    // Adding through a command selects the box in the host; undoing with the box named reaches the
    // document's command, which removes and deselects it.
    EXPECT_EQ(host.selected_, box.get());
    EXPECT_TRUE(doc->Undo(box.get()));
    EXPECT_TRUE(doc->Components().empty());
    EXPECT_TRUE(box->deselected_);
}

} // namespace

namespace {

// A component that counts its own ends.
struct Counted : CClipart {
    // The counter must outlive every holder of the component.
    explicit Counted(int* ends) : ends_(ends) {}
    ~Counted() override { ++*ends_; }
    int* ends_;
};

// The document and the commands share their components: each is freed once, when the last
// holder lets go, whether the stack is cleared first or the document goes with it.
TEST(Components, AreFreedOnceByTheirLastHolder)
{
    NullDocumentHost host;
    Frames frames;
    int ends = 0;
    {
        // Trace: kept stays in the document; deleted is held by its add and delete commands;
        // undone by its undone add command. Clearing the stack frees the last two, and the
        // document's end frees kept.
        auto doc = MakeDocument(60, 40, frames[1], &host);
        auto kept = std::make_shared<Counted>(&ends);
        auto deleted = std::make_shared<Counted>(&ends);
        auto undone = std::make_shared<Counted>(&ends);
        doc->Execute(std::make_unique<CAddComponentCmd>(*doc, kept));
        doc->Execute(std::make_unique<CAddComponentCmd>(*doc, deleted));
        doc->Execute(std::make_unique<CDelComponentCmd>(*doc, deleted));
        doc->Execute(std::make_unique<CAddComponentCmd>(*doc, undone));
        doc->Undo();
        kept.reset();
        deleted.reset();
        undone.reset();
        EXPECT_EQ(ends, 0);
        doc->Commands().Clear();
        EXPECT_EQ(ends, 2) << "the deleted and the undone go with the stack";
        EXPECT_EQ(doc->Components().size(), 1u);
    }
    EXPECT_EQ(ends, 3);
}

} // namespace

namespace {

TEST(TextBox, SizesInPixelsComeOutThatHigh)
{
    ImageSurface page;
    page.CreateFilled(0xFFFFFFFF, 300, 120);
    const CharFormat format = CharFormatFromPixels(page.DC(), "NanumGothic", 30, true, false, false, 0);
    // The height in twips follows the vertical resolution: at 96 pixels per inch, 30 pixels give
    // 30 * 1440 / 96 = 450 twips.
    EXPECT_EQ(format.twips, 30 * 1440 / GetDeviceCaps(page.DC(), LOGPIXELSY));
    CTextBox box(RECT{0, 0, 10, 10}, CharFormat{}, true);
    box.SetText("가나다 ABC");
    box.SetCharFormat(format);
    box.RequestResize(page.DC());
    const RECT r = box.GetRect();
    // The box fits its text, so its height follows the format set after the text.
    EXPECT_GE(r.bottom - r.top, 30);
    EXPECT_LT(r.bottom - r.top, 45);
    // At 96 pixels per inch both axes scale by 15, so 96 by 48 pixels become 1440 by 720 twips.
    EXPECT_EQ(PixelsToTwips(page.DC(), RECT{0, 0, 96, 48}),
              RECT({0, 0, 96 * 1440 / GetDeviceCaps(page.DC(), LOGPIXELSX), 48 * 1440 / GetDeviceCaps(page.DC(), LOGPIXELSY)}));
}

} // namespace
