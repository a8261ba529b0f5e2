#include <QvImgZunt/swf/EM_SWFColorOverEffect2D.h>
#include <QvImgZunt/swf/EM_SWFImage.h>
#include <QvImgZunt/swf/EM_SWFMoveEffect2D.h>
#include <QvImgZunt/swf/EM_SWFRect.h>
#include <QvImgZunt/swf/SWFMovie.h>
#include <QvImgZunt/swf/tests/ExpectedBytes.h>
#include <QvImgZunt/swf/tests/SwfTestSupport.h>

#include <gtest/gtest.h>

using namespace win;
using swftest::Bin;
using swftest::ExpectedBytes;

namespace {

// An object with a span and nothing to write, for the effects' arithmetic.
class SpanObject : public EM_SWFObject {
public:
    SpanObject(int start, int end) { SetFrameSpan(start, end); }
    void Place(SWFFile&, SWFMovie&) override {}
};

struct MatrixAt {
    int frame;
    float x, y;
};

std::vector<MatrixAt> Translations(const EM_SWFObject& object)
{
    std::vector<MatrixAt> out;
    for (const auto& event : object.GetEvents()) {
        auto* matrix = dynamic_cast<const EM_SWFMatrixEvent*>(event.get());
        if (matrix)
            out.push_back({matrix->GetFrame(), matrix->GetMatrix()[3][0], matrix->GetMatrix()[3][1]});
    }
    return out;
}

TEST(SWFMovieDepths, LayersAreRingsFromThePreviousBound)
{
    SWFMovie movie;
    movie.AddDepthLayer(10);
    movie.AddDepthLayer(10);
    movie.AddDepthLayer(1000);
    std::vector<int> layer0, layer1, layer2;
    for (int i = 0; i < 11; ++i)
        layer0.push_back(movie.NextDepth(0));
    for (int i = 0; i < 11; ++i)
        layer1.push_back(movie.NextDepth(1));
    for (int i = 0; i < 1001; ++i)
        layer2.push_back(movie.NextDepth(2));
    EXPECT_EQ(layer0, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_EQ(layer1, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 10}));
    EXPECT_EQ(layer2.front(), 10);
    EXPECT_EQ(layer2[999], 1009);
    EXPECT_EQ(layer2.back(), 10);
    EXPECT_EQ(movie.NextCharacterId(), 1);
    EXPECT_EQ(movie.NextCharacterId(), 2);
}

TEST(EM_SWFMoveEffect2D, SpansOverlapByTheFrameCount)
{
    struct Case {
        int frames;
        int fromEnd, toStart, overlap;
    } cases[] = {
        {3, 12, 11, 2},  // half 1 each way
        {1, 11, 12, 0},  // half 0: spans unchanged, no events
        {9, 15, 8, 8},   // 0-11 and 12-23 grow by 4 each
        {5, 13, 10, 4},  // half 2 each way
    };
    for (const Case& c : cases) {
        SpanObject from(0, 11), to(12, 23);
        EM_SWFMoveEffect2D effect(&from, &to, c.frames, 3, 400, 300);
        effect.Generate();
        EXPECT_EQ(from.GetEndFrame(), c.fromEnd) << c.frames;
        EXPECT_EQ(to.GetStartFrame(), c.toStart) << c.frames;
        EXPECT_EQ(effect.GetFrameCount(), c.overlap) << c.frames;
        EXPECT_EQ(to.GetEvents().size(), static_cast<size_t>(c.overlap)) << c.frames;
    }
}

