// The row converter's kinds, the alpha stream, the BMP row size and format sniffing.

#include <QvImgZunt/codec/tests/CodecTestSupport.h>

#include <gtest/gtest.h>

#include <cstring>

using codectest::Bytes;

namespace {

std::vector<win::BYTE> Convert(const Bytes& src, int kind, int count, const Bytes& palette, int arg,
                               win::BYTE fill = 0x11)
{
    std::vector<win::BYTE> dst(static_cast<std::size_t>(count) * 4, fill);
    Bytes table = palette;
    table.resize(1024, 0);
    ImgConvertRow(dst.data(), src.data(), kind, count, IMG_FLAGS_32BPP, table.data(), arg);
    return dst;
}

struct KindCase {
    const char* name;
    int kind;
    Bytes src;
    int count;
    Bytes palette;
    int arg;
    Bytes want;
};

class ConvertKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ConvertKinds, GivesBlueGreenRedAlpha)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(Convert(c.src, c.kind, c.count, c.palette, c.arg), c.want);
}

const Bytes kBgrx = {1, 2, 3, 0, 10, 20, 30, 0, 40, 50, 60, 0};
const Bytes kRgb = {1, 2, 3, 10, 20, 30};

INSTANTIATE_TEST_SUITE_P(
    Table, ConvertKinds,
    ::testing::Values(
        KindCase{"grey", IMG_ROW_GREY8, {7, 200}, 2, {}, 0, {7, 7, 7, 255, 200, 200, 200, 255}},
        KindCase{"rgb", IMG_ROW_RGB24, {1, 2, 3}, 1, {}, 0, {3, 2, 1, 255}},
        KindCase{"bgr", IMG_ROW_BGR24, {1, 2, 3}, 1, {}, 0, {1, 2, 3, 255}},
        KindCase{"index8", IMG_ROW_INDEX8_BGRX, {2, 0}, 2, kBgrx, 0, {40, 50, 60, 255, 1, 2, 3, 255}},
        KindCase{"gifIndex", IMG_ROW_INDEX8_RGB, {1}, 1, kRgb, 0, {30, 20, 10, 255}},
        KindCase{"gifKeyed", IMG_ROW_INDEX8_RGB_KEY, {1, 0}, 2, kRgb, 1, {0x11, 0x11, 0x11, 0x11, 3, 2, 1, 255}},
        KindCase{"fill", IMG_ROW_FILL_RGB, {}, 2, {9, 9, 5, 6, 7}, 2, {5, 6, 7, 0, 5, 6, 7, 0}},
        KindCase{"bgrx32", IMG_ROW_BGRX32, {1, 2, 3, 99}, 1, {}, 0, {1, 2, 3, 255}},
        // 0x7C1F: red 31, green 0, blue 31.
        KindCase{"rgb555", IMG_ROW_RGB555, {0x1F, 0x7C}, 1, {}, 0, {248, 0, 248, 255}},
        KindCase{"index4", IMG_ROW_INDEX4_BGRX, {0x21}, 2, kBgrx, 0, {40, 50, 60, 255, 10, 20, 30, 255}},
        KindCase{"index1", IMG_ROW_INDEX1_BGRX, {0x80}, 2, kBgrx, 0, {10, 20, 30, 255, 1, 2, 3, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlphaCase {
    const char* name;
    int width;
    int height;
    Bytes stream;
    Bytes wantAlpha;
};

class AlphaStream : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaStream, WritesOnlyAlphaBytes)
{
    const AlphaCase& c = GetParam();
    std::vector<win::BYTE> px(static_cast<std::size_t>(c.width) * c.height * 4, 0x77);
    ImgApplyAlpha(px.data(), c.width, c.height, c.width * 4, c.stream.data(), 0, c.stream.size());
    Bytes alpha;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        EXPECT_EQ(px[i], 0x77);
        alpha.push_back(px[i + 3]);
    }
    EXPECT_EQ(alpha, c.wantAlpha);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlphaStream,
    ::testing::Values(AlphaCase{"runsAndSingles", 5, 1, {0, 3, 128, 255, 1}, {0, 0, 0, 128, 255}},
                      // A run reaching past the row's end is dropped, not carried into the next row.
                      AlphaCase{"runStopsAtRowEnd", 2, 2, {255, 5, 9, 10}, {255, 255, 9, 10}},
                      AlphaCase{"endsEarly", 3, 1, {5}, {5, 0x77, 0x77}},
                      AlphaCase{"runWithoutLength", 2, 1, {0}, {0x77, 0x77}},
                      AlphaCase{"zeroLengthRun", 2, 1, {0, 0, 3, 4}, {3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImgRowBytes, RoundsUpToFourBytes)
{
    const struct {
        int width, bits, want;
    } cases[] = {{3, 24, 12}, {1, 1, 4}, {33, 1, 8}, {3, 4, 4}, {9, 4, 8}, {5, 8, 8}, {3, 16, 8}, {3, 32, 12},
                 {3, 2, 0}, {-1, 8, 0}, {0x7FFFFFFF, 32, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ImgRowBytes(c.width, c.bits), c.want) << c.width << "x" << c.bits;
}

TEST(ImgDetectType, RecognisesEachKindInOrder)
{
    const auto sniff = [](Bytes data, const char* want, int wantSub, int wantError) {
        data.resize(std::max<std::size_t>(data.size(), 16), 0);
        int sub = -1, error = -1;
        const char* got = ImgDetectType(data.data(), data.size(), &sub, &error);
        EXPECT_EQ(error, wantError);
        if (!want) {
            EXPECT_EQ(got, nullptr);
            return;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, want);
        EXPECT_EQ(sub, wantSub);
    };
    Bytes bmp(34, 0);
    bmp[0] = 'B', bmp[1] = 'M', bmp[30] = 2;
    Bytes bitfields = bmp;
    bitfields[30] = 3;
    Bytes emf(44, 0);
    std::memcpy(&emf[41], "EMF", 3);
    sniff({0xFF, 0xD8}, "jpg", 0, 0);
    sniff(bmp, "bmp", 2, 0);
    sniff(bitfields, nullptr, 0, 1);
    sniff({'G', 'I', 'F', '8', '7', 'a'}, "gif", 0, 0);
    sniff({'G', 'I', 'F', '8', '9', 'a'}, "gif", 1, 0);
    sniff(emf, "emf", 0, 0);
    sniff({}, nullptr, 0, 1);
    // Too short for the compression field: not a BMP.
    int sub = 0, error = 0;
    const Bytes shortBmp = {'B', 'M', 0, 0};
    EXPECT_EQ(ImgDetectType(shortBmp.data(), shortBmp.size(), &sub, &error), nullptr);
    EXPECT_EQ(error, 1);
}

TEST(ImgDetectFileType, ReadsTheFileHeadOrSaysItCannotOpen)
{
    codectest::TempDir dir;
    codectest::WriteFile(dir.Path("a.gif"), {'G', 'I', 'F', '8', '9', 'a'});
    int sub = -1, error = -1;
    EXPECT_STREQ(ImgDetectFileType(dir.Path("a.gif").c_str(), &sub, &error), "gif");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ImgDetectFileType(dir.Path("missing").c_str(), &sub, &error), nullptr);
    EXPECT_EQ(error, 2);
}

} // namespace
