#pragma once

// Reads a movie described in JSON into the image editor's movie model: the stage, the depth
// layers, pictures (JPEG files), rectangles and picture buttons with their frame spans and
// events, the effects between objects, and the actions of frames. Every value is checked before
// the model sees it, and the first fault is reported with where it lies ("objects[2].jpeg: ...").
//
//   {
//     "width": 400, "height": 300, "frames": 35,            stage in pixels, frame count
//     "rate": 12, "version": 6,                             optional
//     "layers": [10, 10, 1000],                             depth layer bounds
//     "objects": [
//       {"type": "picture", "layer": 0, "jpeg": "a.jpg", "x": 0, "y": 0,
//        "width": 400, "height": 300, "start": 0, "end": 12,
//        "events": [{"frame": 3, "translate": [10, 0]}, {"frame": 4, "alpha": 128},
//                   {"frame": 5, "matrix": [16 numbers, row-major, translation in row 4]}]},
//       {"type": "rect", "layer": 1, "x": 0, "y": 0, "width": 400, "height": 300,
//        "fill": "#FFFFFF", "line": "#000000", "start": 8, "end": 15},
//       {"type": "button", "layer": 0, "x": 0, "y": 0, "start": 0, "end": 0,
//        "states": [{"flags": 15, "jpeg": "a.jpg", "width": 400, "height": 300}],
//        "actions": [{"condition": 1, "do": [{"goto": 1}, "stop"]}]}
//     ],
//     "effects": [{"type": "move", "from": 0, "to": 1, "frames": 9, "direction": 3},
//                 {"type": "colorover", "from": 1, "to": 2, "frames": 6, "layer": 1, "color": "#000000"}],
//     "actions": [{"frame": 0, "do": ["stop"]}]
//   }
//
// Relative JPEG paths are taken from the description's folder.

#include <QvImgZunt/swf/SWFMovie.h>

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <string>
#include <vector>

class MovieDescription {
public:
    explicit MovieDescription(std::string baseFolder);

    // Fills an empty movie from the description's text. false with Error() set on the first fault.
    bool Build(const std::string& text, SWFMovie& movie);
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& where, const std::string& what);
    bool Stage(const nlohmann::json& d, SWFMovie& movie);
    bool Objects(const nlohmann::json& list, SWFMovie& movie);
    bool Object(const nlohmann::json& o, const std::string& where, SWFMovie& movie);
    bool Picture(const nlohmann::json& o, const std::string& where, SWFMovie& movie);
    bool Rect(const nlohmann::json& o, const std::string& where, SWFMovie& movie);
    bool Button(const nlohmann::json& o, const std::string& where, SWFMovie& movie);
    bool Events(const nlohmann::json& o, const std::string& where, EM_SWFObject& object);
    bool Effects(const nlohmann::json& list, SWFMovie& movie);
    bool Effect(const nlohmann::json& e, const std::string& where, SWFMovie& movie);
    bool FrameActions(const nlohmann::json& list, SWFMovie& movie);
    bool ActionList(const nlohmann::json& list, const std::string& where, SWFMovie& movie,
                    std::vector<SWFAction*>& out);

    bool Keys(const nlohmann::json& o, const std::string& where, std::initializer_list<const char*> allowed);
    bool Int(const nlohmann::json& o, const char* key, const std::string& where, long min, long max, long& out);
    bool OptionalInt(const nlohmann::json& o, const char* key, const std::string& where, long min, long max,
                     long fallback, long& out);
    bool Color(const nlohmann::json& value, const std::string& where, unsigned long& out);
    bool Jpeg(const nlohmann::json& o, const std::string& where, std::string& path);
    bool Span(const nlohmann::json& o, const std::string& where, EM_SWFObject& object);
    bool Layer(const nlohmann::json& o, const std::string& where, long& layer);

    std::string m_base;
    std::string m_error;
    long m_layers = 0;
    long m_objectCount = 0;
    std::vector<EM_SWFObject*> m_objects;
};
