#include <QvImgZunt/imaging/ImageFilters.h>
#include <QvImgZunt/imaging/ImageSurface.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using win::DWORD;

namespace {

DWORD Rgb(int r, int g, int b) { return 0xFF000000u | static_cast<DWORD>(r) << 16 | static_cast<DWORD>(g) << 8 | static_cast<DWORD>(b); }

void Noise(BMPSurface& s, int w, int h, unsigned seed)
{
    ASSERT_TRUE(s.Create(nullptr, w, h, 0));
    std::mt19937 gen(seed);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            s.SetPixel(x, y, static_cast<DWORD>(gen()));
}

// The kernel rule pixel by pixel, as plainly as it can be written.
DWORD ReferencePixel(const BMPSurface& src, const std::vector<std::vector<int>>& k, int x, int y)
{
    const int hh = static_cast<int>(k.size()) / 2, hw = static_cast<int>(k[0].size()) / 2;
    long long sw = 0, s[3] = {0, 0, 0};
    for (int ky = -std::min(hh, y); ky <= std::min(hh, src.Height() - 1 - y); ky++)
        for (int kx = -std::min(hw, x); kx <= std::min(hw, src.Width() - 1 - x); kx++) {
            const long long w = k[static_cast<std::size_t>(ky + hh)][static_cast<std::size_t>(kx + hw)];
            const DWORD p = src.Pixel(x + kx, y + ky);
            sw += w;
            for (int c = 0; c < 3; c++)
                s[c] += w * ((p >> (16 - 8 * c)) & 0xFF);
        }
    int v[3];
    for (int c = 0; c < 3; c++)
        v[c] = static_cast<int>(std::clamp<long long>(s[c] / sw, 0, 255));
    return Rgb(v[0], v[1], v[2]);
}

std::vector<const std::int32_t*> Rows(const std::vector<std::vector<std::int32_t>>& k)
{
    std::vector<const std::int32_t*> rows;
    for (const auto& r : k)
        rows.push_back(r.data());
    return rows;
}

} // namespace

TEST(ConvolveSurface, MatchesTheKernelRuleEverywhere)
{
    const std::vector<std::vector<std::int32_t>> kernels[] = {
        {{0, -32768, 0}, {-32768, 327680, -32768}, {0, -32768, 0}},
        {{1, 2, 3, 2, 1}, {0, 5, 9, 5, 0}, {-1, 0, 4, 0, -1}},
        {{65536, 65536, 65536, 65536, 65536, 65536, 65536}},
    };
    BMPSurface src, dst;
    Noise(src, 19, 13, 5);
    ASSERT_TRUE(dst.Create(nullptr, 19, 13, 0));
    for (const auto& k : kernels) {
        const auto rows = Rows(k);
        ASSERT_TRUE(ConvolveSurface(dst, src, static_cast<int>(k[0].size()), static_cast<int>(k.size()), rows.data()));
        std::vector<std::vector<int>> ki;
        for (const auto& r : k)
            ki.emplace_back(r.begin(), r.end());
        for (int y = 0; y < 13; y++)
            for (int x = 0; x < 19; x++)
                ASSERT_EQ(dst.Pixel(x, y), ReferencePixel(src, ki, x, y)) << x << "," << y;
    }
    const std::int32_t even[] = {1, 1};
    const std::int32_t* even_rows[] = {even};
    EXPECT_FALSE(ConvolveSurface(dst, src, 2, 1, even_rows));
}

TEST(BoxBlur, EqualsTheBoxKernel)
{
    BMPSurface src, fast, slow;
    Noise(src, 23, 11, 6);
    ASSERT_TRUE(fast.Create(nullptr, 23, 11, 0));
    ASSERT_TRUE(slow.Create(nullptr, 23, 11, 0));
    for (int n = 0; n <= 3; n++) {
        const std::vector<std::vector<std::int32_t>> k(static_cast<std::size_t>(2 * n + 1),
                                                       std::vector<std::int32_t>(static_cast<std::size_t>(2 * n + 1), 65536));
        const auto rows = Rows(k);
        ASSERT_TRUE(BoxBlur(fast, src, n));
        ASSERT_TRUE(ConvolveSurface(slow, src, 2 * n + 1, 2 * n + 1, rows.data()));
        for (int y = 0; y < 11; y++)
            for (int x = 0; x < 23; x++)
                ASSERT_EQ(fast.Pixel(x, y), slow.Pixel(x, y)) << n << ": " << x << "," << y;
    }
    EXPECT_FALSE(BoxBlur(fast, src, 4));
}

