// Headers that claim 16384 x 16384 pixels in a few dozen bytes, through the real allocator: each
// decoder refuses them from the header, at once and without taking the gigabyte they ask for.

#include <QvImgZunt/codec/ImageDecoders.h>

#include <tests/support/HostileJpeg.h>
#include <tests/support/HostilePictures.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kGifScreen = testsupport::ClaimingGif();
const Bytes kRleBmp = testsupport::ClaimingRleBmp();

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
