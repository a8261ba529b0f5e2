#include <QvImgZunt/imaging/Resampler.h>

#include <QvImgZunt/imaging/ImagingLimits.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using win::BYTE;
using namespace imaging;

namespace {

// A pixel buffer in stored order.
struct Plane {
    BYTE* bits;
    int width;
    int height;
    int pitch;
    BYTE* Row(int y) const { return bits + static_cast<std::ptrdiff_t>(y) * pitch; }
};

// The taps of one output pixel: source indexes first .. first + count - 1 and their weights,
// which sum to kWeightOne.
struct Taps {
    int first = 0;
    int count = 0;
    std::vector<std::int16_t> weights;
};

double Catrom(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (3.0 * x * x * x - 5.0 * x * x + 2.0) / 2.0;
    if (x < 2.0)
        return (-x * x * x + 5.0 * x * x - 8.0 * x + 4.0) / 2.0;
    return 0.0;
}

// One axis of the mapping x' = scale * x + offset (integer pixel centres on both sides) and the
// kernel it needs.
struct Axis {
    int src_size = 0;
    double scale = 0;
    double offset = 0;
    double filter_scale = 1;
    double support = kCatromSupport;
    int width = 0; // most taps any output pixel takes
    int lo = 0;    // destination window, inclusive, cut to what the source reaches
    int hi = -1;

    int Size() const { return hi - lo + 1; }
};

Axis MakeAxis(int src_size, int lo, int hi)
{
    Axis a;
    a.src_size = src_size;
    a.scale = (static_cast<double>(hi) - lo + 1) / src_size;
    a.offset = lo - 0.5 + 0.5 * a.scale;
    a.filter_scale = std::min(std::max(1.0, 1.0 / a.scale), kMaxFilterScale);
    a.support = a.filter_scale * kCatromSupport;
    a.width = static_cast<int>(std::ceil(2.0 * a.support));
    const double reach_lo = std::ceil(-a.support * a.scale + a.offset + 1e-7);
    const double reach_hi = std::floor((src_size - 1 + a.support) * a.scale + a.offset - 1e-7);
    a.lo = static_cast<int>(std::max<double>(lo, reach_lo));
    a.hi = static_cast<int>(std::min<double>(hi, reach_hi));
    return a;
}

// A double index cut to 0..limit before it becomes an int, so nothing can wrap.
int ClampIndex(double v, int limit) { return static_cast<int>(std::clamp(std::trunc(v), 0.0, static_cast<double>(limit))); }

void DropZeroEnds(Taps& t)
{
    auto& w = t.weights;
    std::size_t lead = 0;
    while (lead < w.size() && w[lead] == 0)
        lead++;
    std::size_t end = w.size();
    while (end > lead && w[end - 1] == 0)
        end--;
    w = std::vector<std::int16_t>(w.begin() + static_cast<std::ptrdiff_t>(lead), w.begin() + static_cast<std::ptrdiff_t>(end));
    t.first += static_cast<int>(lead);
    t.count = static_cast<int>(w.size());
}

Taps MakeTaps(const Axis& a, int b, bool trim_zeros)
{
    const double c = (b - a.offset) / a.scale + 0.5;
    Taps t;
    t.first = ClampIndex(c - a.support + 0.5, a.src_size);
    const int end = ClampIndex(c + a.support + 0.5, a.src_size);
    if (end <= t.first) {
        t.first = std::min(t.first, a.src_size - 1);
        t.count = 1;
        t.weights = {kWeightOne};
        return t;
    }
    t.count = end - t.first;
    std::vector<double> f(static_cast<std::size_t>(t.count));
    double sum_f = 0;
    for (int i = 0; i < t.count; i++) {
        f[static_cast<std::size_t>(i)] = Catrom((t.first + i + 0.5 - c) / a.filter_scale);
        sum_f += f[static_cast<std::size_t>(i)];
    }
    const double factor = sum_f != 0 ? kWeightOne / sum_f : kWeightOne;
    t.weights.resize(static_cast<std::size_t>(t.count));
    int sum = 0;
    bool all_zero = true;
    for (int i = 0; i < t.count; i++) {
        const int w = static_cast<int>(std::floor(f[static_cast<std::size_t>(i)] * factor + 0.5));
        t.weights[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(w);
        sum += w;
        all_zero = all_zero && w == 0;
    }
    if (all_zero) {
        t.first = t.first + (t.count - 1) / 2;
        t.count = 1;
        t.weights = {kWeightOne};
        return t;
    }
    if (sum != kWeightOne) {
        const int centre = std::clamp(ClampIndex(c + 0.5, a.src_size), t.first, end - 1) - t.first;
        t.weights[static_cast<std::size_t>(centre)] =
            static_cast<std::int16_t>(t.weights[static_cast<std::size_t>(centre)] + kWeightOne - sum);
    }
    if (trim_zeros)
        DropZeroEnds(t);
    return t;
}

std::vector<Taps> MakeColumnTaps(const Axis& ax)
{
    std::vector<Taps> taps;
    taps.reserve(static_cast<std::size_t>(ax.Size()));
    for (int x = ax.lo; x <= ax.hi; x++)
        taps.push_back(MakeTaps(ax, x, true));
    return taps;
}

BYTE ClampByte(std::int32_t v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); }

// Output of both passes: a 32-bit sum at 20 fraction bits, rounded and clamped.
BYTE Finish(std::int32_t sum) { return ClampByte((sum + (1 << 19)) >> 20); }

// One source row filtered horizontally into 16-bit values with 6 fraction bits.
void FilterRow(const BYTE* src, const std::vector<Taps>& columns, std::int16_t* out)
{
    for (const Taps& t : columns) {
        const BYTE* p = src + static_cast<std::ptrdiff_t>(t.first) * kBytesPerPixel;
        std::int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int i = 0; i < t.count; i++, p += kBytesPerPixel) {
            const std::int32_t w = t.weights[static_cast<std::size_t>(i)];
            s0 += w * p[0];
            s1 += w * p[1];
            s2 += w * p[2];
            s3 += w * p[3];
        }
        out[0] = static_cast<std::int16_t>((s0 + 128) >> 8);
        out[1] = static_cast<std::int16_t>((s1 + 128) >> 8);
        out[2] = static_cast<std::int16_t>((s2 + 128) >> 8);
        out[3] = static_cast<std::int16_t>((s3 + 128) >> 8);
        out += kBytesPerPixel;
    }
}

