#!/usr/bin/env python3
"""Expected CRC-32 sums of the outputs in ExactOutputTests.cpp, computed independently.

Every rule here is written from the written description of the resampler, the filters and the
blends, pixel by pixel and as plainly as possible, in Python's unbounded integers (so a C++
overflow or wrap shows as a difference). Run it and paste its table into the test when a rule
changes on purpose:

    python3 QvImgZunt/imaging/tests/exact_outputs.py

Only the standard library is used.
"""

import math
import struct
import zlib

# ---------------------------------------------------------------- pictures and sums


def lcg_bytes(seed, count, lo=0, hi=255):
    """`count` bytes from lo..hi: state = state x 1103515245 + 12345 (mod 2^32), byte from bits 16 up."""
    state = seed
    out = []
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(lo + ((state >> 16) % (hi - lo + 1)))
    return out


def picture(w, h, seed, lo=0, hi=255):
    """Pixels 0xAARRGGBB, rows from the top; the bytes of each pixel drawn blue, green, red, alpha."""
    b = lcg_bytes(seed, w * h * 4, lo, hi)
    px = [b[i] | b[i + 1] << 8 | b[i + 2] << 16 | b[i + 3] << 24 for i in range(0, len(b), 4)]
    return [px[y * w:(y + 1) * w] for y in range(h)]


def with_alphas(pic):
    """Alphas that exercise the blend rules' special cases: 0, 255, 1, 128, 254 and drawn ones."""
    special = [0, 255, 1, 128, 254, None]
    out = []
    for y, row in enumerate(pic):
        r = []
        for x, p in enumerate(row):
            a = special[(x + 2 * y) % len(special)]
            r.append(p if a is None else (p & 0xFFFFFF) | a << 24)
        out.append(r)
    return out


def crc_pixels(pic):
    """CRC-32 of the pixels' bytes as memory holds them (blue, green, red, alpha), rows from the top."""
    data = b''.join(struct.pack('<I', p) for row in pic for p in row)
    return zlib.crc32(data) & 0xFFFFFFFF


def R(p): return (p >> 16) & 0xFF
def G(p): return (p >> 8) & 0xFF
def B(p): return p & 0xFF
def A(p): return p >> 24
def rgb(r, g, b, a=255): return a << 24 | r << 16 | g << 8 | b
def clamp(v, lo=0, hi=255): return max(lo, min(hi, v))
def f32(v): return struct.unpack('<f', struct.pack('<f', v))[0]
def tdiv(n, d): return abs(n) // abs(d) * (1 if (n >= 0) == (d > 0) else -1)  # C division


# ---------------------------------------------------------------- kernels


def convolve(src, kernel):
    H, W = len(src), len(src[0])
    kh, kw = len(kernel), len(kernel[0])
    hh, hw = kh // 2, kw // 2
    out = []
    for y in range(H):
        row = []
        for x in range(W):
            sw = sr = sg = sb = 0
            for ky in range(-min(hh, y), min(hh, H - 1 - y) + 1):
                for kx in range(-min(hw, x), min(hw, W - 1 - x) + 1):
                    w = kernel[ky + hh][kx + hw]
                    p = src[y + ky][x + kx]
                    sw += w
                    sr += w * R(p)
                    sg += w * G(p)
                    sb += w * B(p)
            row.append(rgb(*(clamp(tdiv(s, sw)) for s in (sr, sg, sb))))
        out.append(row)
    return out


SHARPEN = [[0, -32768, 0], [-32768, 327680, -32768], [0, -32768, 0]]
BELL = [[0, 1, 0], [1, 4, 1], [0, 1, 0]]
ODD = [[1, 2, 3, 2, 1], [0, 5, 9, 5, 0], [-1, 0, 4, 0, -1]]


def box(n): return [[65536] * (2 * n + 1) for _ in range(2 * n + 1)]


# ---------------------------------------------------------------- per-pixel filters


def screen(pic, glow, f):
    f = f32(f)
    def one(p, g):
        t = int(f32(f * g))
        return min(255, t + ((p * (255 - t)) >> 8))
    return [[rgb(one(R(p), R(g)), one(G(p), G(g)), one(B(p), B(g))) for p, g in zip(pr, gr)] for pr, gr in zip(pic, glow)]