TEST(EM_SWFMoveEffect2D, DirectionsEnterFromTheirSideAndOddOnesPush)
{
    struct Case {
        int direction;
        float inX, inY;   // the incoming picture at t = 0
        float outX, outY; // the outgoing picture at t = 1 (odd directions only)
    } cases[] = {
        {0, 0, -300, 0, 0},   {1, 0, -300, 0, 300},  {2, -400, 0, 0, 0},   {3, -400, 0, 400, 0},
        {4, 400, 0, 0, 0},    {5, 400, 0, -400, 0},  {6, 0, 300, 0, 0},    {7, 0, 300, 0, -300},
    };
    for (const Case& c : cases) {
        SpanObject from(0, 11), to(12, 23);
        EM_SWFMoveEffect2D effect(&from, &to, 3, c.direction, 400, 300);
        effect.Generate();
        std::vector<MatrixAt> in = Translations(to), out = Translations(from);
        ASSERT_EQ(in.size(), 2u);
        EXPECT_EQ(in[0].frame, 11);
        EXPECT_FLOAT_EQ(in[0].x, c.inX) << c.direction;
        EXPECT_FLOAT_EQ(in[0].y, c.inY) << c.direction;
        EXPECT_FLOAT_EQ(in[1].x, 0.0f);
        EXPECT_FLOAT_EQ(in[1].y, 0.0f);
        ASSERT_EQ(out.size(), c.direction % 2 ? 2u : 0u) << c.direction;
        if (!out.empty()) {
            EXPECT_EQ(out[1].frame, 12);
            EXPECT_FLOAT_EQ(out[1].x, c.outX) << c.direction;
            EXPECT_FLOAT_EQ(out[1].y, c.outY) << c.direction;
        }
    }
}

// Between the end frames the pictures slide evenly: with 5 frames the overlap is 4 frames, at
// t = 0, 1/3, 2/3 and 1; with 9 frames, 8 frames at t = i / 7.
TEST(EM_SWFMoveEffect2D, MiddleFramesSlideByEqualSteps)
{
    struct Case {
        int frames, direction;
        int overlap;
        double inX, inY, outX, outY; // at t = 0 for the incoming, t = 1 for the outgoing picture
    } cases[] = {
        {5, 3, 4, -400, 0, 400, 0},
        {9, 6, 8, 0, 300, 0, 0},
        {9, 7, 8, 0, 300, 0, -300},
    };
    for (const Case& c : cases) {
        SpanObject from(0, 11), to(12, 23);
        EM_SWFMoveEffect2D effect(&from, &to, c.frames, c.direction, 400, 300);
        effect.Generate();
        const std::vector<MatrixAt> in = Translations(to), out = Translations(from);
        ASSERT_EQ(in.size(), static_cast<size_t>(c.overlap)) << c.frames;
        ASSERT_EQ(out.size(), c.direction % 2 ? in.size() : 0u) << c.frames;
        for (int i = 0; i < c.overlap; ++i) {
            const double t = static_cast<double>(i) / (c.overlap - 1);
            EXPECT_EQ(in[static_cast<size_t>(i)].frame, to.GetStartFrame() + i);
            EXPECT_NEAR(in[static_cast<size_t>(i)].x, (1 - t) * c.inX, 1e-3) << c.frames << " frame " << i;
            EXPECT_NEAR(in[static_cast<size_t>(i)].y, (1 - t) * c.inY, 1e-3) << c.frames << " frame " << i;
            if (out.empty())
                continue;
            EXPECT_EQ(out[static_cast<size_t>(i)].frame, to.GetStartFrame() + i);
            EXPECT_NEAR(out[static_cast<size_t>(i)].x, t * c.outX, 1e-3) << c.frames << " frame " << i;
            EXPECT_NEAR(out[static_cast<size_t>(i)].y, t * c.outY, 1e-3) << c.frames << " frame " << i;
        }
    }
}

