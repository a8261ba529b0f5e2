#include "DocumentFixture.h"

#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CClipart.h>
#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/imaging/ImageFilters.h>

#include <platform/gdi/Gdi.h>

#include <tests/support/HostileJpeg.h>
#include <tests/support/PeakMemory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace win;

namespace {

TEST(ImageLayer, LoadShrinksTheShorterSideToTheBound)
{
    struct Case {
        int w, h, bound, want_w, want_h;
    } cases[] = {{300, 200, 100, 150, 100}, {200, 300, 100, 100, 150}, {80, 60, 100, 80, 60}};
    Frames frames;
    for (const Case& c : cases) {
        CImageLayer layer;
        const std::string text = "color://10 20 30 " + std::to_string(c.w) + " " + std::to_string(c.h);
        SIZE file{};
        ASSERT_TRUE(layer.Load(text.c_str(), c.bound, frames[1], &file));
        EXPECT_EQ(file.cx, c.w);
        EXPECT_EQ(layer.Source().Width(), c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(layer.Source().Height(), c.want_h) << c.w << "x" << c.h;
    }
    CImageLayer broken;
    EXPECT_FALSE(broken.Load("/nonexistent/picture.jpg", 100, frames[1], nullptr));
    EXPECT_TRUE(broken.Source().IsEmpty());
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator pads every block and keeps freed ones aside for a while.
constexpr long kPeakShare = 4, kPeakFloorKb = 8 * 1024;
#elif defined(__SANITIZE_THREAD__)
// The thread checker's shadow of every byte the decode touches counts in the peak, some four times
// the decode's own size: the decode at the covering scale stays below the whole picture's size,
// the whole decode with its shadow lies several times above it.
constexpr long kPeakShare = 1, kPeakFloorKb = 32 * 1024;
#else
constexpr long kPeakShare = 8, kPeakFloorKb = 4 * 1024;
#endif

// A camera-size JPEG is kept at its shorter side's bound: it is decoded at the DCT scale that
// just covers that, straight into the layer's picture, while the picture's size stays the file's.
// The whole decode alone of 8000 x 6000 pixels is 192 MB, the decode at 2/8 12 MB.
TEST(ImageLayer, LargeJpegsAreDecodedNoLargerThanWhatIsKept)
{
    std::string folder = (std::filesystem::temp_directory_path() / "layer-jpeg-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    struct Case {
        int w, h, bound, kept_w, kept_h;
    } cases[] = {{8000, 6000, 1024, 1365, 1024}, {3000, 4000, 580, 580, 773}, {900, 700, 1024, 900, 700}};
    Frames frames;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        const std::string path = folder + "/" + name + ".jpg";
        ASSERT_TRUE(testsupport::WriteSmoothJpeg(path, c.w, c.h)) << name;
        CImageLayer layer;
        SIZE file{};
        const testsupport::PeakMemory peak;
        ASSERT_TRUE(layer.Load(path.c_str(), c.bound, frames[1], &file)) << name;
        const long grown = peak.GrownKilobytes();
        const long whole = static_cast<long>(c.w) * c.h * 4 / 1024;
        // The decode at the covering scale and the kept picture; never the whole picture, nor
        // the decode twice.
        EXPECT_LT(grown, std::max(whole / kPeakShare, kPeakFloorKb)) << name << ": the peak grew by " << grown << " kB";
        EXPECT_EQ(file.cx, c.w) << name;
        EXPECT_EQ(file.cy, c.h) << name;
        const ImageSurface& kept = layer.Source();
        ASSERT_EQ(kept.Width(), c.kept_w) << name;
        ASSERT_EQ(kept.Height(), c.kept_h) << name;

        // The whole picture decoded, then brought down to the same size.
        int w = 0, h = 0, stride = 0;
        BYTE* pixels = JpegLoadFile(path.c_str(), &w, &h, &stride, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow, nullptr);
        ImageSurface reference;
        ASSERT_TRUE(reference.Create(pixels, w, h, stride)) << name;
        ASSERT_TRUE(reference.Resize(c.kept_w, c.kept_h)) << name;
        int worst = 0;
        double total = 0;
        for (int y = 0; y < c.kept_h; y++)
            for (int x = 0; x < c.kept_w; x++)
                for (int shift : {0, 8, 16}) {
                    const int d = std::abs(static_cast<int>(kept.Pixel(x, y) >> shift & 0xFF) -
                                           static_cast<int>(reference.Pixel(x, y) >> shift & 0xFF));
                    worst = std::max(worst, d);
                    total += d;
                }
        EXPECT_LE(worst, 8) << name;
        EXPECT_LE(total / (3.0 * c.kept_w * c.kept_h), 1.0) << name;
    }
    std::filesystem::remove_all(folder);
}

TEST(ImageLayer, FramesLayThePictureOut)
{
    Frames frames;
    struct Case {
        int frame, w, h, bound;
        SIZE display;
        RECT picture;
    } cases[] = {
        {1, 100, 80, 1024, {100, 80}, {0, 0, 100, 80}},
        {4, 100, 80, 1024, {250, 200}, {75, 60, 175, 140}},
        {5, 580, 290, 580, {580, 8 + 282 + 38}, {8, 8, 572, 290}},
        {2, 100, 50, 1024, {100, 8 + 42 + 8}, {8, 8, 92, 50}},
        {8, 100, 50, 1024, {100, 8 + 39 + 14}, {8, 8, 86, 47}},
    };
    for (const Case& c : cases) {
        auto doc = MakeDocument(c.w, c.h, frames[c.frame], nullptr, c.bound);
        const ImageSurface& d = doc->Image().Display();
        EXPECT_EQ(d.Width(), c.display.cx) << "frame " << c.frame;
        EXPECT_EQ(d.Height(), c.display.cy) << "frame " << c.frame;
        EXPECT_TRUE(doc->Image().PictureRect() == c.picture) << "frame " << c.frame;
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(frames[i + 1]->cell_, i);
    }
    // The fourth frame's field is white around the centred picture.
    auto framed = MakeDocument(100, 80, frames[4], nullptr);
    EXPECT_EQ(framed->Image().Display().Pixel(20, 100) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ImageLayer, DrawWithSkipChangesNothing)
{
    Frames frames;
    for (int n = 1; n <= 8; n++) {
        ImageSurface s;
        FillPattern(s, 60, 50);
        const auto before = PixelsOf(s);
        frames[n]->Draw(s.DC(), 60, 50, true, 0, 0);
        EXPECT_EQ(PixelsOf(s), before) << "frame " << n;
    }
}

TEST(ImageLayer, EffectsRunInTheirOrder)
{
    Frames frames;
    auto both = MakeDocument(40, 30, frames[1], nullptr);
    both->Image().SetEffects(EFFECT_GREY | EFFECT_SEPIA);
    ImageSurface expected;
    FillPattern(expected, 40, 30);
    MakeGrey(expected);
    ApplyToneTable(expected, SepiaToneTable, true);
    EXPECT_EQ(PixelsOf(both->Image().Display()), PixelsOf(expected));
}

const char* const kSquare3[] = {"###", "###", "###"};

TEST(PaintLayer, StrokesAndErasing)
{
    CBrushMask brush;
    ASSERT_TRUE(brush.LoadRows(kSquare3, 3, BRUSH_SOLID));
    CPaintLayer paint(nullptr, 20, 10, nullptr);
    const RECT none = paint.Stroke({5, 5}, {5, 5}, brush, 0x0000FF, {0, 0});
    EXPECT_TRUE(none.right <= none.left);
    const RECT one = paint.Stroke({5, 5}, {6, 5}, brush, 0x0000FF, {0, 0});
    EXPECT_TRUE(one == RECT({4, 4, 7, 7}));
    EXPECT_EQ(paint.Surface().Pixel(4, 4), 0xFFFF0000u); // COLORREF red is 0x0000FF
    EXPECT_EQ(paint.Surface().Pixel(7, 4), kPaintEmpty);

    CBrushMask eraser;
    ASSERT_TRUE(eraser.LoadRows(kSquare3, 3, BRUSH_ERASER));
    paint.Dab({5, 5}, eraser, 0, {0, 0});
    EXPECT_EQ(paint.Surface().Pixel(4, 4), 0x00FF0000u);
}

// A tip that is not symmetric: an eraser made from it takes off exactly what a brush made from it
// put down, so both read the mask the same way round.
TEST(PaintLayer, TheEraserReadsItsMaskAsTheBrushDoes)
{
    const char* const ell[] = {"#....", "#....", "#....", "#....", "#####"};
    CBrushMask brush, eraser;
    ASSERT_TRUE(brush.LoadRows(ell, 5, BRUSH_SOLID));
    ASSERT_TRUE(eraser.LoadRows(ell, 5, BRUSH_ERASER));
    CPaintLayer paint(nullptr, 12, 12, nullptr);
    paint.Dab({6, 6}, brush, 0x0000FF, {0, 0});
    EXPECT_EQ(paint.Surface().Pixel(4, 8) >> 24, 0xFFu) << "the foot of the L";
    paint.Dab({6, 6}, eraser, 0, {0, 0});
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++)
            EXPECT_EQ(paint.Surface().Pixel(x, y) >> 24, 0u) << x << "," << y;
}

// What a selected component's handles show is what the mouse grabs, pixel for pixel.
TEST(Components, HandlesAreHitWhereTheyAreDrawn)
{
    ImageSurface picture;
    FillPattern(picture, 40, 30);
    CClipart sticker;
    ASSERT_TRUE(sticker.Create(picture, {20, 20, 60, 50}, 0));
    ImageSurface drawn;
    ASSERT_EQ(drawn.CreateFilled(0xFF808080, 80, 70), 0);
    sticker.DrawFrame(drawn.DC(), {0, 0});
    for (int y = 0; y < 70; y++)
        for (int x = 0; x < 80; x++) {
            HitRecord hit;
            const bool on_handle = (drawn.Pixel(x, y) & 0xFFFFFF) != 0x808080;
            EXPECT_EQ(sticker.HitTestHandles(x, y, hit), on_handle) << x << "," << y;
        }
}

TEST(Clipart, RotatesAboutItsCentre)
{
    ImageSurface picture;
    FillPattern(picture, 100, 60);
    CClipart sticker;
    ASSERT_TRUE(sticker.Create(picture, {0, 0, 200, 200}, 0));
    sticker.Rotate(true);
    EXPECT_TRUE(sticker.GetRect() == RECT({20, -20, 80, 80}));
    EXPECT_EQ(sticker.Rotation(), 1);
    EXPECT_EQ(sticker.DisplayPicture().Width(), 60);
    sticker.Rotate(true);
    EXPECT_TRUE(sticker.GetRect() == RECT({0, 0, 100, 60}));
    EXPECT_EQ(sticker.Rotation(), 2);
    sticker.SetRect({10, 10, 60, 40});
    EXPECT_EQ(sticker.Rotation(), 2);
    EXPECT_EQ(sticker.DisplayPicture().Width(), 50);

    HitRecord hit;
    EXPECT_TRUE(sticker.HitTestHandles(60 + 3, 40 + 3, hit));
    EXPECT_EQ(hit.handle, 3);
    sticker.Hide();
    EXPECT_FALSE(sticker.HitTestHandles(60 + 3, 40 + 3, hit));
}

} // namespace
