/*
 * Tests the document's command stack and every edit command against exact pixels. Probe counts how
 * the stack runs and deletes commands; Snapshot and Noted record what an edit left so undo and
 * redo can be compared, and FreshRender and FreshOverlay draw a noted source or overlay as the
 * current frame and effects would. A seeded random test mixes edits with palette choices between
 * them, and smaller tests pin down single cases.
 */
#include "DocumentFixture.h"

#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/document/EditCommands.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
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

// Trace: 32 commands on a stack keeping 31 delete the oldest; 31 undos succeed and the next fails
// with one beep. One redo leaves 30 undone commands, which a new edit deletes, 31 in all; a redo
// then fails and beeps, and the document's end deletes the two left, 33.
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
    // The pixels go into vectors, so later edits leave the snapshot as it was; components add only
    // their rectangles.
    explicit Snapshot(CImageDocument& d)
        : source(PixelsOf(d.Image().Source())), display(PixelsOf(d.Image().Display())),
          paint(PixelsOf(d.Paint().Surface())), rect(d.Image().Rect()), paint_rect(d.Paint().Rect()),
          origin(d.Origin()), rotation(d.Image().Rotation()), frame(d.Image().Frame())
    {
        for (const ComponentPtr& c : d.Components())
            components.push_back(c->GetRect());
    }
    // Component rectangles must match in number and order, then every plane, rectangle, origin,
    // rotation and frame pointer.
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

// The rows of a 3 by 3 brush, loaded solid by the tests that paint.
const char* const kDot[] = {".#.", "###", ".#."};

std::shared_ptr<CClipart> Sticker(int w, int h)
{
    ImageSurface picture;
    FillPattern(picture, w, h);
    auto sticker = std::make_shared<CClipart>();
    // Placed at (5, 5) with the picture's own size.
    sticker->Create(picture, {5, 5, 5 + w, 5 + h}, 0);
    return sticker;
}

