// The GIF decoder: hand-built files for the rules and the damaged streams, giflib's reading of
// files of every kind (disposal methods, transparency, interlacing, local tables), and the alpha
// extension.

#include <QvImgZunt/codec/GifDecoder.h>
#include <QvImgZunt/codec/tests/CodecTestSupport.h>

#include <gtest/gtest.h>

using codectest::Bytes;
using codectest::GifFrameSpec;
using codectest::Picture;

namespace {

// Codes of a stream that sends every index as a literal, tracking the code width as a decoder
// does; packed least significant bit first.
class LiteralLzw {
public:
    explicit LiteralLzw(int minCode) : m_min(minCode), m_clear(1 << minCode) {}
    Bytes Encode(const Bytes& indexes, bool leadingClear = true)
    {
        Reset();
        if (leadingClear)
            Put(m_clear);
        bool first = true;
        for (const std::uint8_t index : indexes) {
            Put(index);
            if (!first && m_next < 4096 && ++m_next == (1 << m_width) && m_width < 12)
                ++m_width;
            first = false;
            if (m_next == 4096) {
                Put(m_clear);
                Reset();
                first = true;
            }
        }
        Put(m_clear + 1);
        if (m_bitCount > 0)
            m_out.push_back(static_cast<std::uint8_t>(m_bits));
        return m_out;
    }

private:
    void Reset()
    {
        m_width = m_min + 1;
        m_next = m_clear + 2;
    }
    void Put(int code)
    {
        m_bits |= static_cast<std::uint32_t>(code) << m_bitCount;
        m_bitCount += m_width;
        while (m_bitCount >= 8) {
            m_out.push_back(static_cast<std::uint8_t>(m_bits));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }
    int m_min, m_clear, m_width = 0, m_next = 0;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
    Bytes m_out;
};

void Append(Bytes& b, std::initializer_list<int> v)
{
    for (const int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
}

void AppendSubBlocks(Bytes& b, const Bytes& data)
{
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
    }
    b.push_back(0);
}

// Header and logical screen with a global table of `colours` (r, g, b triples, a power of two
// of at least 2 entries), or none when empty.
Bytes Header(const char* version, int width, int height, const Bytes& colours)
{
    Bytes b(version, version + 6);
    int bits = 0;
    while ((2 << bits) * 3 < static_cast<int>(colours.size()))
        ++bits;
    Append(b, {width & 0xFF, width >> 8, height & 0xFF, height >> 8, colours.empty() ? 0 : 0x80 | bits, 0, 0});
    b.insert(b.end(), colours.begin(), colours.end());
    return b;
}

void Control(Bytes& b, int disposal, int transparent, int delay)
{
    Append(b, {0x21, 0xF9, 4, (disposal << 2) | (transparent >= 0 ? 1 : 0), delay & 0xFF, delay >> 8,
               transparent >= 0 ? transparent : 0, 0});
}

void Image(Bytes& b, int left, int top, int width, int height, bool interlaced, const Bytes& indexes,
           int minCode = 2, bool leadingClear = true)
{
    Append(b, {0x2C, left & 0xFF, left >> 8, top & 0xFF, top >> 8, width & 0xFF, width >> 8, height & 0xFF,
               height >> 8, interlaced ? 0x40 : 0});
    b.push_back(static_cast<std::uint8_t>(minCode));
    AppendSubBlocks(b, LiteralLzw(minCode).Encode(indexes, leadingClear));
}

// Four colours: 0 black, 1 red, 2 green, 3 blue.
const Bytes kColours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST(GifDecode, SingleFrameFillsItsRectangleAndLeavesTheRestTransparent)
{
    Bytes gif = Header("GIF87a", 4, 3, kColours);
    Image(gif, 1, 1, 2, 2, false, {1, 2, 3, 0});
    gif.push_back(';');
    const Picture p = codectest::DecodeGif(gif, 0);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.delay, 0);
    const std::vector<std::uint32_t> want = {0, 0, 0, 0, 0, kRed, kGreen, 0, 0, kBlue, kBlack, 0};
    EXPECT_EQ(p.pixels, want);
}

TEST(GifDecode, InterlacedRowsLandInPassOrder)
{
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(GifInterlacedRow(i, 10), order[i]);
    // Every height up to 40 gives each row exactly once.
    for (int h = 1; h <= 40; ++h) {
        std::vector<int> seen(static_cast<std::size_t>(h), 0);
        for (int i = 0; i < h; ++i) {
            const int r = GifInterlacedRow(i, h);
            ASSERT_TRUE(r >= 0 && r < h) << h;
            ++seen[static_cast<std::size_t>(r)];
        }
        EXPECT_EQ(seen, std::vector<int>(static_cast<std::size_t>(h), 1)) << h;
    }
}

TEST(GifDecode, FramesLargerThanTheScreenAreClipped)
{
    Bytes gif = Header("GIF89a", 3, 2, kColours);
    Bytes indexes(5 * 4);
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<std::uint8_t>(1 + i % 3);
    Image(gif, 1, 0, 5, 4, false, indexes);
    gif.push_back(';');
    const Picture p = codectest::DecodeGif(gif, 0);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.pixels, (std::vector<std::uint32_t>{0, kRed, kGreen, 0, kBlue, kRed}));
    // A frame placed wholly outside the screen draws nothing.
    Bytes outside = Header("GIF89a", 3, 2, kColours);
    Image(outside, 60000, 60000, 2, 2, false, {1, 1, 1, 1});
    EXPECT_EQ(codectest::DecodeGif(outside, 0).pixels, std::vector<std::uint32_t>(6, 0));
}

