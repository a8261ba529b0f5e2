/*
 * Tests the skin's picture helpers against the scene's embedded pictures and small hand-built
 * bitmaps. CreateRegionFromBitmap turns a bitmap's alpha into a window region, LoadPngResource
 * decodes a module's PNG resources by number or by "#n" name, FindCaptureWindow searches a window
 * tree, and GetTrayNotifyRect locates the tray area. Region cases build an ARGB bitmap with
 * AlphaPicture and read the result back pixel by pixel with Shape, so each expectation is a small
 * text picture. The window-tree fixture registers its classes once per suite and destroys the
 * frame, and with it every child, after each test.
 */
#include "SkinScene.h"

#include <platform/shell/Shell.h>
#include <shared/channels/ZuntChannels.h>
#include <shared/skin/SkinImage.h>
#include <tests/support/Slowdown.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace win;

namespace {

// A bitmap whose rows are given as alpha values; the colour does not matter to the shape.
std::unique_ptr<Gdiplus::Bitmap> AlphaPicture(const std::vector<std::vector<BYTE>>& rows)
{
    // rows.front() needs at least one row, and every row is taken to be as wide as the first.
    int height = static_cast<int>(rows.size());
    int width = static_cast<int>(rows.front().size());
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, Gdiplus::Color(rows[y][x], 0x10, 0x20, 0x30));
    return bitmap;
}

// The region's pixels as a picture of '#' (inside) and '.' rows.
std::vector<std::string> Shape(HRGN region, int width, int height)
{
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += PtInRegion(region, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// One table row: a label printed on failure, the alpha rows fed to AlphaPicture, and the expected
// Shape output of the same size.
struct RegionCase {
    const char* what;
    std::vector<std::vector<BYTE>> alpha;
    std::vector<std::string> shape;
};

} // namespace

TEST(CreateRegionFromBitmap, KeepsThePixelsWhoseAlphaIsAbove192)
{
    const RegionCase cases[] = {
        {"192 out, 193 in, at both edges", {{193, 192, 255, 192, 193}}, {"#.#.#"}},
        {"a run reaching the row's end is closed at the width", {{0, 0, 193, 193}}, {"..##"}},
        {"only the middle pixel", {{192, 192, 192}, {192, 193, 192}, {192, 192, 192}}, {"...", ".#.", "..."}},
        {"rows stay apart, 193 in the corners", {{193, 192}, {192, 193}}, {"#.", ".#"}},
        {"fully transparent", {{0, 0, 0}, {0, 0, 0}}, {"...", "..."}},
    };
    // Each case deletes its own region; ASSERT_NE returns from the whole test at the first null
    // region, so the later cases don't run.
    for (const RegionCase& c : cases) {
        auto bitmap = AlphaPicture(c.alpha);
        HRGN region = CreateRegionFromBitmap(bitmap.get());
        ASSERT_NE(region, nullptr) << c.what;
        // The width comes from the first alpha row and the height from the row count, matching the
        // bitmap AlphaPicture built.
        EXPECT_EQ(Shape(region, static_cast<int>(c.alpha.front().size()), static_cast<int>(c.alpha.size())), c.shape)
            << c.what;
        DeleteObject(region);
    }
}

TEST(CreateRegionFromBitmap, AFinelyCutPictureTakesLinearTime)
{
    // A checkerboard of alpha: 45,000 runs of one pixel. Built with a union per run this took
    // most of a minute; in one pass it takes milliseconds, so the bound below is generous.
    constexpr int kSide = 300;
    std::vector<std::vector<BYTE>> alpha(kSide, std::vector<BYTE>(kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            alpha[y][x] = (x + y) % 2 ? 255 : 0;
    auto bitmap = AlphaPicture(alpha);
    auto start = std::chrono::steady_clock::now();
    HRGN region = CreateRegionFromBitmap(bitmap.get());
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_NE(region, nullptr);
    EXPECT_LT(took, std::chrono::seconds(2) * testsupport::kSlowdown);
    // With a zero size, GetRegionData returns the bytes it needs: a header plus one RECT per
    // opaque pixel, 300 * 300 / 2 = 45,000 rectangles, because no run touches another in its own
    // row or in the rows above and below.
    EXPECT_EQ(GetRegionData(region, 0, nullptr), sizeof(RGNDATAHEADER) + kSide * kSide / 2 * sizeof(RECT));
    EXPECT_TRUE(PtInRegion(region, 1, 0));
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    // (299, 298) has x + y = 597, which is odd, so it lies inside.
    EXPECT_TRUE(PtInRegion(region, kSide - 1, kSide - 2));
    DeleteObject(region);
}

TEST(CreateRegionFromBitmap, AnOpaquePictureGivesItsRectangleAndAnEmptyOneNothing)
{
    auto opaque = AlphaPicture(std::vector<std::vector<BYTE>>(3, std::vector<BYTE>(4, 255)));
    HRGN region = CreateRegionFromBitmap(opaque.get());
    RECT box;
    // GetRgnBox answers SIMPLEREGION only for a single rectangle, so a 4x3 picture at alpha 255
    // must give exactly {0,0,4,3} and not a stack of row strips.
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 4, 3}));
    DeleteObject(region);
    auto clear = AlphaPicture(std::vector<std::vector<BYTE>>(3, std::vector<BYTE>(4, 0)));
    region = CreateRegionFromBitmap(clear.get());
    // The clear picture must give a real region that is empty, not null, for GetRgnBox to answer
    // NULLREGION; null is kept for a missing bitmap.
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);
}

