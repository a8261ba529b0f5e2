/*
 * Snaps a dragged window's position to nearby edges by moving whole spans. Edge tests one
 * coordinate, Span applies that test to either end of a one-axis span, and Inside and Beside run
 * Span over the edges of an area or of another window, writing the point back once.
 */
#include "EdgeSnap.h"

#include <cstdlib>
#include <initializer_list>

using namespace win;

namespace EdgeSnap {

bool Edge(int& edge, int target, int distance)
{
    // The distance is inclusive: with distance 10 and target 100, an edge at 110 snaps and one at
    // 111 does not.
    if (std::abs(edge - target) > distance)
        return false;
    edge = target;
    return true;
}

bool Span(int& start, int length, bool far_end, int target, int distance)
{
    int edge = far_end ? start + length : start;
    if (!Edge(edge, target, distance))
        return false;
    start = far_end ? edge - length : edge;
    return true;
}

void Inside(POINT& at, SIZE size, const RECT& area, int distance)
{
    int x = at.x, y = at.y;
    Span(x, size.cx, false, area.left, distance);
    Span(x, size.cx, true, area.right, distance);
    Span(y, size.cy, false, area.top, distance);
    Span(y, size.cy, true, area.bottom, distance);
    at = {x, y};
}

void Beside(POINT& at, SIZE size, const RECT& other, int distance)
{
    int x = at.x, y = at.y;
    for (bool far_end : {false, true}) {
        // Each target is tried for both the near and the far end; when several are near, the last
        // Span to move the start wins.
        Span(x, size.cx, far_end, other.right, distance);
        Span(x, size.cx, far_end, other.left, distance);
        Span(y, size.cy, far_end, other.top, distance);
        Span(y, size.cy, far_end, other.bottom, distance);
    }
    at = {x, y};
}

} // namespace EdgeSnap
