// Movies written by the model and read back, tag by tag, by an independent parser (Debian's
// python3-yaswfp, through swf_dump.py); every JPEG inside is decoded again with libjpeg.

#include <QvImgZunt/swf/EM_SWFImage.h>
#include <QvImgZunt/swf/EM_SWFMoveEffect2D.h>
#include <QvImgZunt/swf/SWFMovie.h>
#include <QvImgZunt/swf/tests/SwfTestSupport.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <map>
#include <sys/wait.h>

using namespace win;
using nlohmann::json;

namespace {

constexpr int kRate = 12;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs the parser on the file; fails the test with the parser's complaint when it cannot read it.
json Parse(const std::string& swfPath, const std::string& outPath)
{
    std::string command = Quoted(SWF_TEST_PYTHON) + " " + Quoted(SWF_TEST_DUMP_SCRIPT) + " " + Quoted(swfPath) +
                          " > " + Quoted(outPath) + " 2>&1";
    int status = std::system(command.c_str());
    std::vector<BYTE> out = swftest::ReadBytes(outPath);
    std::string text(out.begin(), out.end());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the independent parser failed: " << text;
    json parsed = json::parse(text, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << text;
    return parsed.is_discarded() ? json::object() : parsed;
}

std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// One character on the stage: what it is and how it is placed.
struct Placed {
    int id;
    long tx, ty;
};

// Plays the parsed tags as a player keeps its display list, checking each tag's fields against
// what the writer must have given it, and keeps the stage as it is shown in every frame.
class Stage {
public:
    explicit Stage(const json& swf) : m_swf(swf) {}

    void Play()
    {
        const json& header = m_swf["header"];
        EXPECT_EQ(header["Signature"], "FWS");
        EXPECT_EQ(header["Version"], 6);
        EXPECT_EQ(header["FileLength"], m_swf["size"]);
        EXPECT_EQ(header["FrameRate"], kRate << 8);
        const json& tags = m_swf["tags"];
        ASSERT_FALSE(tags.empty());
        EXPECT_EQ(tags[0]["name"], "SetBackgroundColor");
        EXPECT_EQ(tags[0]["BackgroundColor"], json({255, 255, 255}));
        for (size_t i = 1; i < tags.size(); ++i)
            Tag(tags[i]);
        EXPECT_EQ(header["FrameCount"], frames.size());
    }

    std::vector<std::map<int, Placed>> frames; // depth to character, as each frame is shown
    std::vector<std::vector<BYTE>> jpegs;      // in definition order
    std::map<int, std::string> kinds;          // character id to "bitmap", "picture", "rect", "button"
    std::map<int, size_t> pictureJpeg;         // picture shape id to its bitmap's place in jpegs
    std::vector<json> buttons;
    std::vector<std::pair<size_t, json>> doActions; // frame, actions

private:
    void Tag(const json& t)
    {
        const std::string name = t["name"];
        if (name == "DefineBitsJPEG2")
            DefineBitmap(t);
        else if (name == "DefineShape2")
            DefineShape(t);
        else if (name == "DefineButton2")
            DefineButton(t);
        else if (name == "PlaceObject2")
            PlaceObject(t);
        else if (name == "RemoveObject2")
            EXPECT_EQ(m_stage.erase(t["Depth"]), 1u) << "nothing to remove at depth " << t["Depth"];
        else if (name == "DoAction")
            doActions.emplace_back(frames.size(), t["Actions"]);
        else if (name == "ShowFrame")
            frames.push_back(m_stage);
        else
            ADD_FAILURE() << "unexpected tag " << name;
    }

    void Define(int id, const std::string& kind)
    {
        EXPECT_EQ(kinds.count(id), 0u) << "character " << id << " defined twice";
        kinds[id] = kind;
    }

    void DefineBitmap(const json& t)
    {
        Define(t["CharacterID"], "bitmap");
        m_lastBitmap = t["CharacterID"];
        jpegs.push_back(FromHex(t["JPEG"]));
        swftest::DecodedJpeg decoded;
        EXPECT_TRUE(swftest::DecodeJpeg(jpegs.back(), decoded)) << "bitmap " << t["CharacterID"];
    }

    void DefineShape(const json& t)
    {
        const json& shape = t["Shapes"];
        const json& fills = shape["FillStyles"]["FillStyles"];
        ASSERT_EQ(fills.size(), 1u);
        const json& bounds = t["ShapeBounds"];
        EXPECT_EQ(bounds[0], 0);
        EXPECT_EQ(bounds[2], 0);
        if (fills[0]["FillStyleType"] == 0x41) {
            EXPECT_EQ(fills[0]["BitmapId"], m_lastBitmap) << "a picture shows the bitmap just defined";
            pictureJpeg[t["ShapeId"]] = jpegs.size() - 1;
            EXPECT_EQ(kinds[fills[0]["BitmapId"]], "bitmap");
            EXPECT_EQ(fills[0]["BitmapMatrix"]["ScaleX"], 1310620);
            EXPECT_EQ(fills[0]["BitmapMatrix"]["ScaleY"], 1310620);
            EXPECT_EQ(fills[0]["BitmapMatrix"]["HasRotate"], 0);
            Define(t["ShapeId"], "picture");
        } else {
            EXPECT_EQ(fills[0]["FillStyleType"], 0x00);
            Define(t["ShapeId"], "rect");
        }
        EXPECT_EQ(shape["LineStyles"]["LineStyleCount"], 0);
        Outline(shape["ShapeRecords"], bounds[1], bounds[3]);
    }

    // The outline starts at (width, 0), goes round the rectangle and closes where it began.
    static void Outline(const json& records, long width, long height)
    {
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0]["MoveDeltaX"], width);
        EXPECT_EQ(records[0]["MoveDeltaY"], 0);
        EXPECT_EQ(records[0]["FillStyle1"], 1);
        EXPECT_EQ(records[0]["LineStyle"], 0);
        long x = width, y = 0, minX = x, maxY = y;
        for (size_t i = 1; i < records.size(); ++i) {
            EXPECT_EQ(records[i]["name"], "StraightEdgeRecord");
            x += records[i].value("DeltaX", 0L);
            y += records[i].value("DeltaY", 0L);
            minX = std::min(minX, x);
            maxY = std::max(maxY, y);
        }
        EXPECT_EQ(minX, 0);
        EXPECT_EQ(maxY, height);
        EXPECT_EQ(x, width);
        EXPECT_EQ(y, 0);
    }

