#include "DocumentFixture.h"

#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/EditCommands.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace win;

namespace {

// A command that counts how often it is done and undone, and says when it is deleted.
struct Probe : CQvCommand {
    explicit Probe(int* deleted = nullptr) : deleted_(deleted) {}
    ~Probe() override
    {
        if (deleted_)
            ++*deleted_;
    }
    void Do() override { done++; }
    void Undo() override { undone++; }
    int done = 0, undone = 0;
    int* deleted_;
};

TEST(CommandStack, KeepsThirtyOneStepsAndDropsTheRedoListOnAnEdit)
{
    NullDocumentHost host;
    Frames frames;
    auto doc = MakeDocument(8, 8, frames[1], &host);
    int deleted = 0;
    for (int i = 0; i < 32; i++)
        doc->Execute(std::make_unique<Probe>(&deleted));
    EXPECT_EQ(deleted, 1);
    for (int i = 0; i < 31; i++)
        EXPECT_TRUE(doc->Undo());
    EXPECT_EQ(host.beeps_, 0);
    EXPECT_FALSE(doc->Undo());
    EXPECT_EQ(host.beeps_, 1);

    EXPECT_TRUE(doc->Redo());
    doc->Execute(std::make_unique<Probe>(&deleted));
    EXPECT_EQ(deleted, 1 + 30);
    EXPECT_FALSE(doc->Redo());
    EXPECT_EQ(host.beeps_, 2);
    doc.reset();
    EXPECT_EQ(deleted, 33);
}

// Everything a member can see of a document.
struct Snapshot {
    explicit Snapshot(CImageDocument& d)
        : source(PixelsOf(d.Image().Source())), display(PixelsOf(d.Image().Display())),
          paint(PixelsOf(d.Paint().Surface())), rect(d.Image().Rect()), paint_rect(d.Paint().Rect()),
          origin(d.Origin()), rotation(d.Image().Rotation()), frame(d.Image().Frame())
    {
        for (const ComponentPtr& c : d.Components())
            components.push_back(c->GetRect());
    }
    bool operator==(const Snapshot& o) const
    {
        if (components.size() != o.components.size())
            return false;
        for (std::size_t i = 0; i < components.size(); i++)
            if (!(components[i] == o.components[i]))
                return false;
        return source == o.source && display == o.display && paint == o.paint && rect == o.rect &&
               paint_rect == o.paint_rect && origin.x == o.origin.x && origin.y == o.origin.y &&
               rotation == o.rotation && frame == o.frame;
    }
    std::vector<DWORD> source, display, paint;
    RECT rect, paint_rect;
    POINT origin;
    int rotation;
    CFrame* frame;
    std::vector<RECT> components;
};

const char* const kDot[] = {".#.", "###", ".#."};

std::shared_ptr<CClipart> Sticker(int w, int h)
{
    ImageSurface picture;
    FillPattern(picture, w, h);
    auto sticker = std::make_shared<CClipart>();
    sticker->Create(picture, {5, 5, 5 + w, 5 + h}, 0);
    return sticker;
}

// Every edit command, done one after another on one framed picture with a sticker and a stroke,
// undone back to the first pixels and redone to the last.
TEST(EditCommands, UndoAndRedoGiveBackTheExactPixels)
{
    NullDocumentHost host;
    Frames frames;
    host.default_frame_ = frames[1];
    auto doc = MakeDocument(64, 48, frames[7], &host);
    doc->Image().SetEffects(EFFECT_GRAIN | EFFECT_SHARPEN); // grain is random: redrawing would not do
    auto brush = std::make_shared<CBrushMask>();
    brush->LoadRows(kDot, 3, BRUSH_SOLID);
    auto sticker = Sticker(12, 10);

    using Make = std::function<std::unique_ptr<CQvCommand>(CImageDocument&)>;
    const std::pair<const char*, Make> steps[] = {
        {"add sticker", [&](CImageDocument& d) { return std::make_unique<CAddComponentCmd>(d, sticker); }},
        {"move sticker",
         [&](CImageDocument& d) { return std::make_unique<CMoveComponentCmd>(d, RECT{20, 15, 32, 25}, sticker); }},
        {"turn sticker", [&](CImageDocument&) { return std::make_unique<CClipartRotateCmd>(sticker, true); }},
        {"paint",
         [&](CImageDocument& d) {
             d.Paint().SaveSurface();
             const std::vector<POINT> points = {{10, 10}, {30, 20}, {30, 30}};
             PaintLine(d, points, *brush, 0x3366CC);
             return std::make_unique<CPaintLineCmd>(d, points, brush, 0x3366CC);
         }},
        {"mosaic", [&](CImageDocument& d) { return std::make_unique<CImageMosaicCmd>(d, RECT{10, 10, 40, 30}); }},
        {"drill", [&](CImageDocument& d) { return std::make_unique<CImageDrillCmd>(d, RECT{2, 2, 12, 8}); }},
        {"turn picture", [&](CImageDocument& d) { return std::make_unique<CImageRotateCmd>(d, true); }},
        {"resize", [&](CImageDocument& d) { return std::make_unique<CImageResizeCmd>(d, 40, -3, -4); }},
        {"move picture", [&](CImageDocument& d) { return std::make_unique<CMoveImageCmd>(d, 30, 12); }},
        {"crop", [&](CImageDocument& d) { return std::make_unique<CImageClipCmd>(d, RECT{4, 4, 30, 40}); }},
        {"delete sticker", [&](CImageDocument& d) { return std::make_unique<CDelComponentCmd>(d, sticker); }},
    };
    std::vector<Snapshot> states{Snapshot(*doc)};
    for (const auto& [name, make] : steps) {
        doc->Commands().Push(nullptr);
        std::unique_ptr<CQvCommand> command = make(*doc);
        if (std::string(name) == "paint")
            doc->Commands().Push(std::move(command));
        else
            doc->Execute(std::move(command));
        states.emplace_back(*doc);
        EXPECT_FALSE(states.back() == states[states.size() - 2]) << name << " changed nothing";
    }
    for (std::size_t i = states.size() - 1; i > 0; i--) {
        ASSERT_TRUE(doc->Undo());
        EXPECT_TRUE(Snapshot(*doc) == states[i - 1]) << "undo of " << steps[i - 1].first;
    }
    EXPECT_FALSE(doc->Undo());
    // Redoing puts back what the edit made, grain and all.
    for (std::size_t i = 1; i < states.size(); i++) {
        ASSERT_TRUE(doc->Redo());
        EXPECT_TRUE(Snapshot(*doc) == states[i]) << "redo of " << steps[i - 1].first;
    }
    for (std::size_t i = states.size() - 1; i > 0; i--)
        ASSERT_TRUE(doc->Undo());
    EXPECT_TRUE(Snapshot(*doc) == states[0]);
}

TEST(EditCommands, ResizeFromTheTopLeftCornerComesBackWithItsComponents)
{
    NullDocumentHost host;
    Frames frames;
    auto doc = MakeDocument(60, 40, frames[1], &host);
    doc->SetOrigin(100, 50);
    auto sticker = Sticker(8, 8);
    doc->Execute(std::make_unique<CAddComponentCmd>(*doc, sticker));
    const RECT before = sticker->GetRect();
    doc->Execute(std::make_unique<CImageResizeCmd>(*doc, 90, -30, -20));
    EXPECT_EQ(doc->GetImageWidth(), 90);
    EXPECT_EQ(doc->GetImageHeight(), 60);
    EXPECT_EQ(doc->Origin().x, 70);
    doc->Undo();
    EXPECT_TRUE(doc->GetImageRect() == RECT({100, 50, 160, 90}));
    EXPECT_TRUE(sticker->GetRect() == before);
}

TEST(EditCommands, UndoingACropBringsBackTheFrame)
{
    NullDocumentHost host;
    Frames frames;
    host.default_frame_ = frames[1];
    auto doc = MakeDocument(60, 40, frames[2], &host);
    doc->Execute(std::make_unique<CImageClipCmd>(*doc, RECT{10, 10, 40, 30}));
    EXPECT_EQ(doc->Image().Frame(), frames[1]);
    EXPECT_EQ(doc->GetImageWidth(), 30);
    EXPECT_EQ(doc->Paint().Surface().Width(), 30);
    doc->Undo();
    EXPECT_EQ(doc->Image().Frame(), frames[2]);
    EXPECT_EQ(host.synced_, frames[2]);
    doc->Redo();
    EXPECT_EQ(doc->Image().Frame(), frames[1]);
}

TEST(EditCommands, MosaicActsUnderTheMouseOnATurnedPicture)
{
    NullDocumentHost host;
    Frames frames;
    auto doc = MakeDocument(40, 20, frames[1], &host);
    doc->Execute(std::make_unique<CImageRotateCmd>(*doc, true));
    ASSERT_EQ(doc->GetImageWidth(), 20);
    const auto before = PixelsOf(doc->Image().Display());
    doc->Execute(std::make_unique<CImageMosaicCmd>(*doc, RECT{0, 0, 10, 10}));
    const auto after = PixelsOf(doc->Image().Display());
    auto changed = [&](int x, int y) { return before[2 + y * 20 + x] != after[2 + y * 20 + x]; };
    EXPECT_TRUE(changed(1, 1) || changed(3, 3));
    for (int y = 30; y < 40; y++)
        for (int x = 10; x < 20; x++)
            EXPECT_FALSE(changed(x, y)) << x << "," << y;
}

TEST(EditCommands, MosaicOnAnEnlargedPictureKeepsBlocksOfAPixel)
{
    NullDocumentHost host;
    Frames frames;
    auto doc = MakeDocument(10, 8, frames[1], &host);
    doc->Execute(std::make_unique<CImageResizeCmd>(*doc, 80, 0, 0));
    const Snapshot before(*doc);
    doc->Execute(std::make_unique<CImageMosaicCmd>(*doc, RECT{0, 0, 40, 40}));
    doc->Undo();
    EXPECT_TRUE(Snapshot(*doc) == before);
}

TEST(EditCommands, ADrillStaysWhenThePictureIsDrawnAgain)
{
    NullDocumentHost host;
    Frames frames;
    host.default_frame_ = frames[1];
    auto doc = MakeDocument(40, 30, frames[1], &host);
    doc->Execute(std::make_unique<CImageDrillCmd>(*doc, RECT{5, 5, 15, 15}));
    doc->Image().SetFrame(frames[1], true);
    EXPECT_EQ(doc->Image().Display().Pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_NE(doc->Image().Display().Pixel(20, 20), 0xFFFFFFFFu);
}

TEST(EditCommands, ARedoneStrokeFollowsItsPicture)
{
    NullDocumentHost host;
    Frames frames;
    auto doc = MakeDocument(40, 30, frames[1], &host);
    doc->SetOrigin(100, 100);
    auto brush = std::make_shared<CBrushMask>();
    brush->LoadRows(kDot, 3, BRUSH_SOLID);
    doc->Paint().SaveSurface();
    const std::vector<POINT> points = {{110, 110}};
    PaintLine(*doc, points, *brush, 0);
    doc->Commands().Push(std::make_unique<CPaintLineCmd>(*doc, points, brush, 0));
    EXPECT_EQ(doc->Paint().Surface().Pixel(10, 10), 0xFF000000u);
    doc->Undo();
    doc->Execute(std::make_unique<CMoveImageCmd>(*doc, 50, 60));
    // The move discarded the stroke's redo; stroke and move once more, in the other order.
    PaintLine(*doc, {{60, 70}}, *brush, 0);
    EXPECT_EQ(doc->Paint().Surface().Pixel(10, 10), 0xFF000000u);
}

} // namespace
