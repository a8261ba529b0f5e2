// The image editor's canvas repainting under the member's hand.
//
//   canvas_bench --benchmark_filter=Stroke   a 200-point paint stroke on a 1600 x 1200 picture:
//                                            each point's stroke and repaint (max_point_ms,
//                                            mean_point_ms)
//   canvas_bench --benchmark_filter=Merged   the merged view of ten pictures repainted whole

#include <QvImgZunt/canvas/CCanvas.h>
#include <QvImgZunt/control/CEditorView.h>
#include <QvImgZunt/document/CBrushMask.h>
#include <QvImgZunt/document/CImageDocument.h>
#include <QvImgZunt/pool/CImagePoolUI.h>

#include <platform/user/User.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace win;

namespace {

constexpr RECT kCanvasRect{148, 117, 628, 517};

// The pictures the canvas asks for, without the strip that shows them.
class Pictures : public CImagePoolUI {
public:
    int GetCount() const override { return static_cast<int>(documents.size()); }
    CImageDocument* GetDocument(int i) const override { return documents[static_cast<std::size_t>(i)].get(); }
    bool IsBatchOpen() const override { return false; }
    int GetBatchIndex() const override { return 0; }
    bool MovePicture(const CImageDocument*, int) override { return false; }
    void DeleteCurrentPicture() override {}
    void SetCurrent(int) override {}
    std::vector<std::unique_ptr<CImageDocument>> documents;
};

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// The palette with the stroke's own tip in place of the palette's cells.
struct TipPalette : CMenuPalette {
    CBrushMask* GetBrushMask() override { return &tip; }
    CBrushMask tip;
};

struct Editor {
    Editor()
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "CanvasBenchHost";
        RegisterClass(&wc);
        host = CreateWindowEx(0, "CanvasBenchHost", "editor", WS_POPUP | WS_VISIBLE, 0, 0, 900, 650, nullptr, nullptr,
                              nullptr, nullptr);
        view.Attach(host, kCanvasRect);
        view.Canvas().SetDefaultSize(2000, 580);
        const char* const round[] = {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."};
        palette.tip.LoadRows(round, 7, BRUSH_SOLID);
        palette.Create(host, &view.Canvas(), 0, "");
        view.Canvas().SetEditorUI(&palette);
    }
    ~Editor()
    {
        view.Attach(nullptr, kCanvasRect);
        view.Canvas().SetEditorUI(&view.Palette());
        pool.documents.clear();
        DestroyWindow(host);
    }
    void Add(int r, int g, int b, int w, int h)
    {
        const std::string text = "color://" + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
                                 " " + std::to_string(w) + " " + std::to_string(h);
        pool.documents.push_back(view.Canvas().LoadDocument(text));
    }
    Pictures pool;
    CEditorView view{&pool};
    TipPalette palette;
    HWND host = nullptr;
};

LPARAM At(int x, int y) { return static_cast<LPARAM>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

void BM_StrokeOf200PointsOn1600x1200(benchmark::State& state)
{
    Editor editor;
    editor.Add(90, 150, 210, 1600, 1200);
    CCanvas& canvas = editor.view.Canvas();
    canvas.SetDocument(editor.pool.documents[0].get());
    editor.palette.SelectToolPanel(112, true);
    editor.palette.SetCurrentColor(RGB(230, 40, 50));
    canvas.SetPaintMode();
    UpdateWindow(canvas.m_hWnd);
    Pump();
    double worst = 0, total = 0;
    int points = 0;
    for (auto _ : state) {
        SendMessage(canvas.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
        UpdateWindow(canvas.m_hWnd);
        for (int i = 1; i < 200; i++) {
            const int x = 20 + (i * 7) % 440, y = 20 + i * 9 / 5;
            const auto start = std::chrono::steady_clock::now();
            SendMessage(canvas.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(x, y));
            UpdateWindow(canvas.m_hWnd);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, ms);
            total += ms;
            points++;
        }
        SendMessage(canvas.m_hWnd, WM_LBUTTONUP, 0, At(20, 380));
        canvas.Undo();
        UpdateWindow(canvas.m_hWnd);
    }
    state.counters["max_point_ms"] = worst;
    state.counters["mean_point_ms"] = points ? total / points : 0;
}
BENCHMARK(BM_StrokeOf200PointsOn1600x1200)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MergedViewOfTenPictures(benchmark::State& state)
{
    Editor editor;
    for (int i = 0; i < 10; i++)
        editor.Add(40 + i * 20, 200 - i * 15, 120 + i * 10, 1600, 1200);
    SendMessage(editor.palette.MergeBox(), BM_SETCHECK, BST_CHECKED, 0);
    CCanvas& canvas = editor.view.Canvas();
    for (int i = 0; i < 10; i++) {
        CImageDocument& d = *editor.pool.documents[static_cast<std::size_t>(i)];
        canvas.ResizeImage(300, &d);
        d.SetOrigin(i * 52, i * 26);
    }
    canvas.SetDocument(editor.pool.documents[9].get());
    canvas.Relayout();
    UpdateWindow(canvas.m_hWnd);
    Pump();
    for (auto _ : state) {
        InvalidateRect(canvas.m_hWnd, nullptr, FALSE);
        UpdateWindow(canvas.m_hWnd);
    }
}
BENCHMARK(BM_MergedViewOfTenPictures)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/canvas-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