TEST(GifDecode, IndexesBeyondTheTableGiveBlack)
{
    // A two-entry table (red, green) and a code size that can name indexes up to 3.
    Bytes gif = Header("GIF89a", 4, 1, {255, 0, 0, 0, 255, 0});
    Image(gif, 0, 0, 4, 1, false, {0, 1, 2, 3});
    EXPECT_EQ(codectest::DecodeGif(gif, 0).pixels, (std::vector<std::uint32_t>{kRed, kGreen, kBlack, kBlack}));
}

TEST(GifDecode, RefusesFramesItCannotDecode)
{
    const struct {
        const char* name;
        Bytes gif;
    } cases[] = {
        {"noColourTable", [] { Bytes b = Header("GIF89a", 2, 1, {}); Image(b, 0, 0, 2, 1, false, {0, 1}); return b; }()},
        {"minCodeSize12", [] { Bytes b = Header("GIF89a", 2, 1, kColours); Image(b, 0, 0, 2, 1, false, {0, 1}, 12); return b; }()},
        {"minCodeSize0", [] { Bytes b = Header("GIF89a", 2, 1, kColours); Image(b, 0, 0, 2, 1, false, {0, 1}, 0); return b; }()},
        {"noFrame", Header("GIF89a", 2, 1, kColours)},
        {"screenZero", [] { Bytes b = Header("GIF89a", 0, 1, kColours); Image(b, 0, 0, 1, 1, false, {1}); return b; }()},
        {"screenAboveCap", [] { Bytes b = Header("GIF89a", 16385, 1, kColours); Image(b, 0, 0, 1, 1, false, {1}); return b; }()},
        {"tableCut", [] { Bytes b = Header("GIF89a", 2, 1, kColours); b.resize(20); return b; }()},
        {"headerCut", {'G', 'I', 'F', '8', '9', 'a', 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(codectest::DecodeGif(c.gif, 0).ok) << c.name;
}

TEST(GifDecode, StreamsWithoutLeadingClearOrCutShortStillDecode)
{
    Bytes gif = Header("GIF89a", 3, 1, kColours);
    Image(gif, 0, 0, 3, 1, false, {3, 2, 1}, 2, false);
    EXPECT_EQ(codectest::DecodeGif(gif, 0).pixels, (std::vector<std::uint32_t>{kBlue, kGreen, kRed}));

    // A long frame cut in the middle keeps the rows decoded before the cut.
    Bytes big = Header("GIF89a", 64, 64, kColours);
    Image(big, 0, 0, 64, 64, false, Bytes(64 * 64, 1));
    big.resize(big.size() / 2);
    const Picture p = codectest::DecodeGif(big, 0);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.At(5, 0), kRed);
    EXPECT_EQ(p.At(5, 63), 0u);
}

TEST(GifDecode, DisposalMethodsAndDelays)
{
    // Frame 0 fills the 2 x 1 screen red; frame 1 draws green over its left pixel only.
    const auto make = [](int disposal) {
        Bytes b = Header("GIF89a", 2, 1, kColours);
        Control(b, disposal, -1, 7);
        Image(b, 0, 0, 2, 1, false, {1, 1});
        Control(b, 0, -1, 9);
        Image(b, 0, 0, 1, 1, false, {2});
        b.push_back(';');
        return b;
    };
    const struct {
        int disposal;
        std::uint32_t right;
    } cases[] = {{0, kRed}, {1, kRed}, {2, 0}, {3, 0}};
    for (const auto& c : cases) {
        const Picture p = codectest::DecodeGif(make(c.disposal), 1);
        ASSERT_TRUE(p.ok) << c.disposal;
        EXPECT_EQ(p.pixels, (std::vector<std::uint32_t>{kGreen, c.right})) << c.disposal;
        EXPECT_EQ(p.delay, 9);
    }
    EXPECT_EQ(codectest::DecodeGif(make(1), 0).delay, 7);
    EXPECT_FALSE(codectest::DecodeGif(make(1), 3).ok);
}

TEST(GifDecode, TransparentIndexLeavesWhatIsBeneath)
{
    Bytes b = Header("GIF89a", 2, 1, kColours);
    Control(b, 1, -1, 0);
    Image(b, 0, 0, 2, 1, false, {1, 1});
    Control(b, 1, 3, 0);
    Image(b, 0, 0, 2, 1, false, {3, 2});
    EXPECT_EQ(codectest::DecodeGif(b, 1).pixels, (std::vector<std::uint32_t>{kRed, kGreen}));
    Bytes single = Header("GIF89a", 2, 1, kColours);
    Control(single, 0, 3, 0);
    Image(single, 0, 0, 2, 1, false, {3, 2});
    EXPECT_EQ(codectest::DecodeGif(single, 0).pixels, (std::vector<std::uint32_t>{0, kGreen}));
}

// The alpha extension after the frames: an application block of 11 bytes and the payload
// in sub-blocks.
void AlphaExtension(Bytes& b, const char* id, std::initializer_list<int> auth, const Bytes& payload)
{
    Append(b, {0x21, 0xFF, 11});
    b.insert(b.end(), id, id + 8);
    Append(b, auth);
    AppendSubBlocks(b, payload);
}

Bytes TwoFrames()
{
    Bytes b = Header("GIF89a", 5, 1, kColours);
    Control(b, 1, -1, 0);
    Image(b, 0, 0, 5, 1, false, {1, 1, 1, 1, 1});
    Control(b, 1, -1, 0);
    Image(b, 0, 0, 5, 1, false, {2, 2, 2, 2, 2});
    return b;
}

std::vector<int> Alphas(const Picture& p)
{
    std::vector<int> a;
    for (const std::uint32_t px : p.pixels)
        a.push_back(static_cast<int>(px >> 24));
    return a;
}

TEST(GifDecode, AlphaExtensionGivesEachFrameItsStream)
{
    // Payload: count 2, lengths 5 and 7, frame 0's stream, frame 1's stream at offset 17.
    const Bytes payload = {2, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0,
                           0, 5, 1, 1, 1,                 // frame 0: five pixels of alpha 0
                           10, 20, 30, 40, 255, 1, 99};   // frame 1
    Bytes tr00 = TwoFrames();
    AlphaExtension(tr00, "VRN2TR00", {0, 0, static_cast<int>(payload.size())}, payload);
    tr00.push_back(';');
    EXPECT_EQ(Alphas(codectest::DecodeGif(tr00, 0)), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Alphas(codectest::DecodeGif(tr00, 1)), (std::vector<int>{10, 20, 30, 40, 255}));
    EXPECT_EQ(Alphas(codectest::DecodeGif(tr00, 1, false)), (std::vector<int>(5, 255)));

    // The "VRN2ALPA" form takes the count from its authentication code: 1, so frame 1 has none.
    const Bytes onePayload = {0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 1, 1, 1};
    Bytes alpa = TwoFrames();
    AlphaExtension(alpa, "VRN2ALPA", {static_cast<int>(onePayload.size()), 0, 1}, onePayload);
    EXPECT_EQ(Alphas(codectest::DecodeGif(alpa, 0)), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Alphas(codectest::DecodeGif(alpa, 1)), (std::vector<int>(5, 255)));

    // A stream reaching past the payload, or another identifier, gives no alpha.
    Bytes cut = TwoFrames();
    AlphaExtension(cut, "VRN2TR00", {0, 0, 14}, payload);
    EXPECT_EQ(Alphas(codectest::DecodeGif(cut, 1)), (std::vector<int>(5, 255)));
    Bytes other = TwoFrames();
    AlphaExtension(other, "NETSCAPE", {'2', '.', '0'}, {1, 0, 0});
    EXPECT_EQ(Alphas(codectest::DecodeGif(other, 0)), (std::vector<int>(5, 255)));
}

// Files written by giflib, read by giflib and composited under the same rules as the decoder.
class GifAgainstGiflib : public ::testing::Test {
protected:
    void ExpectAllFramesMatch(const std::string& path, int frames)
    {
        const Bytes file = codectest::ReadFile(path);
        for (int k = 0; k < frames; ++k) {
            const Picture want = codectest::GiflibComposite(path, k);
            ASSERT_TRUE(want.ok) << k;
            EXPECT_EQ(codectest::MaxDifference(codectest::DecodeGif(file, k, false), want), 0) << path << " frame " << k;
        }
    }
    codectest::TempDir m_dir;
};

Bytes Pattern(int width, int height, int seed, int colours)
{
    Bytes b(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>((i * 7 + i / width * 3 + seed) % colours);
    return b;
}

TEST_F(GifAgainstGiflib, EveryDisposalTransparencyInterlaceAndLocalTable)
{
    Bytes palette;
    for (int i = 0; i < 256; ++i)
        Append(palette, {i, 255 - i, (i * 5) & 0xFF});
    std::vector<GifFrameSpec> frames;
    const int disposals[] = {0, 1, 2, 3, -1, 1, 2, 0};
    for (int k = 0; k < 8; ++k) {
        GifFrameSpec f;
        f.left = 3 * k, f.top = 2 * k, f.width = 30 + k, f.height = 17 + 2 * k;
        f.interlaced = k % 2 == 1;
        f.disposal = disposals[k];
        f.transparentIndex = k % 3 == 0 ? 5 : -1;
        f.delay = 10 + k;
        f.indexes = Pattern(f.width, f.height, k, k == 7 ? 16 : 256);
        if (k == 7) // giflib keeps a local table until the file closes: the last frame has it
            for (int i = 0; i < 16; ++i)
                Append(f.localColours, {i * 16, i * 8, 255 - i});
        frames.push_back(f);
    }
    const std::string path = m_dir.Path("anim.gif");
    ASSERT_TRUE(codectest::WriteGif(path, 50, 40, palette, frames));
    ExpectAllFramesMatch(path, 8);
    EXPECT_EQ(codectest::DecodeGif(codectest::ReadFile(path), 6).delay, 16);
}

TEST_F(GifAgainstGiflib, PicturesMadeByImageMagick)
{
    const std::string path = m_dir.Path("magick.gif");
    ASSERT_TRUE(codectest::Run(std::string(CODEC_TEST_CONVERT) + " -seed 9 -size 61x47 plasma:fractal -seed 10 "
                               "plasma:fractal -delay 20 -interlace GIF " + path));
    ExpectAllFramesMatch(path, 2);
}

} // namespace
