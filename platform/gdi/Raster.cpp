#include <platform/gdi/Raster.h>

#include <cstring>

namespace win::gdi::raster {

void Pattern::Row(PIXEL* out, int x, int y, int n) const
{
    if (!tiles) {
        std::fill(out, out + n, solid);
        return;
    }
    const int ty = ((y - origin.y) % height + height) % height;
    const PIXEL* row = tiles + static_cast<std::ptrdiff_t>(ty) * width;
    int tx = ((x - origin.x) % width + width) % width;
    for (int i = 0; i < n; ++i) {
        out[i] = row[tx];
        if (++tx == width)
            tx = 0;
    }
}

namespace {

// Any of the 256 operations, as the sum of the minterms its truth table selects.
void GenericRop(PIXEL* d, const PIXEL* s, const PIXEL* p, int n, BYTE rop)
{
    for (int i = 0; i < n; ++i) {
        const PIXEL pv = p ? p[i] : 0, sv = s ? s[i] : 0, dv = d[i];
        PIXEL out = 0;
        for (int m = 0; m < 8; ++m) {
            if ((rop >> m) & 1)
                out |= ((m & 4) ? pv : ~pv) & ((m & 2) ? sv : ~sv) & ((m & 1) ? dv : ~dv);
        }
        d[i] = out;
    }
}

template <class Op> void Apply(PIXEL* d, const PIXEL* s, int n, Op op)
{
    for (int i = 0; i < n; ++i)
        d[i] = op(d[i], s[i]);
}

} // namespace

void RopRow(PIXEL* d, const PIXEL* s, const PIXEL* p, int n, BYTE rop)
{
    switch (rop) {
    case 0xCC: std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(PIXEL)); return;
    case 0x88: Apply(d, s, n, [](PIXEL a, PIXEL b) { return a & b; }); return;
    case 0xEE: Apply(d, s, n, [](PIXEL a, PIXEL b) { return a | b; }); return;
    case 0x66: Apply(d, s, n, [](PIXEL a, PIXEL b) { return a ^ b; }); return;
    case 0x33: Apply(d, s, n, [](PIXEL, PIXEL b) { return ~b; }); return;
    case 0xF0: std::memcpy(d, p, static_cast<std::size_t>(n) * sizeof(PIXEL)); return;
    case 0x5A: Apply(d, p, n, [](PIXEL a, PIXEL b) { return a ^ b; }); return;
    case 0x55: for (int i = 0; i < n; ++i) d[i] = ~d[i]; return;
    case 0x00: std::fill(d, d + n, PIXEL{0}); return;
    case 0xFF: std::fill(d, d + n, ~PIXEL{0}); return;
    case 0xAA: return;
    default: GenericRop(d, s, p, n, rop);
    }
}

PIXEL Rop2(PIXEL d, PIXEL pen, int rop2)
{
    // The code minus one is a truth table over (pen, destination).
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 15;
    PIXEL out = 0;
    if (table & 1) out |= ~pen & ~d;
    if (table & 2) out |= ~pen & d;
    if (table & 4) out |= pen & ~d;
    if (table & 8) out |= pen & d;
    return out;
}

void Rop2Row(PIXEL* d, PIXEL pen, int n, int rop2)
{
    if (rop2 == 13) {
        std::fill(d, d + n, pen);
        return;
    }
    for (int i = 0; i < n; ++i)
        d[i] = Rop2(d[i], pen, rop2);
}

