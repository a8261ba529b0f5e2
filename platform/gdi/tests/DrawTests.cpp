#include "MemoryCanvas.h"

#include <gtest/gtest.h>

using namespace win;
using win::test::MemoryCanvas;

namespace {

constexpr PIXEL kRed = 0x00FF0000;

// Selects a pen into a canvas for the life of the object.
class PenScope {
public:
    PenScope(HDC dc, int style, int width, COLORREF colour) : dc_(dc), pen_(CreatePen(style, width, colour))
    {
        old_ = SelectObject(dc_, pen_);
    }
    ~PenScope()
    {
        SelectObject(dc_, old_);
        DeleteObject(pen_);
    }

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ old_;
};

TEST(Draw, LinesLeaveOutTheirEndPoint)
{
    MemoryCanvas c(10, 10);
    PenScope pen(c.dc(), PS_SOLID, 1, RGB(255, 0, 0));
    MoveToEx(c.dc(), 1, 1, nullptr);
    LineTo(c.dc(), 6, 1);
    EXPECT_EQ(c.at(1, 1), kRed);
    EXPECT_EQ(c.at(5, 1), kRed);
    EXPECT_EQ(c.at(6, 1), 0u);
    EXPECT_EQ(c.Count(kRed), 5);
    // A diagonal touches one pixel per step and also stops short.
    LineTo(c.dc(), 6, 6);
    EXPECT_EQ(c.at(6, 1), kRed);
    EXPECT_EQ(c.at(6, 5), kRed);
    EXPECT_EQ(c.at(6, 6), 0u);
    POINT old{};
    MoveToEx(c.dc(), 0, 0, &old);
    EXPECT_EQ(old, (POINT{6, 6}));
}

TEST(Draw, DottedPenAlternatesEqualRuns)
{
    MemoryCanvas c(40, 1, true, 0x00123456);
    PenScope pen(c.dc(), PS_DOT, 1, RGB(255, 0, 0));
    SetBkMode(c.dc(), TRANSPARENT);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 40, 0);
    // Runs of drawn and skipped pixels of one length, starting with a drawn run.
    std::vector<int> runs;
    for (int x = 0; x < 40; ++x) {
        const bool on = c.at(x, 0) == kRed;
        if (x == 0 || on != (c.at(x - 1, 0) == kRed))
            runs.push_back(0);
        runs.back()++;
    }
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(c.at(0, 0), kRed);
    EXPECT_GT(runs[0], 0);
    for (std::size_t i = 0; i + 1 < runs.size(); ++i)
        EXPECT_EQ(runs[i], runs[0]);
    // In opaque mode the gaps take the background colour.
    SetBkMode(c.dc(), OPAQUE);
    SetBkColor(c.dc(), RGB(0, 0, 255));
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 40, 0);
    EXPECT_EQ(c.Count(0x000000FF) + c.Count(kRed), 40);
}

struct XorCase {
    const char* name;
    int rop2;
};

TEST(Draw, XorDrawingTwiceRestoresThePixels)
{
    const XorCase cases[] = {{"R2_XORPEN", R2_XORPEN}, {"R2_NOT", R2_NOT}, {"R2_NOTXORPEN", R2_NOTXORPEN}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        MemoryCanvas c(20, 20);
        for (int i = 0; i < 20; ++i)
            c.at(i, i) = 0x00010203u * static_cast<PIXEL>(i);
        const auto before = c.Snapshot();
        PenScope pen(c.dc(), PS_SOLID, 1, RGB(0x55, 0xAA, 0x0F));
        SetROP2(c.dc(), k.rop2);
        HGDIOBJ old = SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
        for (int pass = 0; pass < 2; ++pass) {
            Rectangle(c.dc(), 2, 3, 15, 12);
            MoveToEx(c.dc(), 0, 19, nullptr);
            LineTo(c.dc(), 19, 0);
            if (pass == 0) {
                EXPECT_NE(c.Snapshot(), before);
            }
        }
        EXPECT_EQ(c.Snapshot(), before);
        SelectObject(c.dc(), old);
    }
}

TEST(Draw, FocusRectangleIsDottedAndUndoesItself)
{
    MemoryCanvas c(10, 10, true, 0x00808080);
    const auto before = c.Snapshot();
    RECT r{1, 1, 9, 9};
    DrawFocusRect(c.dc(), &r);
    EXPECT_EQ(c.at(1, 1), 0x007F7F7Fu);
    EXPECT_EQ(c.at(2, 1), 0x00808080u);
    EXPECT_EQ(c.at(4, 4), 0x00808080u); // inside untouched
    DrawFocusRect(c.dc(), &r);
    EXPECT_EQ(c.Snapshot(), before);
}