TEST(Filters, UniformPictureStaysUniformUnderEveryKernel)
{
    ImageSurface s;
    ASSERT_EQ(s.CreateFilled(Rgb(90, 140, 230), 9, 8), 0);
    SharpenSurface(s);
    GaussianBlurSurface(s, 1.0f);
    GaussianBlurSurface(s, 3.0f);
    ImageSurface d;
    ASSERT_TRUE(d.Create(nullptr, 9, 8, 0));
    ASSERT_TRUE(BoxBlur(d, s, 3));
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 9; x++)
            ASSERT_EQ(d.Pixel(x, y), Rgb(90, 140, 230));
}

// Radii past the largest kernel take the largest; no radius, or not a number, the single tap.
TEST(GaussianBlur, RadiusIsCutToTheKernelSides)
{
    BMPSurface src, want, got;
    Noise(src, 9, 8, 9);
    ASSERT_TRUE(want.Create(nullptr, 9, 8, 0));
    ASSERT_TRUE(got.Create(nullptr, 9, 8, 0));
    struct Case {
        float radius, same_as;
    } cases[] = {{1e30f, 3.0f}, {4.0f, 3.0f}, {-2.0f, 0.0f}, {std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(GaussianBlur(want, src, c.same_as));
        ASSERT_TRUE(GaussianBlur(got, src, c.radius)) << c.radius;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 9; x++)
                ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << c.radius << ": " << x << "," << y;
    }
}

TEST(Filters, PixelRules)
{
    struct Case {
        const char* name;
        DWORD in;
        DWORD out;
        void (*apply)(BMPSurface&);
    } cases[] = {
        {"grey", 0x12FF8040u, 0xFF000000u | 0x010101u * ((19595u * 255 + 38470u * 128 + 7471u * 64) >> 16),
         [](BMPSurface& s) { MakeGrey(s); }},
        {"sepia white", 0x40FFFFFFu, 0x40FFFFFEu, [](BMPSurface& s) { ApplyToneTable(s, SepiaToneTable, false); }},
        {"sepia black", 0x7F000000u, 0x7F000000u, [](BMPSurface& s) { ApplyToneTable(s, SepiaToneTable, true); }},
        {"red mix", 0x00C81E0Au, Rgb(200, 200, 200), [](BMPSurface& s) { ChannelMixGrey(s, s, 256, 0, 0); }},
    };
    for (const Case& c : cases) {
        ImageSurface s;
        ASSERT_EQ(s.CreateFilled(c.in, 2, 2), 0);
        c.apply(s);
        EXPECT_EQ(s.Pixel(1, 1), c.out) << c.name;
    }
    ImageSurface s;
    ASSERT_EQ(s.CreateFilled(0, 2, 2), 0);
    EXPECT_FALSE(ChannelMixGrey(s, s, 200, 57, 0));
}

TEST(Filters, ScreenAndOverlayBlends)
{
    ImageSurface p, g;
    ASSERT_EQ(p.CreateFilled(Rgb(100, 200, 0), 1, 1), 0);
    ASSERT_EQ(g.CreateFilled(Rgb(50, 255, 255), 1, 1), 0);
    ASSERT_TRUE(ScreenBlend(p, g, 0.8f));
    // t = 40, 204, 204: 40 + 100 x 215 / 256, 204 + 200 x 51 / 256 (255 at most), 204.
    EXPECT_EQ(p.Pixel(0, 0), Rgb(40 + (100 * 215 >> 8), std::min(255, 204 + (200 * 51 >> 8)), 204));
    ASSERT_EQ(p.CreateFilled(Rgb(64, 200, 128), 1, 1), 0);
    ASSERT_EQ(g.CreateFilled(Rgb(100, 100, 100), 1, 1), 0);
    ASSERT_TRUE(OverlayBlend(p, g));
    EXPECT_EQ(p.Pixel(0, 0), Rgb(64 * 100 >> 7, 100 + (155 * 72 >> 7), 100));
}

