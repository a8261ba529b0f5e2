// The JPEG reader and writer against libjpeg's own cjpeg and djpeg, the APP15 alpha marker, and
// damaged data.

#include <QvImgZunt/codec/ImgLimits.h>
#include <QvImgZunt/codec/tests/CodecTestSupport.h>

#include <tests/support/HostileJpeg.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

using codectest::Bytes;
using codectest::Picture;

namespace {

const std::string kConvert = CODEC_TEST_CONVERT;
const std::string kCjpeg = CODEC_TEST_CJPEG;
const std::string kDjpeg = CODEC_TEST_DJPEG;

class JpegCodec : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(codectest::Run(kConvert + " -seed 5 -size 41x27 plasma:fractal " + Path("src.ppm")));
    }
    std::string Path(const char* name) const { return m_dir.Path(name); }
    // Compresses src.ppm with cjpeg and returns the file's path.
    std::string Compress(const std::string& options, const char* name)
    {
        EXPECT_TRUE(codectest::Run(kCjpeg + " " + options + " -outfile " + Path(name) + " " + Path("src.ppm")));
        return Path(name);
    }
    Picture Reference(const std::string& jpeg)
    {
        EXPECT_TRUE(codectest::Run(kDjpeg + " -pnm -outfile " + Path("ref.pnm") + " " + jpeg));
        return codectest::ReadPnm(Path("ref.pnm"));
    }

    codectest::TempDir m_dir;
};

TEST_F(JpegCodec, DecodesLikeDjpeg)
{
    const struct {
        const char* options;
        const char* name;
    } cases[] = {{"-quality 90", "rgb.jpg"},
                 {"-grayscale", "grey.jpg"},
                 {"-progressive", "progressive.jpg"},
                 {"-restart 1 -sample 1x1", "restart.jpg"},
                 {"-rgb", "plainrgb.jpg"}};
    for (const auto& c : cases) {
        const std::string jpeg = Compress(c.options, c.name);
        const Picture got = codectest::DecodeJpeg(codectest::ReadFile(jpeg));
        EXPECT_EQ(codectest::MaxDifference(got, Reference(jpeg)), 0) << c.name;
    }
}

TEST_F(JpegCodec, GreyPicturesGiveEqualChannelsAndFilesDecodeAsMemory)
{
    const std::string jpeg = Compress("-grayscale", "grey.jpg");
    int w = 0, h = 0, s = 0;
    win::BYTE* pixels = JpegLoadFile(jpeg.c_str(), &w, &h, &s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow, nullptr);
    const Picture fromFile = codectest::TakePixels(pixels, w, h, s);
    ASSERT_TRUE(fromFile.ok);
    EXPECT_EQ(codectest::MaxDifference(fromFile, codectest::DecodeJpeg(codectest::ReadFile(jpeg))), 0);
    for (const std::uint32_t px : fromFile.pixels) {
        EXPECT_EQ(px >> 24, 0xFFu);
        EXPECT_EQ(px & 0xFF, (px >> 8) & 0xFF);
        EXPECT_EQ(px & 0xFF, (px >> 16) & 0xFF);
    }
}

// Reduced decoding is libjpeg's DCT scaling, as djpeg -scale gives it; a wanted size that no
// reduction covers decodes the whole picture.
TEST_F(JpegCodec, DecodesReducedToTheSmallestSizeThatCovers)
{
    const std::string jpeg = Compress("-quality 90", "rgb.jpg");
    const struct {
        int min_width, min_height;
        const char* scale;
        int width, height;
    } cases[] = {{5, 3, "1/8", 6, 4}, {6, 4, "1/8", 6, 4}, {7, 4, "1/4", 11, 7}, {15, 10, "3/8", 16, 11},
                 {11, 14, "1/2", 21, 14}, {21, 15, "5/8", 26, 17}, {36, 24, "7/8", 36, 24},
                 {37, 27, "1/1", 41, 27}, {0, 0, "1/1", 41, 27}};
    for (const auto& c : cases) {
        int w = 0, h = 0, s = 0;
        win::BYTE* pixels = JpegLoadFileAtLeast(jpeg.c_str(), c.min_width, c.min_height, &w, &h, &s, IMG_FLAGS_32BPP,
                                                ImgAllocPixels, ImgConvertRow, nullptr);
        const Picture got = codectest::TakePixels(pixels, w, h, s);
        ASSERT_TRUE(got.ok) << c.scale;
        EXPECT_EQ(w, c.width) << c.scale;
        EXPECT_EQ(h, c.height) << c.scale;
        ASSERT_TRUE(codectest::Run(kDjpeg + " -scale " + c.scale + " -pnm -outfile " + Path("scaled.pnm") + " " + jpeg));
        EXPECT_EQ(codectest::MaxDifference(got, codectest::ReadPnm(Path("scaled.pnm"))), 0) << c.scale;
    }
}

