// The image editor's decoders beside the references on the same data in memory: a 1000 x 1000
// animated GIF (ten frames of every disposal method, with transparency and interlacing) decoded
// to its last frame, against giflib's DGifSlurp plus compositing by the same rules; and the
// memory a decode takes beyond its output surface, counted by a malloc stand-in (expected at
// most 1 MB). The counters read 0 in sanitizer builds, where the sanitizer owns malloc.

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/codec/tests/CodecTestSupport.h>

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define CODEC_BENCH_COUNTS 0
#else
#define CODEC_BENCH_COUNTS 1
#endif

namespace {

std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

[[maybe_unused]] void Count(long long delta)
{
    const long long now = g_inUse.fetch_add(delta, std::memory_order_relaxed) + delta;
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

} // namespace

#if CODEC_BENCH_COUNTS
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t n)
{
    void* p = __libc_malloc(n);
    if (p)
        Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* calloc(std::size_t n, std::size_t size)
{
    void* p = __libc_calloc(n, size);
    if (p)
        Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* realloc(void* old, std::size_t n)
{
    const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p)
        Count(static_cast<long long>(malloc_usable_size(p)) - before);
    else if (n == 0)
        Count(-before);
    return p;
}
void free(void* p)
{
    if (p)
        Count(-static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n)
{
    void* p = __libc_memalign(align, n);
    if (p)
        Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* aligned_alloc(std::size_t align, std::size_t n) { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n)
{
    *out = memalign(align, n);
    return *out ? 0 : ENOMEM;
}
}
#endif

namespace {

constexpr int kSide = 1000;
constexpr int kFrames = 10;
constexpr long long kAllowedExtra = 1 << 20;

// The animation, written once by giflib.
const codectest::Bytes& AnimatedGif()
{
    static const codectest::Bytes bytes = [] {
        std::vector<std::uint8_t> palette;
        for (int i = 0; i < 256; ++i)
            palette.insert(palette.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                           static_cast<std::uint8_t>(i * 3)});
        std::vector<codectest::GifFrameSpec> frames;
        const int disposals[kFrames] = {1, 0, 2, 1, 3, 1, 2, 0, 1, 1};
        for (int k = 0; k < kFrames; ++k) {
            codectest::GifFrameSpec f;
            f.left = k == 0 ? 0 : 37 * k;
            f.top = k == 0 ? 0 : 23 * k;
            f.width = k == 0 ? kSide : kSide - f.left;
            f.height = k == 0 ? kSide : kSide - f.top - 40;
            f.interlaced = k % 3 == 1;
            f.disposal = disposals[k];
            f.transparentIndex = k % 2 == 1 ? 7 : -1;
            f.indexes.resize(static_cast<std::size_t>(f.width) * f.height);
            // Smooth bands with some noise: compresses like a picture, not like a flat fill.
            std::uint32_t seed = 12345u + k;
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    f.indexes[static_cast<std::size_t>(y) * f.width + x] =
                        static_cast<std::uint8_t>((x / 9 + y / 13 + k * 5 + ((seed >> 16) & 3)) & 0xFF);
                }
            frames.push_back(std::move(f));
        }
        codectest::TempDir dir;
        codectest::WriteGif(dir.Path("bench.gif"), kSide, kSide, palette, frames);
        return codectest::ReadFile(dir.Path("bench.gif"));
    }();
    return bytes;
}

struct MemoryReader {
    const codectest::Bytes* data;
    std::size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), r->data->size() - r->pos);
    std::memcpy(out, r->data->data() + r->pos, take);
    r->pos += take;
    return static_cast<int>(take);
}

// giflib's reading composited under the decoder's rules into 32-bit pixels.
void DrawFrame(const SavedImage& image, const ColorMapObject* map, int transparent, std::uint32_t* out, bool clear)
{
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height && d.Top + y < kSide; ++y) {
        std::uint32_t* row = out + static_cast<std::size_t>(d.Top + y) * kSide + d.Left;
        const GifByteType* src = image.RasterBits + static_cast<std::size_t>(y) * d.Width;
        const int w = std::min(d.Width, kSide - d.Left);
        for (int x = 0; x < w; ++x) {
            if (clear) {
                row[x] = 0;
                continue;
            }
            if (src[x] == transparent)
                continue;
            const GifColorType& c = map->Colors[src[x] < map->ColorCount ? src[x] : 0];
            row[x] = 0xFF000000u | c.Red << 16 | c.Green << 8 | c.Blue;
        }
    }
}

