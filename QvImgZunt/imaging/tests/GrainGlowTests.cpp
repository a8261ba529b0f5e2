#include <QvImgZunt/imaging/ImageFilters.h>
#include <QvImgZunt/imaging/ImageSurface.h>
#include <QvImgZunt/imaging/NoiseState.h>

#include <gtest/gtest.h>

#include <random>

using win::DWORD;

namespace {

struct Size {
    int w, h;
};
// Thinner than the blur windows, just around them, and wide enough for the row loops.
constexpr Size kSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 3}, {4, 8}, {7, 7}, {8, 5}, {37, 19}};

void Noise(BMPSurface& s, int w, int h, unsigned seed)
{
    ASSERT_TRUE(s.Create(nullptr, w, h, 0));
    std::mt19937 gen(seed);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            s.SetPixel(x, y, static_cast<DWORD>(gen()));
}

void Copy(BMPSurface& dst, const BMPSurface& src)
{
    ASSERT_TRUE(dst.Create(nullptr, src.Width(), src.Height(), 0));
    for (int y = 0; y < src.Height(); y++)
        for (int x = 0; x < src.Width(); x++)
            dst.SetPixel(x, y, src.Pixel(x, y));
}

void ExpectSame(const BMPSurface& got, const BMPSurface& want, const char* what)
{
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    for (int y = 0; y < want.Height(); y++)
        for (int x = 0; x < want.Width(); x++)
            ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << what << " " << want.Width() << "x" << want.Height() << ": " << x << "," << y;
}

} // namespace

// The effects run in one pass over the picture; they must give what their stages give one
// after another through whole surfaces.
TEST(Effects, GrainEqualsItsStages)
{
    unsigned seed = 60;
    for (const Size& size : kSizes)
        for (int strength : {0, 1, 60, -60, 300}) {
            ImageSurface picture, want, grain;
            Noise(picture, size.w, size.h, seed++);
            Copy(want, picture);
            const std::uint32_t start = imaging::NoiseState();
            ASSERT_TRUE(grain.Create(nullptr, size.w, size.h, 0));
            ASSERT_TRUE(ChannelMixGrey(grain, want, 256, 0, 0));
            AddNoiseInPlace(grain, -strength, strength);
            GaussianBlurSurface(grain, 1.0f);
            ASSERT_TRUE(OverlayBlend(want, grain));
            const std::uint32_t end = imaging::NoiseState();
            imaging::SetNoiseState(start);
            ApplyGrain(picture, strength);
            EXPECT_EQ(imaging::NoiseState(), end);
            ExpectSame(picture, want, "grain");
        }
}

TEST(Effects, SoftGlowEqualsItsStages)
{
    unsigned seed = 90;
    for (const Size& size : kSizes)
        for (float strength : {0.0f, 0.37f, 0.8f, 1.0f, 1.5f, -0.5f}) {
            ImageSurface picture, want, glow;
            Noise(picture, size.w, size.h, seed++);
            Copy(want, picture);
            ASSERT_TRUE(glow.Create(nullptr, size.w, size.h, 0));
            ASSERT_TRUE(BoxBlur(glow, want, 3));
            ASSERT_TRUE(ScreenBlend(want, glow, strength));
            SoftGlow(picture, strength);
            ExpectSame(picture, want, "glow");
        }
}