    void DefineButton(const json& t)
    {
        Define(t["ButtonId"], "button");
        for (const json& record : t["Characters"])
            EXPECT_EQ(kinds[record["CharacterId"]], "picture");
        buttons.push_back(t);
    }

    void PlaceObject(const json& t)
    {
        int depth = t["Depth"];
        bool move = t["PlaceFlagMove"] == 1, character = t["PlaceFlagHasCharacter"] == 1;
        ASSERT_TRUE(move || character);
        if (!move) {
            EXPECT_EQ(m_stage.count(depth), 0u) << "placed over depth " << depth;
            EXPECT_EQ(t["PlaceFlagHasMatrix"], 1);
            EXPECT_EQ(kinds.count(t["CharacterId"]), 1u);
            m_stage[depth] = {t["CharacterId"], 0, 0};
        } else {
            EXPECT_FALSE(character);
            ASSERT_EQ(m_stage.count(depth), 1u) << "moved at empty depth " << depth;
        }
        if (t["PlaceFlagHasMatrix"] == 1) {
            m_stage[depth].tx = t["Matrix"]["TranslateX"];
            m_stage[depth].ty = t["Matrix"]["TranslateY"];
        }
    }

    const json& m_swf;
    std::map<int, Placed> m_stage;
    int m_lastBitmap = 0;
};

class IndependentParse : public ::testing::Test {
protected:
    Stage ParseAndPlay(SWFMovie& movie)
    {
        EXPECT_TRUE(movie.Save(folder.File("movie.swf")));
        parsed = Parse(folder.File("movie.swf"), folder.File("movie.json"));
        Stage stage(parsed);
        stage.Play();
        return stage;
    }