TEST(EM_SWFColorOverEffect2D, RectangleFadesInAndOutAroundTheSwitch)
{
    SWFMovie movie;
    movie.SetHeader(6, 400, 300, 12, 24);
    SpanObject from(0, 11), to(12, 23);
    EM_SWFColorOverEffect2D effect(&movie, &from, &to, 6, 1, 0xFFFFFFFF);
    effect.Generate();
    ASSERT_EQ(movie.GetObjects().size(), 1u);
    const EM_SWFObject& rect = *movie.GetObjects()[0];
    EXPECT_EQ(rect.GetStartFrame(), 8);
    EXPECT_EQ(rect.GetEndFrame(), 15);
    EXPECT_EQ(rect.GetLayer(), 1);
    std::vector<std::pair<int, int>> alphas;
    for (const auto& event : rect.GetEvents())
        alphas.emplace_back(event->GetFrame(), dynamic_cast<const EM_SWFAlphaEvent&>(*event).GetAlpha());
    EXPECT_EQ(alphas, (std::vector<std::pair<int, int>>{{8, 0}, {9, 85}, {10, 170}, {11, 255}, {12, 170}, {13, 85}}));
    // The spans are left alone; the count is capped by the room the two spans give.
    EXPECT_EQ(from.GetEndFrame(), 11);
    SpanObject a(0, 1), b(1, 2);
    EM_SWFColorOverEffect2D tight(&movie, &a, &b, 6, 1, 0xFF000000);
    tight.Generate();
    EXPECT_EQ(tight.GetFrameCount(), 2);
}

class SmallMovie : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(swftest::WriteBytes(jpeg, kJpeg)); }

    std::vector<BYTE> Saved(SWFMovie& movie)
    {
        EXPECT_TRUE(movie.Save(folder.File("m.swf")));
        return swftest::ReadBytes(folder.File("m.swf"));
    }

    // The bytes of one picture's definitions and placement, as EM_SWFImage writes them.
    static void ExpectPicture(ExpectedBytes& e, WORD bitmapId, long w, long h, WORD depth, long x, long y)
    {
        e.UI16(21 << 6 | 6).UI16(bitmapId).Raw(kJpeg);      // DefineBitsJPEG2
        e.UI16(22 << 6 | 53).UI16(bitmapId + 1)             // DefineShape2, 53 bytes, shape id
            .Bits({swftest::RectBits(w * 20, h * 20)})
            .UI8(1).UI8(0x41).UI16(bitmapId)                // clipped bitmap fill
            .Bits({"1", Bin(31, 5), Bin(1310620, 31), Bin(1310620, 31), "0", Bin(31, 5), Bin(0, 31), Bin(0, 31)})
            .UI8(0).UI8(0x22)
            .Bits({swftest::OutlineBits(w * 20, h * 20)});
        e.UI16(26 << 6 | 14).UI8(0x06).UI16(depth).UI16(bitmapId + 1) // PlaceObject2 new with matrix
            .Bits({swftest::TranslateBits(x * 20, y * 20)});
    }

    static ExpectedBytes Header(long w, long h, unsigned frames, size_t length)
    {
        ExpectedBytes e;
        e.Raw({'F', 'W', 'S'}).UI8(6).UI32(static_cast<unsigned long>(length));
        e.Bits({swftest::RectBits(w * 20, h * 20)}).Raw({0x00, 0x0C}).UI16(frames);
        e.UI16(9 << 6 | 3).Raw({0xFF, 0xFF, 0xFF}); // SetBackgroundColor white
        return e;
    }

    static inline const std::vector<BYTE> kJpeg{0xFF, 0xD8, 0xFF, 0xD9};
    swftest::TempFolder folder;
    std::string jpeg = folder.File("p.jpg");
};

