// The Flash movies as an independent parser reads them, played frame by frame: which picture is
// on top in each frame of the display schedule, where it sits, the transitions, the depth ring
// and the flip show's hit areas.

#include <QvImgZunt/output/COutputFiles.h>
#include <QvImgZunt/output/CSwfComposer.h>
#include <QvImgZunt/output/tests/OutputTestSupport.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace win;
using namespace outtest;

namespace {

constexpr DWORD kLarge = 100u << 20;
constexpr int kRate = 12;
const DWORD kColours[] = {0x3070B0, 0xB04030, 0x40A050, 0xC0A020, 0x8040A0,
                          0x20A0A0, 0xA06020, 0x606060, 0xD07090, 0x2050D0};

bool Near(DWORD a, DWORD b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

struct Slide {
    int width, height, effect;
    double seconds;
};

class Movies : public ::testing::Test {
protected:
    Movie Make(const std::vector<Slide>& slides, LONG* w = nullptr, LONG* h = nullptr)
    {
        std::vector<FakePicture> fakes;
        std::vector<OutputPicture> pictures;
        for (std::size_t i = 0; i < slides.size(); i++) {
            fakes.push_back({slides[i].width, slides[i].height, kColours[i % 10]});
            pictures.push_back({"", slides[i].effect, slides[i].seconds});
        }
        FakeComposite composite(fakes);
        COutputFiles files(composite, pictures, prefix.TempFolder(), kLarge);
        const std::string path = prefix.TempFolder() + "movie.swf";
        DWORD size = 0;
        EXPECT_TRUE(CSwfComposer(files).MakeSwf(path, kRate, w, h, &size));
        EXPECT_EQ(size, QueryFileSize(path));
        Movie m = ReadMovie(prefix.Linux(path));
        EXPECT_EQ(m.error, "");
        EXPECT_EQ(prefix.TempFiles(), std::vector<std::string>{"movie.swf"}) << "intermediate pictures are gone";
        std::remove(prefix.Linux(path).c_str());
        return m;
    }

    // The picture (by its colour's index) on top of the picture layer in frame f, or -1.
    static int TopPicture(const Movie& m, int f, Shown* shown = nullptr)
    {
        const auto& frame = m.frames.at(static_cast<std::size_t>(f));
        int top = -1;
        for (const auto& [depth, s] : frame) {
            if (m.kinds.at(s.id) != "picture")
                continue;
            const DWORD centre = m.bitmapCentre.at(m.shapeBitmap.at(s.id));
            for (int i = 0; i < 10; i++)
                if (Near(centre, PictureColour(kColours[i], 0, 0) & 0xFFFFFF) || Near(centre, kColours[i]))
                    top = i, shown && (*shown = s, true);
        }
        return top;
    }

    static int Rects(const Movie& m, int f)
    {
        int n = 0;
        for (const auto& [depth, s] : m.frames.at(static_cast<std::size_t>(f)))
            n += m.kinds.at(s.id) == "rect";
        return n;
    }

    Prefix prefix;
};

// The movie's JPEG bitmaps in the order they were defined.
std::vector<std::vector<BYTE>> Jpegs(const Movie& m)
{
    std::vector<std::vector<BYTE>> jpegs;
    for (const nlohmann::json& t : m.swf["tags"]) {
        if (t["name"] != "DefineBitsJPEG2")
            continue;
        std::vector<BYTE> jpeg;
        const std::string hex = t["JPEG"];
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            jpeg.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        jpegs.push_back(std::move(jpeg));
    }
    return jpegs;
}

} // namespace

// Three one-second cuts: 35 frames, each picture on top for its second, none moved.
TEST_F(Movies, CutsFollowTheDisplaySchedule)
{
    const Movie m = Make({{400, 300, 0, 1.0}, {400, 300, 0, 1.0}, {400, 300, 0, 1.0}});
    ASSERT_EQ(m.swf["header"]["FrameCount"], 35);
    ASSERT_EQ(m.frames.size(), 35u);
    for (int f = 0; f < 35; f++) {
        Shown s;
        EXPECT_EQ(TopPicture(m, f, &s), f < 12 ? 0 : (f < 24 ? 1 : 2)) << "frame " << f;
        EXPECT_EQ(s.tx, 0);
        EXPECT_EQ(s.ty, 0);
    }
}

// Pictures of different sizes are centred on a white stage of the largest width and height.
TEST_F(Movies, EachPictureIsCentredOnWhite)
{
    LONG w = 0, h = 0;
    const Movie m = Make({{400, 300, 0, 1.0}, {300, 400, 0, 1.0}}, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(m.swf["header"]["FrameSize"], nlohmann::json({0, 8000, 0, 8000}));
    int checked = 0;
    for (const std::vector<BYTE>& jpeg : Jpegs(m)) {
        ImageSurface stage;
        ASSERT_EQ(stage.LoadMemory(jpeg.data(), jpeg.size()), 0);
        ASSERT_EQ(stage.Width(), 400);
        ASSERT_EQ(stage.Height(), 400);
        const bool wide = checked == 0;
        // White outside the picture, the picture inside.
        EXPECT_TRUE(Near(stage.Pixel(wide ? 200 : 20, wide ? 20 : 200), 0xFFFFFF)) << "bitmap " << checked;
        EXPECT_TRUE(Near(stage.Pixel(wide ? 200 : 80, wide ? 80 : 200), PictureColour(kColours[checked], wide ? 200 : 30, 30)));
        checked++;
    }
    EXPECT_EQ(checked, 2);
}

// A closing copy of the first picture follows the last one when that one has an effect; a
// white fade covers the switch.
TEST_F(Movies, ClosingCopyAfterAWhiteFade)
{
    const Movie m = Make({{400, 300, 0, 1.0}, {400, 300, 1, 1.0}});
    ASSERT_EQ(m.swf["header"]["FrameCount"], 29);
    EXPECT_EQ(TopPicture(m, 6), 0);
    EXPECT_EQ(TopPicture(m, 18), 1);
    EXPECT_EQ(TopPicture(m, 28), 0) << "the movie ends on the picture it starts with";
    // The fade of six frames: the rectangle spans 21-27, opaque on the switch at frame 24.
    for (int f = 0; f < 29; f++)
        EXPECT_EQ(Rects(m, f), f >= 21 && f <= 27 ? 1 : 0) << "frame " << f;
    const auto alphaAt = [&](int f) {
        for (const auto& [depth, s] : m.frames[static_cast<std::size_t>(f)])
            if (m.kinds.at(s.id) == "rect")
                return s.alpha;
        return -1;
    };
    const int expected[] = {0, 85, 170, 255, 170, 85};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(alphaAt(21 + i), expected[i]) << "frame " << 21 + i;
}

// The closing fade lasts half the first picture's time up to half a second, however long the
// first picture shows: a first picture of 1.5 s or more still gets the six frames of a second.
TEST_F(Movies, TheClosingFadeIsAtMostSixFramesWhateverTheFirstPicturesTime)
{
    for (const double first : {1.5, 3.0, 4.0}) {
        const Movie m = Make({{400, 300, 0, first}, {400, 300, 1, 1.0}});
        const int frames = static_cast<int>(m.frames.size());
        const int closing = static_cast<int>(12 * (first + 1.0)); // where the closing copy starts
        ASSERT_EQ(frames, static_cast<int>(12 * (first + 1.5)) - 1) << first << " s";
        for (int f = 0; f < frames; f++)
            EXPECT_EQ(Rects(m, f), f >= closing - 3 && f <= closing + 3 ? 1 : 0) << first << " s, frame " << f;
        EXPECT_EQ(TopPicture(m, frames - 1), 0) << first << " s";
    }
}

// Every transition changes the picture between its first and last frame; the slides move the
// incoming picture in every frame of the effect, starting already on stage, and end in place.
TEST_F(Movies, EachTransitionChangesThePicture)
{
    struct Case {
        int effect;
        long dx, dy; // the side the incoming picture comes from
    } cases[] = {{1, 0, 0}, {2, 0, 0}, {3, -1, 0}, {4, 1, 0}, {5, 0, 1}, {6, 0, -1}};
    for (const Case& c : cases) {
        // Half a second for the incoming picture: a three-frame move, the shortest there is.
        const Movie m = Make({{400, 300, c.effect, 1.0}, {400, 300, 0, 0.5}, {400, 300, 0, 1.0}});
        ASSERT_EQ(m.swf["header"]["FrameCount"], 29);
        EXPECT_EQ(TopPicture(m, 3), 0);
        EXPECT_EQ(TopPicture(m, 15), 1) << "effect " << c.effect;
        EXPECT_EQ(TopPicture(m, 25), 2) << "effect " << c.effect;
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_EQ(Rects(m, 11) + Rects(m, 12), 2) << "the fade covers the switch";
            continue;
        }
        // Frames 11, 12 and 13: a third, two thirds and all of the way in.
        long previous = -1;
        for (int f = 11; f <= 13; f++) {
            Shown s;
            ASSERT_EQ(TopPicture(m, f, &s), 1) << "effect " << c.effect << " frame " << f;
            const long offset = c.dx ? s.tx / c.dx : s.ty / c.dy;
            const long side = (c.dx ? 400 : 300) * 20;
            EXPECT_GT(offset, -1) << "effect " << c.effect;
            EXPECT_LT(offset, side) << "frame " << f << ": part of the picture is on stage";
            if (previous >= 0) {
                EXPECT_LT(offset, previous) << "frame " << f << " moves it on";
            }
            previous = offset;
        }
        EXPECT_EQ(previous, 0) << "in place at the end";
    }
}

// Ten pictures and a closing copy wrap the ten-depth ring: no picture is ever placed beneath
// one still on stage, so the newest is always on top.
TEST_F(Movies, TheDepthRingNeverBuriesTheNewestPicture)
{
    std::vector<Slide> slides(10, {400, 300, 3, 0.5});
    const Movie m = Make(slides);
    ASSERT_FALSE(m.frames.empty());
    for (std::size_t f = 0; f < m.frames.size(); f++) {
        int last = 0;
        for (const auto& [depth, s] : m.frames[f])
            if (m.kinds.at(s.id) == "picture") {
                EXPECT_GT(s.placed, last) << "frame " << f << " depth " << depth;
                last = s.placed;
            }
    }
    EXPECT_EQ(TopPicture(m, static_cast<int>(m.frames.size()) - 1), 0);
}

namespace {

struct Area {
    long left, top, right, bottom; // twips on the stage
};

// The hit area of the button placed in frame f, as stage rectangles.
std::vector<Area> HitArea(const Movie& m, int f)
{
    std::vector<Area> areas;
    for (const auto& [depth, s] : m.frames.at(static_cast<std::size_t>(f))) {
        if (m.kinds.at(s.id) != "button")
            continue;
        std::set<int> depths;
        for (const nlohmann::json& record : m.buttons.at(s.id)["Characters"]) {
            if (!(record["ButtonStateHitTest"] == 1))
                continue;
            // One state's records on one depth would replace each other.
            EXPECT_TRUE(depths.insert(record["PlaceDepth"].get<int>()).second) << "depth " << record["PlaceDepth"];
            const long x = s.tx + record["PlaceMatrix"]["TranslateX"].get<long>();
            const long y = s.ty + record["PlaceMatrix"]["TranslateY"].get<long>();
            for (const nlohmann::json& t : m.swf["tags"])
                if (t["name"] == "DefineShape2" && t["ShapeId"] == record["CharacterId"])
                    areas.push_back({x, y, x + t["ShapeBounds"][1].get<long>(), y + t["ShapeBounds"][3].get<long>()});
        }
    }
    return areas;
}

bool Inside(const std::vector<Area>& areas, long x, long y)
{
    for (const Area& a : areas)
        if (x >= a.left && x < a.right && y >= a.top && y < a.bottom)
            return true;
    return false;
}

} // namespace

// Two pictures of different sizes: the first shows until the pointer enters, the second until it
// leaves; both buttons hit the same area, so leaving the second always brings the first back.
TEST_F(Movies, FlipShowSwapsUnderOneHitArea)
{
    const Movie m = Make({{400, 300, 7, 1.0}, {300, 400, 0, 1.0}});
    ASSERT_EQ(m.swf["header"]["FrameCount"], 2);
    ASSERT_EQ(m.frames.size(), 2u);
    ASSERT_EQ(m.buttons.size(), 2u);
    const std::vector<Area> first = HitArea(m, 0), second = HitArea(m, 1);
    for (long y = 0; y < 8000; y += 250)
        for (long x = 0; x < 8000; x += 250)
            EXPECT_EQ(Inside(first, x, y), Inside(second, x, y)) << "pixel " << x / 20 << "," << y / 20;
    EXPECT_TRUE(Inside(first, 10 * 20, 200 * 20)) << "the first picture's left edge";
    EXPECT_TRUE(Inside(first, 200 * 20, 10 * 20)) << "the second picture's top edge";
    EXPECT_FALSE(Inside(first, 10 * 20, 10 * 20)) << "a corner neither picture covers";
    // Frame 0 stops; entering goes to frame 1, leaving back to frame 0.
    const nlohmann::json* stop = nullptr;
    for (const nlohmann::json& t : m.swf["tags"])
        if (t["name"] == "DoAction")
            stop = &t;
    ASSERT_NE(stop, nullptr);
    int index = 0;
    for (const auto& [id, button] : m.buttons) {
        const nlohmann::json& actions = button["Actions"];
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0][index == 0 ? "CondIdleToOverUp" : "CondOverUpToIdle"], 1);
        EXPECT_EQ(actions[0]["Actions"][0]["name"], "ActionGotoFrame");
        EXPECT_EQ(actions[0]["Actions"][0]["raw_payload"], index == 0 ? "0100" : "0000");
        EXPECT_EQ(actions[0]["Actions"][1]["name"], "ActionStop");
        index++;
    }
}