// Filtered source rows kept in slots row mod ring size, so each is filtered once.
class RowRing {
public:
    RowRing(int rows, std::size_t values) : values_(values), ids_(static_cast<std::size_t>(rows), -1), data_(values * static_cast<std::size_t>(rows)) {}

    const std::int16_t* Get(const Plane& src, int row, const std::vector<Taps>& columns)
    {
        const std::size_t slot = static_cast<std::size_t>(row) % ids_.size();
        std::int16_t* p = data_.data() + slot * values_;
        if (ids_[slot] != row) {
            FilterRow(src.Row(row), columns, p);
            ids_[slot] = row;
        }
        return p;
    }

private:
    std::size_t values_;
    std::vector<int> ids_;
    std::vector<std::int16_t> data_;
};

void ResampleXThenY(const Plane& src, const Plane& dst, const Axis& ax, const Axis& ay)
{
    const std::vector<Taps> columns = MakeColumnTaps(ax);
    const std::size_t values = static_cast<std::size_t>(ax.Size()) * kBytesPerPixel;
    RowRing ring(ay.width, values);
    std::vector<std::int32_t> acc(values);
    for (int y = ay.lo; y <= ay.hi; y++) {
        const Taps rows = MakeTaps(ay, y, false);
        std::fill(acc.begin(), acc.end(), 0);
        for (int i = 0; i < rows.count; i++) {
            const std::int16_t* line = ring.Get(src, rows.first + i, columns);
            const std::int32_t w = rows.weights[static_cast<std::size_t>(i)];
            for (std::size_t k = 0; k < values; k++)
                acc[k] += w * line[k];
        }
        BYTE* out = dst.Row(y) + static_cast<std::ptrdiff_t>(ax.lo) * kBytesPerPixel;
        for (std::size_t k = 0; k < values; k++)
            out[k] = Finish(acc[k]);
    }
}

void AccumulateRows(const Plane& src, const Taps& rows, int from, std::vector<std::int32_t>& acc)
{
    std::fill(acc.begin(), acc.end(), 0);
    const std::size_t values = acc.size();
    std::int32_t* a = acc.data();
    for (int i = 0; i < rows.count; i++) {
        const BYTE* line = src.Row(rows.first + i) + static_cast<std::ptrdiff_t>(from) * kBytesPerPixel;
        const std::int32_t w = rows.weights[static_cast<std::size_t>(i)];
        if (w == 0)
            continue;
        for (std::size_t k = 0; k < values; k++)
            a[k] += w * line[k];
    }
}

