#include <QvImgZunt/imaging/BMPSurface.h>
#include <QvImgZunt/imaging/ClipBlitRect.h>
#include <QvImgZunt/imaging/ImageSurface.h>
#include <QvImgZunt/imaging/ImagingLimits.h>
#include <QvImgZunt/imaging/MaskSurface.h>

#include <platform/resources/Resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using win::BYTE;
using win::DWORD;
namespace fs = std::filesystem;

namespace {

// Pixel (x, y) of the patterned pictures: unique per position, alpha 0x80.
DWORD Pattern(int x, int y) { return 0x80000000u | static_cast<DWORD>(y) << 8 | static_cast<DWORD>(x); }

void Patterned(BMPSurface& s, int w, int h)
{
    ASSERT_TRUE(s.Create(nullptr, w, h, 0));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            s.SetPixel(x, y, Pattern(x, y));
}

class SurfaceFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qvimg-surface-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "prefix");
        setenv("ZUNT_PREFIX", (dir_ / "prefix").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::vector<BYTE>& bytes)
    {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

void Put16(std::vector<BYTE>& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(std::vector<BYTE>& b, std::size_t at, unsigned v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A 2 x 2 24-bit BMP: bottom row blue, red; top row green, white.
std::vector<BYTE> SmallBmp()
{
    std::vector<BYTE> b(54 + 16, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<unsigned>(b.size())); // file size
    Put32(b, 10, 54);                               // pixel data offset
    Put32(b, 14, 40);                               // info header size
    Put32(b, 18, 2);                                // width
    Put32(b, 22, 2);                                // height
    Put16(b, 26, 1);                                // planes
    Put16(b, 28, 24);                               // bits per pixel
    const BYTE rows[16] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    std::copy(rows, rows + 16, b.begin() + 54);
    return b;
}

} // namespace

TEST(BMPSurface, CreateCopiesTopDownRowsIntoABottomUpSection)
{
    // Pitch 10 is rounded down to 8: two pixels a row.
    auto* buffer = static_cast<BYTE*>(std::malloc(20));
    const DWORD pixels[5] = {1, 2, 0xDEAD, 3, 4};
    std::memcpy(buffer, pixels, 20);
    BMPSurface s;
    ASSERT_TRUE(s.Create(buffer, 2, 2, 10));
    EXPECT_EQ(s.Pixel(0, 0), 1u);
    EXPECT_EQ(s.Pixel(1, 0), 2u);
    EXPECT_EQ(s.Pixel(0, 1), 0xDEADu);
    EXPECT_EQ(reinterpret_cast<DWORD*>(s.Bits())[0], 0xDEADu); // the bottom row is stored first
    EXPECT_EQ(s.Desc().stride, 8);
    EXPECT_EQ(s.Desc().format, 3);
    EXPECT_EQ(s.Desc().bottom_up, 1);
}

TEST(BMPSurface, CreateRefusesSizesOutsideTheLimits)
{
    BMPSurface s;
    EXPECT_FALSE(s.Create(nullptr, 0, 5, 0));
    EXPECT_FALSE(s.Create(nullptr, imaging::kMaxSurfaceSide + 1, 1, 0));
    EXPECT_TRUE(s.IsEmpty());
}

TEST_F(SurfaceFiles, ColorTextMakesAFilledSurfaceAndRefusesBadValues)
{
    BMPSurface s;
    const char* format = "untouched";
    EXPECT_EQ(s.LoadFile("color://255 0 0 10 20", &format), 0);
    EXPECT_EQ(s.Width(), 10);
    EXPECT_EQ(s.Height(), 20);
    EXPECT_EQ(s.Pixel(9, 19), 0xFFFF0000u);
    EXPECT_STREQ(format, "untouched");
    for (const char* bad : {"color://255 0 0 10", "color://256 0 0 10 20", "color://0 -1 0 10 20", "color://0 0 0 0 20",
                            "color://0 0 0 10 16385", "color://0 0 0 99999999999 20", "color://1 2 3 x 4", "color://"}) {
        EXPECT_EQ(s.LoadFile(bad), 6) << bad;
        EXPECT_TRUE(s.IsEmpty()) << bad;
    }
}

TEST_F(SurfaceFiles, LoadFileResults)
{
    std::vector<BYTE> emf(64, 0);
    emf[41] = 'E';
    emf[42] = 'M';
    emf[43] = 'F';
    const std::vector<BYTE> broken_jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12, 0x34};
    const std::string text = "plain text, no picture";
    struct Case {
        std::string path;
        int result;
    } cases[] = {
        {Path("missing.jpg"), 2},
        {Write("text.txt", std::vector<BYTE>(text.begin(), text.end())), 1},
        {Write("meta.emf", emf), 6},
        {Write("broken.jpg", broken_jpeg), 6},
        {Write("small.bmp", SmallBmp()), 0},
    };
    for (const Case& c : cases) {
        BMPSurface s;
        EXPECT_EQ(s.LoadFile(c.path.c_str()), c.result) << c.path;
        EXPECT_EQ(s.IsEmpty(), c.result != 0) << c.path;
    }
}

TEST_F(SurfaceFiles, LoadsABmpAndSavesAJpegThatReadsBack)
{
    BMPSurface s;
    const char* format = nullptr;
    ASSERT_EQ(s.LoadFile(Write("small.bmp", SmallBmp()).c_str(), &format), 0);
    EXPECT_STREQ(format, "bmp");
    EXPECT_EQ(s.Pixel(0, 1), 0xFF0000FFu); // bottom-left blue
    EXPECT_EQ(s.Pixel(1, 1), 0xFFFF0000u); // bottom-right red
    EXPECT_EQ(s.Pixel(0, 0), 0xFF00FF00u); // top-left green

    BMPSurface big;
    ASSERT_EQ(big.LoadFile("color://200 40 10 32 16"), 0);
    big.FillRect(0, 0, 32, 8, 0xFF0020F0u); // the top half blue
    ASSERT_TRUE(big.SaveJpeg(Path("out.jpg").c_str(), 95));
    BMPSurface back;
    ASSERT_EQ(back.LoadFile(Path("out.jpg").c_str(), &format), 0);
    EXPECT_STREQ(format, "jpg");
    ASSERT_EQ(back.Width(), 32);
    const DWORD top = back.Pixel(16, 2), bottom = back.Pixel(16, 13);
    EXPECT_NEAR(static_cast<int>(top & 0xFF), 0xF0, 8);
    EXPECT_NEAR(static_cast<int>((bottom >> 16) & 0xFF), 200, 8);
    EXPECT_FALSE(big.SaveJpeg(Path("no/such/folder/x.jpg").c_str(), 80));
}

TEST_F(SurfaceFiles, LoadMemoryTakesAGifAndRefusesZeros)
{
    // GIF89a, 1 x 1 screen, global table of 2 colours (red, black), one frame of index 0.
    const std::vector<BYTE> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 0,
                                   0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,   // image descriptor
                                   2, 2, 0x44, 0x01, 0,               // code size 2: clear, 0, end
                                   0x3B};
    BMPSurface s;
    const char* format = nullptr;
    ASSERT_EQ(s.LoadMemory(gif.data(), gif.size(), &format), 0);
    EXPECT_STREQ(format, "gif");
    EXPECT_EQ(s.Pixel(0, 0), 0xFFFF0000u);
    const std::vector<BYTE> zeros(16, 0);
    EXPECT_EQ(s.LoadMemory(zeros.data(), zeros.size()), 1);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(BMPSurface, SameSizeResizeAndThumbnailChangeNothing)
{
    BMPSurface s;
    Patterned(s, 5, 4);
    const BYTE* bits = s.Bits();
    s.Resize(5, 4);
    s.MakeThumbnail(5, 4, 0xFFFFFFFFu, true);
    EXPECT_EQ(s.Bits(), bits);
    EXPECT_EQ(s.Pixel(3, 2), Pattern(3, 2));
}

TEST(BMPSurface, CropKeepsTheClippedRectangle)
{
    BMPSurface s;
    Patterned(s, 6, 5);
    const BYTE* bits = s.Bits();
    s.Crop(-3, -3, 10, 10); // the whole picture: unchanged
    EXPECT_EQ(s.Bits(), bits);
    s.Crop(2, 1, 10, 3);
    ASSERT_EQ(s.Width(), 4);
    ASSERT_EQ(s.Height(), 3);
    EXPECT_EQ(s.Pixel(0, 0), Pattern(2, 1));
    EXPECT_EQ(s.Pixel(3, 2), Pattern(5, 3));
}

TEST(BMPSurface, QuarterTurns)
{
    struct Case {
        int turn, width, height;
        int sx_of_00, sy_of_00, sx_of_10, sy_of_10;
    } cases[] = {
        {1, 2, 3, 0, 1, 0, 0}, // top row: the left column read from the bottom up
        {2, 3, 2, 2, 1, 1, 1},
        {3, 2, 3, 2, 0, 2, 1},
    };
    for (const Case& c : cases) {
        BMPSurface s;
        Patterned(s, 3, 2);
        s.Rotate(c.turn);
        ASSERT_EQ(s.Width(), c.width) << c.turn;
        ASSERT_EQ(s.Height(), c.height) << c.turn;
        EXPECT_EQ(s.Pixel(0, 0), Pattern(c.sx_of_00, c.sy_of_00)) << c.turn;
        EXPECT_EQ(s.Pixel(1, 0), Pattern(c.sx_of_10, c.sy_of_10)) << c.turn;
    }
    BMPSurface s;
    Patterned(s, 3, 2);
    s.Rotate(4);
    EXPECT_EQ(s.Width(), 3);
}

TEST(BMPSurface, FlipAndFillRect)
{
    BMPSurface s;
    Patterned(s, 3, 3);
    s.Flip(true);
    EXPECT_EQ(s.Pixel(1, 0), Pattern(1, 2));
    s.Flip(false);
    EXPECT_EQ(s.Pixel(0, 0), Pattern(2, 2));
    s.FillRect(-2, -1, 3, 2, 7);
    EXPECT_EQ(s.Pixel(0, 0), 7u);
    EXPECT_EQ(s.Pixel(1, 0), Pattern(1, 2));
    EXPECT_EQ(s.Pixel(0, 1), Pattern(2, 1));
}

// Rows of the box that hold the picture's colour and the first one that does.
static void PictureRows(const BMPSurface& s, int& first, int& count)
{
    first = -1;
    count = 0;
    for (int y = 0; y < s.Height(); y++)
        if (s.Pixel(s.Width() / 2, y) != 0xFFFFFFFFu) {
            if (first < 0)
                first = y;
            count++;
        }
}

TEST(BMPSurface, ThumbnailPlacesThePictureWithTheSpareRowOnTop)
{
    struct Case {
        int w, h;
        int first_row, rows;
    } cases[] = {{60, 30, 30, 30}, {240, 90, 23, 45}};
    for (const Case& c : cases) {
        BMPSurface s;
        ASSERT_EQ(s.CreateFilled(0xFF102030u, c.w, c.h), 0);
        s.MakeThumbnail(120, 90, 0xFFFFFFFFu, false);
        ASSERT_EQ(s.Width(), 120);
        ASSERT_EQ(s.Height(), 90);
        int first = 0, count = 0;
        PictureRows(s, first, count);
        EXPECT_EQ(first, c.first_row) << c.w;
        EXPECT_EQ(count, c.rows) << c.w;
    }
}

// The scale is single precision: 7 / 10 x 90 is 63 in float but 62 in double.
TEST(BMPSurface, ScaleIsSinglePrecision)
{
    BMPSurface s;
    ASSERT_EQ(s.CreateFilled(0xFF000000u, 10, 90), 0);
    s.ScaleToWidth(7, false);
    EXPECT_EQ(s.Height(), 63);
    BMPSurface t;
    ASSERT_EQ(t.CreateFilled(0xFF000000u, 10, 90), 0);
    t.MakeThumbnail(7, 100, 0xFFFFFFFFu, false);
    int first = 0, count = 0;
    PictureRows(t, first, count);
    EXPECT_EQ(count, 63);
    EXPECT_EQ(first, 100 - 18 - 63);
}

TEST(BMPSurface, FitWithinKeepsTheAspect)
{
    BMPSurface s;
    ASSERT_EQ(s.CreateFilled(0xFF000000u, 400, 100), 0);
    s.FitWithin(200, 200, false);
    EXPECT_EQ(s.Width(), 200);
    EXPECT_EQ(s.Height(), 50);
    s.FitWithin(400, 400, false); // smaller in both directions, no force
    EXPECT_EQ(s.Width(), 200);
    s.FitWithin(400, 400, true);
    EXPECT_EQ(s.Width(), 400);
    EXPECT_EQ(s.Height(), 100);
}

// Each scaling operation says whether the surface holds what was asked: a size that cannot be
// made fails and leaves the 20 x 12 picture as it was; a rule that leaves it alone succeeds.
TEST(BMPSurface, ScalingSaysWhetherTheSizeCouldBeMade)
{
    struct Case {
        const char* name;
        bool (*scale)(BMPSurface&);
        bool ok;
        int width, height;
    } cases[] = {
        {"width 0", [](BMPSurface& s) { return s.ScaleToWidth(0, true); }, false, 20, 12},
        {"width -5", [](BMPSurface& s) { return s.ScaleToWidth(-5, true); }, false, 20, 12},
        {"width too large", [](BMPSurface& s) { return s.ScaleToWidth(20000, true); }, false, 20, 12},
        {"width giving no rows", [](BMPSurface& s) { return s.ScaleToWidth(1, true); }, false, 20, 12},
        {"width past int", [](BMPSurface& s) { return s.ScaleToWidth(2147483647, true); }, false, 20, 12},
        {"width 10", [](BMPSurface& s) { return s.ScaleToWidth(10, true); }, true, 10, 6},
        {"wider, not forced", [](BMPSurface& s) { return s.ScaleToWidth(40, false); }, true, 20, 12},
        {"height too large", [](BMPSurface& s) { return s.ScaleToHeight(17000, true); }, false, 20, 12},
        {"height 6", [](BMPSurface& s) { return s.ScaleToHeight(6, true); }, true, 10, 6},
        {"fit too large", [](BMPSurface& s) { return s.FitWithin(20000, 20000, true); }, false, 20, 12},
        {"fit 0", [](BMPSurface& s) { return s.FitWithin(0, 10, true); }, false, 20, 12},
        {"fit same size", [](BMPSurface& s) { return s.FitWithin(20, 12, true); }, true, 20, 12},
        {"fit larger, not forced", [](BMPSurface& s) { return s.FitWithin(40, 40, false); }, true, 20, 12},
        {"thumb too wide", [](BMPSurface& s) { return s.MakeThumbnail(20000, 20, 0, false); }, false, 20, 12},
        {"thumb 0", [](BMPSurface& s) { return s.MakeThumbnail(0, 0, 0, true); }, false, 20, 12},
        {"thumb same size", [](BMPSurface& s) { return s.MakeThumbnail(20, 12, 0, false); }, true, 20, 12},
        {"thumb 16 x 16", [](BMPSurface& s) { return s.MakeThumbnail(16, 16, 0, false); }, true, 16, 16},
    };
    for (const Case& c : cases) {
        BMPSurface s;
        ASSERT_EQ(s.CreateFilled(0xFF102030u, 20, 12), 0);
        EXPECT_EQ(c.scale(s), c.ok) << c.name;
        EXPECT_EQ(s.Width(), c.width) << c.name;
        EXPECT_EQ(s.Height(), c.height) << c.name;
        EXPECT_FALSE(s.IsEmpty()) << c.name;
    }
    BMPSurface empty;
    EXPECT_FALSE(empty.ScaleToWidth(10, true));
    EXPECT_FALSE(empty.FitWithin(10, 10, true));
    EXPECT_FALSE(empty.MakeThumbnail(10, 10, 0, true));
}

TEST(BMPSurface, CopyFromAndSwapKeepTheOwner)
{
    auto* owner = reinterpret_cast<win::HWND>(0x1234);
    ImageSurface a(owner), b;
    Patterned(b, 4, 3);
    ASSERT_TRUE(a.CopyFrom(b));
    EXPECT_EQ(a.Pixel(3, 2), Pattern(3, 2)); // alpha copied too
    ImageSurface c;
    a.Swap(c);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.Owner(), owner);
    EXPECT_EQ(c.Pixel(1, 1), Pattern(1, 1));
}

