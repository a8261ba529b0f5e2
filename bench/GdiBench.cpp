// Blending, stretching and text on the surfaces of a 1024 x 768 screen. Run by hand:
// build/bin/gdi_bench; the items-per-second column counts pixels (or text lines).

#include <platform/gdi/Gdi.h>

#include <benchmark/benchmark.h>

#include <cstring>

using namespace win;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A 32-bit DIB section in its own memory DC.
class Surface {
public:
    Surface(int w, int h, PIXEL fill) : w_(w), h_(h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* p = static_cast<PIXEL*>(bits);
        for (int i = 0; i < w * h; ++i)
            p[i] = fill ^ static_cast<PIXEL>((i * 2654435761u) & 0x003F3F3F & (fill >> 24 ? 0x3F3F3F : 0));
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Surface()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }

private:
    int w_, h_;
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_;
};

void AlphaBlendPerPixel(benchmark::State& state)
{
    Surface dst(kWidth, kHeight, 0x00336699), src(kWidth, kHeight, 0x80402010);
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, static_cast<BYTE>(state.range(0)), AC_SRC_ALPHA};
    for (auto _ : state)
        benchmark::DoNotOptimize(AlphaBlend(dst.dc(), 0, 0, kWidth, kHeight, src.dc(), 0, 0, kWidth, kHeight, bf));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(AlphaBlendPerPixel)->Arg(255)->Arg(128);

void BitBltCopy(benchmark::State& state)
{
    Surface dst(kWidth, kHeight, 0), src(kWidth, kHeight, 0x00123456);
    for (auto _ : state)
        benchmark::DoNotOptimize(BitBlt(dst.dc(), 0, 0, kWidth, kHeight, src.dc(), 0, 0, static_cast<DWORD>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BitBltCopy)->Arg(SRCCOPY)->Arg(SRCINVERT)->Arg(MERGEPAINT);

void StretchBltScreen(benchmark::State& state)
{
    // A 640 x 480 picture stretched to the screen, in the mode given.
    Surface dst(kWidth, kHeight, 0), src(640, 480, 0x00123456);
    SetStretchBltMode(dst.dc(), static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StretchBlt(dst.dc(), 0, 0, kWidth, kHeight, src.dc(), 0, 0, 640, 480, SRCCOPY));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(StretchBltScreen)->Arg(COLORONCOLOR)->Arg(HALFTONE);

void StretchBltShrink(benchmark::State& state)
{
    Surface dst(320, 240, 0), src(kWidth, kHeight, 0x00123456);
    SetStretchBltMode(dst.dc(), HALFTONE);
    for (auto _ : state)
        benchmark::DoNotOptimize(StretchBlt(dst.dc(), 0, 0, 320, 240, src.dc(), 0, 0, kWidth, kHeight, SRCCOPY));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(StretchBltShrink);

void FillRectScreen(benchmark::State& state)
{
    Surface dst(kWidth, kHeight, 0);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state)
        benchmark::DoNotOptimize(FillRect(dst.dc(), &all, brush));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    DeleteObject(brush);
}
BENCHMARK(FillRectScreen);

void DrawTextLine(benchmark::State& state)
{
    Surface dst(400, 40, 0x00FFFFFF);
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, state.range(0) ? "돋움" : "Verdana");
    HGDIOBJ old = SelectObject(dst.dc(), font);
    SetBkMode(dst.dc(), TRANSPARENT);
    const char* text = state.range(0) ? "새 쪽지가 도착했습니다: 준트 알리미 공지" : "New message arrived: Zunt notifier notice";
    for (auto _ : state) {
        RECT r{0, 0, 200, 40};
        benchmark::DoNotOptimize(DrawText(dst.dc(), text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS));
    }
    state.SetItemsProcessed(state.iterations());
    SelectObject(dst.dc(), old);
    DeleteObject(font);
}
BENCHMARK(DrawTextLine)->Arg(0)->Arg(1);

} // namespace
