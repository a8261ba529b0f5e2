// The image editor's pool and undo stacks on pictures of a camera's size.
//
//   editor_bench --benchmark_filter=Pool     ten 3000 x 2000 JPEGs into the pool, thumbnails made
//                                            (and, as the editor does, their documents)
//   editor_bench --benchmark_filter=Undo     an undo, and a redo, of a mosaic on 2000 x 1500
//   editor_bench --benchmark_filter=Memory   ten 2000 x 1500 pictures with 31 mosaics each: the
//                                            peak resident memory (peak_rss_mb)

#include <QvImgZunt/document/CFrame.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/document/EditCommands.h>
#include <QvImgZunt/document/IDocumentHost.h>
#include <QvImgZunt/pool/CImagePool.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace win;

namespace {

// A landscape, so the JPEGs compress as photographs do rather than as flat colour.
void Scene(BMPSurface& s, int w, int h, int seed)
{
    s.Create(nullptr, w, h, 0);
    for (int y = 0; y < h; y++) {
        DWORD* row = s.Row(y);
        for (int x = 0; x < w; x++) {
            const double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
            const double hill = 0.6 + 0.1 * std::sin(fx * 7 + seed) + 0.01 * std::sin(x * 0.37 + y * 0.11);
            const int noise = (x * 7919 + y * 104729 + seed * 31) % 23;
            row[x] = fy > hill ? 0xFF000000u | static_cast<DWORD>(40 + noise) << 16 | static_cast<DWORD>(120 + noise) << 8 | 60u
                               : 0xFF000000u | static_cast<DWORD>(120 + 90 * fy) << 16 | static_cast<DWORD>(170 + 60 * fy) << 8 |
                                     static_cast<DWORD>(230 - noise);
        }
    }
}

class Pictures {
public:
    Pictures(int count, int w, int h)
    {
        dir_ = std::filesystem::temp_directory_path() / ("editor-bench-" + std::to_string(::getpid()) + "-" + std::to_string(w));
        std::filesystem::create_directories(dir_);
        for (int i = 0; i < count; i++) {
            ImageSurface s;
            Scene(s, w, h, i);
            paths_.push_back((dir_ / ("photo" + std::to_string(i) + ".jpg")).string());
            s.SaveJpeg(paths_.back().c_str(), 85);
        }
    }
    ~Pictures() { std::filesystem::remove_all(dir_); }
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    std::filesystem::path dir_;
    std::vector<std::string> paths_;
};

struct NoCallback : CImagePool::CUserCallback {
    void OnImageAdded(ImageEntry&) override {}
    void OnImageRemoved(ImageEntry&) override {}
    void OnImageSelected(ImageEntry*) override {}
    void OnImageFreed(ImageEntry&) override {}
    void OnImageCountChanged(int) override {}
};

void BM_PoolLoadTenPhotos(benchmark::State& state)
{
    static Pictures pictures(10, 3000, 2000);
    NoCallback callback;
    for (auto _ : state) {
        CImagePool pool;
        pool.Create(nullptr, MODE_NORMAL, 0, 0, 5, 10, &callback);
        for (const std::string& path : pictures.Paths())
            if (pool.AddPicture(path) != CImagePool::ADD_OK)
                state.SkipWithError("a picture did not load");
        benchmark::DoNotOptimize(pool.GetCount());
    }
}
BENCHMARK(BM_PoolLoadTenPhotos)->Unit(benchmark::kMillisecond)->Iterations(3);

// As the editor adds them: each picture also gets its document, shrunk to the bound of 1024.
struct DocumentCallback : NoCallback {
    void OnImageAdded(ImageEntry& entry) override { entry.document = CImageDocument::Load(entry.path, 1024, frame.get(), &host); }
    NullDocumentHost host;
    std::unique_ptr<CFrame> frame = MakeFrame(1);
};

void BM_PoolLoadTenPhotosWithDocuments(benchmark::State& state)
{
    static Pictures pictures(10, 3000, 2000);
    DocumentCallback callback;
    for (auto _ : state) {
        CImagePool pool;
        pool.Create(nullptr, MODE_NORMAL, 0, 0, 5, 10, &callback);
        for (const std::string& path : pictures.Paths())
            if (pool.AddPicture(path) != CImagePool::ADD_OK)
                state.SkipWithError("a picture did not load");
        benchmark::DoNotOptimize(pool.GetDocument(9));
    }
}
BENCHMARK(BM_PoolLoadTenPhotosWithDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);

std::unique_ptr<CImageDocument> PhotoDocument(const std::string& path, CFrame* frame, IDocumentHost* host)
{
    // Bound 2000: the picture is edited at its full 2000 x 1500.
    return CImageDocument::Load(path, 2000, frame, host);
}

RECT MosaicArea(int step) { return {40 + step * 30 % 900, 30 + step * 20 % 700, 640 + step * 30 % 900, 430 + step * 20 % 700}; }

void BM_UndoRedoMosaic(benchmark::State& state)
{
    static Pictures pictures(1, 2000, 1500);
    NullDocumentHost host;
    const std::unique_ptr<CFrame> frame = MakeFrame(1);
    auto doc = PhotoDocument(pictures.Paths()[0], frame.get(), &host);
    if (!doc || doc->GetImageWidth() != 2000) {
        state.SkipWithError("the picture did not load at its size");
        return;
    }
    doc->Execute(std::make_unique<CImageMosaicCmd>(*doc, MosaicArea(0)));
    const bool redo = state.range(0) != 0;
    for (auto _ : state) {
        if (redo) {
            state.PauseTiming();
            doc->Undo();
            state.ResumeTiming();
            doc->Redo();
        } else {
            doc->Undo();
            state.PauseTiming();
            doc->Redo();
            state.ResumeTiming();
        }
    }
    state.SetLabel(redo ? "redo" : "undo");
}
BENCHMARK(BM_UndoRedoMosaic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MemoryTenPicturesFullStacks(benchmark::State& state)
{
    static Pictures pictures(10, 2000, 1500);
    NullDocumentHost host;
    const std::unique_ptr<CFrame> frame = MakeFrame(1);
    for (auto _ : state) {
        std::vector<std::unique_ptr<CImageDocument>> docs;
        for (const std::string& path : pictures.Paths()) {
            docs.push_back(PhotoDocument(path, frame.get(), &host));
            for (int step = 0; step < kMaxUndoSteps; step++)
                docs.back()->Execute(std::make_unique<CImageMosaicCmd>(*docs.back(), MosaicArea(step)));
        }
        benchmark::DoNotOptimize(docs.size());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MemoryTenPicturesFullStacks)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
