#include <QvImgZunt/imaging/Resampler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using win::BYTE;

namespace {

struct Picture {
    int width;
    int height;
    std::vector<BYTE> bytes;
    Picture(int w, int h, BYTE fill = 0) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h * 4, fill) {}
    BYTE* data() { return bytes.data(); }
    int pitch() const { return width * 4; }
    BYTE& at(int x, int y, int c) { return bytes[(static_cast<std::size_t>(y) * width + x) * 4 + c]; }
};

Picture Noise(int w, int h, unsigned seed)
{
    Picture p(w, h);
    std::mt19937 gen(seed);
    for (BYTE& b : p.bytes)
        b = static_cast<BYTE>(gen());
    return p;
}

Picture ResampleTo(Picture& src, int w, int h)
{
    Picture dst(w, h, 7);
    Resample(src.data(), src.width, src.height, src.pitch(), 4, dst.data(), w, h, dst.pitch(), 4);
    return dst;
}

} // namespace

TEST(Resample, SameSizeReproducesThePictureExactly)
{
    Picture src = Noise(13, 9, 1);
    EXPECT_EQ(ResampleTo(src, 13, 9).bytes, src.bytes);
}

TEST(Resample, UniformPictureStaysUniformAtAnySize)
{
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{10, 10, 3, 7}, {5, 4, 17, 33}, {64, 48, 32, 24}, {1, 1, 9, 5}, {100, 3, 7, 40}, {20000, 2, 3, 1}};
    for (const Case& c : cases) {
        Picture src(c.sw, c.sh);
        for (int i = 0; i < c.sw * c.sh; i++) {
            src.bytes[static_cast<std::size_t>(i) * 4 + 0] = 10;
            src.bytes[static_cast<std::size_t>(i) * 4 + 1] = 200;
            src.bytes[static_cast<std::size_t>(i) * 4 + 2] = 255;
            src.bytes[static_cast<std::size_t>(i) * 4 + 3] = 77;
        }
        Picture dst = ResampleTo(src, c.dw, c.dh);
        for (int y = 0; y < c.dh; y++)
            for (int x = 0; x < c.dw; x++) {
                ASSERT_EQ(dst.at(x, y, 0), 10) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
                ASSERT_EQ(dst.at(x, y, 1), 200);
                ASSERT_EQ(dst.at(x, y, 2), 255);
                ASSERT_EQ(dst.at(x, y, 3), 77);
            }
    }
}

TEST(Resample, HalvingReachesFourSourcePixelsFromEachCentre)
{
    // A bright column on grey: output pixel b is centred on source position 2b + 1, so the
    // column at 16 can only reach outputs whose centres lie within 4 pixels of it.
    Picture src(32, 1, 128);
    for (int c = 0; c < 4; c++)
        src.at(16, 0, c) = 255;
    Picture dst = ResampleTo(src, 16, 1);
    for (int b = 0; b < 16; b++) {
        const bool reached = std::fabs(2 * b + 1 - 16.5) < 4;
        EXPECT_EQ(dst.at(b, 0, 0) != 128, reached) << b;
    }
}

TEST(Resample, OnePixelEnlargedFillsTheDestination)
{
    Picture src(1, 1);
    src.bytes = {1, 2, 3, 4};
    Picture dst = ResampleTo(src, 6, 4);
    for (int i = 0; i < 24; i++)
        ASSERT_EQ((std::vector<BYTE>(dst.bytes.begin() + i * 4, dst.bytes.begin() + i * 4 + 4)), (std::vector<BYTE>{1, 2, 3, 4}));
}

TEST(Resample, IntoRectLeavesEverythingOutsideTheBand)
{
    Picture src = Noise(8, 8, 2);
    Picture dst(20, 20, 99);
    ResampleIntoRect(src.data(), 8, 8, 32, 4, dst.data(), 20, 20, dst.pitch(), 4, 5, 6, 14, 11);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++)
            if (x < 5 || x > 14 || y < 6 || y > 11) {
                ASSERT_EQ(dst.at(x, y, 0), 99) << x << "," << y;
            }
}

TEST(Resample, RefusesWhatItCannotDo)
{
    Picture src = Noise(4, 4, 4);
    Picture dst(4, 4, 9);
    const std::vector<BYTE> before = dst.bytes;
    Resample(src.data(), 0, 4, 16, 4, dst.data(), 4, 4, 16, 4);                   // empty source
    Resample(src.data(), 4, 4, 16, 3, dst.data(), 4, 4, 16, 4);                   // not 32-bit
    Resample(src.data(), 40000, 1, 160000, 4, dst.data(), 4, 4, 16, 4);           // side too large
    ResampleIntoRect(src.data(), 4, 4, 16, 4, dst.data(), 4, 4, 16, 4, 3, 0, 1, 3); // negative scale
    ResampleIntoRect(src.data(), 4, 4, 16, 4, dst.data(), 4, 4, 16, 4, 10, 10, 20, 20); // outside
    EXPECT_EQ(dst.bytes, before);
}