namespace {

// Where picture `index` (by its colour) is placed in frame f, if it is on the display list.
bool PlacedPicture(const Movie& m, int f, int index, Shown* shown)
{
    for (const auto& [depth, s] : m.frames.at(static_cast<std::size_t>(f))) {
        if (m.kinds.at(s.id) != "picture")
            continue;
        const DWORD centre = m.bitmapCentre.at(m.shapeBitmap.at(s.id));
        if (Near(centre, PictureColour(kColours[index], 0, 0) & 0xFFFFFF) || Near(centre, kColours[index])) {
            *shown = s;
            return true;
        }
    }
    return false;
}

// A pixel that is more picture than white: the encoder's blur around an edge stays on its side.
bool Inked(DWORD pixel)
{
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += 255 - int((pixel >> shift) & 0xFF);
    return sum > 90;
}

} // namespace

// A transition takes half the incoming picture's time, but never more than half of a second and
// a half: 1.0 s gives six frames, 1.5 s and anything longer nine.
TEST_F(Movies, ATransitionLastsHalfTheIncomingTimeUpToASecondAndAHalf)
{
    struct Case {
        double incoming;
        int frames; // of the fade; its rectangle shows on one frame more than an even count
    } cases[] = {{0.5, 3}, {1.0, 6}, {1.5, 9}, {2.0, 9}, {4.0, 9}};
    for (const Case& c : cases) {
        const Movie m = Make({{400, 300, 1, 1.0}, {400, 300, 0, c.incoming}, {400, 300, 0, 1.0}});
        int covered = 0;
        for (int f = 0; f < static_cast<int>(m.frames.size()); f++)
            covered += Rects(m, f);
        EXPECT_EQ(covered, c.frames / 2 * 2 + 1) << c.incoming << " s";
    }
}

