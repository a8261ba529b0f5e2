// qvimage: the image editor's imaging core from the command line.
//
//   qvimage INPUT OUTPUT [--size WxH | --width W | --fit WxH | --thumb WxH] [--filter NAME[=VALUE]]
//           [--blend MODE --with FILE [--param VALUE]] [--quality Q]
//
// INPUT is a JPEG, BMP or GIF file (decoded from memory, so built-in pictures keep the alpha of
// their extension) or a "color://r g b width height" text. OUTPUT ending in .png is written as an
// RGBA PNG, anything else as a JPEG with the quality (default 90). Steps run in the order
// resample, filter, blend.

#include "PngWriter.h"

#include <QvImgZunt/imaging/ImageBlend.h>
#include <QvImgZunt/imaging/ImageFilters.h>
#include <QvImgZunt/imaging/ImageSurface.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Input files larger than this are refused before they are read.
constexpr std::streamoff kMaxInputBytes = 256 << 20;
constexpr int kDefaultQuality = 90;

struct Options {
    std::string input, output, size_kind, filter, with;
    int width = 0, height = 0, quality = kDefaultQuality, blend = -1;
    unsigned long param = 255;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "qvimage: %s\n", message.c_str());
    return 1;
}

bool ParseSize(const std::string& text, int& w, int& h)
{
    return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

// A whole decimal number that fits an int, nothing else in the text.
bool ParseInt(const std::string& text, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error)
{
    std::vector<std::string> plain;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if ((a == "--size" || a == "--fit" || a == "--thumb") && has_value) {
            o.size_kind = a;
            if (!ParseSize(argv[++i], o.width, o.height))
                return error = "bad size " + std::string(argv[i]), false;
        } else if (a == "--width" && has_value) {
            o.size_kind = a;
            if (!ParseInt(argv[++i], o.width) || o.width <= 0)
                return error = "bad width " + std::string(argv[i]), false;
        } else if (a == "--filter" && has_value) {
            o.filter = argv[++i];
        } else if (a == "--blend" && has_value) {
            o.blend = std::atoi(argv[++i]);
        } else if (a == "--with" && has_value) {
            o.with = argv[++i];
        } else if (a == "--param" && has_value) {
            o.param = std::strtoul(argv[++i], nullptr, 0);
        } else if (a == "--quality" && has_value) {
            o.quality = std::atoi(argv[++i]);
        } else if (a.rfind("--", 0) == 0) {
            return error = "unknown option " + a, false;
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() != 2)
        return error = "usage: qvimage INPUT OUTPUT [--size WxH|--width W|--fit WxH|--thumb WxH] [--filter NAME[=V]] "
                       "[--blend MODE --with FILE [--param P]] [--quality Q]",
               false;
    o.input = plain[0];
    o.output = plain[1];
    return true;
}

int Load(BMPSurface& s, const std::string& path)
{
    if (path.rfind("color://", 0) == 0)
        return s.LoadFile(path.c_str());
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return 2;
    if (in.tellg() > kMaxInputBytes)
        return 6;
    in.seekg(0);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return s.LoadMemory(reinterpret_cast<const win::BYTE*>(bytes.data()), bytes.size());
}

// A filter by name: whether it takes a value, the value when none is given, and whether that
// value must be a whole number.
struct Filter {
    const char* name;
    bool takes_value;
    double fallback;
    bool whole;
    bool (*apply)(BMPSurface&, double);
};

const Filter kFilters[] = {
    {"autolevels", false, 0, false, [](BMPSurface& s, double) { AutoLevels(s); return true; }},
    {"softglow", true, 0.8, false, [](BMPSurface& s, double v) { SoftGlow(s, static_cast<float>(v)); return true; }},
    {"grey", false, 0, false, [](BMPSurface& s, double) { MakeGrey(s); return true; }},
    {"sepia", false, 0, false, [](BMPSurface& s, double) { ApplyToneTable(s, SepiaToneTable, false); return true; }},
    {"grain", true, 60, true, [](BMPSurface& s, double v) { ApplyGrain(s, static_cast<int>(v)); return true; }},
    {"mosaic", true, 5, true, [](BMPSurface& s, double v) { return ApplyMosaic(s, static_cast<int>(v)); }},
    {"sharpen", false, 0, false, [](BMPSurface& s, double) { return SharpenSurface(s); }},
    {"blur", true, 1, false, [](BMPSurface& s, double v) { return GaussianBlurSurface(s, static_cast<float>(v)); }},
    {"noise", true, 20, true,
     [](BMPSurface& s, double v) { return AddNoiseInPlace(s, -static_cast<int>(v), static_cast<int>(v)); }},
};

// Strengths, sizes and radii are never negative, and none does anything new this far out; the
// bound keeps every value inside an int and a float.
constexpr double kMaxFilterValue = 1e9;

bool ParseFilterValue(const std::string& text, bool whole, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !(value >= 0 && value <= kMaxFilterValue))
        return false;
    return !whole || value == std::floor(value);
}

// Runs NAME[=VALUE]; false with the reason in `error`.
bool ApplyFilter(BMPSurface& s, const std::string& option, std::string& error)
{
    const std::size_t eq = option.find('=');
    const std::string name = option.substr(0, eq);
    for (const Filter& f : kFilters) {
        if (name != f.name)
            continue;
        double v = f.fallback;
        if (eq != std::string::npos && (!f.takes_value || !ParseFilterValue(option.substr(eq + 1), f.whole, v)))
            return error = "bad filter value " + option, false;
        if (!f.apply(s, v))
            return error = "cannot apply filter " + option, false;
        return true;
    }
    return error = "unknown filter " + option, false;
}

bool Resize(BMPSurface& s, const Options& o)
{
    if (o.size_kind == "--size")
        return s.Resize(o.width, o.height);
    if (o.size_kind == "--width")
        return s.ScaleToWidth(o.width, true);
    if (o.size_kind == "--fit")
        return s.FitWithin(o.width, o.height, true);
    if (o.size_kind == "--thumb")
        return s.MakeThumbnail(o.width, o.height, 0xFFFFFFFFu, false);
    return true;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int Run(const Options& o)
{
    ImageSurface picture;
    if (const int r = Load(picture, o.input); r != 0)
        return Fail(o.input + ": cannot read the picture (" + (r == 2 ? "cannot open" : r == 1 ? "unknown format" : "bad data") + ")");
    if (!Resize(picture, o))
        return Fail("cannot resample to the size asked for");
    if (std::string error; !o.filter.empty() && !ApplyFilter(picture, o.filter, error))
        return Fail(error);
    if (o.blend >= 0) {
        ImageSurface over;
        if (o.with.empty() || Load(over, o.with) != 0)
            return Fail("--blend needs a readable --with picture");
        BlendBlt(picture.DC(), 0, 0, over.Width(), over.Height(), over.DC(), 0, 0, o.blend, static_cast<win::DWORD>(o.param));
    }
    const bool png = EndsWith(o.output, ".png") || EndsWith(o.output, ".PNG");
    const bool written = png ? WritePng(picture, o.output.c_str()) : picture.SaveJpeg(o.output.c_str(), o.quality);
    if (!written)
        return Fail(o.output + ": cannot write");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, o, error))
        return Fail(error);
    return Run(o);
}
