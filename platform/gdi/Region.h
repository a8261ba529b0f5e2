#pragma once

// A set of pixels kept as rectangles in bands: rows of equal top and bottom, sorted by top and
// then by left, rectangles of a band neither touching nor overlapping, and no two neighbouring
// bands with the same columns. Equal sets therefore have equal rectangle lists.

#include <platform/base/Types.h>

#include <vector>

namespace win::gdi {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& rect);

    static Region Combine(const Region& a, const Region& b, int mode);
    // The union of any rectangles (overlapping, touching, in any order, empty ones ignored),
    // built in one sweep down their edges rather than one union per rectangle.
    static Region FromRects(std::vector<RECT> rects);

    bool IsEmpty() const { return rects_.empty(); }
    const std::vector<RECT>& Rects() const { return rects_; }
    RECT Box() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Kind() const;
    bool Contains(int x, int y) const;
    bool Overlaps(const RECT& rect) const;
    void Offset(int dx, int dy);
    Region Intersected(const RECT& rect) const;

    friend bool operator==(const Region&, const Region&) = default;

private:
    std::vector<RECT> rects_;
};

} // namespace win::gdi
