#include <tools/swfmovie/MovieDescription.h>

#include <QvImgZunt/swf/EM_SWFColorOverEffect2D.h>
#include <QvImgZunt/swf/EM_SWFImage.h>
#include <QvImgZunt/swf/EM_SWFImageButton.h>
#include <QvImgZunt/swf/EM_SWFMoveEffect2D.h>
#include <QvImgZunt/swf/EM_SWFRect.h>
#include <QvImgZunt/swf/SWFLimits.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <set>

using nlohmann::json;

namespace {

// What a description may ask for: sides of a JPEG picture, positions a little beyond them either
// way, and the counts the file's 16-bit fields can carry.
constexpr long kMaxSide = 65535;
constexpr long kMaxPosition = 1L << 20;
constexpr long kMaxFrames = static_cast<long>(swf::kMaxFrameCount);
constexpr long kMaxRate = static_cast<long>(swf::kMaxFrameRate);
constexpr long kMaxLayerBound = static_cast<long>(swf::kMaxDepth) + 1;
constexpr long kMaxStateFlags = 15;
constexpr long kMaxCondition = 0xFFFF;
constexpr long kMaxAlpha = 255;
// Scale and rotation terms are 16.16 in 31 bits; translations are pixels.
constexpr double kMaxMatrixTerm = 16383.0;
constexpr double kMaxTranslation = static_cast<double>(kMaxPosition);
constexpr int kMatrixTerms = 16;
constexpr size_t kRgbDigits = 6, kArgbDigits = 8;
constexpr unsigned long kOpaque = 0xFF000000ul;

std::string At(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }
std::string At(const std::string& where, size_t index) { return where + "[" + std::to_string(index) + "]"; }

bool ReadableFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

} // namespace

MovieDescription::MovieDescription(std::string baseFolder) : m_base(std::move(baseFolder)) {}

bool MovieDescription::Fail(const std::string& where, const std::string& what)
{
    m_error = where.empty() ? what : where + ": " + what;
    return false;
}

bool MovieDescription::Build(const std::string& text, SWFMovie& movie)
{
    json d = json::parse(text, nullptr, false);
    if (d.is_discarded())
        return Fail("", "the description is not valid JSON");
    if (!d.is_object())
        return Fail("", "the description must be a JSON object");
    if (!Keys(d, "", {"version", "width", "height", "rate", "frames", "layers", "objects", "effects", "actions"}))
        return false;
    return Stage(d, movie) && Objects(d.value("objects", json::array()), movie) &&
           Effects(d.value("effects", json::array()), movie) && FrameActions(d.value("actions", json::array()), movie);
}

bool MovieDescription::Stage(const json& d, SWFMovie& movie)
{
    long version, width, height, rate, frames;
    if (!OptionalInt(d, "version", "", 1, 255, swf::kFileVersion, version) ||
        !Int(d, "width", "", 1, kMaxSide, width) || !Int(d, "height", "", 1, kMaxSide, height) ||
        !OptionalInt(d, "rate", "", 1, kMaxRate, 12, rate) || !Int(d, "frames", "", 0, kMaxFrames, frames))
        return false;
    movie.SetHeader(static_cast<win::WORD>(version), width, height, static_cast<win::DWORD>(rate),
                    static_cast<int>(frames));
    const json& layers = d.contains("layers") ? d["layers"] : json();
    if (!layers.is_array() || layers.empty())
        return Fail("layers", "a list of at least one layer bound is required");
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i].is_number_integer() || layers[i] < 1 || layers[i] > kMaxLayerBound)
            return Fail(At("layers", i), "a bound from 1 to " + std::to_string(kMaxLayerBound) + " is required");
        movie.AddDepthLayer(layers[i].get<int>());
    }
    m_layers = static_cast<long>(layers.size());
    return true;
}

bool MovieDescription::Objects(const json& list, SWFMovie& movie)
{
    if (!list.is_array())
        return Fail("objects", "a list is required");
    for (size_t i = 0; i < list.size(); ++i)
        if (!Object(list[i], At("objects", i), movie))
            return false;
    return true;
}

bool MovieDescription::Object(const json& o, const std::string& where, SWFMovie& movie)
{
    if (!o.is_object())
        return Fail(where, "an object is required");
    const std::string type = o.value("type", "");
    if (type == "picture")
        return Picture(o, where, movie);
    if (type == "rect")
        return Rect(o, where, movie);
    if (type == "button")
        return Button(o, where, movie);
    return Fail(At(where, "type"), "\"picture\", \"rect\" or \"button\" is required");
}

