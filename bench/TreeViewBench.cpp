// The tree-view control with 2,000 items: inserting them (200 parents of 10 children each),
// painting the window full of rows, and walking every visible row with the keys' own message.

#include <platform/gdi/Gdi.h>
#include <platform/user/Controls.h>
#include <platform/user/User.h>

#include <benchmark/benchmark.h>
#include <tests/support/FreshSession.h>

#include <string>
#include <vector>

using namespace win;

namespace {

constexpr int kParents = 200;
constexpr int kChildren = 9;

HWND MakeTree()
{
    testsupport::SessionRoot();
    InitCommonControls();
    return CreateWindowEx(0, WC_TREEVIEW, "", WS_POPUP | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0,
                          240, 400, nullptr, nullptr, nullptr, nullptr);
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::string& text)
{
    TVINSERTSTRUCT in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPSTR>(text.c_str());
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
}

void Fill(HWND tree)
{
    for (int p = 0; p < kParents; ++p) {
        HTREEITEM parent = Insert(tree, TVI_ROOT, "상자 " + std::to_string(p));
        for (int c = 0; c < kChildren; ++c)
            Insert(tree, parent, "연결된 상자 " + std::to_string(c));
        SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    }
}

void BM_Insert2000(benchmark::State& state)
{
    HWND tree = MakeTree();
    for (auto _ : state) {
        SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        Fill(tree);
    }
    DestroyWindow(tree);
}
BENCHMARK(BM_Insert2000)->Unit(benchmark::kMillisecond);

void BM_PaintWith2000(benchmark::State& state)
{
    HWND tree = MakeTree();
    Fill(tree);
    for (auto _ : state) {
        InvalidateRect(tree, nullptr, TRUE);
        UpdateWindow(tree);
    }
    DestroyWindow(tree);
}
BENCHMARK(BM_PaintWith2000)->Unit(benchmark::kMillisecond);

void BM_WalkVisibleRows(benchmark::State& state)
{
    HWND tree = MakeTree();
    Fill(tree);
    for (auto _ : state) {
        int rows = 0;
        for (auto i = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); i;
             i = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(i))))
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
    DestroyWindow(tree);
}
BENCHMARK(BM_WalkVisibleRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
