#include <QvImgZunt/imaging/ImageFilters.h>

#include <QvImgZunt/imaging/ImageSurface.h>
#include <QvImgZunt/imaging/ImagingLimits.h>
#include <QvImgZunt/imaging/NoiseState.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

using win::BYTE;
using win::DWORD;
using namespace imaging;

namespace {

constexpr DWORD kOpaque = 0xFF000000u;

constexpr DWORD Rgb(int r, int g, int b) { return static_cast<DWORD>(r) << 16 | static_cast<DWORD>(g) << 8 | static_cast<DWORD>(b); }
constexpr int R(DWORD p) { return static_cast<int>((p >> 16) & 0xFF); }
constexpr int G(DWORD p) { return static_cast<int>((p >> 8) & 0xFF); }
constexpr int B(DWORD p) { return static_cast<int>(p & 0xFF); }
BYTE Clamp(int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); }

bool SameSize(const BMPSurface& a, const BMPSurface& b)
{
    return !a.IsEmpty() && !b.IsEmpty() && a.Width() == b.Width() && a.Height() == b.Height();
}

// Applies f to every pixel of src, writing dst (which may be src).
template <class F> void MapPixels(BMPSurface& dst, const BMPSurface& src, F f)
{
    const int w = src.Width();
    for (int y = 0; y < src.Height(); y++) {
        const DWORD* in = src.Row(y);
        DWORD* out = dst.Row(y);
        for (int x = 0; x < w; x++)
            out[x] = f(in[x]);
    }
}

// Division of a channel sum by a positive weight sum, truncating and clamped to a byte. Sums
// between 0 and 256 x divisor are divided with a 32.32 reciprocal, exact in that range while
// divisor x 256 x divisor stays below 2^32.
class ChannelDivider {
public:
    explicit ChannelDivider(std::int32_t d) : d_(d), top_(std::int64_t{256} * d), fast_(d > 0 && d < 4096)
    {
        if (fast_)
            m_ = ((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(d) - 1) / static_cast<std::uint64_t>(d);
    }
    BYTE operator()(std::int32_t n) const
    {
        if (d_ <= 0)
            return Clamp(d_ == 0 ? n : n / d_);
        if (n <= 0)
            return 0;
        if (n >= top_)
            return 255;
        return static_cast<BYTE>(fast_ ? (static_cast<std::uint64_t>(n) * m_) >> 32 : static_cast<std::uint64_t>(n / d_));
    }

private:
    std::int32_t d_;
    std::int64_t top_;
    bool fast_;
    std::uint64_t m_ = 0;
};

struct Tap {
    int dx;
    int dy;
    std::int32_t w;
};

// A kernel's non-zero taps with the weights divided by their common factor, which keeps every
// sum far from overflow without changing any quotient.
struct Kernel {
    std::vector<Tap> taps;
    int hw = 0;
    int hh = 0;
    std::int32_t sum = 0;
};

Kernel MakeKernel(int kw, int kh, const std::int32_t* const* rows)
{
    Kernel k;
    k.hw = kw / 2;
    k.hh = kh / 2;
    std::int64_t g = 0;
    for (int y = 0; y < kh; y++)
        for (int x = 0; x < kw; x++)
            g = std::gcd(g, static_cast<std::int64_t>(rows[y][x]));
    for (int y = 0; y < kh; y++)
        for (int x = 0; x < kw; x++)
            if (rows[y][x] != 0) {
                const auto w = static_cast<std::int32_t>(rows[y][x] / g);
                k.taps.push_back({x - k.hw, y - k.hh, w});
                k.sum += w;
            }
    return k;
}

// One pixel with the window cut to the picture: taps outside are skipped, not replaced.
DWORD ClippedPixel(const BMPSurface& src, const Kernel& k, int x, int y)
{
    std::int32_t sw = 0, sr = 0, sg = 0, sb = 0;
    for (const Tap& t : k.taps) {
        const int sx = x + t.dx, sy = y + t.dy;
        if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height())
            continue;
        const DWORD p = src.Row(sy)[sx];
        sw += t.w;
        sr += t.w * R(p);
        sg += t.w * G(p);
        sb += t.w * B(p);
    }
    const ChannelDivider div(sw);
    return kOpaque | Rgb(div(sr), div(sg), div(sb));
}

// The columns hw .. W-1-hw of an interior row, every tap inside the picture: whole rows of
// bytes are accumulated per tap so that the loop vectorises.
void InteriorRow(const BMPSurface& src, const Kernel& k, int y, std::vector<std::int32_t>& acc, DWORD* out)
{
    const int nx = src.Width() - 2 * k.hw;
    std::fill(acc.begin(), acc.end(), 0);
    std::int32_t* a = acc.data();
    const std::size_t values = static_cast<std::size_t>(nx) * 4;
    for (const Tap& t : k.taps) {
        const BYTE* line = reinterpret_cast<const BYTE*>(src.Row(y + t.dy) + k.hw + t.dx);
        const std::int32_t w = t.w;
        for (std::size_t i = 0; i < values; i++)
            a[i] += w * line[i];
    }
    const ChannelDivider div(k.sum);
    for (int x = 0; x < nx; x++, a += 4)
        out[k.hw + x] = kOpaque | Rgb(div(a[2]), div(a[1]), div(a[0]));
}

