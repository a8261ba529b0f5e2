#!/usr/bin/env python3
"""Draws the image editor's built-in pictures: the frame pictures G_FRAME3 (48 x 12, four 12 x 12
corners), G_FRAME4 (450 x 100: corners 100, 100, 100 and 150 wide), G_FRAME8 (a 6 x 6 shadow),
the speech balloons G_BALLOON1-4 (their default box sizes, the text area at each shape's
margins), the stickers G_CLIPART1-33 (64 x 64) and the brush and eraser strips B_PAINT_MASK
(140 x 24) and B_ERASE_MASK (100 x 17, 1-bit bitmaps, black where a dab touches).

The files are named for what they hold (frame-3.gif, balloon-1.gif, sticker-01.gif,
paint-brushes.dib, ...); QvImgZunt/control/CMakeLists.txt embeds each under its resource name.

Shapes are anti-aliased by sampling each pixel 4 x 4 times. The pictures are written as GIF
files (ImageMagick's convert) and given their alpha with the alpha extension by qvalpha; the
strips as packed DIBs. Run from this folder: ./draw_art.py <path to qvalpha> [file names...]."""

import math
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))
from supersample import circle, polygon, render  # noqa: E402

INK = (64, 52, 84)
PURPLE = (147, 84, 215)


def ellipse(cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)
    def inside(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * c + dy * s, -dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1
    return inside


def rounded(l, t, r, b, radius):
    def inside(x, y):
        if not (l <= x <= r and t <= y <= b):
            return False
        cx = min(max(x, l + radius), r - radius)
        cy = min(max(y, t + radius), b - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def capsule(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy or 1)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= w * w / 4
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def grown(shape, cx, cy, scale):
    """The shape enlarged about (cx, cy): the outline behind a fill."""
    return lambda x, y: shape(cx + (x - cx) / scale, cy + (y - cy) / scale)


def heart(cx, cy, size):
    def inside(x, y):
        u, v = (x - cx) / size, -(y - cy) / size + 0.25
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0
    return inside


def star(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = turn + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def shade(top, bottom, y0, y1):
    def colour(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))
    return colour


def lighter(c, k=0.45):
    return tuple(v + (255 - v) * k for v in c)


def darker(c, k=0.35):
    return tuple(v * (1 - k) for v in c)


# Stickers: eleven motifs in three colourings each.
COLOURINGS = [
    {"main": (236, 84, 112), "second": (255, 196, 70), "third": (96, 176, 112)},
    {"main": (255, 170, 40), "second": (90, 160, 230), "third": (236, 104, 150)},
    {"main": (130, 110, 220), "second": (120, 205, 190), "third": (250, 214, 90)},
]


def sticker_layers(motif, p):
    m, s, t = p["main"], p["second"], p["third"]
    C = 32
    if motif == 0:
        body = heart(C, 34, 22)
        return [(grown(body, C, 34, 1.09), darker(m, 0.45), 1), (body, shade(lighter(m, 0.3), m, 12, 56), 1),
                (ellipse(22, 22, 6, 4, -0.6), (255, 255, 255), 0.7)]
    if motif == 1:
        body = star(C, 34, 28, 12)
        return [(grown(body, C, 34, 1.08), darker(m, 0.45), 1), (body, shade(lighter(m, 0.4), m, 8, 58), 1),
                (circle(26, 30, 3), (255, 255, 255), 0.8)]
    if motif == 2:
        petals = union(*[circle(C + 14 * math.cos(a * 2 * math.pi / 5 - 1.57), 32 + 14 * math.sin(a * 2 * math.pi / 5 - 1.57), 10)
                         for a in range(5)])
        return [(grown(petals, C, 32, 1.07), darker(m, 0.4), 1), (petals, shade(lighter(m, 0.35), m, 6, 58), 1),
                (circle(C, 32, 8), darker(s, 0.2), 1), (circle(C, 32, 6.5), s, 1)]
    if motif == 3:
        rays = union(*[capsule(C + 19 * math.cos(a * math.pi / 4), C + 19 * math.sin(a * math.pi / 4),
                               C + 28 * math.cos(a * math.pi / 4), C + 28 * math.sin(a * math.pi / 4), 5) for a in range(8)])
        return [(rays, s, 1), (circle(C, C, 16), darker(s, 0.3), 1), (circle(C, C, 14.5), shade(lighter(s, 0.4), s, 18, 46), 1),
                (circle(26, 30, 2), INK, 1), (circle(38, 30, 2), INK, 1),
                (minus(circle(C, 34, 7), circle(C, 31, 7)), INK, 1)]
    if motif == 4:
        body = union(circle(22, 38, 12), circle(34, 30, 15), circle(46, 38, 11), rounded(14, 36, 54, 50, 7))
        return [(grown(body, C, 38, 1.07), darker(s, 0.3), 1), (body, shade((255, 255, 255), lighter(s, 0.75), 18, 50), 1)]
    if motif == 5:
        return [(circle(C, C, 27), darker((250, 206, 70), 0.35), 1), (circle(C, C, 25.5), shade((255, 232, 120), (250, 196, 60), 8, 58), 1),
                (ellipse(23, 26, 3, 5), INK, 1), (ellipse(41, 26, 3, 5), INK, 1),
                (minus(circle(C, 36, 13), circle(C, 31, 14)), INK, 1), (circle(16, 38, 4), lighter(m, 0.3), 0.6),
                (circle(48, 38, 4), lighter(m, 0.3), 0.6)]
    if motif == 6:
        body = ellipse(C, 26, 17, 21)
        return [(capsule(C, 47, 36, 62, 1.5), INK, 1), (polygon([(28, 50), (36, 50), (C, 45)]), darker(m, 0.3), 1),
                (grown(body, C, 26, 1.07), darker(m, 0.4), 1), (body, shade(lighter(m, 0.35), m, 6, 47), 1),
                (ellipse(25, 17, 4, 7, 0.4), (255, 255, 255), 0.65)]
    if motif == 7:
        return [(rounded(8, 24, 56, 58, 4), darker(m, 0.4), 1), (rounded(10, 26, 54, 56, 3), shade(lighter(m, 0.25), m, 26, 56), 1),
                (rounded(6, 18, 58, 28, 3), darker(m, 0.45), 1), (rounded(8, 19, 56, 27, 2), lighter(m, 0.2), 1),
                (rounded(28, 18, 36, 58, 1), s, 1), (ellipse(24, 14, 9, 5, 0.5), s, 1), (ellipse(40, 14, 9, 5, -0.5), s, 1),
                (circle(C, 17, 3.5), darker(s, 0.25), 1)]
    if motif == 8:
        note = union(ellipse(20, 48, 9, 7, -0.4), ellipse(44, 42, 9, 7, -0.4), rounded(26, 10, 30, 48, 1.5),
                     rounded(50, 6, 54, 42, 1.5), polygon([(26, 10), (54, 4), (54, 14), (26, 20)]))
        return [(grown(note, 36, 28, 1.06), lighter(m, 0.55), 1), (note, shade(darker(m, 0.1), darker(m, 0.45), 6, 56), 1)]
    if motif == 9:
        leaf = ellipse(C, C, 26, 13, -0.8)
        return [(grown(leaf, C, C, 1.07), darker(t, 0.45), 1), (leaf, shade(lighter(t, 0.3), t, 8, 56), 1),
                (capsule(14, 50, 48, 16, 2), darker(t, 0.3), 1), (capsule(8, 56, 16, 48, 3), darker(t, 0.4), 1)]
    crown = polygon([(8, 50), (8, 20), (20, 34), (C, 12), (44, 34), (56, 20), (56, 50)])
    return [(grown(crown, C, 34, 1.07), darker(s, 0.45), 1), (crown, shade(lighter(s, 0.45), s, 12, 50), 1),
            (rounded(8, 44, 56, 52, 1), darker(s, 0.25), 1), (circle(C, 36, 4), m, 1), (circle(18, 40, 3), t, 1),
            (circle(46, 40, 3), t, 1), (circle(C, 12, 3), m, 1)]


# Balloons: (name, size, margins top, bottom, left, right in percent, body kind).
BALLOONS = [("balloon-1", 202, 140, 8, 32, 12, 12, "round"), ("balloon-2", 204, 134, 4, 28, 4, 4, "box"),
            ("balloon-3", 210, 149, 14, 42, 18, 10, "cloud"), ("balloon-4", 229, 146, 10, 38, 28, 28, "oval")]


def balloon_layers(w, h, top, bottom, left, right, kind):
    l, t = w * left / 100, h * top / 100
    r, b = w - w * right / 100, h - h * bottom / 100
    if kind == "round":
        body = rounded(3, 3, w - 3, b + 10, 26)
        tail = polygon([(w * 0.22, b + 4), (w * 0.38, b + 4), (w * 0.12, h - 4)])
    elif kind == "box":
        body = rounded(3, 3, w - 3, b + 6, 8)
        tail = polygon([(w * 0.18, b + 2), (w * 0.32, b + 2), (w * 0.14, h - 4)])
    elif kind == "cloud":
        puffs = [circle(l + (r - l) * i / 4, t - 2 + 6 * (i % 2), 20) for i in range(5)]
        puffs += [circle(l + (r - l) * i / 4, b + 2 - 6 * (i % 2), 20) for i in range(5)]
        body = union(rounded(l - 14, t, r + 12, b, 18), *puffs)
        tail = union(circle(w * 0.2, b + 26, 8), circle(w * 0.12, b + 42, 5.5), circle(w * 0.07, h - 8, 4))
    else:
        body = ellipse(w / 2, (3 + b + 14) / 2, w / 2 - 3, (b + 11) / 2)
        tail = polygon([(w * 0.30, b), (w * 0.44, b + 4), (w * 0.2, h - 4)])
    shape = union(body, tail)
    paper = shade((255, 255, 255), (242, 238, 252), 0, h)
    return [(lambda x, y: shape(x - 2, y - 3), (60, 50, 90), 0.18),
            (grown(shape, w / 2, h / 2, 1.0 + 4.0 / w), INK, 1),
            (shape, paper, 1)]


def frame3_layers():
    layers = []
    for k, (fx, fy) in enumerate([(1, 1), (-1, 1), (1, -1), (-1, -1)]):
        ox = 12 * k + (1.5 if fx > 0 else 10.5)
        oy = 1.5 if fy > 0 else 10.5
        arm_x = capsule(ox, oy, ox + fx * 9, oy, 3)
        arm_y = capsule(ox, oy, ox, oy + fy * 9, 3)
        layers.append((union(arm_x, arm_y), PURPLE, 0.95))
        layers.append((circle(ox + fx * 4.5, oy + fy * 4.5, 1.6), lighter(PURPLE, 0.3), 0.9))
    return layers


def corner_bouquet(ox, oy, fx, fy):
    """Leaves and blossoms gathered at a corner of a field; (ox, oy) is the corner."""
    at = lambda dx, dy: (ox + fx * dx, oy + fy * dy)
    layers = []
    for dx, dy, angle, size in [(34, 10, 0.2, 16), (10, 34, 1.35, 16), (58, 8, -0.1, 12), (8, 58, 1.6, 12)]:
        cx, cy = at(dx, dy)
        layers.append((ellipse(cx, cy, size, size * 0.42, angle if fx * fy > 0 else -angle), (104, 168, 110), 0.85))
    for dx, dy, r, colour in [(18, 18, 14, (240, 128, 150)), (44, 22, 9, (250, 196, 90)), (22, 46, 9, (180, 140, 230))]:
        cx, cy = at(dx, dy)
        petals = union(*[circle(cx + r * 0.6 * math.cos(a * 1.2566), cy + r * 0.6 * math.sin(a * 1.2566), r * 0.55)
                         for a in range(5)])
        layers.append((petals, colour, 0.95))
        layers.append((circle(cx, cy, r * 0.3), (255, 236, 160), 1))
    return layers


def frame4_layers():
    return (corner_bouquet(0, 0, 1, 1) + corner_bouquet(199.99, 0, -1, 1) + corner_bouquet(200, 99.99, 1, -1) +
            corner_bouquet(449.99, 99.99, -1, -1))


def frame8_pixels():
    # Copied, not blended, onto white paper: opaque greys, darkest next to the picture.
    out = []
    for y in range(6):
        for x in range(6):
            d = max(x, y) if x and y else (x or y)
            v = round(170 + (255 - 170) * d / 5)
            out.append((v, v, v, 255))
    return out


def write_picture(name, width, height, pixels, qvalpha, folder):
    with tempfile.TemporaryDirectory() as work:
        ppm, pgm, plain = (os.path.join(work, n) for n in ("c.ppm", "a.pgm", "plain.gif"))
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (width, height))
            f.write(bytes(v for p in pixels for v in (p[:3] if p[3] else (255, 255, 255))))
        with open(pgm, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (width, height))
            f.write(bytes(p[3] for p in pixels))
        subprocess.run(["convert", ppm, "-dither", "FloydSteinberg", "-colors", "255", plain], check=True)
        subprocess.run([qvalpha, "gif", plain, os.path.join(folder, name + ".gif"), pgm], check=True)


def write_mask(path, width, height, black):
    """A 1-bit DIB whose colour 1 is black, so black pixels are set bits in the file."""
    stride = ((width + 31) // 32) * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if black(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, stride * height, 2835, 2835, 2, 2)
    with open(path, "wb") as f:
        f.write(header + bytes((255, 255, 255, 0, 0, 0, 0, 0)) + b"".join(rows))


# Brush tips (x, size, kind) and eraser tips (x, size) along their strips.
BRUSHES = [(0, 1, 0), (1, 2, 0), (3, 4, 0), (7, 6, 0), (13, 8, 0), (21, 10, 0), (31, 4, 0), (35, 4, 0), (39, 6, 1),
           (45, 5, 1), (50, 2, 1), (52, 6, 1), (58, 10, 1), (68, 2, 1), (70, 6, 1), (76, 10, 1), (86, 2, 1),
           (88, 6, 1), (94, 10, 1), (104, 24, 2), (128, 12, 2)]
ERASERS = [(0, 5), (5, 9), (14, 13), (27, 17), (44, 5), (49, 7), (56, 11), (66, 15)]


def brush_pixel(x, y):
    for i, (left, s, kind) in enumerate(BRUSHES):
        if left <= x < left + s and y < s:
            u, v = x - left + 0.5 - s / 2, y + 0.5 - s / 2
            round_tip = u * u + v * v <= (s / 2) ** 2 + 0.25
            if kind == 0:
                # Round tips, then two flat ones (a slash and a bar).
                return round_tip if i < 6 else (abs(u + v) < 1 if i == 6 else abs(v) < 1)
            if kind == 1:
                return round_tip and (x + y) % 2 == 0
            return round_tip
    return False


def eraser_pixel(x, y):
    for i, (left, s) in enumerate(ERASERS):
        if left <= x < left + s and y < s:
            if i < 4:
                return True
            u, v = x - left + 0.5 - s / 2, y + 0.5 - s / 2
            return u * u + v * v <= (s / 2) ** 2 + 0.25
    return False


def main():
    only = sys.argv[2:]
    if len(sys.argv) < 2:
        sys.exit("usage: draw_art.py <path to qvalpha> [names...]")
    qvalpha, folder = sys.argv[1], os.path.dirname(os.path.abspath(__file__))
    jobs = [("frame-3", 48, 12, lambda: render(48, 12, frame3_layers())),
            ("frame-4", 450, 100, lambda: render(450, 100, frame4_layers())),
            ("frame-8", 6, 6, frame8_pixels)]
    for name, w, h, top, bottom, left, right, kind in BALLOONS:
        jobs.append((name, w, h, lambda w=w, h=h, a=(top, bottom, left, right, kind): render(w, h, balloon_layers(w, h, *a))))
    for k in range(33):
        motif, colouring = k % 11, COLOURINGS[k // 11]
        jobs.append(("sticker-%02d" % (k + 1), 64, 64, lambda m=motif, c=colouring: render(64, 64, sticker_layers(m, c))))
    for name, w, h, draw in jobs:
        if not only or name in only:
            write_picture(name, w, h, draw(), qvalpha, folder)
    write_mask(os.path.join(folder, "paint-brushes.dib"), 140, 24, brush_pixel)
    write_mask(os.path.join(folder, "eraser-brushes.dib"), 100, 17, eraser_pixel)


if __name__ == "__main__":
    main()