namespace {

constexpr PIXEL Clamp255(PIXEL v) { return (v | (0u - (v >> 8))) & 255u; }

// The blending loops are built twice, for machines with and without 256-bit integer vectors,
// and the loader picks one; the plain build is what SSE2 gives. The loader's pick is an IFUNC
// resolver, which runs while the library is relocated: under ThreadSanitizer that is before the
// sanitizer's runtime is ready, and the resolver's instrumented code crashes the process. There,
// and where the toolchain has no IFUNC at all, only the plain loop is built.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WIN_GDI_NO_IFUNC 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || !defined(__ELF__) || !defined(__x86_64__)
#define WIN_GDI_NO_IFUNC 1
#endif
#if defined(WIN_GDI_NO_IFUNC)
#define WIN_GDI_VECTOR_CLONES
#else
#define WIN_GDI_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

// Per-pixel alpha at full constant alpha: the common case of skin pictures.
WIN_GDI_VECTOR_CLONES void BlendOpaqueConstant(PIXEL* d, const PIXEL* s, int n)
{
    for (int i = 0; i < n; ++i) {
        const PIXEL sp = s[i], dp = d[i];
        const PIXEL inv = 255 - (sp >> 24);
        const PIXEL b = Clamp255((sp & 255) + Mul255(dp & 255, inv));
        const PIXEL g = Clamp255(((sp >> 8) & 255) + Mul255((dp >> 8) & 255, inv));
        const PIXEL r = Clamp255(((sp >> 16) & 255) + Mul255((dp >> 16) & 255, inv));
        const PIXEL a = Clamp255((sp >> 24) + Mul255(dp >> 24, inv));
        d[i] = b | (g << 8) | (r << 16) | (a << 24);
    }
}

} // namespace

namespace {

// Every source byte is scaled by the constant alpha first; what is left of the destination is
// decided by the scaled source alpha, or by the constant alone without per-pixel alpha.
WIN_GDI_VECTOR_CLONES void BlendScaled(PIXEL* d, const PIXEL* s, int n, unsigned ca, bool per_pixel)
{
    const PIXEL keep_alpha = per_pixel ? 0xFFFFFFFFu : 0u; // selects between the two without a branch
    for (int i = 0; i < n; ++i) {
        const PIXEL sp = s[i], dp = d[i];
        const PIXEL sb = Mul255(sp & 255, ca), sg = Mul255((sp >> 8) & 255, ca);
        const PIXEL sr = Mul255((sp >> 16) & 255, ca), sa = Mul255(sp >> 24, ca);
        const PIXEL inv = 255 - ((sa & keep_alpha) | (ca & ~keep_alpha));
        const PIXEL b = Clamp255(sb + Mul255(dp & 255, inv));
        const PIXEL g = Clamp255(sg + Mul255((dp >> 8) & 255, inv));
        const PIXEL r = Clamp255(sr + Mul255((dp >> 16) & 255, inv));
        const PIXEL a = Clamp255(sa + Mul255(dp >> 24, inv));
        d[i] = b | (g << 8) | (r << 16) | (a << 24);
    }
}

} // namespace

void AlphaBlendRow(PIXEL* d, const PIXEL* s, int n, unsigned ca, bool per_pixel)
{
    if (per_pixel && ca == 255)
        BlendOpaqueConstant(d, s, n);
    else
        BlendScaled(d, s, n, ca, per_pixel);
}

void KeyRow(PIXEL* d, const PIXEL* s, int n, PIXEL key)
{
    key &= 0x00FFFFFF;
    for (int i = 0; i < n; ++i)
        d[i] = (s[i] & 0x00FFFFFF) == key ? d[i] : s[i];
}

PIXEL BoxAverage(const Canvas& src, int x0, int x1, int y0, int y1)
{
    unsigned long sum[4] = {0, 0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        const PIXEL* row = src.Row(y);
        for (int x = x0; x < x1; ++x) {
            for (int c = 0; c < 4; ++c)
                sum[c] += (row[x] >> (8 * c)) & 255;
        }
    }
    const unsigned long count = static_cast<unsigned long>(x1 - x0) * static_cast<unsigned long>(y1 - y0);
    PIXEL out = 0;
    for (int c = 0; c < 4; ++c)
        out |= static_cast<PIXEL>((sum[c] + count / 2) / count) << (8 * c);
    return out;
}

} // namespace win::gdi::raster