bool MovieDescription::Picture(const json& o, const std::string& where, SWFMovie& movie)
{
    long layer, x, y, width, height;
    std::string jpeg;
    if (!Keys(o, where, {"type", "layer", "jpeg", "x", "y", "width", "height", "start", "end", "events"}) ||
        !Layer(o, where, layer) || !Jpeg(o, where, jpeg) || !Int(o, "x", where, -kMaxPosition, kMaxPosition, x) ||
        !Int(o, "y", where, -kMaxPosition, kMaxPosition, y) || !Int(o, "width", where, 1, kMaxSide, width) ||
        !Int(o, "height", where, 1, kMaxSide, height))
        return false;
    auto picture = std::make_unique<EM_SWFImage>();
    if (!picture->Set(static_cast<int>(layer), jpeg, x, y, width, height))
        return Fail(At(where, "jpeg"), "cannot read '" + jpeg + "'");
    if (!Span(o, where, *picture) || !Events(o, where, *picture))
        return false;
    m_objects.push_back(movie.AddObject(std::move(picture)));
    return true;
}

bool MovieDescription::Rect(const json& o, const std::string& where, SWFMovie& movie)
{
    long layer, x, y, width, height;
    unsigned long fill = 0, line = 0;
    if (!Keys(o, where, {"type", "layer", "x", "y", "width", "height", "fill", "line", "start", "end", "events"}) ||
        !Layer(o, where, layer) || !Int(o, "x", where, -kMaxPosition, kMaxPosition, x) ||
        !Int(o, "y", where, -kMaxPosition, kMaxPosition, y) || !Int(o, "width", where, 1, kMaxSide, width) ||
        !Int(o, "height", where, 1, kMaxSide, height))
        return false;
    bool hasFill = o.contains("fill"), hasLine = o.contains("line");
    if ((hasFill && !Color(o["fill"], At(where, "fill"), fill)) || (hasLine && !Color(o["line"], At(where, "line"), line)))
        return false;
    if (!hasFill)
        return Fail(At(where, "fill"), "a rectangle needs a fill colour");
    auto rect = std::make_unique<EM_SWFRect>();
    rect->Set(static_cast<int>(layer), x, y, swf::PixelsToTwips(width), swf::PixelsToTwips(height), hasFill,
              static_cast<win::DWORD>(fill), hasLine, static_cast<win::DWORD>(line));
    if (!Span(o, where, *rect) || !Events(o, where, *rect))
        return false;
    m_objects.push_back(movie.AddObject(std::move(rect)));
    return true;
}

bool MovieDescription::Button(const json& o, const std::string& where, SWFMovie& movie)
{
    long layer, x, y;
    if (!Keys(o, where, {"type", "layer", "x", "y", "start", "end", "states", "actions", "events"}) ||
        !Layer(o, where, layer) || !Int(o, "x", where, -kMaxPosition, kMaxPosition, x) ||
        !Int(o, "y", where, -kMaxPosition, kMaxPosition, y))
        return false;
    auto button = std::make_unique<EM_SWFImageButton>();
    button->Set(static_cast<int>(layer), x, y);
    const json states = o.value("states", json());
    if (!states.is_array() || states.empty())
        return Fail(At(where, "states"), "a list of at least one state picture is required");
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string at = At(At(where, "states"), i);
        long flags, width, height;
        std::string jpeg;
        if (!states[i].is_object())
            return Fail(at, "an object is required");
        if (!Keys(states[i], at, {"flags", "jpeg", "width", "height"}) || !Int(states[i], "flags", at, 1, kMaxStateFlags, flags) ||
            !Jpeg(states[i], at, jpeg) || !Int(states[i], "width", at, 1, kMaxSide, width) ||
            !Int(states[i], "height", at, 1, kMaxSide, height))
            return false;
        if (!button->AddStateImage(static_cast<win::BYTE>(flags), jpeg, width, height))
            return Fail(At(at, "jpeg"), "cannot read '" + jpeg + "'");
    }
    const json actions = o.value("actions", json::array());
    if (!actions.is_array())
        return Fail(At(where, "actions"), "a list is required");
    for (size_t i = 0; i < actions.size(); ++i) {
        const std::string at = At(At(where, "actions"), i);
        long condition;
        std::vector<SWFAction*> list;
        if (!actions[i].is_object())
            return Fail(at, "an object is required");
        if (!Keys(actions[i], at, {"condition", "do"}) || !Int(actions[i], "condition", at, 1, kMaxCondition, condition) ||
            !ActionList(actions[i].value("do", json()), At(at, "do"), movie, list))
            return false;
        for (SWFAction* action : list)
            button->AddAction(static_cast<win::WORD>(condition), action);
    }
    if (!Span(o, where, *button) || !Events(o, where, *button))
        return false;
    m_objects.push_back(movie.AddObject(std::move(button)));
    return true;
}

