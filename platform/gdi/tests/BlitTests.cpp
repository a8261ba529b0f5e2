#include "MemoryCanvas.h"

#include <platform/gdi/SurfaceDC.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace win;
using win::test::MemoryCanvas;

namespace {

constexpr PIXEL kDst = 0x12345678;
constexpr PIXEL kSrc = 0x0F0FF0A5;
constexpr COLORREF kBrush = RGB(0x3C, 0xC3, 0x99); // pixel 0x003CC399

struct RopCase {
    const char* name;
    DWORD rop;
    std::function<PIXEL(PIXEL p, PIXEL s, PIXEL d)> expect;
};

TEST(Blit, RasterOperationsCombinePatternSourceAndDestination)
{
    const PIXEL p = 0x003CC399;
    const RopCase cases[] = {
        {"SRCCOPY", SRCCOPY, [](PIXEL, PIXEL s, PIXEL) { return s; }},
        {"SRCAND", SRCAND, [](PIXEL, PIXEL s, PIXEL d) { return s & d; }},
        {"SRCPAINT", SRCPAINT, [](PIXEL, PIXEL s, PIXEL d) { return s | d; }},
        {"SRCINVERT", SRCINVERT, [](PIXEL, PIXEL s, PIXEL d) { return s ^ d; }},
        {"SRCERASE", SRCERASE, [](PIXEL, PIXEL s, PIXEL d) { return s & ~d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](PIXEL, PIXEL s, PIXEL) { return ~s; }},
        {"MERGECOPY", MERGECOPY, [](PIXEL p, PIXEL s, PIXEL) { return p & s; }},
        {"PATCOPY", PATCOPY, [](PIXEL p, PIXEL, PIXEL) { return p; }},
        {"PATINVERT", PATINVERT, [](PIXEL p, PIXEL, PIXEL d) { return p ^ d; }},
        {"DSTINVERT", DSTINVERT, [](PIXEL, PIXEL, PIXEL d) { return ~d; }},
        {"BLACKNESS", BLACKNESS, [](PIXEL, PIXEL, PIXEL) { return PIXEL{0}; }},
        {"WHITENESS", WHITENESS, [](PIXEL, PIXEL, PIXEL) { return ~PIXEL{0}; }},
    };
    MemoryCanvas src(4, 4, true, kSrc);
    HBRUSH brush = CreateSolidBrush(kBrush);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCanvas dst(4, 4, true, kDst);
        HGDIOBJ old = SelectObject(dst.dc(), brush);
        ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, c.rop));
        SelectObject(dst.dc(), old);
        EXPECT_EQ(dst.at(1, 1), c.expect(p, kSrc, kDst));
        EXPECT_EQ(dst.at(2, 2), c.expect(p, kSrc, kDst));
        EXPECT_EQ(dst.at(0, 0), kDst);
        EXPECT_EQ(dst.at(3, 3), kDst);
    }
    DeleteObject(brush);
}