void GiflibSlurpAndComposite(benchmark::State& state)
{
    const codectest::Bytes& gifData = AnimatedGif();
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(kSide) * kSide);
    for (auto _ : state) {
        MemoryReader reader{&gifData, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
        DGifSlurp(gif);
        std::fill(screen.begin(), screen.end(), 0u);
        for (int k = 0; k < gif->ImageCount; ++k) {
            GraphicsControlBlock gcb{};
            DGifSavedExtensionToGCB(gif, k, &gcb);
            const SavedImage& image = gif->SavedImages[k];
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            const bool last = k == gif->ImageCount - 1;
            if (!last && gcb.DisposalMode == DISPOSE_PREVIOUS)
                continue;
            DrawFrame(image, map, gcb.TransparentColor, screen.data(), !last && gcb.DisposalMode == DISPOSE_BACKGROUND);
        }
        benchmark::DoNotOptimize(screen.data());
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void GifDecodeLastFrame(benchmark::State& state)
{
    const codectest::Bytes& gif = AnimatedGif();
    for (auto _ : state) {
        int w = 0, h = 0, s = 0, delay = 0;
        win::BYTE* px = GifDecode(gif.data(), gif.size(), kFrames - 1, &delay, &w, &h, &s, IMG_FLAGS_32BPP,
                                  ImgAllocPixels, ImgConvertRow, ImgApplyAlpha);
        benchmark::DoNotOptimize(px);
        ImgFreePixels(px);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Peak bytes in use during one decode beyond what was in use before it and the output surface.
template <typename Decode>
void MeasureMemory(benchmark::State& state, Decode decode)
{
    long long extra = 0;
    for (auto _ : state) {
        const long long before = g_inUse.load();
        g_peak.store(before);
        win::BYTE* px = decode();
        extra = g_peak.load() - before - static_cast<long long>(kSide) * kSide * 4;
        ImgFreePixels(px);
    }
    state.counters["extra_bytes"] = static_cast<double>(CODEC_BENCH_COUNTS ? extra : 0);
    state.counters["within_1MB"] = CODEC_BENCH_COUNTS && extra <= kAllowedExtra ? 1 : 0;
}

codectest::Bytes MakeBmp()
{
    // 1000 x 1000, 24 bits: headers, then rows of 3000 bytes.
    codectest::Bytes b(54 + static_cast<std::size_t>(kSide) * kSide * 3, 0x5A);
    const std::uint32_t fields[][2] = {{2, static_cast<std::uint32_t>(b.size())}, {10, 54}, {14, 40}, {18, kSide},
                                       {22, kSide}, {30, 0}};
    b[0] = 'B', b[1] = 'M';
    for (const auto& f : fields)
        std::memcpy(&b[f[0]], &f[1], 4);
    b[26] = 1, b[27] = 0, b[28] = 24, b[29] = 0;
    return b;
}

codectest::Bytes MakeJpeg()
{
    codectest::TempDir dir;
    std::vector<win::BYTE> rows(static_cast<std::size_t>(kSide) * kSide * 3);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<win::BYTE>(i * 7 / 3);
    JpegSaveFile(dir.Path("b.jpg").c_str(), 85, rows.data(), kSide, kSide, kSide * 3, 3, nullptr, 0, 0);
    return codectest::ReadFile(dir.Path("b.jpg"));
}

void GifMemory(benchmark::State& state)
{
    const codectest::Bytes& gif = AnimatedGif();
    MeasureMemory(state, [&] {
        int w, h, s, d;
        return GifDecode(gif.data(), gif.size(), kFrames - 1, &d, &w, &h, &s, IMG_FLAGS_32BPP, ImgAllocPixels,
                         ImgConvertRow, ImgApplyAlpha);
    });
}

void BmpMemory(benchmark::State& state)
{
    static const codectest::Bytes bmp = MakeBmp();
    MeasureMemory(state, [&] {
        int w, h, s;
        return BmpDecode(bmp.data(), bmp.size(), &w, &h, &s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow);
    });
}

void JpegMemory(benchmark::State& state)
{
    static const codectest::Bytes jpeg = MakeJpeg();
    MeasureMemory(state, [&] {
        int w, h, s;
        return JpegDecode(jpeg.data(), jpeg.size(), &w, &h, &s, IMG_FLAGS_32BPP, ImgAllocPixels, ImgConvertRow,
                          ImgApplyAlpha);
    });
}

} // namespace

BENCHMARK(GiflibSlurpAndComposite)->Unit(benchmark::kMillisecond);
BENCHMARK(GifDecodeLastFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(GifMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BmpMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(JpegMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
