// The notifier's panels under load: a box tree of 2,000 boxes built from one box-tree packet as
// the main window's dispatch builds it (target: under 50 ms), a billboard page of 1,000
// notices converted from CP949 and parsed as the billboard reads it (target: under 10 ms), and
// the first paint of a linked box whose title of 2,000 or 20,000 characters is cut to the panel
// (target: under 10 ms for 20,000, growing with the title's length, no faster).
// The box tree's packet object is made from its body directly: 2,000 entries need more than the
// reader's receive limit for one packet.

#include <ZuntNotiClient/connection/CRecvPacket.h>
#include <ZuntNotiClient/connection/NotiProtocol.h>
#include <ZuntNotiClient/panels/BoardFeed.h>
#include <ZuntNotiClient/panels/CMyBoxWindow.h>
#include <ZuntNotiClient/panels/NotiPanelsInstall.h>
#include <ZuntNotiClient/window/CMyMainWindow.h>
#include <platform/base/Text.h>
#include <platform/gdiplus/Gdiplus.h>

#include <benchmark/benchmark.h>
#include <tests/support/FreshSession.h>

#include <memory>
#include <string>

using namespace win;

namespace {

constexpr int kBoxes = 2000;
constexpr int kNotices = 1000;

std::string BoxTreeBody()
{
    std::string body = std::to_string(kBoxes) + "\n";
    for (int i = 0; i < kBoxes; ++i) {
        const bool group = i % 10 == 0;
        body += (group ? "G" : "") + std::to_string(kBoxes - i) + "\x1B" + *Utf8ToCp949("상자 " + std::to_string(i)) + "\n";
    }
    return body;
}

void BM_BoxTreeFromOnePacket(benchmark::State& state)
{
    testsupport::SessionRoot();
    Gdiplus::GdiplusStartupInput input{};
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    InstallNotifierPanels();
    {
        CMyMainWindow window;
        if (!window.CreateMainWindow()) {
            state.SkipWithError("no main window");
            return;
        }
        const std::string body = BoxTreeBody();
        for (auto _ : state) {
            state.PauseTiming();
            window.BoxPanel().Clear();
            state.ResumeTiming();
            std::unique_ptr<CRecvPacket> packet = CRecvPacket::ForType(noti::NP_BOX_TREE);
            packet->Parse(body.data(), body.size());
            window.OnPacketReceived(packet.release());
        }
        state.counters["entries"] =
            static_cast<double>(dynamic_cast<CMyBoxWindow&>(window.BoxPanel()).Entries().size());
    }
    Gdiplus::GdiplusShutdown(token);
}
BENCHMARK(BM_BoxTreeFromOnePacket)->Unit(benchmark::kMillisecond);

void BM_BoardFeedOf1000Notices(benchmark::State& state)
{
    std::string page = "OK\n" + std::to_string(kNotices) + "\n";
    for (int i = 0; i < kNotices; ++i)
        page += std::to_string(1000 + i) + "\x1B" + *Utf8ToCp949("글쓴이 " + std::to_string(i)) + "\x1B" +
                *Utf8ToCp949("새 글이 올라왔습니다. 사진과 함께 읽어 보세요") + "\x1B" + *Utf8ToCp949("태그") + "\n";
    for (auto _ : state) {
        const std::string utf8 = FromUtf16Lossy(ToUtf16Lossy(page, CP_949));
        auto notices = ParseBoardFeed(utf8);
        benchmark::DoNotOptimize(notices);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_BoardFeedOf1000Notices)->Unit(benchmark::kMillisecond);

LRESULT BenchHostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(hwnd, message, wparam, lparam);
}

void PumpPanels()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void BM_FirstPaintOfALongBoxTitle(benchmark::State& state)
{
    testsupport::SessionRoot();
    Gdiplus::GdiplusStartupInput input{};
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    InstallNotifierPanels();
    WNDCLASS wc{};
    wc.lpfnWndProc = BenchHostProc;
    wc.lpszClassName = "PanelsBenchHost";
    RegisterClass(&wc);
    HWND host = CreateWindowEx(0, "PanelsBenchHost", "", WS_POPUP | WS_VISIBLE, 100, 100, 280, 355, nullptr, nullptr,
                               nullptr, nullptr);
    {
        CMyBoxWindow boxes;
        if (!boxes.Create(host)) {
            state.SkipWithError("no box panel");
            DestroyWindow(host);
            return;
        }
        boxes.Show(true);
        boxes.SetBoxEntry(7, "일곱", 1);
        PumpPanels();
        std::string title;
        for (int64_t i = 0; i < state.range(0); ++i)
            title += i % 8 == 7 ? " " : i % 2 ? "박" : "스";
        long box = 100;
        for (auto _ : state) {
            boxes.AddBox(7, box, title, 3003, 0);
            UpdateWindow(boxes.Tree());
            state.PauseTiming();
            boxes.RemoveBox(box++, 7);
            PumpPanels();
            state.ResumeTiming();
        }
        state.SetComplexityN(state.range(0));
    }
    DestroyWindow(host);
    Gdiplus::GdiplusShutdown(token);
}
BENCHMARK(BM_FirstPaintOfALongBoxTitle)->Arg(2000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