TEST(MaskSurface, RowsBitsAndTheOutside)
{
    MaskSurface m;
    ASSERT_TRUE(m.Create(10, 3));
    EXPECT_EQ(m.Stride(), 4);
    m.Fill(false);
    m.GetRow(0)[0] = 0x40; // pixel 1 of the top row
    EXPECT_EQ(m.GetBit(1, 0), 1);
    EXPECT_EQ(m.GetBit(0, 0), 0);
    EXPECT_EQ(m.GetRowBit(m.GetRow(1), 3), 0);
    EXPECT_EQ(m.GetRowBit(m.GetRow(1), 10), 1);
    EXPECT_EQ(m.GetRowBit(m.GetRow(1), -1), 1);
    EXPECT_EQ(m.GetRow(3), nullptr);
    EXPECT_EQ(m.Bits() + 2 * 4, m.GetRow(0)); // bottom-up
    EXPECT_FALSE(m.LoadResource("NO_SUCH_MASK"));
}

// A 10 x 2 one-bit bitmap resource as the module carries it: info header, two colour entries,
// then the rows bottom-up, four bytes each. Top row: white, then black; bottom row: all white.
const unsigned char kMaskBitmap[] = {
    40, 0, 0, 0,   // biSize
    10, 0, 0, 0,   // biWidth
    2, 0, 0, 0,    // biHeight (bottom-up)
    1, 0, 1, 0,    // biPlanes, biBitCount
    0, 0, 0, 0,    // biCompression
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // sizes, resolutions, colours
    0, 0, 0, 0, 255, 255, 255, 0, // colour table: black, white
    0xFF, 0xC0, 0, 0,  // bottom row: pixels 0 to 9 white
    0x80, 0x00, 0, 0,  // top row: pixel 0 white, 1 to 9 black
};
WIN_RESOURCE(test_mask, win::RT_BITMAP, "B_TESTMASK", kMaskBitmap);