void Convolve(BMPSurface& dst, const BMPSurface& src, const Kernel& k)
{
    const int W = src.Width(), H = src.Height();
    const bool interior_columns = W > 2 * k.hw && k.sum > 0;
    std::vector<std::int32_t> acc(interior_columns ? static_cast<std::size_t>(W - 2 * k.hw) * 4 : 0);
    for (int y = 0; y < H; y++) {
        DWORD* out = dst.Row(y);
        const bool interior = interior_columns && y >= k.hh && y < H - k.hh;
        if (interior)
            InteriorRow(src, k, y, acc, out);
        for (int x = 0; x < W; x++) {
            if (interior && x == k.hw)
                x = W - k.hw;
            if (x < W)
                out[x] = ClippedPixel(src, k, x, y);
        }
    }
}

// Byte lanes per pixel in a row: blue, green, red, alpha.
constexpr int kLanes = kBytesPerPixel;

// Sets the alpha byte of every pixel the byte loops wrote, which compute all four lanes so
// that they stay free of lane tests.
void MakeOpaque(DWORD* out, int count)
{
    for (int x = 0; x < count; x++)
        out[x] |= kOpaque;
}

// A 3 x 3 kernel with zero corners, equal arms and every tap inside the picture: op receives
// centre and arm sums of one lane and gives the lane's byte. Columns 1 .. W-2 of row y.
template <class Op> void CrossRow(const BMPSurface& src, int y, DWORD* out, Op op)
{
    const int values = (src.Width() - 2) * kLanes;
    const BYTE* up = reinterpret_cast<const BYTE*>(src.Row(y - 1) + 1);
    const BYTE* mid = reinterpret_cast<const BYTE*>(src.Row(y) + 1);
    const BYTE* down = reinterpret_cast<const BYTE*>(src.Row(y + 1) + 1);
    BYTE* o = reinterpret_cast<BYTE*>(out + 1);
    for (int i = 0; i < values; i++)
        o[i] = op(mid[i], up[i] + down[i] + mid[i - kLanes] + mid[i + kLanes]);
    MakeOpaque(out + 1, src.Width() - 2);
}

// The cross kernel k over the picture: the fast rows inside, the cut window along the edges.
template <class Op> void CrossFilter(BMPSurface& dst, const BMPSurface& src, const Kernel& k, Op op)
{
    const int W = src.Width(), H = src.Height();
    for (int y = 0; y < H; y++) {
        DWORD* out = dst.Row(y);
        const bool interior = W > 2 && y > 0 && y < H - 1;
        if (interior) {
            CrossRow(src, y, out, op);
            out[0] = ClippedPixel(src, k, 0, y);
            out[W - 1] = ClippedPixel(src, k, W - 1, y);
            continue;
        }
        for (int x = 0; x < W; x++)
            out[x] = ClippedPixel(src, k, x, y);
    }
}

bool ValidKernel(int kw, int kh, const std::int32_t* const* rows)
{
    return rows && kw > 0 && kh > 0 && kw % 2 == 1 && kh % 2 == 1 && kw <= kMaxKernelSide && kh <= kMaxKernelSide;
}

// Pixels in the window of position i on an axis of `size` with half width n.
int WindowCount(int i, int size, int n) { return std::min(i + n, size - 1) - std::max(i - n, 0) + 1; }

// The largest box a BoxBlur window holds, and the largest sum of one lane over it.
constexpr int kMaxBoxCount = kMaxKernelSide * kMaxKernelSide;
constexpr int kMaxBoxSum = kMaxBoxCount * 255;
static_assert(kMaxBoxSum < 65536, "box sums are kept in 16-bit lanes");

// floor(s / d) for 0 <= s <= 255 d as ((s x m) >> 16) >> shift with a 16-bit m, so that the
// division runs in 16-bit lanes. Every divisor a box can have is checked below for every sum.
struct BoxReciprocal {
    std::uint32_t m = 0;
    int shift = 0;
    constexpr std::uint32_t Divide(std::uint32_t sum) const { return ((sum * m) >> 16) >> shift; }
};