TEST_F(SmallMovie, OnePictureThenARemovalAndFrameActions)
{
    SWFMovie movie;
    movie.SetHeader(6, 40, 30, 12, 2);
    movie.AddDepthLayer(10);
    auto image = std::make_unique<EM_SWFImage>();
    ASSERT_TRUE(image->Set(0, jpeg, 2, 3, 40, 30));
    image->SetFrameSpan(0, 0);
    movie.AddObject(std::move(image));
    auto stop = std::make_unique<EM_SWFFrameAction>();
    stop->Init(1, movie.AdoptAction(std::make_unique<SWFActionStop>()));
    auto go = std::make_unique<EM_SWFFrameAction>();
    go->Init(1, movie.AdoptAction(std::make_unique<SWFActionGotoFrame>(0)));
    movie.AddFrameAction(std::move(stop));
    movie.AddFrameAction(std::move(go));

    ExpectedBytes tags;
    ExpectPicture(tags, 1, 40, 30, 0, 2, 3);
    tags.UI16(0x0040);                                   // ShowFrame 0
    tags.UI16(28 << 6 | 2).UI16(0);                       // RemoveObject2 depth 0
    tags.UI16(12 << 6 | 7).UI8(0x07).Raw({0x81}).UI16(2).UI16(0).UI8(0); // one DoAction: stop, goto 0
    tags.UI16(0x0040).UI16(0x0000);                       // ShowFrame 1, End
    ExpectedBytes file = Header(40, 30, 2, 0);
    size_t length = file.Size() + tags.Size();
    file = Header(40, 30, 2, length).Raw(tags.Get());
    EXPECT_EQ(Saved(movie), file.Get());
}

TEST_F(SmallMovie, AlphaEventsMoveTheRectangleWithAColourTransform)
{
    SWFMovie movie;
    movie.SetHeader(6, 40, 30, 12, 1);
    movie.AddDepthLayer(10);
    movie.AddDepthLayer(10);
    auto rect = std::make_unique<EM_SWFRect>();
    rect->Set(1, 0, 0, 800, 600, true, 0xFF000000, false, 0);
    rect->SetFrameSpan(0, 0);
    rect->AddEvent(std::make_unique<EM_SWFAlphaEvent>(0, 85));
    movie.AddObject(std::move(rect));

    ExpectedBytes tags;
    tags.UI16(22 << 6 | 37).UI16(1).Bits({swftest::RectBits(800, 600)}) // DefineShape2, shape id 1
        .UI8(1).UI8(0x00).Raw({0, 0, 0})                                 // solid black
        .UI8(0).UI8(0x22).Bits({swftest::OutlineBits(800, 600)});        // no line
    tags.UI16(26 << 6 | 14).UI8(0x06).UI16(10).UI16(1).Bits({swftest::TranslateBits(0, 0)}); // depth 10
    tags.UI16(26 << 6 | 16).UI8(0x09).UI16(10)                            // move with colour transform
        .Bits({"11", Bin(12, 4), Bin(256, 12), Bin(256, 12), Bin(256, 12), Bin(0, 12),
               Bin(0, 12), Bin(0, 12), Bin(0, 12), Bin(85, 12)});
    tags.UI16(0x0040).UI16(0x0000);
    size_t length = Header(40, 30, 1, 0).Size() + tags.Size();
    EXPECT_EQ(Saved(movie), Header(40, 30, 1, length).Raw(tags.Get()).Get());
}

TEST_F(SmallMovie, MatrixEventsWriteScaleRotationAndTwips)
{
    SWFMovie movie;
    movie.SetHeader(6, 40, 30, 12, 1);
    movie.AddDepthLayer(10);
    auto image = std::make_unique<EM_SWFImage>();
    image->Set(0, jpeg, 0, 0, 40, 30);
    image->SetFrameSpan(0, 0);
    EM_SWFMatrix4 m;
    EffectPreset::Init(m, -12.5f, 3.33f);
    m[0][1] = 0.5f;
    image->AddEvent(std::make_unique<EM_SWFMatrixEvent>(0, m));
    movie.AddObject(std::move(image));

    ExpectedBytes tags;
    ExpectPicture(tags, 1, 40, 30, 0, 0, 0);
    tags.UI16(26 << 6 | 29).UI8(0x05).UI16(0)                                 // move with matrix
        .Bits({"1", Bin(31, 5), Bin(65536, 31), Bin(65536, 31),               // scale 1, 1
               "1", Bin(31, 5), Bin(32768, 31), Bin(0, 31),                   // rotate-skew 0.5, 0
               Bin(31, 5), Bin(-250, 31), Bin(66, 31)});                      // 3.33 x 20 truncates to 66
    tags.UI16(0x0040).UI16(0x0000);
    size_t length = Header(40, 30, 1, 0).Size() + tags.Size();
    EXPECT_EQ(Saved(movie), Header(40, 30, 1, length).Raw(tags.Get()).Get());
}

