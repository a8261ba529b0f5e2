#include <tools/swfmovie/MovieDescription.h>

#include <QvImgZunt/swf/EM_SWFColorOverEffect2D.h>
#include <QvImgZunt/swf/EM_SWFImage.h>
#include <QvImgZunt/swf/EM_SWFImageButton.h>
#include <QvImgZunt/swf/EM_SWFMoveEffect2D.h>
#include <QvImgZunt/swf/EM_SWFRect.h>
#include <QvImgZunt/swf/SWFMovie.h>
#include <QvImgZunt/swf/tests/SwfTestSupport.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

using nlohmann::json;

namespace {

class MovieDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(swftest::WriteBytes(folder.File("a.jpg"), swftest::EncodeJpeg(40, 30, 0x336699)));
        ASSERT_TRUE(swftest::WriteBytes(folder.File("b.jpg"), swftest::EncodeJpeg(40, 30, 0x996633)));
    }

    // Two pictures sliding one into the other, a stop on the last frame.
    static json TwoPictures()
    {
        return json::parse(R"({
            "width": 40, "height": 30, "frames": 24, "layers": [10, 10, 1000],
            "objects": [
                {"type": "picture", "layer": 0, "jpeg": "a.jpg", "x": 0, "y": 0, "width": 40, "height": 30,
                 "start": 0, "end": 12},
                {"type": "picture", "layer": 0, "jpeg": "b.jpg", "x": 0, "y": 0, "width": 40, "height": 30,
                 "start": 12, "end": 24}
            ],
            "effects": [{"type": "move", "from": 0, "to": 1, "frames": 6, "direction": 3}],
            "actions": [{"frame": 23, "do": ["stop"]}]
        })");
    }

    std::string Error(const json& description)
    {
        MovieDescription reader(folder.Path());
        SWFMovie movie;
        EXPECT_FALSE(reader.Build(description.dump(), movie)) << description.dump();
        return reader.Error();
    }

    int Run(const std::string& description, const std::string& output)
    {
        EXPECT_TRUE(swftest::WriteBytes(folder.File("d.json"), std::vector<win::BYTE>(description.begin(), description.end())));
        std::string command = std::string("'") + SWFMOVIE_PATH + "' '" + folder.File("d.json") + "' '" + output +
                              "' 2>'" + folder.File("err.txt") + "'";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    swftest::TempFolder folder;
};

TEST_F(MovieDescriptionTest, WritesWhatTheModelWritesForTheSameMovie)
{
    ASSERT_EQ(Run(TwoPictures().dump(), folder.File("tool.swf")), 0);

    SWFMovie movie;
    movie.SetHeader(6, 40, 30, 12, 24);
    for (int bound : {10, 10, 1000})
        movie.AddDepthLayer(bound);
    EM_SWFObject* objects[2];
    const char* files[] = {"a.jpg", "b.jpg"};
    for (int i = 0; i < 2; ++i) {
        auto image = std::make_unique<EM_SWFImage>();
        image->Set(0, folder.File(files[i]), 0, 0, 40, 30);
        image->SetFrameSpan(12 * i, 12 * (i + 1));
        objects[i] = movie.AddObject(std::move(image));
    }
    movie.AddEffect(std::make_unique<EM_SWFMoveEffect2D>(objects[0], objects[1], 6, 3, 40, 30));
    auto stop = std::make_unique<EM_SWFFrameAction>();
    stop->Init(23, movie.AdoptAction(std::make_unique<SWFActionStop>()));
    movie.AddFrameAction(std::move(stop));
    ASSERT_TRUE(movie.Save(folder.File("model.swf")));
    EXPECT_EQ(swftest::ReadBytes(folder.File("tool.swf")), swftest::ReadBytes(folder.File("model.swf")));
}

