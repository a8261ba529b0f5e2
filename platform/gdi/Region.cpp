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

// A region's rectangles grouped into its bands, in order.
std::vector<Band> ToBands(const std::vector<RECT>& rects)
{
    std::vector<Band> bands;
    for (const RECT& r : rects) {
        if (bands.empty() || bands.back().top != r.top)
            bands.push_back({r.top, r.bottom, {}});
        bands.back().spans.emplace_back(r.left, r.right);
    }
    return bands;
}

// Walks a region's bands downwards: the columns covering [top, ...), for tops that only grow.
class BandCursor {
public:
    explicit BandCursor(const std::vector<Band>& bands) : bands_(bands) {}
    const Spans& At(LONG top)
    {
        while (next_ < bands_.size() && bands_[next_].bottom <= top)
            ++next_;
        return next_ < bands_.size() && bands_[next_].top <= top ? bands_[next_].spans : empty_;
    }

private:
    const std::vector<Band>& bands_;
    std::size_t next_ = 0;
    Spans empty_;
};

Spans CombineSpans(const Spans& a, const Spans& b, int mode)
{
    std::vector<LONG> xs;
    for (const auto& [l, r] : a) { xs.push_back(l); xs.push_back(r); }
    for (const auto& [l, r] : b) { xs.push_back(l); xs.push_back(r); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    std::size_t pa = 0, pb = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        while (pa < a.size() && a[pa].second <= xs[i])
            ++pa;
        while (pb < b.size() && b[pb].second <= xs[i])
            ++pb;
        const bool in_a = pa < a.size() && a[pa].first <= xs[i];
        const bool in_b = pb < b.size() && b[pb].first <= xs[i];
        if (!Keep(mode, in_a, in_b))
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
    const std::vector<Band> bands_a = ToBands(a.rects_), bands_b = ToBands(b.rects_);
    BandCursor in_a(bands_a), in_b(bands_b);
    const std::vector<LONG> ys = Edges(a.rects_, b.rects_);
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        Spans spans = CombineSpans(in_a.At(ys[i]), in_b.At(ys[i]), mode);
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

namespace {

// The columns a band's rectangles cover, overlapping and touching ones merged.
Spans MergedSpans(Spans spans)
{
    std::sort(spans.begin(), spans.end());
    Spans out;
    for (const auto& span : spans) {
        if (!out.empty() && span.first <= out.back().second)
            out.back().second = std::max(out.back().second, span.second);
        else
            out.push_back(span);
    }
    return out;
}

} // namespace

Region Region::FromRects(std::vector<RECT> rects)
{
    std::erase_if(rects, [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; });
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    const std::vector<LONG> ys = Edges(rects, {});
    std::vector<Band> bands;
    std::vector<RECT> active; // the rectangles crossing the current band
    std::size_t next = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        std::erase_if(active, [&](const RECT& r) { return r.bottom <= ys[i]; });
        while (next < rects.size() && rects[next].top <= ys[i])
            active.push_back(rects[next++]);
        Spans spans;
        spans.reserve(active.size());
        for (const RECT& r : active)
            spans.emplace_back(r.left, r.right);
        spans = MergedSpans(std::move(spans));
        if (spans.empty())
            continue;
        if (!bands.empty() && bands.back().bottom == ys[i] && bands.back().spans == spans)
            bands.back().bottom = ys[i + 1];
        else
            bands.push_back({ys[i], ys[i + 1], std::move(spans)});
    }
    Region out;
    for (const Band& band : bands)
        for (const auto& [l, r] : band.spans)
            out.rects_.push_back({l, band.top, r, band.bottom});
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
