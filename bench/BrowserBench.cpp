// The browser stand-in with the band, as a member feels it: a new browser window, band and local
// page included, once the browser process runs; and a band button's click reaching its command
// (the capture request at the capture window).

#include <tools/browser/BrowserFrame.h>

#include <SnabberBand/band/ToolbarButtons.h>

#include <platform/com/Com.h>
#include <platform/kernel/Module.h>
#include <platform/kernel/Path.h>
#include <platform/registry/Registry.h>
#include <platform/user/User.h>

#include <shared/channels/ZuntChannels.h>
#include <shared/skin/SkinImage.h>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace win;
using Clock = std::chrono::steady_clock;

namespace {

// Ready compares the frame's window text with this page's title, so a frame counts as loaded only
// once it shows "bench".
constexpr char kPage[] = "data:text/html,<title>bench</title><p>bench</p>";
// CaptureProc sets this when the capture request arrives, and each click resets it first, so the
// zero time point means no request came.
Clock::time_point g_captured;

// Runs the thread's message loop, letting BrowserFrame::PreTranslate take each message first,
// until done holds; false once about 20 seconds pass without it.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!browser::BrowserFrame::PreTranslate(&msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        // Waits at most 1 ms or until new input, so a condition met by the messages just
        // dispatched ends the loop without a wait.
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

// Null when the frame has no band site child or the band site has no toolbar child.
HWND ToolbarOf(HWND frame) { return FindWindowEx(FindWindowEx(frame, nullptr, "ZuntBrowserBandSite", nullptr), nullptr, "SnabberToolBarCtrl_Class", nullptr); }

bool Ready(browser::BrowserFrame* frame)
{
    char title[64] = {};
    GetWindowText(frame->m_hWnd, title, sizeof title);
    return std::string(title) == "bench" && ToolbarOf(frame->m_hWnd);
}

// Each iteration is timed from Open until the page title and the toolbar are both there; the frame
// is then destroyed, while the frame Prepare opened stays for the click benchmark.
void BM_NewWindowWithBand(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        browser::BrowserFrame* frame = browser::BrowserFrame::Open(kPage);
        // A skip returns at once and leaves this frame open; main destroys it with the others.
        if (!frame || !PumpUntil([&] { return Ready(frame); })) {
            state.SkipWithError("the window did not get ready");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        DestroyWindow(frame->m_hWnd);
    }
}
// With manual time only the span up to Ready is reported, not the destroying; 5 iterations in each
// of 3 repetitions.
BENCHMARK(BM_NewWindowWithBand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

WNDPROC g_capture_proc = nullptr;

// The band's own capture window hears the request; it is kept from starting a capture, which is
// not what is measured here.
LRESULT CaptureProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Registering the same name yields the same message number, so this matches the number the
    // band registers for the capture request.
    if (message == RegisterWindowMessage(zunt::kWmzCapture)) {
        g_captured = Clock::now();
        return 0;
    }
    return CallWindowProc(g_capture_proc, hwnd, message, wparam, lparam);
}

void BM_ButtonClickToCommand(benchmark::State& state)
{
    // Relies on the frame Prepare opened still being in Frames().
    browser::BrowserFrame* frame = browser::BrowserFrame::Frames().front();
    HWND toolbar = ToolbarOf(frame->m_hWnd);
    HWND capture = FindCaptureWindow(frame->m_hWnd);
    if (!toolbar || !capture) {
        state.SkipWithError("no band or no capture window");
        return;
    }
    // Subclasses the capture window, keeping its old procedure for CaptureProc to forward to and
    // for restoring below.
    g_capture_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(capture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CaptureProc)));
    const RECT button = zunt::ButtonRect(toolbar, zunt::kButtonContent);
    // The click lands at the button's centre: a rect 40..64 by 2..26 gives the point (52, 14).
    const LPARAM point = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    for (auto _ : state) {
        g_captured = {};
        const auto start = Clock::now();
        // No messages are pumped between these calls and the check, so only a request delivered
        // within the two sends counts.
        SendMessage(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessage(toolbar, WM_LBUTTONUP, 0, point);
        if (g_captured == Clock::time_point{}) {
            state.SkipWithError("no capture request");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(g_captured - start).count());
    }
    // Restores the old procedure, also after a skip.
    SetWindowLongPtr(capture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_capture_proc));
}
BENCHMARK(BM_ButtonClickToCommand)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

// A loopback port nobody listens on, so that the pings of the commands fail at once.
int ClosedPort()
{
    // The address is zeroed, so port 0 lets the system pick a free loopback port; once the socket
    // is closed nothing listens on it.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

bool Prepare()
{
    // DllRegisterServer must return S_OK, so that new frames can find the band; the library is
    // freed once registered.
    HMODULE band = LoadLibrary(ToWindowsPath(SNABBER_BAND_DLL).c_str());
    auto reg = band ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(band, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK)
        return false;
    FreeLibrary(band);
    const std::string stats = "http://127.0.0.1:" + std::to_string(ClosedPort());
    SHSetValue(HKEY_CURRENT_USER, "Software\\Orvane\\Zunt\\Tivaro", "StatisticsBase", REG_SZ, stats.c_str(),
               static_cast<DWORD>(stats.size() + 1));
    // The benchmark destroys its frames, and the last one gone must not end the process.
    browser::BrowserFrame::QuitWithLastFrame(false);
    browser::BrowserFrame* first = browser::BrowserFrame::Open(kPage);
    return first && PumpUntil([&] { return Ready(first); });
}

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/browser-bench-XXXXXX";
    // The three ZUNT_ variables place the desktop, prefix and kernel objects under this one
    // temporary root, removed before exit.
    const std::string root = mkdtemp(pattern);
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    setenv("ZUNT_KERNEL_OBJECTS", (root + "/objects").c_str(), 1);
    std::filesystem::create_directories(root + "/desktop");
    // Only the owner may read, write and enter the desktop directory.
    std::filesystem::permissions(root + "/desktop", std::filesystem::perms::owner_all);
    int rc = 1;
    // Benchmarks run only when COM starts and Prepare has the band registered and the first frame
    // ready; otherwise the exit code stays 1.
    if (CoInitialize(nullptr) == S_OK && Prepare()) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        rc = 0;
    }
    // Takes the front again each time, relying on a destroyed frame leaving Frames().
    while (!browser::BrowserFrame::Frames().empty())
        DestroyWindow(browser::BrowserFrame::Frames().front()->m_hWnd);
    CoUninitialize();
    std::filesystem::remove_all(root);
    return rc;
}