TEST(CreateRegionFromBitmap, AMissingPictureGivesNoRegion)
{
    EXPECT_EQ(CreateRegionFromBitmap(nullptr), nullptr);
    // The null from a resource number with nothing behind it goes straight into
    // CreateRegionFromBitmap, as a caller chaining the two would.
    Gdiplus::Bitmap* missing = LoadPngResource(kMissingPicture);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(CreateRegionFromBitmap(missing), nullptr);
}

TEST(LoadPngResource, DecodesTheModulesPicturesAndNothingElse)
{
    // The tests take ownership of what LoadPngResource returns and free it through unique_ptr.
    std::unique_ptr<Gdiplus::Bitmap> button(LoadPngResource(kPngButton));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWidth(), 90u);
    EXPECT_EQ(button->GetHeight(), 20u);
    // "#206" names resource 206, kPngNumberButton, whose strip is 240 wide; a number with no
    // resource and one whose data is not a PNG both give null.
    std::unique_ptr<Gdiplus::Bitmap> by_name(LoadPngResource("#206"));
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(by_name->GetWidth(), 240u);
    EXPECT_EQ(LoadPngResource(kMissingPicture), nullptr);
    EXPECT_EQ(LoadPngResource(kNotAPicture), nullptr);
}

namespace {

// A small window tree below a frame that stands for the browser's window.
class WindowTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The classes use DefWindowProc, so the windows do nothing of their own;
        // zunt::kCaptureWindowClass is the class FindCaptureWindow has to find.
        for (const char* name : {"TreeFrame", "TreeOther", "TreeCaptureLookalike", zunt::kCaptureWindowClass}) {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = name;
            RegisterClass(&wc);
        }
    }
    void TearDown() override
    {
        if (m_frame)
            DestroyWindow(m_frame);
    }
    HWND Frame()
    {
        // Each call makes a new 300x300 popup and keeps only the latest in m_frame, which is what
        // TearDown destroys.
        m_frame = CreateWindowEx(0, "TreeFrame", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        return m_frame;
    }
    static HWND Child(HWND parent, const char* class_name)
    {
        return CreateWindowEx(0, class_name, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr,
                              nullptr);
    }

    HWND m_frame = nullptr;
};

} // namespace