// Pictures on a ring of two depths, each sharing its first frame with the previous one's last.
class DepthRing : public SmallMovie {
protected:
    void AddPictures(SWFMovie& movie, std::initializer_list<std::pair<int, int>> spans)
    {
        movie.SetHeader(6, 40, 30, 12, 4);
        movie.AddDepthLayer(2);
        for (auto [start, end] : spans) {
            auto image = std::make_unique<EM_SWFImage>();
            image->Set(0, jpeg, 0, 0, 40, 30);
            image->SetFrameSpan(start, end);
            movie.AddObject(std::move(image));
        }
    }
};

TEST_F(DepthRing, ReusesTheBottomWhenNothingIsBeneath)
{
    SWFMovie movie;
    AddPictures(movie, {{0, 0}, {1, 1}, {2, 3}});
    ExpectedBytes tags;
    ExpectPicture(tags, 1, 40, 30, 0, 0, 0);
    tags.UI16(0x0040);
    tags.UI16(28 << 6 | 2).UI16(0);
    ExpectPicture(tags, 3, 40, 30, 1, 0, 0);
    tags.UI16(0x0040);
    tags.UI16(28 << 6 | 2).UI16(1);
    ExpectPicture(tags, 5, 40, 30, 0, 0, 0); // wrapped to depth 0, the stage being empty
    tags.UI16(0x0040).UI16(0x0040).UI16(0x0000);
    size_t length = Header(40, 30, 4, 0).Size() + tags.Size();
    EXPECT_EQ(Saved(movie), Header(40, 30, 4, length).Raw(tags.Get()).Get());
}

TEST_F(DepthRing, NeverWrapsBeneathAPictureStillOnStage)
{
    SWFMovie movie;
    AddPictures(movie, {{0, 1}, {1, 2}, {2, 3}});
    ExpectedBytes tags;
    ExpectPicture(tags, 1, 40, 30, 0, 0, 0);
    tags.UI16(0x0040);
    ExpectPicture(tags, 3, 40, 30, 1, 0, 0);
    tags.UI16(0x0040);
    tags.UI16(28 << 6 | 2).UI16(0);                 // the first picture ends
    tags.UI16(21 << 6 | 6).UI16(5).Raw(kJpeg);      // the third one's bitmap and shape
    ExpectedBytes shape;
    ExpectPicture(shape, 5, 40, 30, 1, 0, 0);
    // The second picture, still on stage at depth 1, moves down to depth 0 as it stands, and the
    // third goes above it at depth 1 instead of wrapping beneath it to depth 0.
    const std::vector<BYTE>& third = shape.Get();
    size_t bitmapTag = 2 + 2 + kJpeg.size(), placeTag = 2 + 14;
    tags.Raw(std::vector<BYTE>(third.begin() + static_cast<long>(bitmapTag), third.end() - static_cast<long>(placeTag)));
    tags.UI16(28 << 6 | 2).UI16(1);                                                  // remove at 1
    tags.UI16(26 << 6 | 14).UI8(0x06).UI16(0).UI16(4).Bits({swftest::TranslateBits(0, 0)}); // back at 0
    tags.Raw(std::vector<BYTE>(third.end() - static_cast<long>(placeTag), third.end()));
    tags.UI16(0x0040);
    tags.UI16(28 << 6 | 2).UI16(0); // the second picture ends, at its new depth
    tags.UI16(0x0040).UI16(0x0000);
    size_t length = Header(40, 30, 4, 0).Size() + tags.Size();
    EXPECT_EQ(Saved(movie), Header(40, 30, 4, length).Raw(tags.Get()).Get());
}

} // namespace
