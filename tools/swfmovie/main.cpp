// swfmovie: builds an SWF movie from a JSON description of its pictures, rectangles, buttons,
// spans, layers, effects, events and frame actions (MovieDescription.h gives the format).
//
//   swfmovie description.json movie.swf

#include <tools/swfmovie/MovieDescription.h>

#include <QvImgZunt/swf/SWFMovie.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;

int Usage()
{
    std::fprintf(stderr, "usage: swfmovie DESCRIPTION.json OUTPUT.swf\n");
    return kUsageError;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "swfmovie: cannot read %s\n", argv[1]);
        return kFailure;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::path folder = std::filesystem::path(argv[1]).parent_path();
    MovieDescription description(folder.empty() ? "." : folder.string());
    SWFMovie movie;
    if (!description.Build(text.str(), movie)) {
        std::fprintf(stderr, "swfmovie: %s: %s\n", argv[1], description.Error().c_str());
        return kFailure;
    }
    if (!movie.Save(argv[2])) {
        std::fprintf(stderr, "swfmovie: cannot write %s\n", argv[2]);
        return kFailure;
    }
    return 0;
}