def overlay(pic, tex):
    def one(b, t): return (b * t) >> 7 if b < 128 else t + (((255 - t) * (b - 128)) >> 7)
    return [[rgb(one(R(p), R(t)), one(G(p), G(t)), one(B(p), B(t))) for p, t in zip(pr, tr)] for pr, tr in zip(pic, tex)]


def grey_level(p): return (19595 * R(p) + 38470 * G(p) + 7471 * B(p)) >> 16


def make_grey(pic): return [[rgb(grey_level(p), grey_level(p), grey_level(p)) for p in row] for row in pic]


def channel_mix(pic, wr, wg, wb):
    return [[rgb(*[(wr * R(p) + wg * G(p) + wb * B(p)) >> 8] * 3) for p in row] for row in pic]


def sepia_table():
    t = [0] * 245
    for i in range(1, 205):
        t[i] = (50 + i) << 16 | (24 + i) << 8 | (i - 1)
    for i in range(205, 232):
        t[i] = 255 << 16 | (24 + i) << 8 | (i - 1)
    for i, b in zip(range(232, 245), [233, 235, 237, 239, 240, 242, 245, 246, 249, 251, 253, 254, 255]):
        t[i] = 255 << 16 | 255 << 8 | b
    return t


def tone(pic, table, luminance):
    n = len(table)
    def one(p):
        v = grey_level(p) if luminance else (R(p) + G(p) + B(p)) // 3
        return (p & 0xFF000000) | table[((n - 1) * v) >> 8]
    return [[one(p) for p in row] for row in pic]