// The two horizontal slides push the old picture out on the far side, edge to edge with the
// incoming one; the vertical ones slide over it and leave it where it is.
TEST_F(Movies, TheHorizontalSlidesPushTheOldPictureOutAndTheVerticalOnesCoverIt)
{
    struct Case {
        int effect;
        long push; // the side the old picture leaves by, 0 when it stays
    } cases[] = {{3, 1}, {4, -1}, {5, 0}, {6, 0}};
    for (const Case& c : cases) {
        const Movie m = Make({{400, 300, c.effect, 1.0}, {400, 300, 0, 0.5}, {400, 300, 0, 1.0}});
        for (int f = 11; f <= 13; f++) {
            SCOPED_TRACE("effect " + std::to_string(c.effect) + " frame " + std::to_string(f));
            Shown old, incoming;
            ASSERT_TRUE(PlacedPicture(m, f, 0, &old));
            ASSERT_TRUE(PlacedPicture(m, f, 1, &incoming));
            if (c.push == 0) {
                EXPECT_EQ(old.tx, 0);
                EXPECT_EQ(old.ty, 0);
                continue;
            }
            EXPECT_EQ(old.ty, 0);
            EXPECT_GT(old.tx * c.push, 0) << "the old picture moves out";
            EXPECT_NEAR(old.tx - incoming.tx, c.push * 400 * 20, 20) << "the two pictures touch";
        }
    }
}

