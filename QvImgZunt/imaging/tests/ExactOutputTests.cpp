// Whole outputs of the resampler, every filter and every blend on small pictures, compared by
// the CRC-32 of their bytes. The expected sums come from exact_outputs.py beside this file, an
// independent plain computation of the same rules; its pictures are drawn by the same generator
// as Bytes() below.

#include <QvImgZunt/imaging/ImageBlend.h>
#include <QvImgZunt/imaging/ImageFilters.h>
#include <QvImgZunt/imaging/ImageSurface.h>
#include <QvImgZunt/imaging/NoiseState.h>
#include <QvImgZunt/imaging/Resampler.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using win::BYTE;
using win::DWORD;

namespace {

struct Sum {
    const char* name;
    std::uint32_t crc;
};

// Bytes from lo..hi: state = state x 1103515245 + 12345, the byte from bits 16 up.
std::vector<BYTE> Bytes(std::uint32_t seed, std::size_t count, int lo = 0, int hi = 255)
{
    std::vector<BYTE> out(count);
    std::uint32_t state = seed;
    for (BYTE& b : out) {
        state = state * 1103515245u + 12345u;
        b = static_cast<BYTE>(lo + static_cast<int>((state >> 16) % static_cast<std::uint32_t>(hi - lo + 1)));
    }
    return out;
}

// Each pixel's bytes drawn blue, green, red, alpha, rows from the top.
void Drawn(BMPSurface& s, int w, int h, std::uint32_t seed)
{
    ASSERT_TRUE(s.Create(nullptr, w, h, 0));
    const std::vector<BYTE> b = Bytes(seed, static_cast<std::size_t>(w) * h * 4);
    for (int i = 0; i < w * h; i++) {
        const BYTE* p = &b[static_cast<std::size_t>(i) * 4];
        s.SetPixel(i % w, i / w, static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24);
    }
}

// Alphas 0, 255, 1, 128, 254 and drawn ones in turn, for the blend rules' special cases.
void WithAlphas(BMPSurface& s)
{
    constexpr int kSpecial[] = {0, 255, 1, 128, 254, -1};
    for (int y = 0; y < s.Height(); y++)
        for (int x = 0; x < s.Width(); x++)
            if (const int a = kSpecial[(x + 2 * y) % 6]; a >= 0)
                s.SetPixel(x, y, (s.Pixel(x, y) & 0xFFFFFFu) | static_cast<DWORD>(a) << 24);
}

// Channels drawn from the ranges (red, green, blue, each from its own seed), then outliers set.
struct Outlier {
    int index;
    int r, g, b;
};
void Levels(BMPSurface& s, int w, int h, std::uint32_t seed, const int (&ranges)[3][2], const std::vector<Outlier>& outliers)
{
    Drawn(s, w, h, seed);
    std::vector<BYTE> draws[3];
    for (std::uint32_t c = 0; c < 3; c++)
        draws[c] = Bytes(seed + c, static_cast<std::size_t>(w) * h, ranges[c][0], ranges[c][1]);
    const auto rgb = [](int r, int g, int b) { return 0xFF000000u | static_cast<DWORD>(r) << 16 | static_cast<DWORD>(g) << 8 | static_cast<DWORD>(b); };
    for (int i = 0; i < w * h; i++) {
        const auto k = static_cast<std::size_t>(i);
        s.SetPixel(i % w, i / w, (s.Pixel(i % w, i / w) & 0xFF000000u) | (rgb(draws[0][k], draws[1][k], draws[2][k]) & 0xFFFFFFu));
    }
    for (const Outlier& o : outliers)
        s.SetPixel(o.index % w, o.index / w, rgb(o.r, o.g, o.b));
}

// Grey levels 0..255 in 16 rows, alpha 7 x level: every index of a tone table.
void GreyRamp(BMPSurface& s)
{
    ASSERT_TRUE(s.Create(nullptr, 16, 16, 0));
    for (int v = 0; v < 256; v++)
        s.SetPixel(v % 16, v / 16, static_cast<DWORD>((v * 7) & 0xFF) << 24 | static_cast<DWORD>(v) * 0x010101u);
}

std::uint32_t Crc(const void* data, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// The pixels' bytes as memory holds them, rows from the top.
std::uint32_t Crc(const BMPSurface& s)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    for (int y = 0; y < s.Height(); y++)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(s.Row(y)), static_cast<uInt>(s.Width() * 4));
    return static_cast<std::uint32_t>(crc);
}