bool MovieDescription::Events(const json& o, const std::string& where, EM_SWFObject& object)
{
    const json events = o.value("events", json::array());
    if (!events.is_array())
        return Fail(At(where, "events"), "a list is required");
    for (size_t i = 0; i < events.size(); ++i) {
        const std::string at = At(At(where, "events"), i);
        const json& e = events[i];
        long frame, alpha;
        if (!e.is_object())
            return Fail(at, "an object is required");
        if (!Keys(e, at, {"frame", "translate", "matrix", "alpha"}) || !Int(e, "frame", at, 0, kMaxFrames, frame))
            return false;
        int kinds = e.contains("translate") + e.contains("matrix") + e.contains("alpha");
        if (kinds != 1)
            return Fail(at, "exactly one of \"translate\", \"matrix\" or \"alpha\" is required");
        if (e.contains("alpha")) {
            if (!Int(e, "alpha", at, 0, kMaxAlpha, alpha))
                return false;
            object.AddEvent(std::make_unique<EM_SWFAlphaEvent>(static_cast<int>(frame), static_cast<win::BYTE>(alpha)));
            continue;
        }
        const bool full = e.contains("matrix");
        const json& values = full ? e["matrix"] : e["translate"];
        const size_t count = full ? kMatrixTerms : 2;
        if (!values.is_array() || values.size() != count)
            return Fail(At(at, full ? "matrix" : "translate"), std::to_string(count) + " numbers are required");
        float terms[kMatrixTerms];
        for (size_t k = 0; k < count; ++k) {
            // The translation is row 4 of a full matrix, or the whole of a translate.
            bool translation = !full || k >= 12;
            double limit = translation ? kMaxTranslation : kMaxMatrixTerm;
            if (!values[k].is_number() || !std::isfinite(values[k].get<double>()) || std::fabs(values[k].get<double>()) > limit)
                return Fail(At(at, full ? "matrix" : "translate"), "numbers within +-" + std::to_string(static_cast<long>(limit)) + " are required");
            terms[k] = values[k].get<float>();
        }
        EM_SWFMatrix4 m;
        if (full)
            for (int k = 0; k < kMatrixTerms; ++k)
                m[k / 4][k % 4] = terms[k];
        else
            EffectPreset::Init(m, terms[0], terms[1]);
        object.AddEvent(std::make_unique<EM_SWFMatrixEvent>(static_cast<int>(frame), m));
    }
    return true;
}

bool MovieDescription::Effects(const json& list, SWFMovie& movie)
{
    if (!list.is_array())
        return Fail("effects", "a list is required");
    for (size_t i = 0; i < list.size(); ++i)
        if (!Effect(list[i], At("effects", i), movie))
            return false;
    return true;
}

bool MovieDescription::Effect(const json& e, const std::string& where, SWFMovie& movie)
{
    if (!e.is_object())
        return Fail(where, "an object is required");
    const long lastObject = static_cast<long>(m_objects.size()) - 1;
    long from, to, frames;
    const std::string type = e.value("type", "");
    if (type != "move" && type != "colorover")
        return Fail(At(where, "type"), "\"move\" or \"colorover\" is required");
    if (!Keys(e, where, {"type", "from", "to", "frames", "direction", "layer", "color"}) ||
        !Int(e, "from", where, 0, lastObject, from) || !Int(e, "to", where, 0, lastObject, to) ||
        !Int(e, "frames", where, 0, kMaxFrames, frames))
        return false;
    if (from == to)
        return Fail(At(where, "to"), "an effect joins two different objects");
    EM_SWFObject* a = m_objects[static_cast<size_t>(from)];
    EM_SWFObject* b = m_objects[static_cast<size_t>(to)];
    if (type == "move") {
        long direction;
        if (!Int(e, "direction", where, 0, EM_SWFMoveEffect2D::kDirections - 1, direction))
            return false;
        movie.AddEffect(std::make_unique<EM_SWFMoveEffect2D>(a, b, static_cast<int>(frames), static_cast<int>(direction),
                                                             static_cast<int>(movie.GetStageWidthTwips() / swf::kTwipsPerPixel),
                                                             static_cast<int>(movie.GetStageHeightTwips() / swf::kTwipsPerPixel)));
        return true;
    }
    long layer;
    unsigned long color;
    if (!Layer(e, where, layer))
        return false;
    if (!e.contains("color"))
        return Fail(At(where, "color"), "a colour is required");
    if (!Color(e["color"], At(where, "color"), color))
        return false;
    movie.AddEffect(std::make_unique<EM_SWFColorOverEffect2D>(&movie, a, b, static_cast<int>(frames), static_cast<int>(layer),
                                                              static_cast<win::DWORD>(color)));
    return true;
}