// A shift below floor(log2 d) - 1 cannot keep m inside 16 bits, so the search starts there.
constexpr BoxReciprocal MakeBoxReciprocal(int d)
{
    int first = 0;
    while ((2 << (first + 1)) <= d)
        first++;
    for (int shift = first; shift < 16; shift++) {
        const std::uint64_t m = ((std::uint64_t{1} << (16 + shift)) + static_cast<std::uint64_t>(d) - 1) / static_cast<std::uint64_t>(d);
        if (m > 0xFFFF)
            break;
        const BoxReciprocal r{static_cast<std::uint32_t>(m), shift};
        bool exact = true;
        for (std::uint32_t sum = 0; exact && sum <= static_cast<std::uint32_t>(255 * d); sum++)
            exact = r.Divide(sum) == sum / static_cast<std::uint32_t>(d);
        if (exact)
            return r;
    }
    return {};
}

// Only rows whose window the left and right edges leave whole divide through the table: their
// divisor is ch x (2n + 1) with ch from 1 to 2n + 1.
constexpr int kMaxBoxHalf = kMaxKernelSide / 2;

constexpr std::array<BoxReciprocal, kMaxBoxCount + 1> MakeBoxReciprocals()
{
    std::array<BoxReciprocal, kMaxBoxCount + 1> t{};
    for (int n = 1; n <= kMaxBoxHalf; n++)
        for (int ch = 1; ch <= 2 * n + 1; ch++)
            t[static_cast<std::size_t>(ch * (2 * n + 1))] = MakeBoxReciprocal(ch * (2 * n + 1));
    return t;
}
constexpr std::array<BoxReciprocal, kMaxBoxCount + 1> kBoxReciprocals = MakeBoxReciprocals();

constexpr bool AllBoxReciprocalsFound()
{
    for (int n = 1; n <= kMaxBoxHalf; n++)
        for (int ch = 1; ch <= 2 * n + 1; ch++)
            if (kBoxReciprocals[static_cast<std::size_t>(ch * (2 * n + 1))].m == 0)
                return false;
    return true;
}
static_assert(AllBoxReciprocalsFound(), "every interior box divisor has an exact 16-bit reciprocal");

// Columns n .. W-1-n of one row from the column sums: the whole window lies inside the row, so
// every pixel has the divisor ch x (2N+1).
template <int N> void BoxInteriorRow(const std::uint16_t* column, int w, int ch, DWORD* out)
{
    const int values = (w - 2 * N) * kLanes;
    const BoxReciprocal r = kBoxReciprocals[static_cast<std::size_t>(ch * (2 * N + 1))];
    const std::uint16_t* c = column + N * kLanes;
    BYTE* o = reinterpret_cast<BYTE*>(out + N);
    for (int i = 0; i < values; i++) {
        std::uint16_t sum = 0;
        for (int k = -N; k <= N; k++)
            sum = static_cast<std::uint16_t>(sum + c[i + k * kLanes]);
        o[i] = static_cast<BYTE>(r.Divide(sum));
    }
    MakeOpaque(out + N, w - 2 * N);
}

// One pixel of the row whose window the left or right edge cuts.
DWORD BoxEdgePixel(const std::uint16_t* column, int w, int n, int ch, int x)
{
    const int lo = std::max(x - n, 0), hi = std::min(x + n, w - 1);
    const auto d = static_cast<std::uint32_t>(ch * (hi - lo + 1));
    std::uint32_t s[kLanes] = {};
    for (int sx = lo; sx <= hi; sx++)
        for (int c = 0; c < kLanes; c++)
            s[c] += column[sx * kLanes + c];
    return kOpaque | Rgb(static_cast<int>(s[2] / d), static_cast<int>(s[1] / d), static_cast<int>(s[0] / d));
}

void BoxRow(const std::uint16_t* column, int w, int n, int ch, DWORD* out)
{
    const bool interior = w > 2 * n;
    if (interior) {
        switch (n) {
        case 1: BoxInteriorRow<1>(column, w, ch, out); break;
        case 2: BoxInteriorRow<2>(column, w, ch, out); break;
        default: BoxInteriorRow<3>(column, w, ch, out); break;
        }
    }
    for (int x = 0; x < w; x++) {
        if (interior && x == n)
            x = w - n;
        if (x < w)
            out[x] = BoxEdgePixel(column, w, n, ch, x);
    }
}

// Adds (sign 1) or takes away (sign -1) one picture row from the column sums.
void AddToColumns(std::vector<std::uint16_t>& column, const DWORD* row, int sign)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(row);
    std::uint16_t* c = column.data();
    const std::size_t values = column.size();
    const auto add = static_cast<std::uint16_t>(sign);
    for (std::size_t i = 0; i < values; i++)
        c[i] = static_cast<std::uint16_t>(c[i] + add * p[i]);
}