// Every kind of object, event, action and effect the description has, written by the tool and
// by the model built here by hand: the files must be the same bytes. The matrix is not
// symmetric, so a tool that read it by columns would move the translation out of row 4 and the
// skews into each other's place.
TEST_F(MovieDescriptionTest, RectanglesButtonsEventsAndColourOverAreWrittenAsDescribed)
{
    json d = TwoPictures();
    d["objects"].push_back(json::parse(R"({"type": "rect", "layer": 1, "x": 0, "y": 0, "width": 40, "height": 30,
        "fill": "#80FFFFFF", "line": "#000000", "start": 3, "end": 5,
        "events": [{"frame": 3, "alpha": 0}, {"frame": 4, "translate": [1.5, -2]},
                   {"frame": 5, "matrix": [1,0.5,0,0, 0.25,1,0,0, 0,0,1,0, 3,4,0,1]}]})"));
    d["objects"].push_back(json::parse(R"({"type": "button", "layer": 2, "x": 5, "y": 5, "start": 0, "end": 23,
        "states": [{"flags": 15, "jpeg": "a.jpg", "width": 40, "height": 30}],
        "actions": [{"condition": 1, "do": [{"goto": 1}, "stop"]}]})"));
    d["effects"].push_back(json::parse(R"({"type": "colorover", "from": 1, "to": 0, "frames": 4, "layer": 1,
        "color": "#000000"})"));
    ASSERT_EQ(Run(d.dump(), folder.File("tool.swf")), 0);

    SWFMovie movie;
    movie.SetHeader(6, 40, 30, 12, 24);
    for (int bound : {10, 10, 1000})
        movie.AddDepthLayer(bound);
    EM_SWFObject* pictures[2];
    const char* files[] = {"a.jpg", "b.jpg"};
    for (int i = 0; i < 2; ++i) {
        auto image = std::make_unique<EM_SWFImage>();
        image->Set(0, folder.File(files[i]), 0, 0, 40, 30);
        image->SetFrameSpan(12 * i, 12 * (i + 1));
        pictures[i] = movie.AddObject(std::move(image));
    }
    auto rect = std::make_unique<EM_SWFRect>();
    rect->Set(1, 0, 0, 800, 600, true, 0x80FFFFFFu, true, 0xFF000000u);
    rect->SetFrameSpan(3, 5);
    rect->AddEvent(std::make_unique<EM_SWFAlphaEvent>(3, 0));
    EM_SWFMatrix4 m;
    EffectPreset::Init(m, 1.5f, -2.0f);
    rect->AddEvent(std::make_unique<EM_SWFMatrixEvent>(4, m));
    EffectPreset::Init(m, 3.0f, 4.0f);
    m[0][1] = 0.5f;
    m[1][0] = 0.25f;
    rect->AddEvent(std::make_unique<EM_SWFMatrixEvent>(5, m));
    movie.AddObject(std::move(rect));
    auto button = std::make_unique<EM_SWFImageButton>();
    button->Set(2, 5, 5);
    ASSERT_TRUE(button->AddStateImage(15, folder.File("a.jpg"), 40, 30));
    button->AddAction(1, movie.AdoptAction(std::make_unique<SWFActionGotoFrame>(1)));
    button->AddAction(1, movie.AdoptAction(std::make_unique<SWFActionStop>()));
    button->SetFrameSpan(0, 23);
    movie.AddObject(std::move(button));
    movie.AddEffect(std::make_unique<EM_SWFMoveEffect2D>(pictures[0], pictures[1], 6, 3, 40, 30));
    movie.AddEffect(std::make_unique<EM_SWFColorOverEffect2D>(&movie, pictures[1], pictures[0], 4, 1, 0xFF000000u));
    auto stop = std::make_unique<EM_SWFFrameAction>();
    stop->Init(23, movie.AdoptAction(std::make_unique<SWFActionStop>()));
    movie.AddFrameAction(std::move(stop));
    ASSERT_TRUE(movie.Save(folder.File("model.swf")));
    EXPECT_EQ(swftest::ReadBytes(folder.File("tool.swf")), swftest::ReadBytes(folder.File("model.swf")));
}

TEST_F(MovieDescriptionTest, FaultsAreReportedWhereTheyLie)
{
    struct Case {
        const char* pointer; // JSON pointer of the value to replace
        json value;
        const char* error;
    } cases[] = {
        {"/width", 0, "width: a whole number from 1 to 65535 is required"},
        {"/frames", "many", "frames: a whole number from 0 to 65535 is required"},
        {"/layers", json::array(), "layers: a list of at least one layer bound is required"},
        {"/layers/1", 0, "layers[1]: a bound from 1 to 65536 is required"},
        {"/objects/1/jpeg", "none.jpg", "objects[1].jpeg: cannot read '"},
        {"/objects/0/type", "circle", "objects[0].type: \"picture\", \"rect\" or \"button\" is required"},
        {"/objects/0/layer", 3, "objects[0].layer: a whole number from 0 to 2 is required"},
        {"/objects/0/end", 0, ""}, // a span of one frame is fine; see the next case
        {"/objects/1/start", 30, "objects[1].end: the end frame comes before the start frame"},
        {"/objects/0/colour", "#FFF", "objects[0].colour: unknown field"},
        {"/effects/0/to", 0, "effects[0].to: an effect joins two different objects"},
        {"/effects/0/from", 5, "effects[0].from: a whole number from 0 to 1 is required"},
        {"/effects/0/direction", 8, "effects[0].direction: a whole number from 0 to 7 is required"},
        {"/actions/0/do", json::array({"jump"}), "actions[0].do[0]: \"stop\" or {\"goto\": frame} is required"},
        {"/objects/0/events", json::array({{{"frame", 1}, {"alpha", 300}}}),
         "objects[0].events[0].alpha: a whole number from 0 to 255 is required"},
        {"/objects/0/events", json::array({{{"frame", 1}}}),
         "objects[0].events[0]: exactly one of \"translate\", \"matrix\" or \"alpha\" is required"},
        {"/objects/0/events", json::array({{{"frame", 1}, {"translate", {1}}}}),
         "objects[0].events[0].translate: 2 numbers are required"},
    };
    for (const Case& c : cases) {
        json d = TwoPictures();
        d[json::json_pointer(c.pointer)] = c.value;
        if (!*c.error) {
            MovieDescription reader(folder.Path());
            SWFMovie movie;
            EXPECT_TRUE(reader.Build(d.dump(), movie)) << reader.Error();
            continue;
        }
        EXPECT_EQ(Error(d).rfind(c.error, 0), 0u) << c.pointer << " gave: " << Error(d);
    }
    EXPECT_EQ(Error(json::array()), "the description must be a JSON object");
    MovieDescription reader(folder.Path());
    SWFMovie movie;
    EXPECT_FALSE(reader.Build("{\"width\": ", movie));
    EXPECT_EQ(reader.Error(), "the description is not valid JSON");
}

TEST_F(MovieDescriptionTest, CommandExitsNonZeroWithTheFault)
{
    EXPECT_EQ(Run("{\"width\": 1}", folder.File("x.swf")), 1);
    std::vector<win::BYTE> err = swftest::ReadBytes(folder.File("err.txt"));
    EXPECT_NE(std::string(err.begin(), err.end()).find("height: required"), std::string::npos);
    EXPECT_EQ(Run(TwoPictures().dump(), folder.File("missing/x.swf")), 1);
}

} // namespace
