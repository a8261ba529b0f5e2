#include <QvImgZunt/imaging/ImageBlend.h>
#include <QvImgZunt/imaging/ImageSurface.h>

#include <gtest/gtest.h>

using win::DWORD;

namespace {

struct Pair {
    ImageSurface dst;
    ImageSurface src;
    Pair(DWORD d, DWORD s, int w = 4, int h = 4)
    {
        EXPECT_EQ(dst.CreateFilled(d, w, h), 0);
        EXPECT_EQ(src.CreateFilled(s, w, h), 0);
    }
    bool Blend(int mode, DWORD p) { return BlendBlt(dst.DC(), 0, 0, 4, 4, src.DC(), 0, 0, mode, p); }
};

} // namespace

TEST(BlendBlt, ModeRules)
{
    struct Case {
        const char* name;
        DWORD dst, src;
        int mode;
        DWORD parameter;
        DWORD out;
    } cases[] = {
        {"copy keeps alpha", 0xFF000000u, 0x12345678u, 0, 0, 0x12345678u},
        {"transparent source", 0xFF102030u, 0x00FFFFFFu, 1, 255, 0xFF102030u},
        {"half over black", 0xFF000000u, 0x80FFFFFFu, 1, 255, 0xFF7F7F7Fu},
        {"opaque source", 0x00000000u, 0xFF405060u, 1, 255, 0xFF405060u},
        {"global 255 is source alpha", 0xFF000000u, 0x80FFFFFFu, 2, 255, 0xFF7F7F7Fu},
        // k = 255 x 128: 0 + floor(32640 x 200 / 65536) = 99; toward a darker source the floor goes down.
        {"global alpha", 0xFF00C800u, 0xFFC80000u, 2, 128, 0xFF636400u},
        {"global alpha zero", 0xFF00C800u, 0xFFC80000u, 2, 0, 0xFF00C800u},
        // The source times the tint colour, mixed in by k = a x tint alpha / 65536: white at full
        // strength over black gives the source nearly unchanged, 255 x 255 x 65025 / 2^24 = 252.
        {"tint white over black", 0xFF000000u, 0xFFFF2A3Bu, 3, 0xFFFFFFFFu, 0xFFFC293Au},
        // Red tint of half strength (k = 255 x 128) over grey 100: red 100 + (200 - 100) x 32640
        // / 65536 = 149 (149.8 floored); green and blue fall toward 0: 100 - 100 x 0.498 = 50.
        {"tint half red over grey", 0xFF646464u, 0xFFC8C8C8u, 3, 0x80FF0000u, 0xFF953232u},
        {"tint transparent", 0xFF102030u, 0x00FFFFFFu, 3, 0xFFFFFFFFu, 0xFF102030u},
        {"silhouette", 0xFF000000u, 0x01000000u, 4, 0xFFABCDEFu, 0xFFABCDEFu},
        {"silhouette transparent", 0xFF000000u, 0x00FFFFFFu, 4, 0xFFABCDEFu, 0xFF000000u},
        {"unknown mode", 0xFF000000u, 0xFFFFFFFFu, 9, 0, 0xFF000000u},
    };
    for (const Case& c : cases) {
        Pair p(c.dst, c.src);
        ASSERT_TRUE(p.Blend(c.mode, c.parameter)) << c.name;
        EXPECT_EQ(p.dst.Pixel(2, 1), c.out) << c.name;
    }
}

TEST(BlendBlt, ClipsLeftAndTopAndTakesTheMatchingSource)
{
    ImageSurface dst, src;
    ASSERT_EQ(dst.CreateFilled(0xFF000000u, 4, 4), 0);
    ASSERT_TRUE(src.Create(nullptr, 4, 4, 0));
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            src.SetPixel(x, y, 0xFF000000u | static_cast<DWORD>(y * 16 + x));
    ASSERT_TRUE(BlendBlt(dst.DC(), -1, -2, 3, 3, src.DC(), 0, 0, 1, 255));
    EXPECT_EQ(dst.Pixel(0, 0), 0xFF000000u | (2 * 16 + 1));
    EXPECT_EQ(dst.Pixel(1, 0), 0xFF000000u | (2 * 16 + 2));
    EXPECT_EQ(dst.Pixel(2, 0), 0xFF000000u);
    EXPECT_EQ(dst.Pixel(0, 1), 0xFF000000u);
    EXPECT_FALSE(BlendBlt(dst.DC(), 4, 0, 3, 3, src.DC(), 0, 0, 1, 255));
    EXPECT_FALSE(BlendBlt(nullptr, 0, 0, 3, 3, src.DC(), 0, 0, 1, 255));
    // A source rectangle reaching out of the source is cut, not read beyond it.
    EXPECT_TRUE(BlendBlt(dst.DC(), 0, 0, 4, 4, src.DC(), 3, 3, 0, 0));
    EXPECT_EQ(dst.Pixel(0, 0), 0xFF000000u | (3 * 16 + 3));
}

TEST(FillRectBlend, OpaqueTranslucentAndInvisible)
{
    ImageSurface s;
    ASSERT_EQ(s.CreateFilled(0xFF000000u, 4, 4), 0);
    EXPECT_TRUE(FillRectBlend(s.DC(), 1, 1, 2, 2, 1, 0x00FFFFFFu));
    EXPECT_EQ(s.Pixel(1, 1), 0xFF000000u);
    EXPECT_TRUE(FillRectBlend(s.DC(), -1, -1, 2, 2, 1, 0xC0FFFFFFu));
    EXPECT_EQ(s.Pixel(0, 0), 0xFFBFBFBFu);
    EXPECT_EQ(s.Pixel(1, 1), 0xFF000000u);
    EXPECT_TRUE(FillRectBlend(s.DC(), 3, 3, 9, 9, 0, 0x11223344u));
    EXPECT_EQ(s.Pixel(3, 3), 0x11223344u);
    EXPECT_FALSE(FillRectBlend(s.DC(), 4, 0, 2, 2, 0, 0));
}