    std::string Jpeg(const std::string& name, int width, int height, DWORD rgb)
    {
        std::string path = folder.File(name);
        EXPECT_TRUE(swftest::WriteBytes(path, swftest::EncodeJpeg(width, height, rgb)));
        return path;
    }

    swftest::TempFolder folder;
    json parsed;
};

// Ten pictures with every transition, the last one's effect bringing back a closing copy of the
// first: eleven pictures on a ring of ten depths.
TEST_F(IndependentParse, TenPictureSlideShow)
{
    constexpr int kW = 120, kH = 90;
    const int effects[] = {1, 2, 3, 4, 5, 6, 7, 0, 3, 1};
    const float seconds[] = {1.0f, 0.5f, 1.5f, 2.0f, 3.0f, 4.0f, 1.0f, 1.0f, 0.5f, 1.0f};
    std::vector<swftest::SlidePicture> pictures;
    for (int i = 0; i < 10; ++i)
        pictures.push_back({Jpeg("p" + std::to_string(i) + ".jpg", kW, kH, 0x102030u * i), effects[i], seconds[i]});
    SWFMovie movie;
    swftest::BuildSlideShow(movie, pictures, kW, kH, kRate);
    Stage stage = ParseAndPlay(movie);

    EXPECT_EQ(parsed["header"]["FrameSize"], json({0, kW * 20, 0, kH * 20}));
    EXPECT_EQ(parsed["header"]["FrameSizeBits"], 15);
    EXPECT_EQ(stage.frames.size(), 12u * 16 - 1); // 15.5 s and the closing half second, less one
    ASSERT_EQ(stage.jpegs.size(), 11u);
    for (size_t k = 0; k < 11; ++k) {
        EXPECT_EQ(stage.jpegs[k], swftest::ReadBytes(pictures[k % 10].jpeg)) << "picture object " << k;
        swftest::DecodedJpeg decoded;
        ASSERT_TRUE(swftest::DecodeJpeg(stage.jpegs[k], decoded));
        EXPECT_EQ(decoded.width, kW);
        EXPECT_EQ(decoded.height, kH);
    }
    // On every frame the pictures on stage lie in the order they came, the newest on top; a
    // colour rectangle, when there is one, lies above them all.
    for (size_t f = 0; f < stage.frames.size(); ++f) {
        int lastPicture = 0;
        bool rectSeen = false;
        for (const auto& [depth, placed] : stage.frames[f]) {
            const std::string& kind = stage.kinds[placed.id];
            if (kind == "picture") {
                EXPECT_LT(depth, 10) << "frame " << f;
                EXPECT_FALSE(rectSeen) << "frame " << f;
                EXPECT_GT(placed.id, lastPicture) << "an older picture above a newer one in frame " << f;
                lastPicture = placed.id;
            } else {
                EXPECT_EQ(kind, "rect");
                EXPECT_GE(depth, 10);
                rectSeen = true;
            }
        }
        EXPECT_GT(lastPicture, 0) << "frame " << f << " shows no picture";
    }
    // The movie ends on the closing copy, at rest and on top.
    const auto& last = stage.frames.back();
    ASSERT_FALSE(last.empty());
    const Placed& top = last.rbegin()->second;
    EXPECT_EQ(stage.pictureJpeg[top.id], 10u);
    EXPECT_EQ(top.tx, 0);
    EXPECT_EQ(top.ty, 0);
}