TEST(Blit, BottomUpAndTopDownSectionsShowTheSameRows)
{
    MemoryCanvas down(3, 3, true), up(3, 3, false);
    down.at(0, 0) = 0x11;
    down.at(2, 2) = 0x22;
    ASSERT_TRUE(BitBlt(up.dc(), 0, 0, 3, 3, down.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(up.at(0, 0), 0x11u);
    EXPECT_EQ(up.at(2, 2), 0x22u);
    BITMAP bm{};
    ASSERT_EQ(GetObject(up.bitmap(), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    // The first stored row of a bottom-up section is the bottom one.
    EXPECT_EQ(static_cast<PIXEL*>(bm.bmBits)[2], 0x22u);
}

TEST(Blit, OverlappingCopyWithinOneSurfaceReadsTheOldPixels)
{
    MemoryCanvas c(6, 1);
    for (int x = 0; x < 6; ++x)
        c.at(x, 0) = static_cast<PIXEL>(x + 1);
    ASSERT_TRUE(BitBlt(c.dc(), 1, 0, 5, 1, c.dc(), 0, 0, SRCCOPY));
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(c.at(x, 0), static_cast<PIXEL>(x));
}

TEST(Blit, NarrowSectionsConvertThroughTheirFormats)
{
    // A 1-bit section with a red and green colour table, left half 0 and right half 1.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } mono{{sizeof(BITMAPINFOHEADER), 8, -2, 1, 1, BI_RGB, 0, 0, 0, 0, 0}, {{0, 0, 255, 0}, {0, 255, 0, 0}}};
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&mono), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    static_cast<BYTE*>(bits)[0] = 0x0F; // row 0: 00001111
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, bm);
    MemoryCanvas dst(8, 1);
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 8, 1, mdc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(dst.at(7, 0), 0x0000FF00u);

    // A 24-bit section takes drawing too.
    BITMAPINFO rgb{};
    rgb.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* rgb_bits = nullptr;
    HBITMAP bm24 = CreateDIBSection(nullptr, &rgb, DIB_RGB_COLORS, &rgb_bits, nullptr, 0);
    SelectObject(mdc, bm24);
    HBRUSH blue = CreateSolidBrush(RGB(1, 2, 3));
    RECT all{0, 0, 2, 1};
    FillRect(mdc, &all, blue);
    const BYTE* b = static_cast<BYTE*>(rgb_bits);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(GetPixel(mdc, 1, 0), RGB(1, 2, 3));
    SelectObject(mdc, old);
    DeleteObject(blue);
    DeleteObject(bm);
    DeleteObject(bm24);
    DeleteDC(mdc);
}

// AlphaBlend against its definition, rounded to the nearest integer:
// s' = s * SCA / 255 for every channel of the source; d = s' + d * (1 - a / 255), where a is
// the scaled source alpha with AC_SRC_ALPHA and SCA without it.
PIXEL Reference(PIXEL s, PIXEL d, int sca, bool per_pixel)
{
    auto ch = [](PIXEL p, int i) { return static_cast<double>((p >> (8 * i)) & 255); };
    const double sa = std::round(ch(s, 3) * sca / 255.0);
    const double a = per_pixel ? sa : sca;
    PIXEL out = 0;
    for (int i = 0; i < 4; ++i) {
        const double sc = std::round(ch(s, i) * sca / 255.0);
        const double v = std::min(255.0, sc + std::round(ch(d, i) * (255.0 - a) / 255.0));
        out |= static_cast<PIXEL>(v) << (8 * i);
    }
    return out;
}

TEST(Blit, AlphaBlendMatchesItsFormulaExactly)
{
    // Premultiplied sources: colour bytes never exceed alpha.
    const PIXEL sources[] = {0x00000000, 0xFF000000, 0xFFFFFFFF, 0x80402010, 0x01010101, 0xC0C08000, 0x7F7F7F7F, 0xFE00FE01};
    const PIXEL dests[] = {0x00000000, 0xFFFFFFFF, 0x12345678, 0xFF808080, 0x00FF00FF};
    const int constants[] = {255, 128, 1, 0};
    MemoryCanvas src(8, 1), dst(8, 5);
    for (int x = 0; x < 8; ++x)
        src.at(x, 0) = sources[x];
    for (bool per_pixel : {true, false}) {
        for (int sca : constants) {
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 8; ++x)
                    dst.at(x, y) = dests[y];
            const BLENDFUNCTION bf{AC_SRC_OVER, 0, static_cast<BYTE>(sca), per_pixel ? AC_SRC_ALPHA : BYTE{0}};
            for (int y = 0; y < 5; ++y)
                ASSERT_TRUE(AlphaBlend(dst.dc(), 0, y, 8, 1, src.dc(), 0, 0, 8, 1, bf));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ(dst.at(x, y), Reference(sources[x], dests[y], sca, per_pixel))
                        << std::hex << sources[x] << " over " << dests[y] << " sca " << std::dec << sca << " per-pixel " << per_pixel;
        }
    }
}

TEST(Blit, AlphaBlendRefusesMirroringAndOutsideSources)
{
    MemoryCanvas src(4, 4), dst(4, 4);
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, -4, 4, src.dc(), 0, 0, 4, 4, bf));
    EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 1, 0, 4, 4, bf));
    EXPECT_TRUE(AlphaBlend(dst.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, bf));
}

TEST(Blit, TransparentBltSkipsTheKeyColour)
{
    MemoryCanvas src(2, 1), dst(4, 2, true, 0x00111111);
    src.at(0, 0) = 0xFFFF00FF; // the key, whatever its alpha
    src.at(1, 0) = 0x00ABCDEF;
    ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.at(0, 0), 0x00111111u);
    EXPECT_EQ(dst.at(1, 1), 0x00111111u);
    EXPECT_EQ(dst.at(2, 0), 0x00ABCDEFu);
    EXPECT_EQ(dst.at(3, 1), 0x00ABCDEFu);
}

struct StretchCase {
    int dw, dh, mode;
    std::vector<PIXEL> expect; // row by row
};