// Every edit command, done one after another on one framed picture with a sticker and a stroke,
// undone back to the first pixels and redone to the last.
TEST(EditCommands, UndoAndRedoGiveBackTheExactPixels)
{
    NullDocumentHost host;
    Frames frames;
    // The host's default frame is the one a crop falls back to, as UndoingACropBringsBackTheFrame
    // checks.
    host.default_frame_ = frames[1];
    auto doc = MakeDocument(64, 48, frames[7], &host);
    doc->Image().SetEffects(EFFECT_GRAIN | EFFECT_SHARPEN); // grain is random: redrawing would not do
    auto brush = std::make_shared<CBrushMask>();
    brush->LoadRows(kDot, 3, BRUSH_SOLID);
    auto sticker = Sticker(12, 10);

    using Make = std::function<std::unique_ptr<CQvCommand>(CImageDocument&)>;
    // Each step builds its command on the document as the earlier steps left it, so the order
    // matters: the sticker is added before it is moved, turned or deleted.
    const std::pair<const char*, Make> steps[] = {
        {"add sticker", [&](CImageDocument& d) { return std::make_unique<CAddComponentCmd>(d, sticker); }},
        {"move sticker",
         [&](CImageDocument& d) { return std::make_unique<CMoveComponentCmd>(d, RECT{20, 15, 32, 25}, sticker); }},
        {"turn sticker", [&](CImageDocument&) { return std::make_unique<CClipartRotateCmd>(sticker, true); }},
        {"paint",
         [&](CImageDocument& d) {
             // The stroke is already on the overlay when its command is made, so the loop below
             // pushes that command instead of executing it.
             d.Paint().SaveSurface();
             const std::vector<POINT> points = {{10, 10}, {30, 20}, {30, 30}};
             PaintLine(d, points, *brush, 0x3366CC);
             return std::make_unique<CPaintLineCmd>(d);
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
        // A step that changed nothing would let its undo check pass without testing anything.
        EXPECT_FALSE(states.back() == states[states.size() - 2]) << name << " changed nothing";
    }
    // Undoing from states[i] must give back states[i - 1], the snapshot taken before that step.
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
    // A second full undo after the redos must reach the first pixels again.
    for (std::size_t i = states.size() - 1; i > 0; i--)
        ASSERT_TRUE(doc->Undo());
    EXPECT_TRUE(Snapshot(*doc) == states[0]);
}

// What the member chose on the palette between edits: effects, or a frame that the overlay
// follows, as the canvas does it.
void ChooseEffects(CImageDocument& d, unsigned effects) { d.Image().SetEffects(effects); }

// The overlay follows the new frame: rebuilt to the display's new size around the picture
// rectangle the frame gives.
void ChooseFrame(CImageDocument& d, CFrame* frame)
{
    d.Image().SetFrame(frame, true);
    d.Paint().SetFrame(frame);
    d.Paint().Rebuild(d.Image().Display().Width(), d.Image().Display().Height(), d.Image().PictureRect());
}

// The image layer as an edit left it: its source and the geometry it is drawn in.
struct Noted {
    // The source sits behind a shared pointer, so copies and moves of a Noted share one surface.
    explicit Noted(const CImageLayer& layer)
        : source(std::make_shared<ImageSurface>()), rect(layer.Rect()), rotation(layer.Rotation()), frame(layer.Frame())
    {
        source->CopyFrom(layer.Source());
    }
    std::shared_ptr<ImageSurface> source;
    RECT rect;
    int rotation;
    CFrame* frame;
};

// The picture drawn afresh from a noted source with a frame and effects.
std::vector<DWORD> FreshRender(const Noted& noted, int size_bound, CFrame* frame, unsigned effects)
{
    // A layer made from scratch with the same bound, source, rectangle and rotation, so nothing of
    // the document's history enters the expected picture.
    CImageLayer fresh;
    fresh.SetSizeBound(size_bound);
    fresh.Init(*noted.source, noted.rect, noted.rotation, frame);
    fresh.SetEffects(effects);
    return PixelsOf(fresh.Display());
}

// The overlay as an edit left it, and where the picture lay in it.
struct NotedOverlay {
    explicit NotedOverlay(const CPaintLayer& paint) : pixels(std::make_shared<ImageSurface>()), rect(paint.Rect())
    {
        pixels->CopyFrom(paint.Surface());
    }
    std::shared_ptr<ImageSurface> pixels;
    RECT rect;
};

// A noted overlay fitted once to where the picture lies in its display now.
std::vector<DWORD> FreshOverlay(const NotedOverlay& noted, const CImageLayer& now)
{
    // Rebuilt only when the display size or picture rectangle differs from what was noted, so it
    // is fitted at most once.
    CPaintLayer fresh(nullptr, 1, 1, nullptr);
    fresh.Surface().CopyFrom(*noted.pixels);
    fresh.SetRect(noted.rect);
    const ImageSurface& display = now.Display();
    if (fresh.Surface().Width() != display.Width() || fresh.Surface().Height() != display.Height() ||
        !(noted.rect == now.PictureRect()))
        fresh.Rebuild(display.Width(), display.Height(), now.PictureRect());
    return PixelsOf(fresh.Surface());
}

// Random edits with effects and frames chosen between them, and between the undos and redos:
// each undo and redo gives back the source of its moment, drawn afresh with the effects and
// frame the picture has then (a crop's or drill's own frame change goes back and forth with
// it), and the overlay of its moment fitted once to wherever the frame has put the picture,
// with nothing of the fittings between (a move leaves the overlay as it is). Grain is left out:
// it is random, so no fresh render matches it.
TEST(EditCommands, UndoAndRedoDrawTheSourceWithTheEffectsAndFrameChosenSince)
{
    Frames frames;
    const unsigned effects[] = {0, EFFECT_GREY, EFFECT_SEPIA | EFFECT_SHARPEN, EFFECT_AUTO_LEVELS, EFFECT_MOSAIC,
                                EFFECT_SOFT_GLOW | EFFECT_GREY};
    auto brush = std::make_shared<CBrushMask>();
    brush->LoadRows(kDot, 3, BRUSH_SOLID);
    // Sixteen fixed seeds make every failure repeatable; the log names the seed and the edits.
    for (unsigned seed = 1; seed <= 16; seed++) {
        std::mt19937 random(seed);
        // pick(n) gives 0 to n - 1.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        NullDocumentHost host;
        host.default_frame_ = frames[1];
        auto doc = MakeDocument(64, 48, frames[1 + pick(8)], &host);
        // A third of the time nothing changes; otherwise effects or a frame, half each.
        auto choose = [&] {
            if (pick(3) == 0)
                return;
            if (pick(2))
                ChooseEffects(*doc, effects[pick(static_cast<int>(std::size(effects)))]);
            else
                ChooseFrame(*doc, frames[1 + pick(8)]);
        };
        // A rectangle of at least 4 x 4 inside r, or none.
        auto area = [&](const RECT& r, RECT* out) {
            const int w = r.right - r.left, h = r.bottom - r.top;
            if (w < 4 || h < 4)
                return false;
            // Example: w = 10 gives a width of 4 to 10 and a left edge from r.left to r.left + 10
            // - width, so the area never leaves r.
            const int cw = 4 + pick(w - 3), ch = 4 + pick(h - 3);
            const int x = r.left + pick(w - cw + 1), y = r.top + pick(h - ch + 1);
            *out = {x, y, x + cw, y + ch};
            return true;
        };
        std::string log = "seed " + std::to_string(seed) + ":";
        std::vector<std::pair<Noted, Noted>> steps;
        std::vector<std::pair<NotedOverlay, NotedOverlay>> overlays;
        std::vector<bool> moves;
        // Up to eight edits; an area too small skips the edit before anything is recorded, so
        // steps, overlays and moves keep one length.
        for (int i = 0; i < 8; i++) {
            choose();
            const ImageSurface& display = doc->Image().Display();
            const RECT picture = doc->Image().PictureRect();
            RECT r{};
            // Both layers are noted before the edit and again after, giving each undo and redo its
            // target.
            Noted before(doc->Image());
            NotedOverlay overlay_before(doc->Paint());
            switch (pick(7)) {
            case 0:
                if (!area(picture, &r))
                    continue;
                log += " mosaic";
                doc->Execute(std::make_unique<CImageMosaicCmd>(*doc, r));
                break;
            case 1:
                if (!area(picture, &r))
                    continue;
                log += " drill";
                doc->Execute(std::make_unique<CImageDrillCmd>(*doc, r));
                break;
            case 2:
                log += " turn";
                doc->Execute(std::make_unique<CImageRotateCmd>(*doc, pick(2) == 0));
                break;
            case 3:
                log += " resize";
                doc->Execute(std::make_unique<CImageResizeCmd>(*doc, 30 + pick(60), 0, 0));
                break;
            case 4:
                if (!area({0, 0, display.Width(), display.Height()}, &r))
                    continue;
                log += " crop";
                doc->Execute(std::make_unique<CImageClipCmd>(*doc, r));
                break;
            case 5:
                log += " move";
                doc->Execute(std::make_unique<CMoveImageCmd>(*doc, pick(50), pick(50)));
                break;
            default: {
                log += " stroke";
                // Stroke points are in the host's coordinates: the document's origin plus the
                // picture's offset in the display.
                const POINT o = host.DocumentOrigin(*doc);
                const std::vector<POINT> points = {{o.x + picture.left + pick(20), o.y + picture.top + pick(20)},
                                                   {o.x + picture.left + pick(30), o.y + picture.top + pick(30)}};
                doc->Paint().SaveSurface();
                PaintLine(*doc, points, *brush, 0x3366CC);
                doc->Commands().Push(std::make_unique<CPaintLineCmd>(*doc));
            }
            }
            steps.emplace_back(std::move(before), Noted(doc->Image()));
            overlays.emplace_back(std::move(overlay_before), NotedOverlay(doc->Paint()));
            // Moves are marked by the log's last word: their undo and redo must leave the overlay
            // exactly as it was.
            moves.push_back(log.ends_with(" move"));
        }
        // After each undo or redo: the noted source, drawn as the picture is now to be drawn.
        auto check = [&](const Noted& expected, const NotedOverlay& overlay, std::optional<std::vector<DWORD>> kept,
                         CFrame* frame, unsigned chosen, const std::string& what) {
            const CImageLayer& image = doc->Image();
            EXPECT_EQ(PixelsOf(image.Source()), PixelsOf(*expected.source)) << what;
            EXPECT_EQ(image.Frame(), frame) << what;
            EXPECT_EQ(image.Effects(), chosen) << what;
            // The display must equal a fresh render of the noted source with the frame and effects
            // expected now, not those of the edit's moment.
            EXPECT_EQ(PixelsOf(image.Display()), FreshRender(expected, image.SizeBound(), frame, chosen)) << what;
            EXPECT_EQ(doc->Paint().Surface().Width(), image.Display().Width()) << what;
            EXPECT_EQ(doc->Paint().Surface().Height(), image.Display().Height()) << what;
            EXPECT_TRUE(doc->Paint().Rect() == image.PictureRect()) << what;
            // For a move the overlay must not change across the undo or redo; otherwise it is the
            // noted overlay fitted once to the current picture.
            EXPECT_EQ(PixelsOf(doc->Paint().Surface()), kept ? *kept : FreshOverlay(overlay, image)) << what;
        };
        // k-- > 0 runs k from steps.size() - 1 down to 0 and stops without wrapping below zero.
        for (std::size_t k = steps.size(); k-- > 0;) {
            choose();
            const auto& [before, after] = steps[k];
            // A step that changed the frame, a crop or drill, brings its before frame back on
            // undo; any other step keeps the frame chosen since.
            CFrame* frame = before.frame != after.frame ? before.frame : doc->Image().Frame();
            const unsigned chosen = doc->Image().Effects();
            const auto kept = moves[k] ? std::optional(PixelsOf(doc->Paint().Surface())) : std::nullopt;
            ASSERT_TRUE(doc->Undo());
            check(before, overlays[k].first, kept, frame, chosen, log + ", undo " + std::to_string(k));
        }
        EXPECT_FALSE(doc->Undo());
        for (std::size_t k = 0; k < steps.size(); k++) {
            choose();
            const auto& [before, after] = steps[k];
            // Redo mirrors it: a step that changed the frame puts its after frame back.
            CFrame* frame = before.frame != after.frame ? after.frame : doc->Image().Frame();
            const unsigned chosen = doc->Image().Effects();
            const auto kept = moves[k] ? std::optional(PixelsOf(doc->Paint().Surface())) : std::nullopt;
            ASSERT_TRUE(doc->Redo());
            check(after, overlays[k].second, kept, frame, chosen, log + ", redo " + std::to_string(k));
        }
    }
}

// The picture of the fault: a mosaic, grey chosen, the mosaic undone. The picture is the grey
// original, not grey with a full-colour hole, and stays grey.
TEST(EditCommands, UndoingAMosaicAfterGreyGivesTheGreyOriginal)
{
    NullDocumentHost host;
    Frames frames;
    auto doc = MakeDocument(64, 48, frames[1], &host);
    const Noted original(doc->Image());
    // Grey is chosen after the mosaic, so the undo must keep grey and render the source without
    // the mosaic in it.
    doc->Execute(std::make_unique<CImageMosaicCmd>(*doc, RECT{10, 10, 50, 40}));
    ChooseEffects(*doc, EFFECT_GREY);
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(doc->Image().Effects(), static_cast<unsigned>(EFFECT_GREY));
    EXPECT_EQ(PixelsOf(doc->Image().Display()), FreshRender(original, 1024, frames[1], EFFECT_GREY));
    // A frame chosen after the mosaic stays, and the picture sits inside it.
    doc->Execute(std::make_unique<CImageMosaicCmd>(*doc, RECT{10, 10, 50, 40}));
    ChooseFrame(*doc, frames[2]);
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(doc->Image().Frame(), frames[2]);
    EXPECT_EQ(PixelsOf(doc->Image().Display()), FreshRender(original, 1024, frames[2], EFFECT_GREY));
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
    // Arguments 90, -30, -20: width 60 becomes 90, height 40 becomes 60, and the origin's x moves
    // by -30 from 100 to 70.
    doc->Execute(std::make_unique<CImageResizeCmd>(*doc, 90, -30, -20));
    EXPECT_EQ(doc->GetImageWidth(), 90);
    EXPECT_EQ(doc->GetImageHeight(), 60);
    EXPECT_EQ(doc->Origin().x, 70);
    doc->Undo();
    // Undo restores the origin and the 60 by 40 size, {100, 50, 160, 90}, and the sticker's place.
    EXPECT_TRUE(doc->GetImageRect() == RECT({100, 50, 160, 90}));
    EXPECT_TRUE(sticker->GetRect() == before);
}

TEST(EditCommands, UndoingACropBringsBackTheFrame)
{
    NullDocumentHost host;
    Frames frames;
    host.default_frame_ = frames[1];
    auto doc = MakeDocument(60, 40, frames[2], &host);
    // Cropping switches to the host's default frame, frames[1]; undo restores frames[2] and tells
    // the host, and redo switches back.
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
    // Turning makes the 40 by 20 picture 20 wide, so a mosaic at the top left must act there and
    // leave the bottom right, rows 30 to 39 and columns 10 to 19, untouched.
    doc->Execute(std::make_unique<CImageRotateCmd>(*doc, true));
    ASSERT_EQ(doc->GetImageWidth(), 20);
    const auto before = PixelsOf(doc->Image().Display());
    doc->Execute(std::make_unique<CImageMosaicCmd>(*doc, RECT{0, 0, 10, 10}));
    const auto after = PixelsOf(doc->Image().Display());
    // Index 2 + y * 20 + x skips the width and height that PixelsOf puts first.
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
    // The picture is enlarged eightfold in width before the mosaic; its undo must still give back
    // every value of the snapshot.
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
    // Setting the frame again redraws the display from the source; the drilled spot must still
    // read 0xFFFFFFFF and the rest not.
    doc->Image().SetFrame(frames[1], true);
    EXPECT_EQ(doc->Image().Display().Pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_NE(doc->Image().Display().Pixel(20, 20), 0xFFFFFFFFu);
}

TEST(EditCommands, ARedoneStrokeFollowsItsPicture)
{
    NullDocumentHost host;
    Frames frames;
    auto doc = MakeDocument(40, 30, frames[1], &host);
    // With the origin at (100, 100), a stroke at (110, 110) lands at overlay pixel (10, 10).
    doc->SetOrigin(100, 100);
    auto brush = std::make_shared<CBrushMask>();
    brush->LoadRows(kDot, 3, BRUSH_SOLID);
    doc->Paint().SaveSurface();
    const std::vector<POINT> points = {{110, 110}};
    PaintLine(*doc, points, *brush, 0);
    doc->Commands().Push(std::make_unique<CPaintLineCmd>(*doc));
    EXPECT_EQ(doc->Paint().Surface().Pixel(10, 10), 0xFF000000u);
    doc->Undo();
    // After the move to (50, 60), host point (60, 70) maps to the same overlay pixel, so the
    // stroke follows the picture.
    doc->Execute(std::make_unique<CMoveImageCmd>(*doc, 50, 60));
    // The move discarded the stroke's redo; stroke and move once more, in the other order.
    PaintLine(*doc, {{60, 70}}, *brush, 0);
    EXPECT_EQ(doc->Paint().Surface().Pixel(10, 10), 0xFF000000u);
}

} // namespace

namespace {

// Each inserted component goes 10 pixels right and down of the last, back to (20, 20) once the
// place it leaves lies less than 90 pixels from the picture's right or bottom edge.
TEST(ImageDocument, InsertedComponentsStepDownAndWrapNinetyPixelsFromTheEdge)
{
    // Trace for 130 by 130: leaving 20, 30 and 40, which lie 110, 100 and 90 from the edge, steps
    // on to 30, 40 and 50; leaving 50 is 80 away, so the next is 20. An edge of 109 wraps at once,
    // since 20 already lies 89 away.
    struct Case {
        int width, height;
        std::vector<POINT> places; // given by the successive calls
    } cases[] = {
        {110, 400, {{30, 30}, {20, 20}}},
        {109, 400, {{20, 20}, {20, 20}}},
        {400, 110, {{30, 30}, {20, 20}}},
        {400, 109, {{20, 20}}},
        {130, 130, {{30, 30}, {40, 40}, {50, 50}, {20, 20}, {30, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        NullDocumentHost host;
        Frames frames;
        auto doc = MakeDocument(c.width, c.height, frames[1], &host);
        ASSERT_EQ(doc->GetImageWidth(), c.width);
        ASSERT_EQ(doc->GetImageHeight(), c.height);
        for (std::size_t i = 0; i < c.places.size(); i++) {
            const POINT at = doc->NextInsertPosition();
            EXPECT_EQ(at.x, c.places[i].x) << "call " << i;
            EXPECT_EQ(at.y, c.places[i].y) << "call " << i;
        }
    }
}

} // namespace