void FilterSums(const std::vector<std::int32_t>& acc, int from, const std::vector<Taps>& columns, BYTE* out)
{
    for (const Taps& t : columns) {
        const std::int32_t* p = acc.data() + static_cast<std::ptrdiff_t>(t.first - from) * kBytesPerPixel;
        std::int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int i = 0; i < t.count; i++, p += kBytesPerPixel) {
            const std::int32_t w = t.weights[static_cast<std::size_t>(i)];
            s0 += w * (p[0] >> 8);
            s1 += w * (p[1] >> 8);
            s2 += w * (p[2] >> 8);
            s3 += w * (p[3] >> 8);
        }
        out[0] = Finish(s0);
        out[1] = Finish(s1);
        out[2] = Finish(s2);
        out[3] = Finish(s3);
        out += kBytesPerPixel;
    }
}

// The vertical pass reads the source rows in place: they are already the 8-bit values the
// accumulation wants, so a ring of copies would only move bytes.
void ResampleYThenX(const Plane& src, const Plane& dst, const Axis& ax, const Axis& ay)
{
    const std::vector<Taps> columns = MakeColumnTaps(ax);
    const int from = columns.front().first;
    const int to = columns.back().first + columns.back().count;
    std::vector<std::int32_t> acc(static_cast<std::size_t>(to - from) * kBytesPerPixel);
    for (int y = ay.lo; y <= ay.hi; y++) {
        AccumulateRows(src, MakeTaps(ay, y, false), from, acc);
        FilterSums(acc, from, columns, dst.Row(y) + static_cast<std::ptrdiff_t>(ax.lo) * kBytesPerPixel);
    }
}

bool ValidPlane(const BYTE* bits, int width, int height, int pitch, int bpp)
{
    return bits && bpp == kBytesPerPixel && width > 0 && height > 0 && width <= kMaxResampleSide &&
           height <= kMaxResampleSide && pitch >= width * kBytesPerPixel;
}

// Vertical first when it costs fewer multiply-adds; the products are 64-bit, so even the widest
// kernels on the largest pictures cannot wrap.
bool VerticalFirst(const Axis& ax, const Axis& ay)
{
    const std::int64_t W = ax.src_size, H = ay.src_size, w = ax.Size(), h = ay.Size(), kx = ax.width, ky = ay.width;
    return w * (H * kx + h * ky) >= h * (W * ky + w * kx);
}

} // namespace

void ResampleIntoRect(const BYTE* src, int src_width, int src_height, int src_pitch, int src_bpp, BYTE* dst,
                      int dst_width, int dst_height, int dst_pitch, int dst_bpp, int x0, int y0, int x1, int y1)
{
    if (!ValidPlane(src, src_width, src_height, src_pitch, src_bpp) ||
        !ValidPlane(dst, dst_width, dst_height, dst_pitch, dst_bpp))
        return;
    if (x1 < x0 || y1 < y0)
        return;
    // The mapping follows the rectangle as given; only the pixels written are cut to the
    // destination.
    Axis ax = MakeAxis(src_width, x0, x1);
    Axis ay = MakeAxis(src_height, y0, y1);
    ax.lo = std::max(ax.lo, 0);
    ay.lo = std::max(ay.lo, 0);
    ax.hi = std::min(ax.hi, dst_width - 1);
    ay.hi = std::min(ay.hi, dst_height - 1);
    if (ax.Size() <= 0 || ay.Size() <= 0)
        return;
    const Plane s{const_cast<BYTE*>(src), src_width, src_height, src_pitch};
    const Plane d{dst, dst_width, dst_height, dst_pitch};
    if (VerticalFirst(ax, ay))
        ResampleYThenX(s, d, ax, ay);
    else
        ResampleXThenY(s, d, ax, ay);
}

void Resample(const BYTE* src, int src_width, int src_height, int src_pitch, int src_bpp, BYTE* dst, int dst_width,
              int dst_height, int dst_pitch, int dst_bpp)
{
    ResampleIntoRect(src, src_width, src_height, src_pitch, src_bpp, dst, dst_width, dst_height, dst_pitch, dst_bpp, 0,
                     0, dst_width - 1, dst_height - 1);
}