// Every pixel the truncated average of its cut window: the same quotients as the kernel engine
// with equal weights. The column sums slide down the picture and stay in 16-bit lanes; each row
// sums them across.
void BoxAverage(BMPSurface& dst, const BMPSurface& src, int n)
{
    const int W = src.Width(), H = src.Height();
    if (n == 0) {
        MapPixels(dst, src, [](DWORD p) { return kOpaque | p; });
        return;
    }
    std::vector<std::uint16_t> column(static_cast<std::size_t>(W) * kLanes, 0);
    for (int y = 0; y <= std::min(n, H - 1); y++)
        AddToColumns(column, src.Row(y), 1);
    for (int y = 0; y < H; y++) {
        BoxRow(column.data(), W, n, WindowCount(y, H, n), dst.Row(y));
        if (y + 1 + n < H)
            AddToColumns(column, src.Row(y + 1 + n), 1);
        if (y - n >= 0)
            AddToColumns(column, src.Row(y - n), -1);
    }
}

// The screen blend of one row. Strengths from 0 to 1 keep every t inside 0..255 and run in
// whole rows of lanes; when t = trunc(strength x v) equals (v x m) >> 16 for every byte v, as it
// does for most strengths, the product stays in 16-bit lanes, else it is the float product
// itself. Other strengths go through a table of t and clamp.
class Screen {
public:
    explicit Screen(float strength) : strength_(strength), lanes_(strength >= 0.0f && strength <= 1.0f)
    {
        for (int v = 0; v < kLevels; v++)
            t_[static_cast<std::size_t>(v)] = static_cast<int>(strength * static_cast<float>(v));
        if (lanes_)
            FindMultiplier();
    }

    void Row(DWORD* row, const DWORD* glow, int w) const
    {
        BYTE* out = reinterpret_cast<BYTE*>(row);
        const BYTE* in = reinterpret_cast<const BYTE*>(glow);
        const int values = w * kLanes;
        if (multiplier_ >= 0)
            MultiplierRow(out, in, values);
        else if (lanes_)
            FloatRow(out, in, values);
        else
            TableRow(row, glow, w);
        if (lanes_)
            MakeOpaque(row, w);
    }

private:
    static constexpr int kMultiplierReach = 4;
    static constexpr int kMultiplierOne = 1 << 16;

    void FindMultiplier()
    {
        const int centre = static_cast<int>(strength_ * static_cast<float>(kMultiplierOne));
        for (int m = std::max(centre - kMultiplierReach, 0); m <= std::min(centre + kMultiplierReach, kMultiplierOne - 1); m++) {
            bool exact = true;
            for (int v = 0; exact && v < kLevels; v++)
                exact = ((v * m) >> 16) == t_[static_cast<std::size_t>(v)];
            if (exact) {
                multiplier_ = m;
                return;
            }
        }
    }

    void MultiplierRow(BYTE* out, const BYTE* in, int values) const
    {
        const auto m = static_cast<std::uint16_t>(multiplier_);
        for (int i = 0; i < values; i++) {
            const auto t = static_cast<std::uint16_t>((static_cast<std::uint32_t>(in[i]) * m) >> 16);
            const auto keep = static_cast<std::uint16_t>((out[i] * static_cast<std::uint16_t>(255 - t)) >> 8);
            out[i] = static_cast<BYTE>(std::min<std::uint16_t>(255, static_cast<std::uint16_t>(t + keep)));
        }
    }

    void FloatRow(BYTE* out, const BYTE* in, int values) const
    {
        for (int i = 0; i < values; i++) {
            const int t = static_cast<int>(strength_ * static_cast<float>(in[i]));
            out[i] = static_cast<BYTE>(std::min(255, t + ((out[i] * (255 - t)) >> 8)));
        }
    }

    void TableRow(DWORD* out, const DWORD* in, int w) const
    {
        const auto screen = [this](int p, int g) {
            const int tg = t_[static_cast<std::size_t>(g)];
            return Clamp(tg + ((p * (255 - tg)) >> 8));
        };
        for (int x = 0; x < w; x++)
            out[x] = kOpaque | Rgb(screen(R(out[x]), R(in[x])), screen(G(out[x]), G(in[x])), screen(B(out[x]), B(in[x])));
    }

    float strength_;
    bool lanes_;
    int multiplier_ = -1;
    std::array<int, kLevels> t_{};
};

// The box blur of SoftGlow goes straight into the screen blend row by row, with no glow
// surface. The column sums must lose the original rows that leave the window, which the blend
// has by then overwritten, so the last kGlowHalf + 1 originals are kept aside.
constexpr int kGlowHalf = 3;
constexpr int kGlowKept = kGlowHalf + 1;

void GlowInPlace(BMPSurface& surface, float strength)
{
    const int W = surface.Width(), H = surface.Height();
    const auto w = static_cast<std::size_t>(W);
    const Screen screen(strength);
    std::vector<std::uint16_t> column(w * kLanes, 0);
    std::vector<DWORD> glow(w);
    std::vector<DWORD> kept(w * kGlowKept);
    for (int y = 0; y <= std::min(kGlowHalf, H - 1); y++)
        AddToColumns(column, surface.Row(y), 1);
    for (int y = 0; y < H; y++) {
        BoxRow(column.data(), W, kGlowHalf, WindowCount(y, H, kGlowHalf), glow.data());
        DWORD* row = surface.Row(y);
        if (y + kGlowHalf < H)
            std::copy(row, row + W, kept.data() + static_cast<std::size_t>(y % kGlowKept) * w);
        screen.Row(row, glow.data(), W);
        if (y + 1 + kGlowHalf < H)
            AddToColumns(column, surface.Row(y + 1 + kGlowHalf), 1);
        if (y - kGlowHalf >= 0)
            AddToColumns(column, kept.data() + static_cast<std::size_t>((y - kGlowHalf) % kGlowKept) * w, -1);
    }
}