TEST_F(JpegCodec, CmykPicturesAreTurnedIntoRgb)
{
    // ImageMagick writes CMYK JPEGs with the Adobe marker (inverted values) and reads them back
    // to RGB without colour profiles by the same ink formula.
    ASSERT_TRUE(codectest::Run(kConvert + " " + Path("src.ppm") + " -colorspace CMYK -quality 95 " + Path("cmyk.jpg")));
    ASSERT_TRUE(codectest::Run(kConvert + " " + Path("cmyk.jpg") + " -colorspace sRGB " + Path("ref.ppm")));
    const Picture got = codectest::DecodeJpeg(codectest::ReadFile(Path("cmyk.jpg")));
    EXPECT_LE(codectest::MaxDifference(got, codectest::ReadPnm(Path("ref.ppm"))), 2);
}

// The alpha marker: "VRN2ALPA", the stream's length (16-bit little-endian), the stream.
Bytes AlphaMarker(const Bytes& stream, std::size_t statedLength)
{
    const std::uint8_t head[] = {'V', 'R', 'N', '2', 'A', 'L', 'P', 'A', static_cast<std::uint8_t>(statedLength & 0xFF),
                                 static_cast<std::uint8_t>(statedLength >> 8)};
    Bytes m(sizeof head + stream.size());
    std::copy(std::begin(head), std::end(head), m.begin());
    std::copy(stream.begin(), stream.end(), m.begin() + sizeof head);
    return m;
}

Bytes SaveWithMarker(const std::string& path, int width, const Bytes& marker, int number)
{
    std::vector<win::BYTE> rows(static_cast<std::size_t>(width) * 3, 128);
    EXPECT_TRUE(JpegSaveFile(path.c_str(), 90, rows.data(), width, 1, width * 3, 3, marker.data(), marker.size(), number));
    return codectest::ReadFile(path);
}

std::vector<int> Alphas(const Picture& p)
{
    std::vector<int> a;
    for (const std::uint32_t px : p.pixels)
        a.push_back(static_cast<int>(px >> 24));
    return a;
}

TEST_F(JpegCodec, AlphaMarkerAppliesItsStream)
{
    const Bytes stream = {0, 3, 128, 255, 1};
    const Bytes file = SaveWithMarker(Path("a.jpg"), 5, AlphaMarker(stream, stream.size()), 15);
    EXPECT_EQ(Alphas(codectest::DecodeJpeg(file)), (std::vector<int>{0, 0, 0, 128, 255}));
    // Without an alpha callback the pixels stay opaque.
    EXPECT_EQ(Alphas(codectest::DecodeJpeg(file, false)), (std::vector<int>(5, 255)));
    // A stated length beyond the marker's data is held to the data.
    const Bytes longer = SaveWithMarker(Path("b.jpg"), 5, AlphaMarker({7, 8}, 900), 15);
    EXPECT_EQ(Alphas(codectest::DecodeJpeg(longer)), (std::vector<int>{7, 8, 255, 255, 255}));
    // The marker counts only as APP15.
    const Bytes app14 = SaveWithMarker(Path("c.jpg"), 5, AlphaMarker(stream, stream.size()), 14);
    EXPECT_EQ(Alphas(codectest::DecodeJpeg(app14)), (std::vector<int>(5, 255)));
}

TEST_F(JpegCodec, SaveTakesBlueGreenRedFromFourByteRows)
{
    std::vector<win::BYTE> rows;
    for (int i = 0; i < 16 * 16; ++i)
        rows.insert(rows.end(), {10, 20, 30, 40});
    ASSERT_TRUE(JpegSaveFile(Path("out.jpg").c_str(), 100, rows.data(), 16, 16, 64, 4, nullptr, 0, 0));
    const Picture ref = Reference(Path("out.jpg"));
    ASSERT_TRUE(ref.ok);
    const std::uint32_t px = ref.At(8, 8);
    EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), 30, 1);
    EXPECT_NEAR(static_cast<int>((px >> 8) & 0xFF), 20, 1);
    EXPECT_NEAR(static_cast<int>(px & 0xFF), 10, 1);
}

// In memory the JPEG is the file's, byte for byte; with a limit it is given up once it has passed
// the limit, and a limit it meets changes nothing.
TEST_F(JpegCodec, MemoryEncodingIsTheFilesAndStopsPastItsLimit)
{
    constexpr int kSide = 256;
    std::vector<win::BYTE> rows;
    std::uint32_t state = 1;
    for (int i = 0; i < kSide * kSide * 3; ++i)
        rows.push_back(static_cast<win::BYTE>((state = state * 1103515245u + 12345u) >> 24));
    ASSERT_TRUE(JpegSaveFile(Path("noise.jpg").c_str(), 95, rows.data(), kSide, kSide, kSide * 3, 3, nullptr, 0, 0));
    const Bytes file = codectest::ReadFile(Path("noise.jpg"));
    ASSERT_GT(file.size(), 2 * imgcodec::kJpegOutputChunkBytes) << "the output grows past its first room";
    std::vector<win::BYTE> out;
    ASSERT_TRUE(JpegEncodeMemory(out, 95, rows.data(), kSide, kSide, kSide * 3, 3));
    EXPECT_EQ(Bytes(out.begin(), out.end()), file);
    struct Case {
        std::size_t limit;
        bool encoded;
    } cases[] = {{file.size(), true}, {file.size() + 1, true}, {file.size() / 2, false}, {1000, false}, {0, false}};
    for (const Case& c : cases) {
        bool over = !c.encoded;
        EXPECT_EQ(JpegEncodeMemoryWithin(out, c.limit, &over, 95, rows.data(), kSide, kSide, kSide * 3, 3) != 0, c.encoded)
            << c.limit;
        EXPECT_EQ(over, !c.encoded) << c.limit;
        EXPECT_EQ(Bytes(out.begin(), out.end()), c.encoded ? file : Bytes()) << c.limit;
    }
    bool over = true;
    EXPECT_FALSE(JpegEncodeMemoryWithin(out, 0, &over, 95, nullptr, kSide, kSide, kSide * 3, 3));
    EXPECT_FALSE(over) << "a refused call is no JPEG past its limit";
}