void Copy(BMPSurface& dst, const BMPSurface& src)
{
    ASSERT_TRUE(dst.CopyFrom(src));
}

std::vector<const std::int32_t*> Rows(const std::vector<std::vector<std::int32_t>>& k)
{
    std::vector<const std::int32_t*> rows;
    for (const auto& r : k)
        rows.push_back(r.data());
    return rows;
}

const std::vector<std::vector<std::int32_t>> kOddKernel = {{1, 2, 3, 2, 1}, {0, 5, 9, 5, 0}, {-1, 0, 4, 0, -1}};

} // namespace

TEST(ExactOutput, Resampler)
{
    struct Case {
        Sum sum;
        int sw, sh;
        std::uint32_t seed;
        int dw, dh;
        int x0, y0, x1, y1; // x1 < 0: the whole destination
    } cases[] = {
        {{"shrink wide", 0x4CC731FDu}, 40, 30, 11, 7, 29, 0, 0, -1, -1},   // horizontal pass first
        {{"shrink tall", 0x594ED245u}, 30, 40, 12, 29, 7, 0, 0, -1, -1},   // vertical pass first
        {{"shrink both", 0xDF500A15u}, 13, 9, 13, 5, 4, 0, 0, -1, -1},     // horizontal pass first
        {{"mixed", 0xFE74B0D8u}, 9, 11, 14, 23, 5, 0, 0, -1, -1},          // vertical pass first
        {{"enlarge", 0xB730474Du}, 6, 5, 15, 17, 13, 0, 0, -1, -1},        // vertical pass first
        {{"into a band", 0x0D57E4FEu}, 8, 8, 16, 20, 20, 5, 6, 14, 11},    // vertical pass first
        {{"same size", 0x83C1B07Au}, 7, 6, 17, 7, 6, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> src = Bytes(c.seed, static_cast<std::size_t>(c.sw) * c.sh * 4);
        std::vector<BYTE> dst(static_cast<std::size_t>(c.dw) * c.dh * 4, 7);
        if (c.x1 < 0)
            Resample(src.data(), c.sw, c.sh, c.sw * 4, 4, dst.data(), c.dw, c.dh, c.dw * 4, 4);
        else
            ResampleIntoRect(src.data(), c.sw, c.sh, c.sw * 4, 4, dst.data(), c.dw, c.dh, c.dw * 4, 4, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Crc(dst.data(), dst.size()), c.sum.crc) << c.sum.name;
    }
}

TEST(ExactOutput, Filters)
{
    ImageSurface p75, p98, p12, under, ramp, levels, uniform;
    Drawn(p75, 7, 5, 21);
    Drawn(p98, 9, 8, 22);
    Drawn(p12, 12, 12, 23);
    Drawn(under, 9, 8, 24);
    GreyRamp(ramp);
    // 200 pixels: one pixel is exactly 0.5 %, two are more. Red 40..200 with one pixel at 3 (not
    // enough to be the low end) and two at 250; green 10..240 with two at 0; blue 0..255.
    Levels(levels, 20, 10, 25, {{40, 200}, {10, 240}, {0, 255}}, {{0, 3, 0, 0}, {1, 250, 0, 255}, {2, 250, 128, 255}, {3, 100, 120, 0}});
    // Red spans three levels: more than 250 given up, so nothing changes.
    Levels(uniform, 20, 20, 26, {{120, 122}, {0, 255}, {0, 255}}, {});
    // Red 100..105 gives up 100 + 150 = 250 levels, the most that is still stretched; 100..104
    // one more, which leaves the picture as it is.
    ImageSurface give_up_250, give_up_251;
    Levels(give_up_250, 20, 20, 27, {{100, 105}, {0, 255}, {30, 220}}, {});
    Levels(give_up_251, 20, 20, 28, {{100, 104}, {0, 255}, {30, 220}}, {});
    // 1000 pixels: six red ones at level 2 are more than 0.5 % (the low end), five blue ones at
    // 250 exactly 0.5 % (not the high end).
    ImageSurface share;
    std::vector<Outlier> share_outliers;
    for (int i = 0; i < 6; i++)
        share_outliers.push_back({i * 37, 2, 9, i < 5 ? 250 : 100});
    Levels(share, 40, 25, 29, {{50, 200}, {0, 255}, {20, 230}}, share_outliers);

    using Run = std::function<bool(BMPSurface&)>;
    const auto into = [](const BMPSurface& src, std::function<bool(BMPSurface&, const BMPSurface&)> f) {
        return [&src, f](BMPSurface& out) { return out.Create(nullptr, src.Width(), src.Height(), 0) && f(out, src); };
    };
    const auto in_place = [](const BMPSurface& src, std::function<void(BMPSurface&)> f) {
        return [&src, f](BMPSurface& out) { return out.CopyFrom(src) && (f(out), true); };
    };
    const auto box = [](int n) {
        return [n](BMPSurface& d, const BMPSurface& s) { return BoxBlur(d, s, n); };
    };
    struct Case {
        Sum sum;
        Run run;
    } cases[] = {
        {{"sharpen 7x5", 0xC6AD9F3Au}, into(p75, [](BMPSurface& d, const BMPSurface& s) { return Sharpen(d, s); })},
        {{"bell 7x5", 0xDB1CE8C4u}, into(p75, [](BMPSurface& d, const BMPSurface& s) { return GaussianBlur(d, s, 1.0f); })},
        {{"odd kernel 9x8", 0x331CA721u},
         into(p98, [](BMPSurface& d, const BMPSurface& s) { return ConvolveSurface(d, s, 5, 3, Rows(kOddKernel).data()); })},
        {{"box 1 9x8", 0xFC31FCA0u}, into(p98, box(1))},
        {{"box 3 9x8", 0xBDAB9A52u}, into(p98, box(3))},
        {{"screen 0.8", 0x8A42E294u}, in_place(under, [&p98](BMPSurface& s) { ScreenBlend(s, p98, 0.8f); })},
        {{"screen 1.5", 0x1C7DA717u}, in_place(under, [&p98](BMPSurface& s) { ScreenBlend(s, p98, 1.5f); })},
        {{"overlay", 0x909D4269u}, in_place(under, [&p98](BMPSurface& s) {
             ImageSurface grey;
             Copy(grey, p98);
             MakeGrey(grey);
             OverlayBlend(s, grey);
         })},
        {{"soft glow 0.8", 0x61E3C331u}, in_place(p98, [](BMPSurface& s) { SoftGlow(s, 0.8f); })},
        {{"grey", 0x67A333ADu}, in_place(p98, MakeGrey)},
        {{"channel mix", 0x91E5AB17u},
         into(p98, [](BMPSurface& d, const BMPSurface& s) { return ChannelMixGrey(d, s, 77, 150, 29); })},
        {{"sepia average", 0xD21D3C77u}, in_place(ramp, [](BMPSurface& s) { ApplyToneTable(s, SepiaToneTable, false); })},
        {{"sepia luminance", 0x69E7EF2Du}, in_place(p98, [](BMPSurface& s) { ApplyToneTable(s, SepiaToneTable, true); })},
        {{"auto levels", 0xBD0C61B7u}, in_place(levels, AutoLevels)},
        {{"auto levels nearly uniform", 0x9B4FBD46u}, in_place(uniform, AutoLevels)},
        {{"auto levels gives up 250", 0xC160AC8Au}, in_place(give_up_250, AutoLevels)},
        {{"auto levels gives up 251", 0x7AD60987u}, in_place(give_up_251, AutoLevels)},
        {{"auto levels share of 1000", 0xB70DFBBEu}, in_place(share, AutoLevels)},
        {{"mosaic 5 12x12", 0xEBCB2507u}, in_place(p12, [](BMPSurface& s) { ApplyMosaic(s, 5); })},
        {{"mosaic 3 9x8", 0x18CEAA08u}, in_place(p98, [](BMPSurface& s) { ApplyMosaic(s, 3); })},
        {{"noise -20..20", 0xF60E0C7Cu}, in_place(p98, [](BMPSurface& s) {
             imaging::SetNoiseState(1);
             AddNoiseInPlace(s, -20, 20);
         })},
        {{"grain 60", 0xE7B728B1u}, in_place(p98, [](BMPSurface& s) {
             imaging::SetNoiseState(1);
             ApplyGrain(s, 60);
         })},
    };
    for (const Case& c : cases) {
        ImageSurface out;
        ASSERT_TRUE(c.run(out)) << c.sum.name;
        EXPECT_EQ(Crc(out), c.sum.crc) << c.sum.name;
    }
    EXPECT_EQ(Crc(uniform), 0x9B4FBD46u) << "the nearly uniform picture itself";
    EXPECT_EQ(Crc(give_up_251), 0x7AD60987u) << "the picture giving up 251 levels itself";
    ASSERT_EQ(SepiaToneTable.count, 245);
    EXPECT_EQ(Crc(SepiaToneTable.colours, 245 * sizeof(DWORD)), 0x50D7E07Fu) << "sepia table";
}

TEST(ExactOutput, Blends)
{
    ImageSurface dst, src;
    Drawn(dst, 9, 8, 31);
    Drawn(src, 9, 8, 32);
    WithAlphas(src);
    struct Case {
        Sum sum;
        int x, y, w, h, sx, sy, mode;
        DWORD parameter;
    } cases[] = {
        {{"copy", 0xF4C25D0Eu}, 0, 0, 9, 8, 0, 0, 0, 0},
        {{"source alpha", 0x350E101Au}, 0, 0, 9, 8, 0, 0, 1, 255},
        {{"global alpha 128", 0x3FA158D0u}, 0, 0, 9, 8, 0, 0, 2, 128},
        {{"global alpha 255", 0x350E101Au}, 0, 0, 9, 8, 0, 0, 2, 255},
        {{"tint white", 0x979EB031u}, 0, 0, 9, 8, 0, 0, 3, 0xFFFFFFFFu},
        {{"tint half orange", 0xAC0134FDu}, 0, 0, 9, 8, 0, 0, 3, 0x80FF8040u},
        {{"silhouette", 0x0B1A73B5u}, 0, 0, 9, 8, 0, 0, 4, 0xFF123456u},
        {{"source alpha clipped", 0x7DFABB19u}, -2, -3, 8, 7, 1, 0, 1, 255},
    };
    for (const Case& c : cases) {
        ImageSurface out;
        Copy(out, dst);
        ASSERT_TRUE(BlendBlt(out.DC(), c.x, c.y, c.w, c.h, src.DC(), c.sx, c.sy, c.mode, c.parameter)) << c.sum.name;
        EXPECT_EQ(Crc(out), c.sum.crc) << c.sum.name;
    }
    ImageSurface filled;
    Copy(filled, dst);
    ASSERT_TRUE(FillRectBlend(filled.DC(), -1, 2, 6, 9, 1, 0xC0FFFFFFu));
    EXPECT_EQ(Crc(filled), 0xBB569005u) << "fill translucent";
}