// The overlay of a grey texture row onto a picture row, lane by lane.
void OverlayRow(DWORD* picture, const DWORD* texture, int w)
{
    BYTE* out = reinterpret_cast<BYTE*>(picture);
    const BYTE* in = reinterpret_cast<const BYTE*>(texture);
    const int values = w * kLanes;
    for (int i = 0; i < values; i++) {
        const int b = out[i], t = in[i];
        out[i] = static_cast<BYTE>(b < 128 ? (b * t) >> 7 : t + (((255 - t) * (b - 128)) >> 7));
    }
    MakeOpaque(picture, w);
}

// Makes a temporary of the surface's size and owner, runs f(temporary, surface) and swaps the
// result in. False, the surface unchanged, when it is empty or f fails.
template <class F> bool ThroughTemporary(BMPSurface& surface, F f)
{
    if (surface.IsEmpty())
        return false;
    ImageSurface temporary(surface.Owner());
    if (!temporary.Create(nullptr, surface.Width(), surface.Height(), 0) || !f(temporary, surface))
        return false;
    surface.Swap(temporary);
    return true;
}

constexpr std::array<DWORD, 245> MakeSepia()
{
    std::array<DWORD, 245> t{};
    constexpr int kLastBlue[13] = {233, 235, 237, 239, 240, 242, 245, 246, 249, 251, 253, 254, 255};
    for (int i = 1; i <= 204; i++)
        t[static_cast<std::size_t>(i)] = Rgb(50 + i, 24 + i, i - 1);
    for (int i = 205; i <= 231; i++)
        t[static_cast<std::size_t>(i)] = Rgb(255, 24 + i, i - 1);
    for (int i = 232; i <= 244; i++)
        t[static_cast<std::size_t>(i)] = Rgb(255, 255, kLastBlue[i - 232]);
    return t;
}
constexpr std::array<DWORD, 245> kSepia = MakeSepia();

// Levels below lo and above hi, and the share of each end that may be given up. The share is
// read as an exact fraction: more than 5 per mille of the pixels.
bool ExceedsClipShare(std::uint64_t cumulative, std::uint64_t total)
{
    return cumulative * 1000 > total * kAutoLevelsClipPerMille;
}

struct LevelRange {
    int lo = 0;
    int hi = 255;
};

LevelRange FindRange(const std::array<std::uint64_t, kLevels>& histogram, std::uint64_t total)
{
    LevelRange r{kLevels, -1};
    std::uint64_t cum = 0;
    for (int i = 0; i < kLevels && r.lo == kLevels; i++)
        if (ExceedsClipShare(cum += histogram[static_cast<std::size_t>(i)], total))
            r.lo = i;
    cum = 0;
    for (int i = kLevels - 1; i >= 0 && r.hi == -1; i--)
        if (ExceedsClipShare(cum += histogram[static_cast<std::size_t>(i)], total))
            r.hi = i;
    return r;
}