TEST(MaskSurface, ResourceBitsAreKeptInverted)
{
    // A black pixel of the resource is a set bit of the mask, a white one a clear bit.
    MaskSurface m;
    ASSERT_TRUE(m.LoadResource("B_TESTMASK"));
    EXPECT_EQ(m.Width(), 10);
    EXPECT_EQ(m.Height(), 2);
    const int top[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(m.GetBit(x, 0), top[x]) << x;
        EXPECT_EQ(m.GetBit(x, 1), 0) << x;
    }
}

TEST(ClipBlitRect, Cases)
{
    struct Case {
        int x, y, w, h;
        bool ok;
        int cx, cy, cw, ch, left, top;
    } cases[] = {
        {2, 3, 4, 4, true, 2, 3, 4, 4, 0, 0},
        {-3, -1, 5, 5, true, 0, 0, 2, 4, 3, 1},
        {8, 8, 5, 5, true, 8, 8, 2, 2, 0, 0},
        {10, 0, 2, 2, false, 0, 0, 0, 0, 0, 0},
        {-5, 0, 5, 2, false, 0, 0, 0, 0, 0, 0},
        {0, 0, 0x7FFFFFFF, 0x7FFFFFFF, true, 0, 0, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h, left = -1, top = -1;
        ASSERT_EQ(ClipBlitRect(x, y, w, h, 10, 10, left, top), c.ok) << c.x << "," << c.y;
        if (c.ok) {
            EXPECT_EQ((std::vector<int>{x, y, w, h, left, top}), (std::vector<int>{c.cx, c.cy, c.cw, c.ch, c.left, c.top}));
        }
    }
}