TEST(AutoLevels, KeepsFullRangesAndNearlyUniformPictures)
{
    ImageSurface s;
    ASSERT_EQ(s.CreateFilled(Rgb(0, 0, 0), 10, 10), 0);
    s.FillRect(0, 0, 10, 5, Rgb(255, 255, 255));
    s.SetPixel(3, 7, Rgb(100, 50, 200));
    AutoLevels(s);
    EXPECT_EQ(s.Pixel(3, 7), Rgb(100, 50, 200));

    ImageSurface u;
    ASSERT_EQ(u.CreateFilled(Rgb(120, 121, 122), 20, 20), 0);
    u.SetPixel(0, 0, Rgb(0, 0, 0));
    u.SetPixel(1, 0, Rgb(255, 255, 255));
    AutoLevels(u);
    EXPECT_EQ(u.Pixel(0, 0), Rgb(0, 0, 0));
    EXPECT_EQ(u.Pixel(5, 5), Rgb(120, 121, 122));
}

// The clip share is more than 0.5 % of the pixels, read exactly: 3 of 400 pixels (0.75 %) at
// level 0 keep level 0 as the lowest, while a reading that drops the fraction (whole percent)
// would move it up to level 10.
TEST(AutoLevels, ClipShareIsHalfAPercentReadExactly)
{
    ImageSurface s;
    ASSERT_EQ(s.CreateFilled(Rgb(10, 10, 10), 20, 20), 0);
    s.FillRect(0, 0, 20, 10, Rgb(255, 255, 255));
    for (int x = 0; x < 3; x++)
        s.SetPixel(x, 19, Rgb(0, 0, 0));
    AutoLevels(s);
    EXPECT_EQ(s.Pixel(0, 19), Rgb(0, 0, 0));
    EXPECT_EQ(s.Pixel(5, 19), Rgb(10, 10, 10));
    EXPECT_EQ(s.Pixel(5, 0), Rgb(255, 255, 255));

    // With lo = 10 and hi = 255, g = 10 levels are given up: level 10 becomes 0 and the others
    // are counted upward past the skip set.
    ImageSurface t;
    ASSERT_EQ(t.CreateFilled(Rgb(10, 10, 10), 20, 20), 0);
    t.FillRect(0, 0, 20, 10, Rgb(255, 255, 255));
    t.SetPixel(0, 19, Rgb(0, 0, 0));
    AutoLevels(t);
    EXPECT_EQ(t.Pixel(5, 19), Rgb(0, 0, 0));
    EXPECT_EQ(t.Pixel(5, 0), Rgb(255, 255, 255));
}

TEST(Mosaic, BlocksFromTheTopLeftWithNarrowEdges)
{
    ImageSurface s, d;
    Noise(s, 12, 12, 7);
    ASSERT_TRUE(d.Create(nullptr, 12, 12, 0));
    ASSERT_TRUE(ApplyMosaicBlocks(d, s, 5));
    const int starts[] = {0, 5, 10}, sizes[] = {5, 5, 2};
    for (int by = 0; by < 3; by++)
        for (int bx = 0; bx < 3; bx++) {
            unsigned sum[3] = {0, 0, 0};
            for (int y = starts[by]; y < starts[by] + sizes[by]; y++)
                for (int x = starts[bx]; x < starts[bx] + sizes[bx]; x++)
                    for (int c = 0; c < 3; c++)
                        sum[c] += (s.Pixel(x, y) >> (16 - 8 * c)) & 0xFF;
            const unsigned n = static_cast<unsigned>(sizes[by] * sizes[bx]);
            const DWORD want = Rgb(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n));
            for (int y = starts[by]; y < starts[by] + sizes[by]; y++)
                for (int x = starts[bx]; x < starts[bx] + sizes[bx]; x++)
                    ASSERT_EQ(d.Pixel(x, y), want) << bx << "," << by;
        }
    EXPECT_FALSE(ApplyMosaicBlocks(d, s, 0));
    // The in-place form says so too, and leaves the picture alone.
    const DWORD before = s.Pixel(3, 4);
    EXPECT_FALSE(ApplyMosaic(s, 0));
    EXPECT_FALSE(ApplyMosaic(s, -3));
    EXPECT_EQ(s.Pixel(3, 4), before);
    EXPECT_TRUE(ApplyMosaic(s, 5));
    EXPECT_EQ(s.Pixel(3, 4), d.Pixel(3, 4));
    ImageSurface empty;
    EXPECT_FALSE(SharpenSurface(empty));
}

