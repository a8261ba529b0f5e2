// The BMP decoder: hand-built files for the rules and the damaged headers, and ImageMagick's
// reading of files of every kind it can write.

#include <QvImgZunt/codec/tests/CodecTestSupport.h>

#include <gtest/gtest.h>

using codectest::Bytes;
using codectest::Picture;

namespace {

void Put16(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A file image: 14-byte file header, 40-byte information header, palette (4 bytes an entry),
// then the pixel data.
Bytes MakeBmp(int width, int height, int bits, int compression, const Bytes& palette, const Bytes& data)
{
    Bytes b(54, 0);
    b[0] = 'B', b[1] = 'M';                                  // signature
    Put32(b, 2, static_cast<std::uint32_t>(54 + palette.size() + data.size())); // file size
    Put32(b, 10, static_cast<std::uint32_t>(54 + palette.size()));            // pixel data offset
    Put32(b, 14, 40);                                        // information header size
    Put32(b, 18, static_cast<std::uint32_t>(width));         // width
    Put32(b, 22, static_cast<std::uint32_t>(height));        // height (positive: bottom-up)
    Put16(b, 26, 1);                                         // planes
    Put16(b, 28, static_cast<unsigned>(bits));               // bits per pixel
    Put32(b, 30, static_cast<std::uint32_t>(compression));   // 0 none, 1 RLE8, 2 RLE4
    Put32(b, 46, static_cast<std::uint32_t>(palette.size() / 4)); // colours used
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Palette entries are blue, green, red, reserved: index 0 black-ish, 1 red, 2 green, 3 blue.
const Bytes kPalette = {1, 1, 1, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
constexpr std::uint32_t kC0 = 0xFF010101, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

std::vector<std::uint32_t> Row(const Picture& p, int y)
{
    return {p.pixels.begin() + static_cast<long>(y) * p.width, p.pixels.begin() + static_cast<long>(y + 1) * p.width};
}

TEST(BmpDecode, Uncompressed24BitRowsArePaddedAndStoredBottomUp)
{
    // 3 x 2: each stored row is 9 bytes of pixels and 3 of padding.
    const Bytes data = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0xEE, 0xEE, 0xEE,  // stored row 0 = bottom
                        1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE};       // stored row 1 = top
    const Picture p = codectest::DecodeBmp(MakeBmp(3, 2, 24, 0, {}, data));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(Row(p, 1), (std::vector<std::uint32_t>{kRed, kGreen, kBlue}));
    EXPECT_EQ(Row(p, 0), (std::vector<std::uint32_t>{0xFF030201, 0xFF060504, 0xFF090807}));
}

TEST(BmpDecode, RunLength4AbsoluteRunsTakeTheirBytesAndPadding)
{
    // Row 0: absolute 3 pixels (2 bytes, no padding), end of line. Row 1: absolute 5 pixels
    // (3 bytes and a padding byte), end of bitmap.
    const Bytes data = {0, 3, 0x12, 0x30, 0, 0, 0, 5, 0x32, 0x10, 0x20, 0xFF, 0, 1};
    const Picture p = codectest::DecodeBmp(MakeBmp(5, 2, 4, 2, kPalette, data));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(Row(p, 1), (std::vector<std::uint32_t>{kRed, kGreen, kBlue, kC0, kC0}));
    EXPECT_EQ(Row(p, 0), (std::vector<std::uint32_t>{kBlue, kGreen, kRed, kC0, kGreen}));
}

TEST(BmpDecode, RunLength8EndOfBitmapLeavesLaterRowsInTheFirstColour)
{
    const Bytes data = {2, 1, 1, 3, 0, 1};  // run of two 1s, one 3, end of bitmap
    const Picture p = codectest::DecodeBmp(MakeBmp(3, 4, 8, 1, kPalette, data));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(Row(p, 3), (std::vector<std::uint32_t>{kRed, kRed, kBlue}));
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(Row(p, y), (std::vector<std::uint32_t>(3, kC0))) << y;
}

TEST(BmpDecode, RunLengthDeltasAndRunsStayInsideTheRow)
{
    const Bytes data = {
        0, 2, 1, 0,   // delta: x + 1
        9, 2,         // run of nine 2s: only the two pixels left in the row are written
        0, 2, 200, 1, // delta: x + 200 (held at the width), next row
        1, 3,         // on row 1, x is at the width: nothing written
        0, 0,         // end of line
        0, 2, 0, 250, // delta far below the picture: the rest is index 0
        3, 1};
    const Picture p = codectest::DecodeBmp(MakeBmp(3, 3, 8, 1, kPalette, data));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(Row(p, 2), (std::vector<std::uint32_t>{kC0, kGreen, kGreen}));
    EXPECT_EQ(Row(p, 1), (std::vector<std::uint32_t>(3, kC0)));
    EXPECT_EQ(Row(p, 0), (std::vector<std::uint32_t>(3, kC0)));
}

TEST(BmpDecode, IndexesBeyondThePaletteGiveBlack)
{
    // Two palette entries; the 8-bit row names entries 1, 7 and 255.
    const Bytes palette = {0, 0, 0, 0, 0, 0, 255, 0};
    const Picture p = codectest::DecodeBmp(MakeBmp(3, 1, 8, 0, palette, {1, 7, 255, 0}));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(Row(p, 0), (std::vector<std::uint32_t>{kRed, 0xFF000000, 0xFF000000}));
}

TEST(BmpDecode, RefusesDamagedHeaders)
{
    const Bytes good = MakeBmp(2, 2, 24, 0, {}, Bytes(16, 0));
    ASSERT_TRUE(codectest::DecodeBmp(good).ok);
    const struct {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {"fileSizeBeyondData", 2, 1000},  {"fileSizeBelowHeaders", 2, 53}, {"widthZero", 18, 0},
        {"widthAboveCap", 18, 16385},     {"heightNegative", 22, 0xFFFFFFFE}, {"heightAboveCap", 22, 100000},
        {"rowsBeyondData", 22, 3},        {"bitsTwo", 28, 2},               {"bitFields", 30, 3},
        {"rle8With24Bits", 30, 1},        {"infoSizeShort", 14, 12},        {"dataOffsetBeyondFile", 10, 71},
        {"infoSizeHuge", 14, 0xFFFFFFF0},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        if (c.at == 28)
            Put16(bad, c.at, c.value);
        else
            Put32(bad, c.at, c.value);
        EXPECT_FALSE(codectest::DecodeBmp(bad).ok) << c.name;
    }
    EXPECT_FALSE(codectest::DecodeBmp(Bytes(good.begin(), good.begin() + 40)).ok);
}

TEST(BmpDecode, Uncompressed16BitRowsAre555)
{
    // ImageMagick writes 16 bits only with bit fields, so this kind is built here: 2 x 1, each
    // pixel little-endian with blue in bits 0-4, green 5-9, red 10-14; the row padded to 4 bytes.
    const Bytes data = {0x1F, 0x00,  // blue 31
                        0xE0, 0x7F}; // red 31, green 31
    const Picture p = codectest::DecodeBmp(MakeBmp(2, 1, 16, 0, {}, data));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(Row(p, 0), (std::vector<std::uint32_t>{0xFF0000F8, 0xFFF8F800}));
}

// Each kind is written by ImageMagick from the same picture and read back by ImageMagick as the
// reference. 
struct MagickCase {
    const char* name;
    const char* options;
    int tolerance;
};

class BmpAgainstMagick : public ::testing::TestWithParam<MagickCase> {};

TEST_P(BmpAgainstMagick, DecodesLikeImageMagick)
{
    const MagickCase& c = GetParam();
    codectest::TempDir dir;
    const std::string src = dir.Path("src.png"), bmp = dir.Path("pic.bmp"), ref = dir.Path("ref.rgba");
    ASSERT_TRUE(codectest::Run(std::string(CODEC_TEST_CONVERT) + " -seed 3 -size 37x19 plasma:fractal " + src));
    ASSERT_TRUE(codectest::Run(std::string(CODEC_TEST_CONVERT) + " " + src + " " + c.options + " BMP3:" + bmp));
    ASSERT_TRUE(codectest::Run(std::string(CODEC_TEST_CONVERT) + " " + bmp + " -depth 8 rgba:" + ref));
    const Bytes file = codectest::ReadFile(bmp);
    Picture want = codectest::ReadRgba(ref, 37, 19);
    for (auto& px : want.pixels)
        px |= 0xFF000000u; // BMP has no alpha for the control: every pixel is opaque
    EXPECT_LE(codectest::MaxDifference(codectest::DecodeBmp(file), want), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpAgainstMagick,
    ::testing::Values(MagickCase{"bits1", "-type Bilevel", 0},
                      MagickCase{"bits4", "-colors 16 -type Palette -compress None", 0},
                      MagickCase{"bits8", "-colors 200 -type Palette -compress None", 0},
                      MagickCase{"rle8", "-colors 200 -type Palette -compress RLE", 0},
                      MagickCase{"bits24", "-type TrueColor", 0},
                      MagickCase{"bits32", "-alpha set -define bmp3:alpha=true", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