def auto_levels(pic):
    total = sum(len(r) for r in pic)
    tables = []
    for ch in (R, G, B):
        hist = [0] * 256
        for row in pic:
            for p in row:
                hist[ch(p)] += 1
        lo = hi = None
        cum = 0
        for i in range(256):
            cum += hist[i]
            if cum * 100 / total > 0.5:  # the exact fraction, not whole percents
                lo = i
                break
        cum = 0
        for i in range(255, -1, -1):
            cum += hist[i]
            if cum * 100 / total > 0.5:
                hi = i
                break
        g = lo + (255 - hi)
        if g > 250:
            return [list(r) for r in pic]
        if g <= 0:
            tables.append(list(range(256)))
            continue
        skip = {t * 256 // (g + 1) for t in range(1, g + 1)}
        table = [0] * 256
        nxt = 0
        for level in range(256):
            if level < lo:
                table[level] = 0
            elif level > hi:
                table[level] = 255
            else:
                while nxt in skip:
                    nxt += 1
                table[level] = nxt
                nxt += 1
        tables.append(table)
    return [[rgb(tables[0][R(p)], tables[1][G(p)], tables[2][B(p)]) for p in row] for row in pic]


def mosaic(pic, n):
    H, W = len(pic), len(pic[0])
    out = [[0] * W for _ in range(H)]
    for by in range(0, H, n):
        for bx in range(0, W, n):
            cells = [(x, y) for y in range(by, min(by + n, H)) for x in range(bx, min(bx + n, W))]
            c = [sum(ch(pic[y][x]) for x, y in cells) // len(cells) for ch in (R, G, B)]
            for x, y in cells:
                out[y][x] = rgb(*c)
    return out


class Generator:
    """The module's choice of generator: state x 214013 + 2531011 (mod 2^32), values bits 16-30."""

    def __init__(self, state): self.state = state

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def noise(pic, low, high, gen):
    span = abs(high - low) + 1
    def one(p):
        e = low + gen.next() % span
        return rgb(clamp(R(p) + e), clamp(G(p) + e), clamp(B(p) + e))
    return [[one(p) for p in row] for row in pic]


def grain(pic, s, gen):
    g = channel_mix(pic, 256, 0, 0)
    g = noise(g, -s, s, gen)
    g = convolve(g, BELL)
    return overlay(pic, g)


def soft_glow(pic, f): return screen(pic, convolve(pic, box(3)), f)


# ---------------------------------------------------------------- blends


def blend(dst, x, y, w, h, src, sx, sy, mode, p):
    """BlendBlt with the destination clipped at all sides and the source moved with the cut."""
    dst = [list(r) for r in dst]
    H, W = len(dst), len(dst[0])
    if x > W - 1 or x + w < 0 or y > H - 1 or y + h < 0:
        return None
    if x < 0:
        sx, w, x = sx - x, w + x, 0
    if y < 0:
        sy, h, y = sy - y, h + y, 0
    w, h = min(w, W - x), min(h, H - y)
    for i in range(h):
        for j in range(w):
            d, s = dst[y + i][x + j], src[sy + i][sx + j]
            dst[y + i][x + j] = blend_pixel(d, s, mode, p)
    return dst


def mix(d, s, k, scale):
    return rgb(*(dc + (k * (sc - dc)) // scale for dc, sc in ((R(d), R(s)), (G(d), G(s)), (B(d), B(s)))))


def blend_pixel(d, s, mode, p):
    a = A(s)
    if mode == 0:
        return s
    if mode == 1 or (mode == 2 and (p & 255) == 255):
        return s if a == 255 else d if a == 0 else mix(d, s, a, 256)
    if mode == 2:
        k = a * (p & 255)
        return d if k == 0 else mix(d, s, k, 65536)
    if mode == 3:
        k = a * A(p)
        if k == 0:
            return d
        # The tinted source s x p_c / 256 mixed into d by k / 65536, exactly, then floored.
        def one(dc, sc, pc): return (65536 * 256 * dc + k * (sc * pc - 256 * dc)) // (65536 * 256)
        return rgb(one(R(d), R(s), R(p)), one(G(d), G(s), G(p)), one(B(d), B(s), B(p)))
    if mode == 4:
        return p if a else d
    return d


def fill_blend(dst, x, y, w, h, mode, colour):
    dst = [list(r) for r in dst]
    H, W = len(dst), len(dst[0])
    a = A(colour)
    for yy in range(max(y, 0), min(y + h, H)):
        for xx in range(max(x, 0), min(x + w, W)):
            if mode == 0 or a == 255:
                dst[yy][xx] = colour
            elif a:
                dst[yy][xx] = mix(dst[yy][xx], colour, a, 256)
    return dst


# ---------------------------------------------------------------- the resampler


def catrom(x):
    x = abs(x)
    if x < 1:
        return (3 * x ** 3 - 5 * x ** 2 + 2) / 2
    if x < 2:
        return (-x ** 3 + 5 * x ** 2 - 8 * x + 4) / 2
    return 0.0


class Axis:
    def __init__(self, size, lo, hi):
        self.size = size
        self.s = (hi - lo + 1) / size
        self.t = lo - 0.5 + 0.5 * self.s
        self.fscale = max(1.0, 1.0 / self.s)
        self.support = self.fscale * 2
        self.width = math.ceil(2 * self.support)
        self.lo = max(lo, math.ceil(-self.support * self.s + self.t + 1e-7))
        self.hi = min(hi, math.floor((size - 1 + self.support) * self.s + self.t - 1e-7))

    def table(self, b):
        """(first index, weights) of output b; weights sum to 16384."""
        c = (b - self.t) / self.s + 0.5
        i0 = max(0, math.trunc(c - self.support + 0.5))
        i1 = min(self.size, math.trunc(c + self.support + 0.5))
        f = [catrom((i + 0.5 - c) / self.fscale) for i in range(i0, i1)]
        total = sum(f)
        w = [math.floor(v * 16384 / total + 0.5) if total != 0 else math.floor(v * 16384 + 0.5) for v in f]
        if all(v == 0 for v in w):
            return (i0 + i1) // 2, [16384]
        if sum(w) != 16384:
            centre = min(max(math.trunc(c + 0.5), i0), i1 - 1)
            w[centre - i0] += 16384 - sum(w)
        return i0, w


def resample(src, sw, sh, dst, dw, dh, x0, y0, x1, y1):
    """Buffers of 4-byte pixels, rows in stored order; dst is changed in place."""
    ax, ay = Axis(sw, x0, x1), Axis(sh, y0, y1)
    ax.lo, ay.lo, ax.hi, ay.hi = max(ax.lo, 0), max(ay.lo, 0), min(ax.hi, dw - 1), min(ay.hi, dh - 1)
    w, h = ax.hi - ax.lo + 1, ay.hi - ay.lo + 1
    if w <= 0 or h <= 0:
        return None
    vertical_first = w * (sh * ax.width + h * ay.width) >= h * (sw * ay.width + w * ax.width)
    cols = [ax.table(x) for x in range(ax.lo, ax.hi + 1)]

    def byte(x, y, c): return src[(y * sw + x) * 4 + c]
    def finish(v): return clamp((v + (1 << 19)) >> 20)

    for y in range(ay.lo, ay.hi + 1):
        r0, rw = ay.table(y)
        for k, (c0, cw) in enumerate(cols):
            for c in range(4):
                if vertical_first:
                    total = 0
                    for j, wx in enumerate(cw):
                        v = sum(wy * byte(c0 + j, r0 + i, c) for i, wy in enumerate(rw))
                        total += wx * (v >> 8)
                else:
                    total = 0
                    for i, wy in enumerate(rw):
                        v = (sum(wx * byte(c0 + j, r0 + i, c) for j, wx in enumerate(cw)) + 128) >> 8
                        total += wy * v
                dst[(y * dw + ax.lo + k) * 4 + c] = finish(total)
    return 'vertical first' if vertical_first else 'horizontal first'


RESAMPLE_CASES = [
    # name, source w, h, seed, destination w, h, rectangle (None: the whole destination)
    ('shrink wide', 40, 30, 11, 7, 29, None),
    ('shrink tall', 30, 40, 12, 29, 7, None),
    ('shrink both', 13, 9, 13, 5, 4, None),
    ('mixed', 9, 11, 14, 23, 5, None),
    ('enlarge', 6, 5, 15, 17, 13, None),
    ('into a band', 8, 8, 16, 20, 20, (5, 6, 14, 11)),
    ('same size', 7, 6, 17, 7, 6, None),
]


def resample_cases():
    for name, sw, sh, seed, dw, dh, rect in RESAMPLE_CASES:
        src = lcg_bytes(seed, sw * sh * 4)
        dst = [7] * (dw * dh * 4)
        x0, y0, x1, y1 = rect or (0, 0, dw - 1, dh - 1)
        order = resample(src, sw, sh, dst, dw, dh, x0, y0, x1, y1)
        yield name, zlib.crc32(bytes(dst)) & 0xFFFFFFFF, order


# ---------------------------------------------------------------- the filter and blend cases


def levels_picture(w, h, seed, ranges, outliers):
    """Channels drawn from ranges (red, green, blue); outliers: (index, red, green, blue)."""
    pic = picture(w, h, seed)
    flat = [p for row in pic for p in row]
    draws = [lcg_bytes(seed + c, w * h, lo, hi) for c, (lo, hi) in enumerate(ranges)]
    flat = [rgb(draws[0][i], draws[1][i], draws[2][i], A(p)) for i, p in enumerate(flat)]
    for i, r, g, b in outliers:
        flat[i] = rgb(r, g, b)
    return [flat[y * w:(y + 1) * w] for y in range(h)]


def grey_ramp():
    return [[rgb(v, v, v, (v * 7) & 0xFF) for v in range(y * 16, y * 16 + 16)] for y in range(16)]


def filter_cases():
    p75 = picture(7, 5, 21)
    p98 = picture(9, 8, 22)
    p12 = picture(12, 12, 23)
    under = picture(9, 8, 24)
    sepia = sepia_table()
    # 200 pixels: one pixel is exactly 0.5 %, two are more. Red 40..200 with one pixel at 3
    # (not enough to be the low end) and two at 250; green 10..240 with two at 0; blue 0..255.
    levels = levels_picture(20, 10, 25, [(40, 200), (10, 240), (0, 255)],
                            [(0, 3, 0, 0), (1, 250, 0, 255), (2, 250, 128, 255), (3, 100, 120, 0)])
    nearly_uniform = levels_picture(20, 20, 26, [(120, 122), (0, 255), (0, 255)], [])
    # Red 100..105 gives up 100 + 150 = 250 levels, the most that is still stretched; 100..104 one more.
    give_up_250 = levels_picture(20, 20, 27, [(100, 105), (0, 255), (30, 220)], [])
    give_up_251 = levels_picture(20, 20, 28, [(100, 104), (0, 255), (30, 220)], [])
    # 1000 pixels: six red ones at level 2 are more than 0.5 % (the low end), five blue ones at
    # 250 exactly 0.5 % (not the high end).
    share = levels_picture(40, 25, 29, [(50, 200), (0, 255), (20, 230)],
                           [(i * 37, 2, 9, 250 if i < 5 else 100) for i in range(6)])
    yield 'sharpen 7x5', crc_pixels(convolve(p75, SHARPEN))
    yield 'bell 7x5', crc_pixels(convolve(p75, BELL))
    yield 'odd kernel 9x8', crc_pixels(convolve(p98, ODD))
    yield 'box 1 9x8', crc_pixels(convolve(p98, box(1)))
    yield 'box 3 9x8', crc_pixels(convolve(p98, box(3)))
    yield 'screen 0.8', crc_pixels(screen(under, p98, 0.8))
    yield 'screen 1.5', crc_pixels(screen(under, p98, 1.5))
    yield 'overlay', crc_pixels(overlay(under, make_grey(p98)))
    yield 'soft glow 0.8', crc_pixels(soft_glow(p98, 0.8))
    yield 'grey', crc_pixels(make_grey(p98))
    yield 'channel mix', crc_pixels(channel_mix(p98, 77, 150, 29))
    yield 'sepia table', zlib.crc32(b''.join(struct.pack('<I', c) for c in sepia)) & 0xFFFFFFFF
    yield 'sepia average', crc_pixels(tone(grey_ramp(), sepia, False))
    yield 'sepia luminance', crc_pixels(tone(p98, sepia, True))
    yield 'auto levels', crc_pixels(auto_levels(levels))
    yield 'auto levels nearly uniform', crc_pixels(auto_levels(nearly_uniform))
    yield 'auto levels gives up 250', crc_pixels(auto_levels(give_up_250))
    yield 'auto levels gives up 251', crc_pixels(auto_levels(give_up_251))
    yield 'picture giving up 251', crc_pixels(give_up_251)
    yield 'auto levels share of 1000', crc_pixels(auto_levels(share))
    yield 'mosaic 5 12x12', crc_pixels(mosaic(p12, 5))
    yield 'mosaic 3 9x8', crc_pixels(mosaic(p98, 3))
    yield 'noise -20..20', crc_pixels(noise(p98, -20, 20, Generator(1)))
    yield 'grain 60', crc_pixels(grain(p98, 60, Generator(1)))


def blend_cases():
    dst = picture(9, 8, 31)
    src = with_alphas(picture(9, 8, 32))
    cases = [
        ('copy', 0, 0),
        ('source alpha', 1, 255),
        ('global alpha 128', 2, 128),
        ('global alpha 255', 2, 255),
        ('tint white', 3, 0xFFFFFFFF),
        ('tint half orange', 3, 0x80FF8040),
        ('silhouette', 4, 0xFF123456),
    ]
    for name, mode, p in cases:
        yield name, crc_pixels(blend(dst, 0, 0, 9, 8, src, 0, 0, mode, p))
    yield 'source alpha clipped', crc_pixels(blend(dst, -2, -3, 8, 7, src, 1, 0, 1, 255))
    yield 'fill translucent', crc_pixels(fill_blend(dst, -1, 2, 6, 9, 1, 0xC0FFFFFF))


def main():
    for title, cases in (('resample', resample_cases()), ('filters', filter_cases()), ('blends', blend_cases())):
        print(f'// {title}')
        for case in cases:
            name, crc = case[0], case[1]
            note = f'  // {case[2]}' if len(case) > 2 else ''
            print(f'    {{"{name}", 0x{crc:08X}u}},{note}')


if __name__ == '__main__':
    main()