TEST(Blit, StretchBltSizesAndModes)
{
    // Source 2 x 2: 0x00, 0x40 / 0x80, 0xC0 in the blue byte.
    const StretchCase cases[] = {
        {4, 2, COLORONCOLOR, {0x00, 0x00, 0x40, 0x40, 0x80, 0x80, 0xC0, 0xC0}},
        {1, 1, HALFTONE, {0x60}},
        {2, 1, HALFTONE, {0x40, 0x80}},
        {-2, 2, COLORONCOLOR, {0x40, 0x00, 0xC0, 0x80}},
        {2, -2, COLORONCOLOR, {0x80, 0xC0, 0x00, 0x40}},
    };
    MemoryCanvas src(2, 2);
    src.at(0, 0) = 0x00;
    src.at(1, 0) = 0x40;
    src.at(0, 1) = 0x80;
    src.at(1, 1) = 0xC0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh);
        const int w = std::abs(c.dw), h = std::abs(c.dh);
        MemoryCanvas dst(w, h, true, 0xDEAD);
        SetStretchBltMode(dst.dc(), c.mode);
        const int x = c.dw < 0 ? w : 0, y = c.dh < 0 ? h : 0;
        ASSERT_TRUE(StretchBlt(dst.dc(), x, y, c.dw, c.dh, src.dc(), 0, 0, 2, 2, SRCCOPY));
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx)
                EXPECT_EQ(dst.at(xx, yy), c.expect[static_cast<std::size_t>(yy * w + xx)]) << xx << "," << yy;
    }
}

TEST(Blit, ViewportOriginAndClipRegionPlaceDrawing)
{
    MemoryCanvas c(10, 10);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    POINT old{};
    SetViewportOrgEx(c.dc(), 3, 4, &old);
    OffsetViewportOrgEx(c.dc(), 1, 1, nullptr);
    RECT r{0, 0, 2, 2};
    FillRect(c.dc(), &r, white);
    EXPECT_EQ(c.at(4, 5), 0x00FFFFFFu);
    EXPECT_EQ(c.at(5, 6), 0x00FFFFFFu);
    EXPECT_EQ(c.Count(0x00FFFFFF), 4);

    c.Fill(0);
    SetViewportOrgEx(c.dc(), 0, 0, nullptr);
    HRGN clip = CreateRectRgn(2, 2, 4, 4);
    SelectClipRgn(c.dc(), clip);
    DeleteObject(clip); // the DC keeps its own copy
    RECT all{0, 0, 10, 10};
    FillRect(c.dc(), &all, white);
    EXPECT_EQ(c.Count(0x00FFFFFF), 4);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{2, 2, 4, 4}));
    SelectClipRgn(c.dc(), nullptr);
    FillRect(c.dc(), &all, white);
    EXPECT_EQ(c.Count(0x00FFFFFF), 100);
}

TEST(Blit, SurfaceDCDrawsAtItsOriginInsideItsVisibleRegion)
{
    std::vector<PIXEL> pixels(20 * 10, 0);
    HRGN visible = CreateRectRgn(0, 0, 12, 10);
    HDC dc = gdi::CreateSurfaceDC({pixels.data(), 20, 10, 20}, POINT{8, 2}, visible);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), OBJ_DC);
    RECT r{0, 0, 10, 3};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    int set = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            set += pixels[static_cast<std::size_t>(y * 20 + x)] != 0 ? 1 : 0;
    EXPECT_EQ(set, 4 * 3); // columns 8..11 of rows 2..4
    EXPECT_NE(pixels[2 * 20 + 8], 0u);
    EXPECT_EQ(pixels[2 * 20 + 12], 0u);
    // A surface DC holds no bitmap.
    HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
    EXPECT_EQ(SelectObject(dc, bm), nullptr);
    DeleteObject(bm);
    DeleteObject(visible);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(Blit, SelectionRulesOfBitmaps)
{
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    // A memory DC's own bitmap is monochrome, so a bitmap compatible with it is too.
    HBITMAP mono = CreateCompatibleBitmap(a, 8, 8);
    BITMAP bm{};
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmBits, nullptr);
    HBITMAP colour = CreateCompatibleBitmap(nullptr, 8, 8);
    GetObject(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);

    HGDIOBJ original = SelectObject(a, colour);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(GetObjectType(original), OBJ_BITMAP);
    EXPECT_EQ(SelectObject(b, colour), nullptr); // one DC at a time
    EXPECT_FALSE(DeleteObject(colour));          // still selected
    EXPECT_EQ(SelectObject(a, original), colour);
    EXPECT_TRUE(DeleteObject(colour));
    EXPECT_TRUE(DeleteObject(mono));
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))); // stock objects survive it
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
    DeleteDC(a);
    DeleteDC(b);
}

TEST(Blit, BadArgumentsFailCleanly)
{
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 100000, 10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    bi.bmiHeader.biWidth = 10;
    bi.bmiHeader.biBitCount = 16;
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    MemoryCanvas c(2, 2);
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 2, 2, reinterpret_cast<HDC>(c.bitmap()), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 2, 2, c.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(c.dc(), BITSPIXEL), 32);
    SetScreenSize(1280, 800);
    EXPECT_EQ(GetDeviceCaps(c.dc(), HORZRES), 1280);
    EXPECT_EQ(GetDeviceCaps(c.dc(), VERTRES), 800);
}

} // namespace