// The stretch table of one channel that gives up g = lo + (255 - hi) output levels, spread
// evenly over the range.
std::array<BYTE, kLevels> StretchTable(LevelRange r, int g)
{
    std::array<BYTE, kLevels> table{};
    if (g <= 0) {
        for (int i = 0; i < kLevels; i++)
            table[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
        return table;
    }
    std::vector<std::int32_t> skip;
    for (int t = 1; t <= g; t++)
        skip.push_back(t * 256 / (g + 1));
    int next = 0;
    for (int level = 0; level < kLevels; level++) {
        if (level < r.lo || level > r.hi) {
            table[static_cast<std::size_t>(level)] = level < r.lo ? 0 : 255;
            continue;
        }
        while (ContainsValue(static_cast<int>(skip.size()), skip.data(), next))
            next++;
        table[static_cast<std::size_t>(level)] = static_cast<BYTE>(std::min(next++, 255));
    }
    return table;
}

std::uint32_t g_noise_state = 1;

constexpr std::uint32_t kNoiseMultiplier = 214013u;
constexpr std::uint32_t kNoiseIncrement = 2531011u;
constexpr int kNoiseShift = 16;
constexpr std::uint32_t kNoiseMask = 0x7FFF;
// Every value the generator can give.
constexpr int kRandomValues = 32768;
// Offsets further out than a whole level range change nothing a clamp would not.
constexpr int kMaxNoiseOffset = 256;

// The offset of every value the generator can give, so the pixel loops have no division: low
// plus the value modulo the span, counted up instead of divided.
std::vector<std::int16_t> NoiseOffsets(int low, int high)
{
    const std::int64_t span = std::llabs(static_cast<std::int64_t>(high) - low) + 1;
    std::vector<std::int16_t> offset(kRandomValues);
    std::int64_t rest = 0;
    for (int r = 0; r < kRandomValues; r++) {
        offset[static_cast<std::size_t>(r)] = static_cast<std::int16_t>(std::clamp<std::int64_t>(low + rest, -kMaxNoiseOffset, kMaxNoiseOffset));
        if (++rest == span)
            rest = 0;
    }
    return offset;
}

// The red level of each pixel of a picture row with noise added, one generator value per pixel:
// a grey row of ChannelMixGrey(256, 0, 0) after AddNoise.
void NoisyGreyRow(const DWORD* in, int w, const std::int16_t* offset, BYTE* out)
{
    std::uint32_t state = g_noise_state;
    for (int x = 0; x < w; x++) {
        state = state * kNoiseMultiplier + kNoiseIncrement;
        out[x] = Clamp(R(in[x]) + offset[(state >> kNoiseShift) & kNoiseMask]);
    }
    g_noise_state = state;
}

// The 4-1 cross blur at column x of a grey row, the window cut to the picture (no row above or
// below: nullptr) and divided by the weights that remain, as the kernel engine does.
constexpr int kCrossCentre = 4;
constexpr int kCrossShift = 3;

int CutCrossPixel(const BYTE* up, const BYTE* mid, const BYTE* down, int w, int x)
{
    int sum = kCrossCentre * mid[x], weights = kCrossCentre;
    const auto add = [&](const BYTE* line, int at) {
        sum += line[at];
        weights++;
    };
    if (up)
        add(up, x);
    if (down)
        add(down, x);
    if (x > 0)
        add(mid, x - 1);
    if (x + 1 < w)
        add(mid, x + 1);
    return sum / weights;
}

// A blurred grey row as grain pixels: the level in the three colour lanes, alpha 255.
void CrossGreyRow(const BYTE* up, const BYTE* mid, const BYTE* down, int w, DWORD* out)
{
    constexpr DWORD kGrey = 0x010101u;
    int x = 0;
    if (up && down && w > 2) {
        out[0] = kOpaque | static_cast<DWORD>(CutCrossPixel(up, mid, down, w, 0)) * kGrey;
        for (x = 1; x < w - 1; x++) {
            const int sum = kCrossCentre * mid[x] + up[x] + down[x] + mid[x - 1] + mid[x + 1];
            out[x] = kOpaque | static_cast<DWORD>(sum >> kCrossShift) * kGrey;
        }
    }
    for (; x < w; x++)
        out[x] = kOpaque | static_cast<DWORD>(CutCrossPixel(up, mid, down, w, x)) * kGrey;
}

// ApplyGrain with no grain surface: each noisy grey row is made one row ahead of the blur, in the
// order the generator visits a whole grain picture, and each blurred row is laid over its
// picture row at once. Row y+1 is still the original when its grey is taken.
constexpr int kGrainRows = 3;

void GrainInPlace(BMPSurface& surface, int strength)
{
    const int W = surface.Width(), H = surface.Height();
    const auto w = static_cast<std::size_t>(W);
    const std::vector<std::int16_t> offset = NoiseOffsets(-strength, strength);
    std::vector<BYTE> grey(w * kGrainRows);
    std::vector<DWORD> grain(w);
    const auto line = [&](int y) { return grey.data() + static_cast<std::size_t>(y % kGrainRows) * w; };
    NoisyGreyRow(surface.Row(0), W, offset.data(), line(0));
    for (int y = 0; y < H; y++) {
        if (y + 1 < H)
            NoisyGreyRow(surface.Row(y + 1), W, offset.data(), line(y + 1));
        CrossGreyRow(y > 0 ? line(y - 1) : nullptr, line(y), y + 1 < H ? line(y + 1) : nullptr, W, grain.data());
        OverlayRow(surface.Row(y), grain.data(), W);
    }
}

} // namespace

const ToneTable SepiaToneTable = {static_cast<std::int32_t>(kSepia.size()), kSepia.data()};

std::uint32_t imaging::NoiseState() { return g_noise_state; }

void imaging::SetNoiseState(std::uint32_t state) { g_noise_state = state; }

int NoiseRandom()
{
    g_noise_state = g_noise_state * kNoiseMultiplier + kNoiseIncrement;
    return static_cast<int>((g_noise_state >> kNoiseShift) & kNoiseMask);
}

