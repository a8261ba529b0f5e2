// The image editor's output files: ten 1600 x 1200 pictures written as JPEGs within a 500 KB
// bound (the size ladder, encoding in memory), and the ten-picture slide show composed from the
// pictures' composites (each centred on white, encoded within the bound, then the movie built and
// written). Targets: under 1 s and under 100 ms on one core.

#include <QvImgZunt/output/COutputFiles.h>
#include <QvImgZunt/output/CSwfComposer.h>
#include <QvImgZunt/output/tests/OutputTestSupport.h>
#include <QvImgZunt/pool/PoolLimits.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kPictures = 10;
const win::DWORD kColours[kPictures] = {0x3070B0, 0xB04030, 0x40A050, 0xC0A020, 0x8040A0,
                                        0x20A0A0, 0xA06020, 0x606060, 0xD07090, 0x2050D0};

std::vector<outtest::FakePicture> Pictures(int width, int height)
{
    std::vector<outtest::FakePicture> pictures;
    for (win::DWORD rgb : kColours)
        pictures.push_back({width, height, rgb});
    return pictures;
}

void TenJpegsWithinTheBound(benchmark::State& state)
{
    outtest::Prefix prefix;
    outtest::FakeComposite composite(Pictures(1600, 1200));
    COutputFiles files(composite, std::vector<OutputPicture>(kPictures), prefix.TempFolder(), 500 * 1024);
    std::string paths;
    for (auto _ : state) {
        benchmark::DoNotOptimize(files.SaveAllFiles(MODE_NORMAL, false, paths));
        state.PauseTiming();
        outtest::Prefix::RemoveTempFiles(prefix);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(kPictures) + " files");
}

void TenPictureSlideShow(benchmark::State& state)
{
    outtest::Prefix prefix;
    outtest::FakeComposite composite(Pictures(580, 435));
    std::vector<OutputPicture> pictures;
    const int effects[kPictures] = {1, 2, 3, 4, 5, 6, 0, 3, 1, 2};
    for (int effect : effects)
        pictures.push_back({"", effect, 2.0});
    COutputFiles files(composite, pictures, prefix.TempFolder(), 500 * 1024);
    const std::string path = prefix.TempFolder() + "movie.swf";
    win::DWORD size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(CSwfComposer(files).MakeSwf(path, 12, nullptr, nullptr, &size));
    state.SetLabel(std::to_string(size) + " bytes");
}

} // namespace

BENCHMARK(TenJpegsWithinTheBound)->Unit(benchmark::kMillisecond);
BENCHMARK(TenPictureSlideShow)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
