// Headers that claim 16384 x 16384 pixels in a few dozen bytes, through the real allocator: each
// decoder refuses them from the header, at once and without taking the gigabyte they ask for.

#include <QvImgZunt/codec/ImageDecoders.h>

#include <tests/support/HostileJpeg.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kGifScreen = {
    'G', 'I', 'F', '8', '9', 'a',
    0x00, 0x40, 0x00, 0x40,             // screen 16384 x 16384
    0x80, 0x00, 0x00,                   // a global table of two entries, background, aspect
    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, // the table
    0x2C, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0x00, // an image of the whole screen
    0x02, 0x02, 0x4C, 0x01, 0x00,       // LZW code size 2, one block of two bytes
    0x3B,                               // trailer
};

const Bytes kRleBmp = {
    'B', 'M', 64, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0, // file header: size, reserved, pixels at 58
    40, 0, 0, 0,                                  // info header size
    0x00, 0x40, 0, 0, 0x00, 0x40, 0, 0,           // 16384 x 16384
    1, 0, 8, 0,                                   // one plane, 8 bits
    1, 0, 0, 0,                                   // BI_RLE8
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,           // image size, resolution
    1, 0, 0, 0, 0, 0, 0, 0,                       // one colour used
    0x20, 0x40, 0x60, 0,                          // the palette
    0, 0, 0, 0,                                   // two ends of line
    0, 1,                                         // end of bitmap
};

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(HostileHeaders, ClaimedSizesAreRefusedBeforeAnyAllocation)
{
    using Decode = std::function<win::BYTE*(const Bytes&, int*, int*, int*)>;
    const struct {
        const char* name;
        Bytes file;
        Decode decode;
    } cases[] = {
        {"a GIF screen", kGifScreen,
         [](const Bytes& f, int* w, int* h, int* s) {
             int delay = 0;
             return GifDecode(f.data(), f.size(), 0, &delay, w, h, s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow,
                              nullptr);
         }},
        {"an RLE BMP", kRleBmp,
         [](const Bytes& f, int* w, int* h, int* s) {
             return BmpDecode(f.data(), f.size(), w, h, s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow);
         }},
        {"a JPEG cut after its scan header", testsupport::ClaimingJpegHeader(16384, 16384),
         [](const Bytes& f, int* w, int* h, int* s) {
             return JpegDecode(f.data(), f.size(), w, h, s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow, nullptr);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_LT(c.file.size(), 1024u) << c.name;
        const long peak = PeakKilobytes();
        const auto start = std::chrono::steady_clock::now();
        int width = 0, height = 0, stride = 0;
        win::BYTE* pixels = c.decode(c.file, &width, &height, &stride);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(pixels, nullptr) << c.name;
        ImgFreePixels(pixels);
        EXPECT_LT(took, std::chrono::milliseconds(500)) << c.name;
        EXPECT_LT(PeakKilobytes() - peak, 64L * 1024) << c.name << ": the peak grew in kilobytes";
    }
}

} // namespace