TEST(Noise, OffsetsStayInRangeAndCoverIt)
{
    ImageSurface s;
    ASSERT_EQ(s.CreateFilled(Rgb(128, 128, 128), 64, 64), 0);
    AddNoiseInPlace(s, -5, 5);
    std::vector<int> seen(11, 0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const DWORD p = s.Pixel(x, y);
            const int e = static_cast<int>(p & 0xFF) - 128;
            ASSERT_GE(e, -5);
            ASSERT_LE(e, 5);
            ASSERT_EQ(p, Rgb(128 + e, 128 + e, 128 + e));
            seen[static_cast<std::size_t>(e + 5)]++;
        }
    for (int n : seen)
        EXPECT_GT(n, 250);
    EXPECT_TRUE(ContainsValue(3, std::vector<std::int32_t>{4, 5, 6}.data(), 6));
    EXPECT_FALSE(ContainsValue(0, nullptr, 6));
}

TEST(Filters, GrainAndGlowKeepTheSizeAndOpacity)
{
    ImageSurface s;
    Noise(s, 16, 9, 8);
    ApplyGrain(s, 60);
    SoftGlow(s, 0.8f);
    ASSERT_EQ(s.Width(), 16);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(s.Pixel(x, y) >> 24, 0xFFu);
}

// The fixed kernels take their own row loops; on pictures thinner than a kernel and of every
// size around it they must give what the kernel engine gives.
TEST(Filters, FixedKernelsEqualTheKernelEngine)
{
    const std::vector<std::vector<std::int32_t>> sharpen = {{0, -32768, 0}, {-32768, 327680, -32768}, {0, -32768, 0}};
    const std::vector<std::vector<std::int32_t>> bell = {{0, 1, 0}, {1, 4, 1}, {0, 1, 0}};
    struct Size {
        int w, h;
    } sizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {4, 9}, {8, 7}, {9, 3}, {33, 17}};
    unsigned seed = 20;
    for (const Size& size : sizes) {
        BMPSurface src, fast, slow;
        Noise(src, size.w, size.h, seed++);
        ASSERT_TRUE(fast.Create(nullptr, size.w, size.h, 0));
        ASSERT_TRUE(slow.Create(nullptr, size.w, size.h, 0));
        const auto same = [&](const char* name) {
            for (int y = 0; y < size.h; y++)
                for (int x = 0; x < size.w; x++)
                    ASSERT_EQ(fast.Pixel(x, y), slow.Pixel(x, y)) << name << " " << size.w << "x" << size.h << ": " << x << "," << y;
        };
        ASSERT_TRUE(Sharpen(fast, src));
        ASSERT_TRUE(ConvolveSurface(slow, src, 3, 3, Rows(sharpen).data()));
        same("sharpen");
        ASSERT_TRUE(GaussianBlur(fast, src, 1.0f));
        ASSERT_TRUE(ConvolveSurface(slow, src, 3, 3, Rows(bell).data()));
        same("bell");
        for (int n = 0; n <= 3; n++) {
            const std::vector<std::vector<std::int32_t>> box(static_cast<std::size_t>(2 * n + 1),
                                                             std::vector<std::int32_t>(static_cast<std::size_t>(2 * n + 1), 65536));
            ASSERT_TRUE(BoxBlur(fast, src, n));
            ASSERT_TRUE(ConvolveSurface(slow, src, 2 * n + 1, 2 * n + 1, Rows(box).data()));
            same("box");
        }
    }
}

TEST(Filters, ScreenBlendFollowsItsRuleOnEveryLane)
{
    ImageSurface picture, glow, original;
    Noise(glow, 13, 5, 40);
    Noise(original, 13, 5, 41);
    for (float strength : {0.0f, 0.37f, 0.8f, 1.0f, 1.5f}) {
        ASSERT_TRUE(picture.Create(nullptr, 13, 5, 0));
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 13; x++)
                picture.SetPixel(x, y, original.Pixel(x, y));
        ASSERT_TRUE(ScreenBlend(picture, glow, strength));
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 13; x++) {
                int v[3];
                for (int c = 0; c < 3; c++) {
                    const int p = static_cast<int>((original.Pixel(x, y) >> (16 - 8 * c)) & 0xFF);
                    const int t = static_cast<int>(strength * static_cast<float>((glow.Pixel(x, y) >> (16 - 8 * c)) & 0xFF));
                    v[c] = std::clamp(t + ((p * (255 - t)) >> 8), 0, 255);
                }
                ASSERT_EQ(picture.Pixel(x, y), Rgb(v[0], v[1], v[2])) << strength << ": " << x << "," << y;
            }
    }
}