bool MovieDescription::FrameActions(const json& list, SWFMovie& movie)
{
    if (!list.is_array())
        return Fail("actions", "a list is required");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = At("actions", i);
        long frame;
        std::vector<SWFAction*> actions;
        if (!list[i].is_object())
            return Fail(at, "an object is required");
        if (!Keys(list[i], at, {"frame", "do"}) || !Int(list[i], "frame", at, 0, kMaxFrames, frame) ||
            !ActionList(list[i].value("do", json()), At(at, "do"), movie, actions))
            return false;
        for (SWFAction* action : actions) {
            auto frameAction = std::make_unique<EM_SWFFrameAction>();
            frameAction->Init(static_cast<int>(frame), action);
            movie.AddFrameAction(std::move(frameAction));
        }
    }
    return true;
}

bool MovieDescription::ActionList(const json& list, const std::string& where, SWFMovie& movie,
                                  std::vector<SWFAction*>& out)
{
    if (!list.is_array() || list.empty())
        return Fail(where, "a list of at least one action is required");
    for (size_t i = 0; i < list.size(); ++i) {
        const json& a = list[i];
        if (a == "stop") {
            out.push_back(movie.AdoptAction(std::make_unique<SWFActionStop>()));
            continue;
        }
        long frame;
        if (!a.is_object() || !a.contains("goto"))
            return Fail(At(where, i), "\"stop\" or {\"goto\": frame} is required");
        if (!Keys(a, At(where, i), {"goto"}) || !Int(a, "goto", At(where, i), 0, kMaxFrames, frame))
            return false;
        out.push_back(movie.AdoptAction(std::make_unique<SWFActionGotoFrame>(static_cast<win::WORD>(frame))));
    }
    return true;
}

bool MovieDescription::Keys(const json& o, const std::string& where, std::initializer_list<const char*> allowed)
{
    std::set<std::string> known(allowed.begin(), allowed.end());
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.count(it.key()))
            return Fail(At(where, it.key()), "unknown field");
    return true;
}

bool MovieDescription::Int(const json& o, const char* key, const std::string& where, long min, long max, long& out)
{
    if (!o.contains(key))
        return Fail(At(where, key), "required");
    const json& v = o[key];
    if (!v.is_number_integer() || v.get<long long>() < min || v.get<long long>() > max)
        return Fail(At(where, key), "a whole number from " + std::to_string(min) + " to " + std::to_string(max) + " is required");
    out = v.get<long>();
    return true;
}

bool MovieDescription::OptionalInt(const json& o, const char* key, const std::string& where, long min, long max,
                                   long fallback, long& out)
{
    out = fallback;
    return !o.contains(key) || Int(o, key, where, min, max, out);
}

// "#RRGGBB" (opaque) or "#AARRGGBB"; the shapes use the colour bytes only.
bool MovieDescription::Color(const json& value, const std::string& where, unsigned long& out)
{
    const std::string s = value.is_string() ? value.get<std::string>() : "";
    const size_t digits = s.size() > 0 ? s.size() - 1 : 0;
    bool hex = s.size() > 1 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!hex || (digits != kRgbDigits && digits != kArgbDigits))
        return Fail(where, "a colour \"#RRGGBB\" or \"#AARRGGBB\" is required");
    out = std::stoul(s.substr(1), nullptr, 16);
    if (digits == kRgbDigits)
        out |= kOpaque;
    return true;
}

bool MovieDescription::Jpeg(const json& o, const std::string& where, std::string& path)
{
    if (!o.contains("jpeg") || !o["jpeg"].is_string() || o["jpeg"].get<std::string>().empty())
        return Fail(At(where, "jpeg"), "the path of a JPEG file is required");
    path = o["jpeg"].get<std::string>();
    if (path[0] != '/')
        path = m_base + "/" + path;
    if (!ReadableFile(path))
        return Fail(At(where, "jpeg"), "cannot read '" + path + "'");
    return true;
}

bool MovieDescription::Span(const json& o, const std::string& where, EM_SWFObject& object)
{
    long start, end;
    if (!Int(o, "start", where, 0, kMaxFrames, start) || !Int(o, "end", where, 0, kMaxFrames, end))
        return false;
    if (end < start)
        return Fail(At(where, "end"), "the end frame comes before the start frame");
    object.SetFrameSpan(static_cast<int>(start), static_cast<int>(end));
    return true;
}

bool MovieDescription::Layer(const json& o, const std::string& where, long& layer)
{
    return Int(o, "layer", where, 0, m_layers - 1, layer);
}