TEST_F(JpegCodec, SaveRefusesBadArgumentsAndPaths)
{
    std::vector<win::BYTE> rows(64 * 4, 0);
    EXPECT_FALSE(JpegSaveFile(Path("no/such/dir/x.jpg").c_str(), 80, rows.data(), 8, 8, 32, 4, nullptr, 0, 0));
    EXPECT_FALSE(JpegSaveFile(Path("x.jpg").c_str(), 80, rows.data(), 8, 8, 32, 2, nullptr, 0, 0));
    EXPECT_FALSE(JpegSaveFile(Path("x.jpg").c_str(), 80, rows.data(), 8, 8, 16, 4, nullptr, 0, 0));
    EXPECT_FALSE(JpegSaveFile(Path("x.jpg").c_str(), 80, nullptr, 8, 8, 32, 4, nullptr, 0, 0));
    EXPECT_FALSE(JpegSaveFile(Path("x.jpg").c_str(), 80, rows.data(), 8, 8, 32, 4, rows.data(), 8, 16));
}

TEST_F(JpegCodec, DamagedDataFails)
{
    const Bytes good = codectest::ReadFile(Compress("", "good.jpg"));
    // Cut inside the entropy-coded data: what the library would give past the cut is grey it made
    // up, so the picture is unreadable; cut in the first scan of a progressive one, the same.
    EXPECT_FALSE(codectest::DecodeJpeg(Bytes(good.begin(), good.end() - 64)).ok);
    const Bytes progressive = codectest::ReadFile(Compress("-progressive", "cut.jpg"));
    EXPECT_FALSE(codectest::DecodeJpeg(Bytes(progressive.begin(), progressive.begin() + 400)).ok);
    EXPECT_FALSE(codectest::DecodeJpeg({0xFF, 0xD8}).ok);
    EXPECT_FALSE(codectest::DecodeJpeg({0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 0, 0}).ok);
    Bytes noise = good;
    for (std::size_t i = 2; i < 200 && i < noise.size(); ++i)
        noise[i] = static_cast<std::uint8_t>(i * 37);
    EXPECT_FALSE(codectest::DecodeJpeg(noise).ok);
    // A frame header claiming a width above the cap is refused before anything is allocated.
    Bytes wide = good;
    for (std::size_t i = 2; i + 9 < wide.size(); ++i)
        if (wide[i] == 0xFF && wide[i + 1] == 0xC0) {
            wide[i + 7] = 0x50, wide[i + 8] = 0x00; // width 20480
            break;
        }
    EXPECT_FALSE(codectest::DecodeJpeg(wide).ok);
    int w = 0, h = 0, s = 0;
    EXPECT_EQ(JpegLoadFile(Path("missing.jpg").c_str(), &w, &h, &s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow,
                           nullptr),
              nullptr);
}

// A progressive JPEG whose last scan repeats, as a page may hand the editor one: a repeat asking
// again for bits already read fails at once, and any file past the scan limit fails there, however
// long it goes on; an honest progression, and a few repeats that ask for nothing twice, decode.
TEST(JpegScans, RepeatedScansFailFast)
{
    using testsupport::ScanScript;
    const struct {
        const char* name;
        ScanScript script;
        int repeats;
        bool ok;
    } cases[] = {
        {"libjpeg's progression", ScanScript::Refining, 0, true},
        {"full-precision scans", ScanScript::FullPrecision, 0, true},
        {"a hundred repeats of a full-precision scan", ScanScript::FullPrecision, 100, true},
        {"one repeat of a refining scan", ScanScript::Refining, 1, false},
        {"20000 repeats of a refining scan", ScanScript::Refining, 20000, false},
        {"20000 repeats of a full-precision scan", ScanScript::FullPrecision, 20000, false},
    };
    for (const auto& c : cases) {
        const Bytes jpeg = testsupport::RepeatedScanJpeg(128, 96, c.script, c.repeats);
        const auto start = std::chrono::steady_clock::now();
        const Picture got = codectest::DecodeJpeg(jpeg);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
        EXPECT_EQ(got.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(got.width, 128) << c.name;
        }
    }
}

} // namespace
