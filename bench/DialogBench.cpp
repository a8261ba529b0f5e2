// Creating, showing (painted) and destroying a dialog of twenty controls, the way a program opens
// its settings dialog. Target: under 5 ms an iteration.

#include <platform/user/User.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace win;

namespace {

constexpr int kControls = 20;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

struct Kind {
    const char* class_name;
    const char* text;
    DWORD style;
    DWORD ex_style;
};

const Kind kKinds[] = {
    {WC_STATIC, "이름:", WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {WC_EDIT, "홍길동", kChild | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {WC_BUTTON, "자동 로그인", kChild | BS_AUTOCHECKBOX, 0},
    {WC_BUTTON, "작은 글꼴", kChild | BS_AUTORADIOBUTTON, 0},
    {WC_LISTBOX, "", kChild | LBS_NOTIFY, WS_EX_CLIENTEDGE},
    {WC_COMBOBOX, "", kChild | CBS_DROPDOWNLIST, 0},
    {PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, 0},
    {TRACKBAR_CLASS, "", kChild | TBS_AUTOTICKS, 0},
    {WC_BUTTON, "확인", kChild | BS_PUSHBUTTON, 0},
    {WC_BUTTON, "옵션", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
};

std::vector<DIALOGITEM> Items()
{
    std::vector<DIALOGITEM> items;
    for (int i = 0; i < kControls; ++i) {
        const Kind& k = kKinds[i % (sizeof kKinds / sizeof kKinds[0])];
        short x = static_cast<short>(7 + (i % 4) * 62), y = static_cast<short>(7 + (i / 4) * 24);
        items.push_back({k.class_name, k.text, static_cast<WORD>(100 + i), k.style, k.ex_style, x, y, 56, 18});
    }
    return items;
}

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

void BM_DialogOfTwentyControls(benchmark::State& state)
{
    static const std::vector<DIALOGITEM> items = Items();
    const DIALOGTEMPLATE dialog{kDialogTemplateMark, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 10, 10,
                                255, 130, "설정", nullptr, 9, items.data(), items.size()};
    for (auto _ : state) {
        HWND hwnd = CreateDialogIndirectParam(nullptr, &dialog, nullptr, nullptr, 0);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        Pump();
        DestroyWindow(hwnd);
        Pump();
    }
}
BENCHMARK(BM_DialogOfTwentyControls)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The session goes under TMPDIR (default /tmp), so that a memory file system can be compared.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dialog-bench-XXXXXX";
    std::string root = mkdtemp(pattern.data());
    setenv("ZUNT_DESKTOP", (root + "/desktop").c_str(), 1);
    setenv("ZUNT_PREFIX", (root + "/prefix").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
