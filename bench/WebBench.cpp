// The web engine's costs that a member feels: a synchronous call from page script into our
// thread and back, one document-model query (on an ordinary page and on one that calls the host), the first navigation of a fresh process (browser
// start included), and a page change reaching the window surface as a screencast frame.

#include <platform/web/HtmlDocument.h>
#include <platform/web/PageSession.h>

#include <platform/com/DispatchTable.h>
#include <platform/user/User.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace win;

namespace {

constexpr char kFirstNavigationArgument[] = "--first-navigation";
constexpr char kPage[] = "data:text/html,<title>bench</title><div id=a style='height:100px'>bench</div>";
const char* self_path = nullptr;

class Events : public WebBrowserEvents {
public:
    void DocumentComplete(WebBrowser*, const std::string&, bool top) override { done |= top; }
    void NavigateError(WebBrowser*, const std::string&, bool, HRESULT) override { failed = true; }
    bool AllowExternal(WebBrowser*, const std::string&, bool) override { return true; }
    bool done = false;
    bool failed = false;
};

// window.external.Echo(text, n): gives the text back.
class Echo final : public DispatchObject<Echo> {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    static const DispatchTable<Echo>& Table()
    {
        static const DispatchTable<Echo> table{{
            {1, u"Echo", DISPATCH_METHOD,
             [](Echo&, DispatchCall& call) {
                 std::string text;
                 if (HRESULT hr = call.GetUtf8(0, text); FAILED(hr))
                     return hr;
                 call.SetResultUtf8(text);
                 return S_OK;
             }},
        }};
        return table;
    }
};

bool Pump(const std::function<bool()>& until, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!until()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!until())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

// Browser windows on a loaded page, shared by the benchmarks of this process: one whose page
// calls the host, one whose page never does (as the pages the capture code reads).
struct Page {
    Events events;
    Echo echo;
    std::unique_ptr<WebBrowser> browser;

    static Page& Get() { return Made(true); }
    static Page& Plain() { return Made(false); }

private:
    static Page& Made(bool external)
    {
        static Page* pages[2] = {};
        Page*& page = pages[external];
        if (!page) {
            page = new Page;
            page->browser = WebBrowser::Create(nullptr, RECT{0, 0, 640, 480}, &page->events);
            ShowWindow(page->browser->Window(), SW_SHOW);
            page->browser->SetExternal(&page->echo);
            page->browser->Navigate2(kPage);
            Pump([&] { return page->events.done || page->events.failed; }, 20000);
            if (external) {
                nlohmann::json ignored;
                page->browser->ExecScript("window.external.Echo('x', 1)", &ignored);
            }
        }
        return *page;
    }
};

void BM_ExternalCall(benchmark::State& state)
{
    Page& page = Page::Get();
    constexpr int kCalls = 20;
    const std::string loop = "(() => { const t = performance.now(); for (let i = 0; i < " + std::to_string(kCalls) +
                             "; ++i) window.external.Echo('x' + i, i); return (performance.now() - t) / " +
                             std::to_string(kCalls) + "; })()";
    for (auto _ : state) {
        nlohmann::json ms;
        if (page.browser->ExecScript(loop, &ms) != S_OK || !ms.is_number()) {
            state.SkipWithError("the call failed");
            return;
        }
        state.SetIterationTime(ms.get<double>() / 1000.0);
    }
}
BENCHMARK(BM_ExternalCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A query on a page that has called the host, and on one that never has: the calls leave nothing
// on in the page that could slow the scripts a query runs.
void BM_DocumentQuery(benchmark::State& state)
{
    Page& page = state.range(0) ? Page::Get() : Page::Plain();
    HtmlDocument document(page.browser.get());
    for (auto _ : state) {
        HtmlElement element;
        if (document.ElementFromPoint({10, 10}, &element) != S_OK) {
            state.SkipWithError("no element");
            return;
        }
        benchmark::DoNotOptimize(element.Id());
    }
}
BENCHMARK(BM_DocumentQuery)->ArgName("host_page")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ScreencastFrame(benchmark::State& state)
{
    Page& page = Page::Plain();
    int colour = 0;
    for (auto _ : state) {
        const unsigned before = page.browser->FramesPainted();
        char script[96];
        std::snprintf(script, sizeof script, "document.body.style.background = '#%06x'", (colour += 0x010203) & 0xFFFFFF);
        const auto start = std::chrono::steady_clock::now();
        page.browser->ExecScript(script);
        if (!Pump([&] { return page.browser->FramesPainted() > before; }, 5000)) {
            state.SkipWithError("no frame");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ScreencastFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A fresh process each time: it says how long its first navigation took, browser start included.
void BM_FirstNavigation(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string command = std::string(self_path) + " " + kFirstNavigationArgument;
        FILE* child = popen(command.c_str(), "r");
        double seconds = -1;
        if (!child || std::fscanf(child, "%lf", &seconds) != 1 || seconds < 0) {
            if (child)
                pclose(child);
            state.SkipWithError("the child failed");
            return;
        }
        pclose(child);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FirstNavigation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

int FirstNavigation()
{
    const auto start = std::chrono::steady_clock::now();
    Events events;
    auto browser = WebBrowser::Create(nullptr, RECT{0, 0, 640, 480}, &events);
    browser->Navigate2(kPage);
    if (!Pump([&] { return events.done || events.failed; }, 30000) || events.failed)
        return 1;
    std::printf("%f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    self_path = argv[0];
    if (argc == 2 && std::string(argv[1]) == kFirstNavigationArgument)
        return FirstNavigation();
    char pattern[] = "/tmp/web-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    setenv("ZUNT_KERNEL_OBJECTS", (root + "/objects").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
