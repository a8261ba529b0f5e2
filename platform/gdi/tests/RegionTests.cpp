#include <platform/gdi/Gdi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace win;

namespace {

// Owns the region handles of one test.
class Regions : public ::testing::Test {
protected:
    ~Regions() override
    {
        for (HRGN r : made_)
            DeleteObject(r);
    }
    HRGN Make(int l, int t, int r, int b)
    {
        made_.push_back(CreateRectRgn(l, t, r, b));
        return made_.back();
    }
    std::vector<HRGN> made_;
};

struct CombineCase {
    int mode;
    int kind;
    RECT box;
    std::vector<POINT> inside;
    std::vector<POINT> outside;
};

TEST_F(Regions, CombineModesGiveTheSetsTheyName)
{
    // A is (0,0)-(10,10), B is (5,5)-(15,15).
    const CombineCase cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5}, {9, 9}}, {{4, 4}, {10, 10}, {12, 12}}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {7, 7}, {14, 14}}, {{12, 2}, {2, 12}, {15, 15}}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {{2, 2}, {12, 12}, {9, 2}}, {{7, 7}, {12, 2}}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {{2, 2}, {9, 4}, {4, 9}}, {{5, 5}, {9, 9}, {12, 12}}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {{0, 0}, {9, 9}}, {{10, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        HRGN dst = Make(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(dst, Make(0, 0, 10, 10), Make(5, 5, 15, 15), c.mode), c.kind);
        RECT box;
        EXPECT_EQ(GetRgnBox(dst, &box), c.kind);
        EXPECT_EQ(box, c.box);
        for (POINT p : c.inside)
            EXPECT_TRUE(PtInRegion(dst, p.x, p.y)) << p.x << "," << p.y;
        for (POINT p : c.outside)
            EXPECT_FALSE(PtInRegion(dst, p.x, p.y)) << p.x << "," << p.y;
    }
}

TEST_F(Regions, RightAndBottomEdgesAreOutside)
{
    HRGN r = Make(2, 3, 6, 8);
    EXPECT_TRUE(PtInRegion(r, 2, 3));
    EXPECT_TRUE(PtInRegion(r, 5, 7));
    EXPECT_FALSE(PtInRegion(r, 6, 7));
    EXPECT_FALSE(PtInRegion(r, 5, 8));
    EXPECT_FALSE(PtInRegion(r, 1, 3));
}

TEST_F(Regions, SameSetBuiltTwoWaysIsEqual)
{
    HRGN halves = Make(0, 0, 0, 0);
    CombineRgn(halves, Make(0, 0, 5, 10), Make(5, 0, 10, 10), RGN_OR);
    HRGN rows = Make(0, 0, 0, 0);
    CombineRgn(rows, Make(0, 0, 10, 4), Make(0, 4, 10, 10), RGN_OR);
    EXPECT_TRUE(EqualRgn(halves, rows));
    EXPECT_TRUE(EqualRgn(halves, Make(0, 0, 10, 10)));
    RECT box;
    EXPECT_EQ(GetRgnBox(halves, &box), SIMPLEREGION);
    EXPECT_FALSE(EqualRgn(halves, Make(0, 0, 10, 11)));
}

TEST_F(Regions, EmptyAndReversedRectangles)
{
    RECT box;
    EXPECT_EQ(GetRgnBox(Make(5, 5, 5, 9), &box), NULLREGION);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    // Reversed corners are put in order.
    EXPECT_EQ(GetRgnBox(Make(9, 9, 1, 1), &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{1, 1, 9, 9}));
    HRGN dst = Make(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(dst, Make(0, 0, 4, 4), Make(4, 0, 8, 4), RGN_AND), NULLREGION);
}

TEST_F(Regions, OffsetMovesEveryRectangle)
{
    HRGN r = Make(0, 0, 0, 0);
    CombineRgn(r, Make(0, 0, 4, 4), Make(10, 10, 12, 12), RGN_OR);
    EXPECT_EQ(OffsetRgn(r, 3, -2), COMPLEXREGION);
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{3, -2, 15, 10}));
    EXPECT_TRUE(PtInRegion(r, 13, 9));
    EXPECT_FALSE(PtInRegion(r, 10, 10));
}

TEST_F(Regions, RegionDataListsTheBands)
{
    HRGN r = Make(0, 0, 0, 0);
    CombineRgn(r, Make(0, 0, 10, 10), Make(5, 5, 15, 15), RGN_OR);
    const DWORD size = GetRegionData(r, 0, nullptr);
    ASSERT_EQ(size, sizeof(RGNDATAHEADER) + 3 * sizeof(RECT));
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    EXPECT_EQ(GetRegionData(r, size - 1, data), 0u);
    ASSERT_EQ(GetRegionData(r, size, data), size);
    EXPECT_EQ(data->rdh.nCount, 3u);
    const RECT* rects = reinterpret_cast<const RECT*>(buffer.data() + sizeof(RGNDATAHEADER));
    EXPECT_EQ(rects[0], (RECT{0, 0, 10, 5}));
    EXPECT_EQ(rects[1], (RECT{0, 5, 15, 10}));
    EXPECT_EQ(rects[2], (RECT{5, 10, 15, 15}));
}