// A picture narrower or lower than the stage by an odd number of pixels lies the odd pixel
// nearer the stage's left or top edge: 1 spare pixel puts it at 0, 3 at 1, 99 at 49, in the
// slide show's stage pictures and in the flip show's button places alike.
TEST_F(Movies, AnOddSpareRowOrColumnGoesToTheRightOrBottom)
{
    struct Case {
        SIZE sizes[2];
        POINT places[2]; // on the 400 x 300 stage
    } cases[] = {
        {{{399, 300}, {400, 297}}, {{0, 0}, {0, 1}}},
        {{{400, 299}, {301, 300}}, {{0, 0}, {49, 0}}},
        {{{397, 300}, {400, 201}}, {{1, 0}, {0, 49}}},
    };
    for (const Case& c : cases) {
        for (const bool flip : {false, true}) {
            LONG w = 0, h = 0;
            const Movie m = Make({{int(c.sizes[0].cx), int(c.sizes[0].cy), flip ? 7 : 0, 1.0},
                                  {int(c.sizes[1].cx), int(c.sizes[1].cy), 0, 1.0}},
                                 &w, &h);
            ASSERT_EQ(w, 400);
            ASSERT_EQ(h, 300);
            if (flip) {
                for (int i = 0; i < 2; i++)
                    for (const auto& [depth, s] : m.frames.at(static_cast<std::size_t>(i)))
                        if (m.kinds.at(s.id) == "button") {
                            EXPECT_EQ(s.tx, c.places[i].x * 20) << "flip button " << i << ", " << c.sizes[i].cx;
                            EXPECT_EQ(s.ty, c.places[i].y * 20) << "flip button " << i << ", " << c.sizes[i].cy;
                        }
                continue;
            }
            const auto jpegs = Jpegs(m);
            ASSERT_EQ(jpegs.size(), 2u);
            for (int i = 0; i < 2; i++) {
                ImageSurface stage;
                ASSERT_EQ(stage.LoadMemory(jpegs[static_cast<std::size_t>(i)].data(), jpegs[static_cast<std::size_t>(i)].size()), 0);
                int left = 0, top = 0;
                while (left < 400 && !Inked(stage.Pixel(left, 150)))
                    left++;
                while (top < 300 && !Inked(stage.Pixel(200, top)))
                    top++;
                EXPECT_EQ(left, c.places[i].x) << "slide " << i << ", " << c.sizes[i].cx << " wide";
                EXPECT_EQ(top, c.places[i].y) << "slide " << i << ", " << c.sizes[i].cy << " high";
            }
        }
    }
}