TEST(Draw, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    MemoryCanvas c(10, 10);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ old_brush = SelectObject(c.dc(), blue);
    {
        PenScope pen(c.dc(), PS_SOLID, 1, RGB(255, 0, 0));
        Rectangle(c.dc(), 1, 1, 6, 5);
        EXPECT_EQ(c.at(1, 1), kRed);
        EXPECT_EQ(c.at(5, 4), kRed);
        EXPECT_EQ(c.at(6, 4), 0u);
        EXPECT_EQ(c.at(2, 2), 0x000000FFu);
        EXPECT_EQ(c.Count(kRed), 14);
        EXPECT_EQ(c.Count(0x000000FF), 6);
    }
    // With a null pen the fill loses its right column and bottom row.
    c.Fill(0);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    Rectangle(c.dc(), 0, 0, 4, 4);
    EXPECT_EQ(c.Count(0x000000FF), 9);
    // An inside-frame pen stays inside the box however wide it is.
    c.Fill(0);
    {
        PenScope pen(c.dc(), PS_INSIDEFRAME, 3, RGB(255, 0, 0));
        Rectangle(c.dc(), 2, 2, 9, 9);
        EXPECT_EQ(c.at(2, 2), kRed);
        EXPECT_EQ(c.at(8, 8), kRed);
        EXPECT_EQ(c.at(4, 4), kRed);
        EXPECT_EQ(c.at(5, 5), 0x000000FFu);
        EXPECT_EQ(c.at(1, 1), 0u);
        EXPECT_EQ(c.at(9, 9), 0u);
        EXPECT_EQ(c.Count(kRed) + c.Count(0x000000FF), 49);
    }
    SelectObject(c.dc(), old_brush);
    DeleteObject(blue);
}

TEST(Draw, EllipseStaysInsideItsBoxAndIsSymmetric)
{
    MemoryCanvas c(12, 12);
    HGDIOBJ old = SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    SelectObject(c.dc(), GetStockObject(WHITE_PEN));
    Ellipse(c.dc(), 1, 1, 11, 9);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (x < 1 || x >= 11 || y < 1 || y >= 9) {
                EXPECT_EQ(c.at(x, y), 0u) << x << "," << y;
            }
            EXPECT_EQ(c.at(x, y), c.at(11 - x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(c.at(6, 1), 0x00FFFFFFu);   // top of the outline
    EXPECT_EQ(c.at(1, 4), 0x00FFFFFFu);   // left of the outline
    EXPECT_EQ(c.at(1, 1), 0u);            // corner outside
    SelectObject(c.dc(), old);
}

TEST(Draw, PatternBrushTilesFromTheOrigin)
{
    MemoryCanvas tile(2, 2);
    tile.at(0, 0) = 1;
    tile.at(1, 0) = 2;
    tile.at(0, 1) = 3;
    tile.at(1, 1) = 4;
    HBRUSH brush = CreatePatternBrush(tile.bitmap());
    ASSERT_NE(brush, nullptr);
    MemoryCanvas c(5, 5);
    RECT r{1, 1, 5, 5};
    FillRect(c.dc(), &r, brush);
    EXPECT_EQ(c.at(1, 1), 4u);
    EXPECT_EQ(c.at(2, 1), 3u);
    EXPECT_EQ(c.at(2, 2), 1u);
    EXPECT_EQ(c.at(0, 0), 0u);
    DeleteObject(brush);
}

TEST(Draw, FillsTakeSystemColourIndexesAndFramesAreOnePixel)
{
    MemoryCanvas c(6, 6);
    RECT r{0, 0, 6, 6};
    FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    EXPECT_EQ(GetPixel(c.dc(), 3, 3), GetSysColor(COLOR_WINDOW));
    RECT f{1, 1, 5, 5};
    FrameRect(c.dc(), &f, GetSysColorBrush(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(c.dc(), 1, 1), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(c.dc(), 4, 4), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(c.dc(), 2, 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(SetPixel(c.dc(), 0, 0, RGB(9, 8, 7)), RGB(9, 8, 7));
    EXPECT_EQ(c.at(0, 0), 0x00090807u);
    EXPECT_EQ(GetPixel(c.dc(), 6, 0), CLR_INVALID);
}

} // namespace
