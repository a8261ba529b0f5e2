// A clip's road as the member waits for it: from the capture request that a content or picture
// button sends, through the capture window (the page read, the scrap built, a picture rendered
// and written as JPEG), to the call having run in a loaded posting page. The notifier here is a
// window of its class that runs each scrap in that page at once.

#include <SnabberBand/band/BandMessages.h>
#include <SnabberBand/band/SnabberBandIds.h>
#include <SnabberBand/capture/CZuntCaptureWnd.h>

#include <platform/base/Text.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>
#include <platform/web/WebBrowser.h>
#include <shared/channels/ZuntChannels.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace win;
using namespace zunt;

namespace {

constexpr char kPage[] = R"HTML(<!DOCTYPE html><html><head><title>bench</title>
<style>body { background: #fff; color: #234; } p { color: #a30; } td { background: #eee; padding: 2px; }</style></head>
<body style="margin:0"><p id="p">A paragraph with <b>bold</b> and <i>italic</i> words, long enough to matter.</p>
<div id="pic" style="width:800px;height:600px;background:linear-gradient(45deg,#2266cc,#ffcc33)"></div></body></html>)HTML";
constexpr char kPosting[] = R"HTML(<!DOCTYPE html><html><head><title>post</title><script>
var shown = 0;
function AddStyledContent(style, markup) { document.body.innerHTML = style + markup; shown++; }
function AddScrappedPhoto(file) { var i = document.createElement('img'); i.src = file; document.body.appendChild(i); shown++; }
</script></head><body></body></html>)HTML";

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

class Events : public WebBrowserEvents {
public:
    void DocumentComplete(WebBrowser*, const std::string&, bool top) override { done |= top; }
    bool done = false;
};

// The browser as the capture window sees it.
class Browser final : public IWebBrowser2, public IBrowserPage {
public:
    Browser(HWND frame, WebBrowser* page) : frame_(frame), page_(page) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IBrowserPage ? static_cast<void*>(static_cast<IBrowserPage*>(this))
                                          : static_cast<void*>(static_cast<IWebBrowser2*>(this));
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Navigate2(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GoBack() override { return E_NOTIMPL; }
    HRESULT GoForward() override { return E_NOTIMPL; }
    HRESULT Refresh() override { return E_NOTIMPL; }
    HRESULT get_HWND(SHANDLE_PTR* hwnd) override
    {
        *hwnd = reinterpret_cast<SHANDLE_PTR>(frame_);
        return S_OK;
    }
    HRESULT get_LocationURL(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_LocationName(BSTR*) override { return E_NOTIMPL; }
    HRESULT ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetPage(WebBrowser** page) override
    {
        *page = page_;
        return S_OK;
    }
    HRESULT Advise(IBrowserPageEvents*) override { return S_OK; }
    HRESULT Unadvise(IBrowserPageEvents*) override { return S_OK; }

private:
    HWND frame_;
    WebBrowser* page_;
};

WebBrowser* g_posting = nullptr;

LRESULT NotifierProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        const std::u16string text = ReadScrapText(*data);
        g_posting->ExecScript(FromUtf16Lossy(text.substr(0, data->cbData / 2)));
        return 1;
    }
    if (message == Wmz().isLogin)
        return 1;
    return message >= 0xC000 ? 0 : DefWindowProc(hwnd, message, wparam, lparam);
}

struct Setup {
    httplib::Server server;
    std::thread thread;
    Events page_events, posting_events;
    HWND frame = nullptr;
    std::unique_ptr<WebBrowser> page, posting;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<CZuntCaptureWnd> capture;

    static Setup& Get()
    {
        static Setup* setup = new Setup;
        return *setup;
    }

    Setup()
    {
        RegisterBandMessages();
        server.Get("/page", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPage, "text/html"); });
        server.Get("/post", [](const httplib::Request&, httplib::Response& res) { res.set_content(kPosting, "text/html"); });
        server.Get("/jsp/backoffice/clipping.jsp",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("listed.invalid\n", "text/plain"); });
        const int port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_CURRENT_USER, kTivaroSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        RegSetValueEx(key, "ServiceBase", 0, REG_SZ, reinterpret_cast<const BYTE*>(base.data()), static_cast<DWORD>(base.size()));
        RegCloseKey(key);

        WNDCLASS wc{};
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = "CaptureBenchFrame";
        RegisterClass(&wc);
        WNDCLASS notifier{};
        notifier.lpfnWndProc = &NotifierProc;
        notifier.lpszClassName = kNotifierWindowClass;
        RegisterClass(&notifier);
        CreateWindowEx(0, kNotifierWindowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        frame = CreateWindowEx(0, "CaptureBenchFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                               nullptr, nullptr);
        page = WebBrowser::Create(frame, RECT{0, 0, 1024, 768}, &page_events);
        posting = WebBrowser::Create(nullptr, RECT{0, 0, 640, 480}, &posting_events);
        g_posting = posting.get();
        page->Navigate2(base + "/page");
        posting->Navigate2(base + "/post");
        Pump([&] { return page_events.done && posting_events.done; }, 30000);
        browser = std::make_unique<Browser>(frame, page.get());
        capture = std::make_unique<CZuntCaptureWnd>();
        capture->Create(frame);
        capture->AdviseBrowser(browser.get());
    }

    int Shown()
    {
        nlohmann::json shown;
        return posting->ExecScript("shown", &shown) == S_OK && shown.is_number() ? shown.get<int>() : -1;
    }
};

void BM_SelectionToPostingPage(benchmark::State& state)
{
    Setup& s = Setup::Get();
    s.page->ExecScript("getSelection().selectAllChildren(document.getElementById('p')), 1", nullptr);
    for (auto _ : state) {
        const int before = s.Shown();
        const auto start = std::chrono::steady_clock::now();
        SendMessage(*s.capture, Wmz().capture, kCaptureSelection, 0);
        if (!Pump([&] { return s.Shown() > before; }, 10000)) {
            state.SkipWithError("the scrap was not shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_SelectionToPostingPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void BM_ElementPictureToPostingPage(benchmark::State& state)
{
    Setup& s = Setup::Get();
    POINT inside{400, 300 + 60};
    ClientToScreen(s.page->Window(), &inside);
    ScreenToClient(*s.capture, &inside);
    for (auto _ : state) {
        const int before = s.Shown();
        const auto start = std::chrono::steady_clock::now();
        SendMessage(*s.capture, Wmz().capture, kCaptureElement, 0);
        SendMessage(*s.capture, WM_LBUTTONDOWN, 0, MAKELPARAM(inside.x, inside.y));
        if (!Pump([&] { return s.Shown() > before; }, 10000)) {
            state.SkipWithError("the picture was not shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ElementPictureToPostingPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/capture-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    setenv("ZUNT_KERNEL_OBJECTS", (root + "/objects").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    std::_Exit(0); // the page windows and the engine go with the process
}