TEST_F(IndependentParse, SlideShowMovesSlideTheIncomingPictureFromItsSide)
{
    constexpr int kW = 80, kH = 60;
    std::vector<swftest::SlidePicture> pictures = {{Jpeg("a.jpg", kW, kH, 0x800000), 3, 1.0f},
                                                   {Jpeg("b.jpg", kW, kH, 0x008000), 0, 1.0f}};
    SWFMovie movie;
    swftest::BuildSlideShow(movie, pictures, kW, kH, kRate);
    Stage stage = ParseAndPlay(movie);
    ASSERT_EQ(stage.frames.size(), 23u);
    // Effect 3 over 6 frames: the spans 0-12 and 12-24 come to overlap from frame 9 to 15; the
    // new picture enters from the left while the old one is pushed right.
    ASSERT_EQ(stage.frames[9].size(), 2u);
    EXPECT_EQ(stage.frames[9].at(1).tx, -kW * 20);
    EXPECT_EQ(stage.frames[9].at(0).tx, 0);
    ASSERT_EQ(stage.frames[15].size(), 2u);
    EXPECT_EQ(stage.frames[15].at(1).tx, 0);
    EXPECT_EQ(stage.frames[15].at(0).tx, kW * 20);
    EXPECT_EQ(stage.frames[16].size(), 1u);
    EXPECT_EQ(stage.frames[8].size(), 1u);
    // In between, sixths of the 1600-twip stage width, truncated toward zero.
    const long steps[] = {1333, 1066, 800, 533, 266};
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(stage.frames[9 + i].size(), 2u) << "frame " << 9 + i;
        EXPECT_EQ(stage.frames[9 + i].at(1).tx, -steps[i - 1]) << "frame " << 9 + i;
        EXPECT_EQ(stage.frames[9 + i].at(0).tx, steps[5 - i]) << "frame " << 9 + i;
    }
}

// A movie built with the model alone, no composer: two pictures of 0-11 and 12-23 joined by a
// pushing move of 5 frames, so that they overlap in frames 10-13 at t = 0, 1/3, 2/3 and 1. Every
// frame's display list, and the frame count, are written out here by hand.
TEST_F(IndependentParse, ModelMoveSlidesThroughEveryFrame)
{
    constexpr int kW = 80, kH = 60, kFrames = 24;
    SWFMovie movie;
    movie.SetHeader(6, kW, kH, kRate, kFrames);
    movie.AddDepthLayer(10);
    EM_SWFObject* pictures[2];
    for (int i = 0; i < 2; ++i) {
        auto image = std::make_unique<EM_SWFImage>();
        ASSERT_TRUE(image->Set(0, Jpeg("p" + std::to_string(i) + ".jpg", kW, kH, 0x404040u * (i + 1)), 0, 0, kW, kH));
        image->SetFrameSpan(12 * i, 12 * i + 11);
        pictures[i] = movie.AddObject(std::move(image));
    }
    movie.AddEffect(std::make_unique<EM_SWFMoveEffect2D>(pictures[0], pictures[1], 5, 3, kW, kH));
    Stage stage = ParseAndPlay(movie);

    EXPECT_EQ(parsed["header"]["FrameCount"], kFrames);
    ASSERT_EQ(stage.frames.size(), static_cast<size_t>(kFrames));
    // Shape 2 (bitmap 1) at depth 0 and shape 4 (bitmap 3) at depth 1; translations in twips.
    const long outgoing[] = {0, 533, 1066, 1600}, incoming[] = {-1600, -1066, -533, 0};
    for (int f = 0; f < kFrames; ++f) {
        std::map<int, std::pair<int, long>> want; // depth to shape and x
        if (f <= 13)
            want[0] = {2, f < 10 ? 0 : outgoing[f - 10]};
        if (f >= 10)
            want[1] = {4, f > 13 ? 0 : incoming[f - 10]};
        std::map<int, std::pair<int, long>> got;
        for (const auto& [depth, placed] : stage.frames[static_cast<size_t>(f)]) {
            got[depth] = {placed.id, placed.tx};
            EXPECT_EQ(placed.ty, 0) << "frame " << f;
        }
        EXPECT_EQ(got, want) << "frame " << f;
    }
}

