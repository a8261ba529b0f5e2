// From the band's WM_COPYDATA to the scrap shown in the notifier's posting page, once the page
// has loaded: the copy-data handler hands the script call to the scrap-form dialog, which runs it
// in the service's page; the clock stops when the page's own field holds the clipped markup.
// The page comes from the service stand-in, in this process on a loopback port.

#include <ZuntNotiClient/connection/CServiceEndpoints.h>
#include <ZuntNotiClient/dialogs/CMyHtmlDialog.h>
#include <platform/base/Text.h>
#include <platform/registry/Registry.h>
#include <shared/channels/ZuntChannels.h>

#include <tools/service/ServiceCore.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace win;

namespace {

bool Pump(const std::function<bool()>& until, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!until()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (!until())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

CMyHtmlDialog* g_dialog = nullptr;

// The main window's part of a scrap: the payload becomes the dialog's next script.
LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COPYDATA && g_dialog) {
        g_dialog->ShowDialog();
        g_dialog->ExecScript(zunt::ReadScrapText(*reinterpret_cast<COPYDATASTRUCT*>(lparam)));
        return TRUE;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

struct Setup {
    std::unique_ptr<service::ServiceCore> service;
    std::unique_ptr<CMyHtmlDialog> dialog;
    HWND receiver = nullptr;
    bool ready = false;

    static Setup& Get()
    {
        static Setup* setup = [] {
            auto* s = new Setup;
            service::ServiceOptions options;
            options.webPort = 0;
            options.notiPorts = {0};
            s->service = std::make_unique<service::ServiceCore>(options);
            std::string error;
            if (!s->service->Start(&error))
                return s;
            const std::string base = "http://127.0.0.1:" + std::to_string(s->service->ReadyLine()["web"].get<int>());
            SHSetValue(HKEY_CURRENT_USER, CServiceEndpoints::kSettingsKey, CServiceEndpoints::kServiceBaseValue,
                       REG_SZ, base.c_str(), static_cast<DWORD>(base.size() + 1));
            s->dialog = std::make_unique<CMyHtmlDialog>(HtmlKind::ScrapForm, nullptr);
            s->dialog->Create(nullptr);
            s->dialog->SetStartAddress(base + "/boxitem/post.do?action=createZSScrapForm&_boxID=0&mode=zs&_zuntID=1");
            g_dialog = s->dialog.get();
            WNDCLASS wc{};
            wc.lpfnWndProc = ReceiverProc;
            wc.lpszClassName = "ScrapBenchReceiver";
            RegisterClass(&wc);
            s->receiver = CreateWindowEx(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                         nullptr);
            // The first scrap loads the form (and reloads it once, as the dialog does).
            s->ready = s->Deliver("AddScrappedUrl( 'http://example.test/' , 'first');", "http://example.test/", 30000);
            return s;
        }();
        return *setup;
    }

    std::string Field()
    {
        nlohmann::json value;
        if (FAILED(dialog->Browser()->ExecScript("document.getElementById('address').value", &value)) ||
            !value.is_string())
            return {};
        return value.get<std::string>();
    }

    bool Deliver(const std::string& call, const std::string& expected, int timeout_ms)
    {
        const std::u16string text = ToUtf16Lossy(call);
        COPYDATASTRUCT data{zunt::kScrapContent, static_cast<DWORD>(text.size() * sizeof(char16_t)),
                            const_cast<char16_t*>(text.data())};
        SendMessage(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        return Pump([&] { return Field() == expected; }, timeout_ms);
    }
};

void BM_ScrapToPage(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    if (!setup.ready) {
        state.SkipWithError("the posting page did not load");
        return;
    }
    long n = 0;
    for (auto _ : state) {
        const std::string address = "http://example.test/" + std::to_string(++n);
        const auto start = std::chrono::steady_clock::now();
        if (!setup.Deliver("AddStyledContent( 'p{color:#2f6bb8}', '<p>준트에 담은 글 " + std::to_string(n) + "</p>', '" +
                               address + "', '제목', '', 'text', '');",
                           address, 5000)) {
            state.SkipWithError("the scrap did not show");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ScrapToPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/scrap-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    setenv("ZUNT_KERNEL_OBJECTS", (root + "/objects").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Setup::Get().service)
        Setup::Get().service->Stop();
    std::filesystem::remove_all(root);
    return 0;
}
