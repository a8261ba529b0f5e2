// The snap rule the notifier's windows share, on a 100 x 40 window and a work area of 1280 x 994.

#include <ZuntNotiClient/window/EdgeSnap.h>

#include <gtest/gtest.h>

using namespace win;

namespace {

constexpr SIZE kWindow{100, 40};
constexpr RECT kWork{0, 0, 1280, 994};

// Span moves start in place by reference and answers whether the edge snapped; with far_end the
// edge tested is start plus the width.
TEST(EdgeSnap, AnEdgeWithinTheDistanceLandsOnItsTargetAndOnePixelFurtherStays)
{
    // For example 1170 plus 100 is 1270, 10 short of 1280, so start becomes 1180; 500 plus 100
    // already on 600 still counts as a move.
    const struct {
        int start;
        bool far_end;
        int target;
        bool moves;
        int start_after;
    } cases[] = {
        {10, false, 0, true, 0},     {11, false, 0, false, 11}, {-10, false, 0, true, 0},
        {-11, false, 0, false, -11}, {1170, true, 1280, true, 1180}, {1169, true, 1280, false, 1169},
        {1190, true, 1280, true, 1180}, {500, true, 600, true, 500},   {500, false, 600, false, 500},
    };
    for (const auto& c : cases) {
        int start = c.start;
        EXPECT_EQ(EdgeSnap::Span(start, kWindow.cx, c.far_end, c.target, 10), c.moves) << c.start;
        EXPECT_EQ(start, c.start_after) << c.start << (c.far_end ? " end" : " start") << " to " << c.target;
    }
}

// Inside snaps each edge to the same edge of the area within 20: 934 plus 40 is 974, 20 short of
// 994, so y becomes 954.
TEST(EdgeSnap, InsideTakesEachEdgeToTheSameEdgeOfTheArea)
{
    const struct {
        POINT at, lands;
    } cases[] = {
        {{20, 300}, {0, 300}},     {{21, 300}, {21, 300}},     {{1160, 300}, {1180, 300}},
        {{1159, 300}, {1159, 300}}, {{400, -20}, {400, 0}},     {{400, 934}, {400, 954}},
        {{400, 933}, {400, 933}},  {{15, 940}, {0, 954}},
    };
    for (const auto& c : cases) {
        POINT at = c.at;
        EdgeSnap::Inside(at, kWindow, kWork, 20);
        EXPECT_EQ(at.x, c.lands.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(at.y, c.lands.y) << c.at.x << "," << c.at.y;
    }
}

// The other window stands at 300,200 - 580,350.
TEST(EdgeSnap, BesideMeetsEitherEdgeOfTheOtherWindowAndTheLaterRuleWins)
{
    // At y 500 the window lies below the other one, yet x still snaps, so an axis snaps whatever
    // the overlap on the other axis.
    constexpr RECT kOther{300, 200, 580, 350};
    const struct {
        const char* what;
        POINT at, lands;
    } cases[] = {
        {"left meets its right", {588, 500}, {580, 500}},
        {"right meets its left", {195, 500}, {200, 500}},
        {"left lines up with its left", {305, 500}, {300, 500}},
        {"right lines up with its right", {470, 500}, {480, 500}},
        {"top meets its bottom", {800, 357}, {800, 350}},
        {"bottom meets its top", {800, 165}, {800, 160}},
        {"too far on both axes", {591, 361}, {591, 361}},
        {"a corner meets a corner", {575, 345}, {580, 350}},
    };
    for (const auto& c : cases) {
        POINT at = c.at;
        // For example 165 plus 40 is 205, 5 below the top at 200, so y becomes 160.
        EdgeSnap::Beside(at, kWindow, kOther, 10);
        EXPECT_EQ(at.x, c.lands.x) << c.what;
        EXPECT_EQ(at.y, c.lands.y) << c.what;
    }
    // Beside a window 105 wide the left edge lines up with its left first; the right edge, then
    // 5 short of its right, lines up too and wins.
    POINT at{302, 500};
    EdgeSnap::Beside(at, kWindow, RECT{300, 200, 405, 350}, 10);
    // 305 plus 100 puts the right edge exactly at 405.
    EXPECT_EQ(at.x, 305);
}

} // namespace
