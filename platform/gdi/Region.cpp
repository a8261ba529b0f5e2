#include <platform/gdi/Region.h>

#include <platform/gdi/GdiTypes.h>

#include <algorithm>
#include <utility>

namespace win::gdi {

namespace {

using Spans = std::vector<std::pair<LONG, LONG>>; // [left, right) columns of one band

struct Band {
    LONG top;
    LONG bottom;
    Spans spans;
};

bool Keep(int mode, bool in_a, bool in_b)
{
    switch (mode) {
    case RGN_AND: return in_a && in_b;
    case RGN_OR: return in_a || in_b;
    case RGN_XOR: return in_a != in_b;
    case RGN_DIFF: return in_a && !in_b;
    default: return in_a;
    }
}

// The columns of a region in the band [top, bottom), which lies inside one of its bands or none.
Spans SpansAt(const std::vector<RECT>& rects, LONG top, LONG bottom)
{
    Spans spans;
    for (const RECT& r : rects) {
        if (r.top <= top && r.bottom >= bottom)
            spans.emplace_back(r.left, r.right);
    }
    return spans;
}

bool Inside(const Spans& spans, LONG x)
{
    for (const auto& [l, r] : spans) {
        if (x >= l && x < r)
            return true;
    }
    return false;
}

Spans CombineSpans(const Spans& a, const Spans& b, int mode)
{
    std::vector<LONG> xs;
    for (const auto& [l, r] : a) { xs.push_back(l); xs.push_back(r); }
    for (const auto& [l, r] : b) { xs.push_back(l); xs.push_back(r); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!Keep(mode, Inside(a, xs[i]), Inside(b, xs[i])))
            continue;
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

std::vector<LONG> Edges(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    std::vector<LONG> ys;
    for (const RECT& r : a) { ys.push_back(r.top); ys.push_back(r.bottom); }
    for (const RECT& r : b) { ys.push_back(r.top); ys.push_back(r.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return ys;
}

} // namespace

Region::Region(const RECT& rect)
{
    RECT r{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
           std::max(rect.top, rect.bottom)};
    if (r.left < r.right && r.top < r.bottom)
        rects_.push_back(r);
}

Region Region::Combine(const Region& a, const Region& b, int mode)
{
    std::vector<Band> bands;
    const std::vector<LONG> ys = Edges(a.rects_, b.rects_);
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        Spans spans = CombineSpans(SpansAt(a.rects_, ys[i], ys[i + 1]), SpansAt(b.rects_, ys[i], ys[i + 1]), mode);
        if (spans.empty())
            continue;
        if (!bands.empty() && bands.back().bottom == ys[i] && bands.back().spans == spans)
            bands.back().bottom = ys[i + 1];
        else
            bands.push_back({ys[i], ys[i + 1], std::move(spans)});
    }
    Region out;
    for (const Band& band : bands) {
        for (const auto& [l, r] : band.spans)
            out.rects_.push_back({l, band.top, r, band.bottom});
    }
    return out;
}

RECT Region::Box() const
{
    if (rects_.empty())
        return {0, 0, 0, 0};
    RECT box = rects_.front();
    for (const RECT& r : rects_) {
        box.left = std::min(box.left, r.left);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

int Region::Kind() const
{
    if (rects_.empty())
        return NULLREGION;
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Contains(int x, int y) const
{
    for (const RECT& r : rects_) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    }
    return false;
}

bool Region::Overlaps(const RECT& rect) const
{
    for (const RECT& r : rects_) {
        if (r.left < rect.right && rect.left < r.right && r.top < rect.bottom && rect.top < r.bottom)
            return true;
    }
    return false;
}

void Region::Offset(int dx, int dy)
{
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

Region Region::Intersected(const RECT& rect) const
{
    Region out;
    for (const RECT& r : rects_) {
        RECT c{std::max(r.left, rect.left), std::max(r.top, rect.top), std::min(r.right, rect.right),
               std::min(r.bottom, rect.bottom)};
        if (c.left < c.right && c.top < c.bottom)
            out.rects_.push_back(c);
    }
    // Clipping keeps the bands but may make neighbouring bands alike; recombining restores the form.
    return Combine(out, Region(), RGN_COPY);
}

} // namespace win::gdi