TEST_F(WindowTree, FindCaptureWindowSearchesDepthFirstForTheExactClass)
{
    HWND frame = Frame();
    EXPECT_EQ(FindCaptureWindow(frame), nullptr);
    HWND lower = Child(frame, "TreeOther");
    HWND upper = Child(frame, "TreeOther");
    Child(upper, "TreeCaptureLookalike");
    // A look-alike class name deeper in the tree is not a match: the class must be equal.
    EXPECT_EQ(FindCaptureWindow(frame), nullptr);
    // Child returns the window it made, so the inner call makes lower's child and the outer one
    // makes the capture-class grandchild.
    HWND grandchild_of_lower = Child(Child(lower, "TreeOther"), zunt::kCaptureWindowClass);
    EXPECT_EQ(FindCaptureWindow(frame), grandchild_of_lower);
    // Two below the frame: the one under the child first in z-order wins, however deep.
    HWND under_upper = Child(upper, zunt::kCaptureWindowClass);
    // These flags change only the z-order; HWND_TOP moves the child first among its siblings, and
    // that is the order the search walks.
    constexpr UINT kZOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, kZOnly);
    EXPECT_EQ(FindCaptureWindow(frame), under_upper);
    SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, kZOnly);
    EXPECT_EQ(FindCaptureWindow(frame), grandchild_of_lower);
    // A direct child comes before any deeper one.
    HWND direct = Child(frame, zunt::kCaptureWindowClass);
    EXPECT_EQ(FindCaptureWindow(frame), direct);
}

TEST_F(WindowTree, TheTrayRectangleFollowsTheTaskbarAndItsNotificationArea)
{
    RECT rect{};
    // Before the test makes any taskbar window, the answer must equal shell::TrayNotifyRect().
    ASSERT_TRUE(GetTrayNotifyRect(&rect));
    EXPECT_EQ(rect, shell::TrayNotifyRect());
    for (const char* name : {kTaskbarClass, kTrayNotifyClass}) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = name;
        RegisterClass(&wc);
    }
    // A 1000x30 taskbar at y 994. With no notification child, the expected {980,1004,1000,1024} is
    // a 20x20 square in its bottom-right corner. m_frame holds it so that TearDown destroys it.
    m_frame = CreateWindowEx(0, kTaskbarClass, "", WS_POPUP, 0, 994, 1000, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(GetTrayNotifyRect(&rect));
    EXPECT_EQ(rect, (RECT{980, 1004, 1000, 1024}));
    // The child at 800,3, size 190x24, inside a borderless popup at 0,994 maps to the screen
    // rectangle 800,997 to 990,1021.
    CreateWindowEx(0, kTrayNotifyClass, "", WS_CHILD | WS_VISIBLE, 800, 3, 190, 24, m_frame, nullptr, nullptr,
                   nullptr);
    ASSERT_TRUE(GetTrayNotifyRect(&rect));
    EXPECT_EQ(rect, (RECT{800, 997, 990, 1021}));
}

TEST(LoadPngResource, EachModuleLoadsItsOwnPictures)
{
    // The library at SKIN_TEST_MODULE has to export skin_module_picture_width, as
    // SkinTestModule.cpp does.
    void* library = dlopen(SKIN_TEST_MODULE, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto width_in_module = reinterpret_cast<UINT (*)(UINT)>(dlsym(library, "skin_module_picture_width"));
    ASSERT_NE(width_in_module, nullptr);
    // The module's 201 is the number button's strip; the program's is the plain one.
    EXPECT_EQ(width_in_module(kPngButton), 240u);
    // A picture that only the program embeds gives 0 from the module, so a lookup made in the
    // module does not reach the program's resources.
    EXPECT_EQ(width_in_module(kPngArrowButton), 0u);
    std::unique_ptr<Gdiplus::Bitmap> own(LoadPngResource(kPngButton));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetWidth(), 90u);
    dlclose(library);
}