bool ConvolveSurface(BMPSurface& dst, const BMPSurface& src, int kernel_width, int kernel_height,
                     const std::int32_t* const* rows)
{
    if (!SameSize(dst, src) || &dst == &src || !ValidKernel(kernel_width, kernel_height, rows))
        return false;
    const Kernel k = MakeKernel(kernel_width, kernel_height, rows);
    if (k.taps.empty())
        return false;
    Convolve(dst, src, k);
    return true;
}

bool BoxBlur(BMPSurface& dst, const BMPSurface& src, int n)
{
    if (!SameSize(dst, src) || &dst == &src || n < 0 || 2 * n + 1 > kMaxKernelSide)
        return false;
    BoxAverage(dst, src, n);
    return true;
}

bool Sharpen(BMPSurface& dst, const BMPSurface& src)
{
    static const std::int32_t r0[] = {0, -32768, 0}, r1[] = {-32768, 327680, -32768};
    static const std::int32_t* const rows[] = {r0, r1, r0};
    if (!SameSize(dst, src) || &dst == &src)
        return false;
    // The weights reduce to 10 and -1 with sum 6; sums from 6 x 255 up all give 255, so the
    // clamp before the division keeps the quotient of the kernel engine.
    static constexpr int kCentre = 10, kSum = 6, kTop = kSum * 255;
    CrossFilter(dst, src, MakeKernel(3, 3, rows), [](int centre, int arms) {
        return static_cast<BYTE>(std::clamp(kCentre * centre - arms, 0, kTop) / kSum);
    });
    return true;
}

bool GaussianBlur(BMPSurface& dst, const BMPSurface& src, float radius)
{
    // Sides 5 and 7 use binomial rows; the editor itself only asks for radius 1.
    static const std::int32_t b1[] = {1}, b3[] = {1, 2, 1}, b5[] = {1, 4, 6, 4, 1}, b7[] = {1, 6, 15, 20, 15, 6, 1};
    static const std::int32_t c0[] = {0, 1, 0}, c1[] = {1, 4, 1};
    static const std::int32_t* const cross[] = {c0, c1, c0};
    // Cut before the conversion: a radius past the largest kernel (or not a number) must not
    // reach the int arithmetic.
    const float half_side = kMaxKernelSide / 2;
    const float r = radius > 0.0f ? std::min(radius, half_side) : 0.0f;
    const int side = 2 * static_cast<int>(std::ceil(r)) + 1;
    if (side == 3) {
        if (!SameSize(dst, src) || &dst == &src)
            return false;
        // Weights 4 and 1 sum to 8 and every sum is at most 8 x 255: the quotient is a shift.
        static constexpr int kCentre = 4, kShift = 3;
        CrossFilter(dst, src, MakeKernel(3, 3, cross),
                    [](int centre, int arms) { return static_cast<BYTE>((kCentre * centre + arms) >> kShift); });
        return true;
    }
    const std::int32_t* binomial = side == 1 ? b1 : side == 5 ? b5 : b7;
    (void)b3;
    std::vector<std::vector<std::int32_t>> k(static_cast<std::size_t>(side), std::vector<std::int32_t>(static_cast<std::size_t>(side)));
    std::vector<const std::int32_t*> rows;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++)
            k[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = binomial[y] * binomial[x];
        rows.push_back(k[static_cast<std::size_t>(y)].data());
    }
    return ConvolveSurface(dst, src, side, side, rows.data());
}

bool ScreenBlend(BMPSurface& picture, const BMPSurface& glow, float strength)
{
    if (!SameSize(picture, glow))
        return false;
    const Screen screen(strength);
    for (int y = 0; y < picture.Height(); y++)
        screen.Row(picture.Row(y), glow.Row(y), picture.Width());
    return true;
}

bool OverlayBlend(BMPSurface& picture, const BMPSurface& texture)
{
    if (!SameSize(picture, texture))
        return false;
    for (int y = 0; y < picture.Height(); y++)
        OverlayRow(picture.Row(y), texture.Row(y), picture.Width());
    return true;
}

void MakeGrey(BMPSurface& surface)
{
    MapPixels(surface, surface, [](DWORD p) {
        const DWORD v = (19595u * R(p) + 38470u * G(p) + 7471u * B(p)) >> 16;
        return kOpaque | v * 0x010101u;
    });
}

bool ChannelMixGrey(BMPSurface& dst, const BMPSurface& src, int red_weight, int green_weight, int blue_weight)
{
    if (!SameSize(dst, src) || red_weight < 0 || green_weight < 0 || blue_weight < 0 ||
        red_weight + green_weight + blue_weight > 256)
        return false;
    const DWORD wr = static_cast<DWORD>(red_weight), wg = static_cast<DWORD>(green_weight), wb = static_cast<DWORD>(blue_weight);
    MapPixels(dst, src, [=](DWORD p) { return kOpaque | ((wr * R(p) + wg * G(p) + wb * B(p)) >> 8) * 0x010101u; });
    return true;
}

