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
            o.width = std::atoi(argv[++i]);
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

bool ApplyFilter(BMPSurface& s, const std::string& option)
{
    const std::size_t eq = option.find('=');
    const std::string name = option.substr(0, eq);
    const double v = eq == std::string::npos ? -1 : std::atof(option.c_str() + eq + 1);
    auto value = [v](double fallback) { return v < 0 ? fallback : v; };
    if (name == "autolevels") AutoLevels(s);
    else if (name == "softglow") SoftGlow(s, static_cast<float>(value(0.8)));
    else if (name == "grey") MakeGrey(s);
    else if (name == "sepia") ApplyToneTable(s, SepiaToneTable, false);
    else if (name == "grain") ApplyGrain(s, static_cast<int>(value(60)));
    else if (name == "mosaic") ApplyMosaic(s, static_cast<int>(value(5)));
    else if (name == "sharpen") SharpenSurface(s);
    else if (name == "blur") GaussianBlurSurface(s, static_cast<float>(value(1)));
    else if (name == "noise") AddNoiseInPlace(s, -static_cast<int>(value(20)), static_cast<int>(value(20)));
    else return false;
    return true;
}

bool Resize(BMPSurface& s, const Options& o)
{
    if (o.size_kind == "--size")
        return s.Resize(o.width, o.height);
    if (o.size_kind == "--width")
        s.ScaleToWidth(o.width, true);
    else if (o.size_kind == "--fit")
        s.FitWithin(o.width, o.height, true);
    else if (o.size_kind == "--thumb")
        s.MakeThumbnail(o.width, o.height, 0xFFFFFFFFu, false);
    return !s.IsEmpty();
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
    if (!o.filter.empty() && !ApplyFilter(picture, o.filter))
        return Fail("unknown filter " + o.filter);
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
