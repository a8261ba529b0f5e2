// The image editor's ten-picture slide show, written from ten 580 x 435 JPEGs that are already
// encoded: the time is that of reading the files, building the tags and writing the movie, which
// is mostly byte copying. Expected well under 20 ms a movie.

#include <QvImgZunt/swf/SWFMovie.h>
#include <QvImgZunt/swf/tests/SwfTestSupport.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kPictures = 10;
constexpr int kWidth = 580, kHeight = 435;
constexpr int kRate = 12;

void WriteTenPictureSlideShow(benchmark::State& state)
{
    swftest::TempFolder folder;
    std::vector<swftest::SlidePicture> pictures;
    const int effects[kPictures] = {1, 2, 3, 4, 5, 6, 0, 3, 1, 2};
    for (int i = 0; i < kPictures; ++i) {
        std::string path = folder.File("p" + std::to_string(i) + ".jpg");
        swftest::WriteBytes(path, swftest::EncodeJpeg(kWidth, kHeight, 0x101010u * static_cast<unsigned>(i)));
        pictures.push_back({path, effects[i], 2.0f});
    }
    const std::string output = folder.File("movie.swf");
    for (auto _ : state) {
        SWFMovie movie;
        swftest::BuildSlideShow(movie, pictures, kWidth, kHeight, kRate);
        benchmark::DoNotOptimize(movie.Save(output));
    }
    state.SetLabel(std::to_string(swftest::ReadBytes(output).size()) + " bytes");
}

} // namespace

BENCHMARK(WriteTenPictureSlideShow)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
