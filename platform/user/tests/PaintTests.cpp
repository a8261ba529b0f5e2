// Painting: invalidation, the paint order, backgrounds, regions, and the session's surfaces.

#include <platform/kernel/Sync.h>
#include <platform/user/User.h>
#include <platform/user/WindowSurface.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace win;

namespace {

// Captured pixels keep alpha in the top byte and red, green and blue below it, so these are the
// opaque forms of RGB(255, 0, 0), RGB(0, 0, 255) and RGB(0, 255, 0); the region check further down
// reads the top byte alone.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;

// A test points this at a local vector while it looks, and sets it back to null before that vector
// goes; while it is set, FillerProc appends each window it paints, which gives the paint order.
std::vector<HWND>* g_painted = nullptr;

// Fills its whole client area with the colour in its title ("blue" or "green").
LRESULT FillerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT) {
        if (g_painted)
            g_painted->push_back(hwnd);
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        char title[16];
        GetWindowText(hwnd, title, sizeof title);
        // Any title other than "blue", the empty one included, paints green; the brush is made for
        // each paint and deleted once the fill is done.
        HBRUSH brush = CreateSolidBrush(std::string(title) == "blue" ? RGB(0, 0, 255) : RGB(0, 255, 0));
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(hdc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

void Register()
{
    // The lambda runs on the first call only, and later calls reuse its stored result; "PaintRed"
    // has DefWindowProc and a red class brush, so it shows red only through the default erase,
    // while "PaintFiller" paints itself.
    static bool once = [] {
        WNDCLASS red{};
        red.lpfnWndProc = DefWindowProc;
        red.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
        red.lpszClassName = "PaintRed";
        WNDCLASS filler{};
        filler.lpfnWndProc = FillerProc;
        filler.lpszClassName = "PaintFiller";
        return RegisterClass(&red) && RegisterClass(&filler);
    }();
    // In a void helper a failed fatal assertion returns from this function alone, so the calling
    // test goes on after the failure is recorded.
    ASSERT_TRUE(once);
}

void PaintAll()
{
    MSG msg;
    // PeekMessage also hands out WM_PAINT while a window of the thread still has an update region,
    // so the loop ends only once the queue is empty and nothing is left to paint.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

std::uint32_t At(const desktop::Image& image, int x, int y)
{
    // Pixels are stored row by row, width to a row: (15, 15) in a 100-wide image is index 1515. x
    // and y must lie within the image.
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

} // namespace

TEST(Paint, ParentsPaintFirstAndChildrenOverThemFromTheBottomUp)
{
    Register();
    HWND top = CreateWindowEx(0, "PaintRed", "", WS_POPUP | WS_VISIBLE, 700, 100, 100, 80, nullptr, nullptr, nullptr,
                              nullptr);
    HWND lower = CreateWindowEx(0, "PaintFiller", "blue", WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, top, nullptr,
                                nullptr, nullptr);
    HWND upper = CreateWindowEx(WS_EX_TRANSPARENT, "PaintFiller", "green", WS_CHILD | WS_VISIBLE, 30, 30, 40, 40, top,
                                nullptr, nullptr, nullptr);
    std::vector<HWND> painted;
    g_painted = &painted;
    PaintAll();
    // The popup itself is not recorded, having no FillerProc; the transparent upper child paints
    // after the sibling under it.
    EXPECT_EQ(painted, (std::vector<HWND>{lower, upper}));

    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(top, &image));
    ASSERT_EQ(image.width, 100);
    // (2, 2) lies outside both children, (15, 15) in the lower one only, (45, 45) where both
    // overlap and (65, 65) in the upper one only.
    EXPECT_EQ(At(image, 2, 2), kRed);
    EXPECT_EQ(At(image, 15, 15), kBlue);
    EXPECT_EQ(At(image, 45, 45), kGreen); // the upper child over the lower
    EXPECT_EQ(At(image, 65, 65), kGreen);

    // Repainting the lower child repaints the upper one where it lies over it.
    painted.clear();
    InvalidateRect(lower, nullptr, TRUE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(upper, &update, FALSE));
    // In the parent the lower child covers 10 to 50 and the upper one 30 to 70 each way; their
    // overlap, 30 to 50, is 0 to 20 in the upper child's own coordinates.
    EXPECT_EQ(update, (RECT{0, 0, 20, 20}));
    UpdateWindow(top);
    EXPECT_EQ(painted, (std::vector<HWND>{lower, upper}));
    desktop::CaptureWindow(top, &image);
    EXPECT_EQ(At(image, 45, 45), kGreen);
    // UpdateWindow painted the lower child, which leaves its update region empty.
    EXPECT_FALSE(GetUpdateRect(lower, &update, FALSE));

    // What lies one pixel over the repainted child's edge is repainted with it; what only meets
    // the edge is not.
    HWND over_edge = CreateWindowEx(WS_EX_TRANSPARENT, "PaintFiller", "green", WS_CHILD | WS_VISIBLE, 49, 10, 10, 10,
                                    top, nullptr, nullptr, nullptr);
    HWND beside = CreateWindowEx(WS_EX_TRANSPARENT, "PaintFiller", "green", WS_CHILD | WS_VISIBLE, 50, 0, 10, 10, top,
                                 nullptr, nullptr, nullptr);
    PaintAll();
    InvalidateRect(lower, nullptr, TRUE);
    EXPECT_TRUE(GetUpdateRect(over_edge, &update, FALSE));
    // over_edge spans x 49 to 59 and the lower child ends before 50, so only its first column is
    // invalidated, all ten rows lying inside the lower child's 10 to 50: {0, 0, 1, 10}. beside
    // starts at x 50 and ends at y 10, where the lower child begins, so it only meets its edges.
    EXPECT_EQ(update, (RECT{0, 0, 1, 10}));
    EXPECT_FALSE(GetUpdateRect(beside, &update, FALSE));
    DestroyWindow(over_edge);
    DestroyWindow(beside);
    PaintAll();

    // A moved child leaves its old place to the parent's background.
    MoveWindow(upper, 60, 0, 40, 40, TRUE);
    PaintAll();
    desktop::CaptureWindow(top, &image);
    // The upper child now covers 60 to 100 across and 0 to 40 down: (65, 65) is bare parent, (45,
    // 45) shows the lower child again and (65, 5) lies in the moved child.
    EXPECT_EQ(At(image, 65, 65), kRed);
    EXPECT_EQ(At(image, 45, 45), kBlue);
    EXPECT_EQ(At(image, 65, 5), kGreen);
    g_painted = nullptr;
    DestroyWindow(top);
}

// A hidden window (or one under a hidden parent) gets no WM_PAINT, so its update waits and does
// not wake a thread that waits for paint; shown, it paints.
TEST(Paint, AnInvalidatedHiddenWindowWaitsUntilItShows)
{
    Register();
    HWND top = CreateWindowEx(0, "PaintRed", "", WS_POPUP | WS_VISIBLE, 700, 300, 100, 80, nullptr, nullptr, nullptr,
                              nullptr);
    HWND hidden = CreateWindowEx(0, "PaintFiller", "blue", WS_CHILD, 10, 10, 40, 40, top, nullptr, nullptr, nullptr);
    // holder is hidden too, so its child under stays out of view although under has WS_VISIBLE.
    HWND holder = CreateWindowEx(0, "PaintRed", "", WS_CHILD, 50, 10, 40, 40, top, nullptr, nullptr, nullptr);
    HWND under = CreateWindowEx(0, "PaintFiller", "green", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, holder, nullptr,
                                nullptr, nullptr);
    PaintAll();
    std::vector<HWND> painted;
    g_painted = &painted;
    InvalidateRect(hidden, nullptr, TRUE);
    InvalidateRect(under, nullptr, TRUE);
    // No shown window has an update region, so the 30 ms wait for QS_PAINT times out instead of
    // returning.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_PAINT), static_cast<DWORD>(258) /* WAIT_TIMEOUT */);
    PaintAll();
    EXPECT_TRUE(painted.empty());
    // SW_SHOWNA shows each window without activating it; showing holder brings its child under
    // into view as well.
    ShowWindow(hidden, SW_SHOWNA);
    ShowWindow(holder, SW_SHOWNA);
    // With no handles to wait on, WAIT_OBJECT_0 means paint input arrived.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_PAINT), static_cast<DWORD>(WAIT_OBJECT_0));
    PaintAll();
    EXPECT_NE(std::find(painted.begin(), painted.end(), hidden), painted.end());
    EXPECT_NE(std::find(painted.begin(), painted.end(), under), painted.end());
    g_painted = nullptr;
    DestroyWindow(top);
}

TEST(Paint, TheScreenShowsWindowsInZOrderThroughTheirRegions)
{
    Register();
    HWND below = CreateWindowEx(0, "PaintFiller", "blue", WS_POPUP | WS_VISIBLE, 900, 600, 60, 60, nullptr, nullptr,
                                nullptr, nullptr);
    // Made after below, so it lies over it in the Z order.
    HWND above = CreateWindowEx(0, "PaintRed", "", WS_POPUP | WS_VISIBLE, 900, 600, 60, 60, nullptr, nullptr, nullptr,
                                nullptr);
    PaintAll();
    desktop::Image screen = desktop::CaptureScreen();
    // The sampled points assume a screen 1280 pixels wide; (910, 610) is 10 pixels into both
    // windows.
    ASSERT_EQ(screen.width, 1280);
    EXPECT_EQ(At(screen, 910, 610), kRed);
    // The region keeps the left half, 0 to 30, of the red window in its own coordinates: (945,
    // 610), 45 pixels in, shows the blue window below.
    SetWindowRgn(above, CreateRectRgn(0, 0, 30, 60), TRUE);
    PaintAll();
    screen = desktop::CaptureScreen();
    EXPECT_EQ(At(screen, 910, 610), kRed);
    EXPECT_EQ(At(screen, 945, 610), kBlue);
    desktop::Image one;
    ASSERT_TRUE(desktop::CaptureWindow(above, &one));
    EXPECT_EQ(At(one, 45, 10) >> 24, 0u); // outside the region
    ShowWindow(above, SW_HIDE);
    screen = desktop::CaptureScreen();
    // Hidden, the red window is no longer composed, so the screen shows blue there without a
    // paint.
    EXPECT_EQ(At(screen, 910, 610), kBlue);
    DestroyWindow(above);
    DestroyWindow(below);
    // A destroyed window has nothing to capture.
    EXPECT_FALSE(desktop::CaptureWindow(below, &one));
}

// A surface file is written by the window's own process; a header claiming rows wider than any
// window is refused, not allocated.
TEST(Paint, ASurfaceClaimingImpossibleSizesIsNotRead)
{
    Register();
    HWND hwnd = CreateWindowEx(0, "PaintFiller", "", WS_POPUP | WS_VISIBLE, 100, 100, 20, 20, nullptr, nullptr,
                               nullptr, nullptr);
    PaintAll();
    desktop::Image image;
    ASSERT_TRUE(desktop::CaptureWindow(hwnd, &image));
    int fd = open(desktop::SurfacePath(hwnd).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::uint32_t pitch = 0xFFFFFFF0u;
    // Only the pitch field is overwritten, at its offset in SurfaceHeader; the pixels and other
    // fields stay as the paint left them.
    ASSERT_EQ(pwrite(fd, &pitch, sizeof pitch, offsetof(desktop::SurfaceHeader, pitch)),
              static_cast<ssize_t>(sizeof pitch));
    close(fd);
    // The earlier capture of this window succeeded, so this refusal follows from the header alone.
    EXPECT_FALSE(desktop::CaptureWindow(hwnd, &image));
    DestroyWindow(hwnd);
}

namespace {

// The file the process keeps its last destroyed top-level window's pixels in: its size, -1 when
// there is none.
long long SpareFileSize(HWND any)
{
    // Only the directory of the given window's surface path is used; the spare's name ends with
    // this process's id, so the path depends on neither the window nor its size.
    const std::string surface = desktop::SurfacePath(any);
    const std::string spare = surface.substr(0, surface.rfind('/')) + "/s.spare." + std::to_string(getpid());
    struct stat st {};
    return stat(spare.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

long long SurfaceBytes(SIZE size)
{
    // Header plus four bytes per pixel: a 41 by 31 window has 1271 pixels, 5084 bytes past the
    // header.
    return static_cast<long long>(sizeof(desktop::SurfaceHeader)) + 4LL * size.cx * size.cy;
}

} // namespace

TEST(Paint, TheLastDestroyedWindowsSurfaceIsKeptForTheNextOfItsSize)
{
    struct Case {
        const char* what;
        std::vector<SIZE> destroyed; // in turn
    };
    const Case cases[] = {
        {"one window", {{41, 31}}},
        {"a second of another size replaces the first", {{41, 31}, {52, 33}}},
        {"a third takes the place of both", {{41, 31}, {52, 33}, {63, 35}}},
    };
    Register();
    for (const Case& c : cases) {
        // probe stays alive only to name the surface directory; at 7 by 7 it shares no size with
        // the destroyed windows, none of which is shown.
        HWND probe = CreateWindowEx(0, "PaintFiller", "", WS_POPUP, 0, 0, 7, 7, nullptr, nullptr, nullptr, nullptr);
        for (SIZE size : c.destroyed)
            DestroyWindow(CreateWindowEx(0, "PaintFiller", "", WS_POPUP, 0, 0, size.cx, size.cy, nullptr, nullptr,
                                         nullptr, nullptr));
        const SIZE last = c.destroyed.back();
        // Only the last destroyed window's surface remains, whatever was destroyed before it.
        EXPECT_EQ(SpareFileSize(probe), SurfaceBytes(last)) << c.what;
        // The next window of that size takes it.
        HWND next = CreateWindowEx(0, "PaintFiller", "", WS_POPUP, 0, 0, last.cx, last.cy, nullptr, nullptr, nullptr,
                                   nullptr);
        // Creating a window of the spare's size takes the file, so no spare is left.
        EXPECT_EQ(SpareFileSize(probe), -1) << c.what;
        DestroyWindow(next);
        DestroyWindow(probe);
    }
}