TEST_F(IndependentParse, FlipShowSwapsPicturesUnderThePointer)
{
    SWFMovie movie;
    swftest::BuildFlipShow(movie, {Jpeg("a.jpg", 400, 300, 0x204060), 400, 300},
                           {Jpeg("b.jpg", 300, 400, 0x604020), 300, 400}, kRate);
    Stage stage = ParseAndPlay(movie);
    EXPECT_EQ(parsed["header"]["FrameSize"], json({0, 8000, 0, 8000}));
    ASSERT_EQ(stage.frames.size(), 2u);
    ASSERT_EQ(stage.doActions.size(), 1u);
    EXPECT_EQ(stage.doActions[0].first, 0u);
    ASSERT_EQ(stage.doActions[0].second.size(), 1u);
    EXPECT_EQ(stage.doActions[0].second[0]["name"], "ActionStop");

    // Each button centred by its translation, one on each frame.
    ASSERT_EQ(stage.frames[0].size(), 1u);
    ASSERT_EQ(stage.frames[1].size(), 1u);
    const Placed first = stage.frames[0].begin()->second, second = stage.frames[1].begin()->second;
    EXPECT_EQ(stage.kinds[first.id], "button");
    EXPECT_EQ(first.tx, 0);
    EXPECT_EQ(first.ty, 1000);
    EXPECT_EQ(second.tx, 1000);
    EXPECT_EQ(second.ty, 0);

    struct Expected {
        const char* condition;
        const char* gotoPayload;
    } expected[] = {{"CondIdleToOverUp", "0100"}, {"CondOverUpToIdle", "0000"}};
    ASSERT_EQ(stage.buttons.size(), 2u);
    for (size_t b = 0; b < 2; ++b) {
        const json& button = stage.buttons[b];
        ASSERT_EQ(button["Characters"].size(), 1u);
        const json& record = button["Characters"][0];
        for (const char* state : {"ButtonStateUp", "ButtonStateOver", "ButtonStateDown", "ButtonStateHitTest"})
            EXPECT_EQ(record[state], 1) << state;
        EXPECT_EQ(record["PlaceDepth"], b); // the button's own depth
        EXPECT_EQ(button["ActionOffset"], 3 + 15);
        ASSERT_EQ(button["Actions"].size(), 1u);
        const json& cond = button["Actions"][0];
        EXPECT_EQ(cond["CondActionSize"], 0);
        EXPECT_EQ(cond[expected[b].condition], 1);
        ASSERT_EQ(cond["Actions"].size(), 2u);
        EXPECT_EQ(cond["Actions"][0]["name"], "ActionGotoFrame");
        EXPECT_EQ(cond["Actions"][0]["raw_payload"], expected[b].gotoPayload);
        EXPECT_EQ(cond["Actions"][1]["name"], "ActionStop");
    }
    swftest::DecodedJpeg decoded;
    ASSERT_TRUE(swftest::DecodeJpeg(stage.jpegs[1], decoded));
    EXPECT_EQ(decoded.width, 300);
    EXPECT_EQ(decoded.height, 400);
}

// Sizes beyond the fixed field widths: a stage wider than 819 pixels and a picture wider than
// 1638 pixels (beyond 16-bit shape deltas) still give a movie the parser reads whole.
TEST_F(IndependentParse, PicturesBeyondTheFixedWidths)
{
    struct Case {
        int width, height, rectBits;
    } cases[] = {{1000, 700, 16}, {1700, 60, 17}, {3300, 40, 18}};
    for (const Case& c : cases) {
        SWFMovie movie;
        std::vector<swftest::SlidePicture> pictures = {{Jpeg("w.jpg", c.width, c.height, 0x335577), 0, 1.0f}};
        swftest::BuildSlideShow(movie, pictures, c.width, c.height, kRate);
        Stage stage = ParseAndPlay(movie);
        EXPECT_EQ(parsed["header"]["FrameSizeBits"], c.rectBits) << c.width;
        EXPECT_EQ(parsed["header"]["FrameSize"], json({0, c.width * 20, 0, c.height * 20})) << c.width;
        ASSERT_EQ(stage.jpegs.size(), 1u);
        swftest::DecodedJpeg decoded;
        ASSERT_TRUE(swftest::DecodeJpeg(stage.jpegs[0], decoded));
        EXPECT_EQ(decoded.width, c.width);
    }
}

} // namespace
