// The imaging core's speed. Compare the resampling case with the reference run on one thread:
//   convert -size 4000x3000 plasma: big.bmp
//   MAGICK_THREAD_LIMIT=1 convert big.bmp -filter Catrom -resize 580x out.bmp
// Filters and blends report pixels per second over a 1024 x 768 surface.

#include <QvImgZunt/imaging/ImageBlend.h>
#include <QvImgZunt/imaging/ImageFilters.h>
#include <QvImgZunt/imaging/ImageSurface.h>
#include <QvImgZunt/imaging/Resampler.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kBigWidth = 4000, kBigHeight = 3000, kThumbWidth = 580, kThumbHeight = 435;
constexpr int kWidth = 1024, kHeight = 768;

void Noise(BMPSurface& s, int w, int h, unsigned seed)
{
    s.Create(nullptr, w, h, 0);
    std::mt19937 gen(seed);
    auto* p = reinterpret_cast<std::uint32_t*>(s.Bits());
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; i++)
        p[i] = gen();
}

void BM_Resample4000To580(benchmark::State& state)
{
    std::vector<win::BYTE> src(static_cast<std::size_t>(kBigWidth) * kBigHeight * 4);
    std::mt19937 gen(1);
    for (auto& b : src)
        b = static_cast<win::BYTE>(gen());
    std::vector<win::BYTE> dst(static_cast<std::size_t>(kThumbWidth) * kThumbHeight * 4);
    for (auto _ : state) {
        Resample(src.data(), kBigWidth, kBigHeight, kBigWidth * 4, 4, dst.data(), kThumbWidth, kThumbHeight, kThumbWidth * 4, 4);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kBigWidth * kBigHeight);
}
BENCHMARK(BM_Resample4000To580)->Unit(benchmark::kMillisecond);

template <class F> void RunFilter(benchmark::State& state, F f)
{
    ImageSurface s, t;
    Noise(s, kWidth, kHeight, 2);
    t.Create(nullptr, kWidth, kHeight, 0);
    for (auto _ : state)
        f(s, t);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Blend(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const win::DWORD param[] = {0, 255, 128, 0xC0FF8040u, 0xFF00FF00u};
    RunFilter(state, [&](BMPSurface& s, BMPSurface& t) {
        BlendBlt(t.DC(), 0, 0, kWidth, kHeight, s.DC(), 0, 0, mode, param[mode]);
    });
}
BENCHMARK(BM_Blend)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_FillRectBlend(benchmark::State& state)
{
    RunFilter(state, [](BMPSurface& s, BMPSurface&) { FillRectBlend(s.DC(), 0, 0, kWidth, kHeight, 1, 0xC0FFFFFFu); });
}
BENCHMARK(BM_FillRectBlend)->Unit(benchmark::kMicrosecond);

#define FILTER_BENCH(name, body)                                                                                      \
    void BM_##name(benchmark::State& state) { RunFilter(state, []([[maybe_unused]] BMPSurface& s, BMPSurface& t) { body; }); }      \
    BENCHMARK(BM_##name)->Unit(benchmark::kMicrosecond)

FILTER_BENCH(BoxBlur3, BoxBlur(t, s, 3));
FILTER_BENCH(Sharpen, Sharpen(t, s));
FILTER_BENCH(GaussianBlur1, GaussianBlur(t, s, 1.0f));
FILTER_BENCH(ScreenBlend, ScreenBlend(t, s, 0.8f));
FILTER_BENCH(OverlayBlend, OverlayBlend(t, s));
FILTER_BENCH(MakeGrey, MakeGrey(t));
FILTER_BENCH(ChannelMixGrey, ChannelMixGrey(t, s, 256, 0, 0));
FILTER_BENCH(Sepia, ApplyToneTable(t, SepiaToneTable, false));
FILTER_BENCH(AutoLevels, AutoLevels(t));
FILTER_BENCH(Mosaic5, ApplyMosaicBlocks(t, s, 5));
FILTER_BENCH(AddNoise, AddNoise(t, s, -60, 60));
FILTER_BENCH(SoftGlow, SoftGlow(t, 0.8f));
FILTER_BENCH(ApplyGrain, ApplyGrain(t, 60));

} // namespace

BENCHMARK_MAIN();