void ApplyToneTable(BMPSurface& surface, const ToneTable& table, bool luminance)
{
    if (table.count <= 0 || !table.colours)
        return;
    std::array<DWORD, kLevels> colour{};
    for (int v = 0; v < kLevels; v++)
        colour[static_cast<std::size_t>(v)] = table.colours[((table.count - 1) * v) >> 8] & 0x00FFFFFFu;
    MapPixels(surface, surface, [&colour, luminance](DWORD p) {
        const DWORD v = luminance ? (19595u * R(p) + 38470u * G(p) + 7471u * B(p)) >> 16
                                  : static_cast<DWORD>(R(p) + G(p) + B(p)) / 3;
        return (p & 0xFF000000u) | colour[v];
    });
}

void AutoLevels(BMPSurface& surface)
{
    if (surface.IsEmpty())
        return;
    std::array<std::array<std::uint64_t, kLevels>, 3> histogram{};
    MapPixels(surface, surface, [&histogram](DWORD p) {
        histogram[0][static_cast<std::size_t>(R(p))]++;
        histogram[1][static_cast<std::size_t>(G(p))]++;
        histogram[2][static_cast<std::size_t>(B(p))]++;
        return p;
    });
    const std::uint64_t total = static_cast<std::uint64_t>(surface.Width()) * static_cast<std::uint64_t>(surface.Height());
    std::array<std::array<BYTE, kLevels>, 3> tables{};
    for (std::size_t c = 0; c < 3; c++) {
        const LevelRange r = FindRange(histogram[c], total);
        const int g = r.lo + (255 - r.hi);
        if (g > kAutoLevelsMaxGiveUp)
            return;
        tables[c] = StretchTable(r, g);
    }
    MapPixels(surface, surface, [&tables](DWORD p) {
        return kOpaque | Rgb(tables[0][static_cast<std::size_t>(R(p))], tables[1][static_cast<std::size_t>(G(p))],
                             tables[2][static_cast<std::size_t>(B(p))]);
    });
}

bool ApplyMosaicBlocks(BMPSurface& dst, const BMPSurface& src, int n)
{
    if (!SameSize(dst, src) || n < 1)
        return false;
    const int W = src.Width(), H = src.Height();
    for (int by = 0; by < H; by += n) {
        const int bh = std::min(n, H - by);
        for (int bx = 0; bx < W; bx += n) {
            const int bw = std::min(n, W - bx);
            std::uint64_t r = 0, g = 0, b = 0;
            for (int y = by; y < by + bh; y++)
                for (int x = bx; x < bx + bw; x++) {
                    const DWORD p = src.Row(y)[x];
                    r += static_cast<std::uint64_t>(R(p));
                    g += static_cast<std::uint64_t>(G(p));
                    b += static_cast<std::uint64_t>(B(p));
                }
            const std::uint64_t count = static_cast<std::uint64_t>(bw) * static_cast<std::uint64_t>(bh);
            const DWORD colour = kOpaque | Rgb(static_cast<int>(r / count), static_cast<int>(g / count), static_cast<int>(b / count));
            for (int y = by; y < by + bh; y++)
                std::fill(dst.Row(y) + bx, dst.Row(y) + bx + bw, colour);
        }
    }
    return true;
}

bool AddNoise(BMPSurface& dst, const BMPSurface& src, int low, int high)
{
    if (!SameSize(dst, src))
        return false;
    const std::vector<std::int16_t> offset = NoiseOffsets(low, high);
    MapPixels(dst, src, [&offset](DWORD p) {
        const int e = offset[static_cast<std::size_t>(NoiseRandom())];
        return kOpaque | Rgb(Clamp(R(p) + e), Clamp(G(p) + e), Clamp(B(p) + e));
    });
    return true;
}

bool ContainsValue(int count, const std::int32_t* values, std::int32_t value)
{
    return count > 0 && values && std::find(values, values + count, value) != values + count;
}

void SoftGlow(BMPSurface& surface, float strength)
{
    if (!surface.IsEmpty())
        GlowInPlace(surface, strength);
}

bool SharpenSurface(BMPSurface& surface)
{
    return ThroughTemporary(surface, [](BMPSurface& t, const BMPSurface& s) { return Sharpen(t, s); });
}

bool GaussianBlurSurface(BMPSurface& surface, float radius)
{
    return ThroughTemporary(surface, [radius](BMPSurface& t, const BMPSurface& s) { return GaussianBlur(t, s, radius); });
}

bool ApplyMosaic(BMPSurface& surface, int n)
{
    return ThroughTemporary(surface, [n](BMPSurface& t, const BMPSurface& s) { return ApplyMosaicBlocks(t, s, n); });
}

bool AddNoiseInPlace(BMPSurface& surface, int low, int high) { return AddNoise(surface, surface, low, high); }

void ApplyGrain(BMPSurface& surface, int strength)
{
    if (!surface.IsEmpty())
        GrainInPlace(surface, strength);
}