// A window sized to nothing wide or high is given an empty region: its data is the header alone.
TEST_F(Regions, AnEmptyRegionsDataIsItsHeader)
{
    HRGN r = Make(0, 0, 0x1000, 0);
    ASSERT_EQ(GetRegionData(r, 0, nullptr), sizeof(RGNDATAHEADER));
    RGNDATA data{};
    ASSERT_EQ(GetRegionData(r, sizeof data, &data), sizeof(RGNDATAHEADER));
    EXPECT_EQ(data.rdh.nCount, 0u);
    EXPECT_EQ(data.rdh.nRgnSize, 0u);
}

TEST_F(Regions, StaleHandlesAreRefused)
{
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    ASSERT_TRUE(DeleteObject(r));
    EXPECT_FALSE(PtInRegion(r, 0, 0));
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), RGN_ERROR);
    EXPECT_FALSE(DeleteObject(r));
}

} // namespace

namespace {

TEST_F(Regions, UnionOfRowRunsMatchesTheMask)
{
    // A picture's opaque pixels as a region, one rectangle per run of each row, as skinned
    // windows build their shapes: a disc with a hole.
    constexpr int kSide = 48;
    auto inside = [](int x, int y) {
        const int dx = x - kSide / 2, dy = y - kSide / 2;
        return dx * dx + dy * dy < 20 * 20 && dx * dx + dy * dy >= 6 * 6;
    };
    HRGN shape = Make(0, 0, 0, 0);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide;) {
            if (!inside(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < kSide && inside(end, y))
                ++end;
            CombineRgn(shape, shape, Make(x, y, end, y + 1), RGN_OR);
            x = end;
        }
    }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            ASSERT_EQ(PtInRegion(shape, x, y) != FALSE, inside(x, y)) << x << "," << y;
    RECT box;
    EXPECT_EQ(GetRgnBox(shape, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{5, 5, 44, 44}));
}

struct FromRectsCase {
    const char* what;
    std::vector<RECT> rects;
};

// A region from rectangle data in one call is the set the unions one by one give.
TEST_F(Regions, RectangleDataMakesTheUnionOfItsRectangles)
{
    const FromRectsCase cases[] = {
        {"row runs of a shape", {{0, 0, 2, 1}, {4, 0, 6, 1}, {0, 1, 2, 2}, {4, 1, 6, 2}, {1, 2, 5, 3}}},
        {"overlapping, out of order", {{5, 5, 15, 15}, {0, 0, 10, 10}, {8, -3, 9, 20}}},
        {"touching side by side and one above the other", {{0, 0, 3, 3}, {3, 0, 6, 3}, {0, 3, 6, 5}}},
        {"empty and reversed ones count for nothing", {{2, 2, 2, 9}, {9, 9, 1, 1}, {1, 1, 4, 4}}},
        {"none", {}},
    };
    for (const FromRectsCase& c : cases) {
        HRGN one_by_one = Make(0, 0, 0, 0);
        for (const RECT& r : c.rects)
            if (r.left < r.right && r.top < r.bottom)
                CombineRgn(one_by_one, one_by_one, Make(r.left, r.top, r.right, r.bottom), RGN_OR);
        std::vector<char> buffer(sizeof(RGNDATAHEADER) + c.rects.size() * sizeof(RECT));
        auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
        data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(c.rects.size()), 0, {}};
        if (!c.rects.empty())
            std::memcpy(buffer.data() + sizeof(RGNDATAHEADER), c.rects.data(), c.rects.size() * sizeof(RECT));
        HRGN at_once = ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
        ASSERT_NE(at_once, nullptr) << c.what;
        made_.push_back(at_once);
        EXPECT_TRUE(EqualRgn(at_once, one_by_one)) << c.what;
    }
    // A count beyond the data given, or a transform, is refused.
    std::vector<char> header(sizeof(RGNDATAHEADER));
    auto* data = reinterpret_cast<RGNDATA*>(header.data());
    data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, 1, 0, {}};
    EXPECT_EQ(ExtCreateRegion(nullptr, static_cast<DWORD>(header.size()), data), nullptr);
    data->rdh.nCount = 0;
    XFORM identity{1, 0, 0, 1, 0, 0};
    EXPECT_EQ(ExtCreateRegion(&identity, static_cast<DWORD>(header.size()), data), nullptr);
}


} // namespace
