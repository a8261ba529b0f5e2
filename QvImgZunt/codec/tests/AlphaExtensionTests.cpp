// The alpha extension as qvalpha writes it and the decoders read it back.

#include <QvImgZunt/codec/tests/CodecTestSupport.h>
#include <QvImgZunt/codec/tools/AlphaExtensionWriter.h>

#include <gtest/gtest.h>

using codectest::Bytes;
using codectest::Picture;

namespace {

Bytes AlphaOf(const Picture& p)
{
    Bytes a;
    for (const std::uint32_t px : p.pixels)
        a.push_back(static_cast<std::uint8_t>(px >> 24));
    return a;
}

TEST(AlphaExtension, StreamRoundTripsWithRunsLongerThanACount)
{
    const int w = 600, h = 3;
    Bytes alpha(static_cast<std::size_t>(w) * h, 255);
    for (int x = 0; x < 300; ++x)
        alpha[static_cast<std::size_t>(w) + x] = 0;
    for (int x = 0; x < w; ++x)
        alpha[2u * w + x] = static_cast<std::uint8_t>(x % 7 == 0 ? 0 : x);
    const Bytes stream = qvalpha::EncodeAlphaStream(alpha, w, h);
    std::vector<win::BYTE> px(alpha.size() * 4, 9);
    ImgApplyAlpha(px.data(), w, h, w * 4, stream.data(), 0, stream.size());
    for (std::size_t i = 0; i < alpha.size(); ++i)
        ASSERT_EQ(px[4 * i + 3], alpha[i]) << i;
}

TEST(AlphaExtension, SamplePictureDecodesWithItsAlpha)
{
    Bytes alpha;
    int w = 0, h = 0;
    ASSERT_TRUE(qvalpha::ReadPgm(std::string(CODEC_TEST_DATA) + "/testdata/alpha-sample.pgm", alpha, w, h));
    const Picture p = codectest::DecodeGif(codectest::ReadFile(std::string(CODEC_TEST_DATA) + "/testdata/alpha-sample.gif"), 0);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(AlphaOf(p), alpha);
}

TEST(AlphaExtension, JpegMarkerWrittenByTheToolIsRead)
{
    codectest::TempDir dir;
    ASSERT_TRUE(codectest::Run(std::string(CODEC_TEST_CONVERT) + " -size 20x10 gradient:red-blue " + dir.Path("a.ppm") +
                               " && " + CODEC_TEST_CJPEG + " -outfile " + dir.Path("a.jpg") + " " + dir.Path("a.ppm")));
    Bytes alpha(200);
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = static_cast<std::uint8_t>(i < 50 ? 0 : i);
    Bytes out;
    ASSERT_TRUE(qvalpha::AddJpegAlpha(codectest::ReadFile(dir.Path("a.jpg")), qvalpha::EncodeAlphaStream(alpha, 20, 10), out));
    EXPECT_EQ(AlphaOf(codectest::DecodeJpeg(out)), alpha);
    EXPECT_FALSE(qvalpha::AddJpegAlpha({'G', 'I', 'F'}, {}, out));
    EXPECT_FALSE(qvalpha::AddGifAlpha({'G', 'I', 'F', '8', '9', 'a'}, {}, out));
}

} // namespace
