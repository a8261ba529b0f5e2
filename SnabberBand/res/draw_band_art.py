#!/usr/bin/env python3
"""Draws the band's pictures: the button strip (band_buttons.dib, bitmap 206: eight 21 x 16
pictures, 24 bits, pure blue where the strip is transparent) and the PNG pictures drawn over the
toolbar and in its menus: the logo (223, 39 x 14), the service's search mark (224, 15 x 15), the
portal search mark (225, 15 x 16), and the click and drag capture icons (226, 227, 17 x 16).

Strip pictures, by index: 0 the hidden button (empty), 1 content, 2 click capture, 3 blog,
4 address, 5 write, 6 drag capture, 7 empty (it keeps the search button's room for the mark).
A 24-bit strip has no alpha, so the anti-aliased edges are blended over the band's own
background (BAND_BACK) and only the untouched pixels take the key colour.

The look follows the notifier's palette: deep blue ink, soft blue lines, the orange accent,
white paper. Shapes are anti-aliased by 4 x 4 sampling; the logo's letters are NanumGothic Bold
rendered by ImageMagick's convert (fonts-nanum). Run from this folder: ./draw_band_art.py."""

import math
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))
from supersample import circle, polygon, render  # noqa: E402

INK = (35, 50, 74)         # #23324A, the notifier's text
LINE = (126, 156, 200)     # #7E9CC8, its panel borders
BLUE = (44, 102, 190)      # the service's blue
SKY = (120, 170, 232)
ORANGE = (255, 122, 26)    # #FF7A1A, its accent
GREEN = (70, 160, 90)
PAPER = (255, 255, 255)
BAND_BACK = (232, 239, 249)  # the middle of the band's background gradient
KEY = (0, 0, 255)

BOLD = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"


def rect(l, t, r, b):
    return lambda x, y: l <= x < r and t <= y < b


def rounded(l, t, r, b, radius):
    def inside(x, y):
        if not (l <= x < r and t <= y < b):
            return False
        cx = min(max(x, l + radius), r - radius)
        cy = min(max(y, t + radius), b - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def frame(l, t, r, b, w=1.0):
    return lambda x, y: rect(l, t, r, b)(x, y) and not rect(l + w, t + w, r - w, b - w)(x, y)


def capsule(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        k = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + k * dx, y0 + k * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


def dashed_frame(l, t, r, b, dash=2):
    edge = frame(l, t, r, b)
    return lambda x, y: edge(x, y) and (int(x - l) // dash + int(y - t) // dash) % 2 == 0


def shifted(layers, dx, dy):
    return [(lambda x, y, f=f: f(x - dx, y - dy), c, a) for f, c, a in layers]


# The pictures, as layers in a 21 x 16 cell (the PNG icons reuse some in their own sizes).

def content_layers():
    return [
        (rounded(3.5, 1.5, 15.5, 15.5, 1.5), LINE, 1), (rect(4.5, 2.5, 14.5, 14.5), PAPER, 1),
        (rect(6, 5, 13, 6), INK, 0.55), (rect(6, 11, 11, 12), INK, 0.55),
        (rect(5.5, 7.5, 16.5, 10), ORANGE, 0.85),  # the selected line
        (rect(6.5, 8.2, 14, 9.3), PAPER, 0.9),
    ]


def picture_layers(ox=0.0):
    return [
        (rounded(1.5 + ox, 2.5, 15.5 + ox, 13.5, 1.5), BLUE, 1), (rect(2.5 + ox, 3.5, 14.5 + ox, 12.5), SKY, 1),
        (circle(11.5 + ox, 6.2, 1.6), (255, 226, 120), 1),
        (polygon([(2.5 + ox, 12.5), (7 + ox, 7), (10.5 + ox, 10.5), (12.5 + ox, 9), (14.5 + ox, 11), (14.5 + ox, 12.5)]),
         GREEN, 1),
        # the pointer that picks it
        (polygon([(12 + ox, 8), (12 + ox, 16), (14.2 + ox, 14), (16 + ox, 16.5), (17.2 + ox, 15.6), (15.4 + ox, 13.2),
                  (18.2 + ox, 12.8)]), INK, 1),
        (polygon([(12.9 + ox, 10), (12.9 + ox, 14.2), (14.4 + ox, 12.8), (16.2 + ox, 15.2), (16.4 + ox, 15), (14.8 + ox, 12.4),
                  (16.6 + ox, 12.2)]), PAPER, 1),
    ]


def drag_layers(ox=0.0):
    return [
        (rect(2.5 + ox, 3.5, 14.5 + ox, 12.5), SKY, 0.45),
        (dashed_frame(2 + ox, 3, 15 + ox, 13), BLUE, 1),
        # the cross that drags it, at the lower right corner
        (rect(14.5 + ox, 9, 15.5 + ox, 16), INK, 1), (rect(11.5 + ox, 12, 18.5 + ox, 13), INK, 1),
    ]


def blog_layers():
    return [
        (rounded(2.5, 1.5, 14.5, 15.5, 1.5), BLUE, 1), (rect(3.5, 2.5, 13.5, 14.5), PAPER, 1),
        (rect(5, 4.5, 12, 6), BLUE, 1), (rect(5, 8, 10, 9), INK, 0.5), (rect(5, 10.5, 9, 11.5), INK, 0.5),
        # a pen across the page
        (capsule(10, 13.5, 17.5, 6, 2.6), ORANGE, 1), (capsule(16.3, 7.2, 17.6, 5.9, 2.6), INK, 1),
        (polygon([(8.6, 15), (9.4, 12.6), (11, 14.2)]), INK, 1),
    ]


def ellipse_ring(cx, cy, rx, ry, w):
    def inside(x, y):
        outer = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1
        inner = ((x - cx) / (rx - w)) ** 2 + ((y - cy) / (ry - w)) ** 2 <= 1
        return outer and not inner
    return inside


def address_layers():
    inside = circle(10.5, 8, 6.2)
    return [
        (inside, (214, 230, 250), 1),
        (lambda x, y: inside(x, y) and ellipse_ring(10.5, 8, 3.2, 6.4, 1.1)(x, y), BLUE, 1),
        (lambda x, y: inside(x, y) and abs(x - 10.5) < 0.55, BLUE, 1),
        (lambda x, y: inside(x, y) and abs(y - 8) < 0.55, BLUE, 1),
        (lambda x, y: inside(x, y) and (abs(y - 4.6) < 0.5 or abs(y - 11.4) < 0.5), BLUE, 0.7),
        (ring(10.5, 8, 6.9, 1.4), BLUE, 1),
    ]


def write_layers():
    return [
        (rect(3, 13.5, 12, 14.5), LINE, 1),
        (capsule(5, 12, 15, 2, 3.6), INK, 1), (capsule(5.4, 11.6, 14.6, 2.4, 2.0), ORANGE, 1),
        (capsule(13.2, 3.8, 15, 2, 3.6), LINE, 1),
        (polygon([(3.6, 14), (4.4, 10.6), (7.2, 13.2)]), INK, 1),
    ]


def magnifier_layers(colour, dy=0.0):
    return [
        (ring(6.2, 6.2 + dy, 5.0, 1.9), colour, 1), (circle(6.2, 6.2 + dy, 3.1), PAPER, 0.85),
        (capsule(9.8, 9.8 + dy, 13.4, 13.4 + dy, 3.0), INK, 1),
    ]


def write_png(path, width, height, pixels):
    with tempfile.TemporaryDirectory() as work:
        raw = os.path.join(work, "p.rgba")
        with open(raw, "wb") as f:
            f.write(bytes(v for p in pixels for v in p))
        subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgba:" + raw, "-strip", "PNG32:" + path], check=True)


def text_pixels(width, height, text, colour, size, x, y):
    """The letters rendered by convert, as RGBA pixels."""
    hex_colour = "#%02X%02X%02X" % colour
    out = subprocess.run(["convert", "-size", f"{width}x{height}", "xc:none", "-font", BOLD, "-pointsize", str(size),
                          "-fill", hex_colour, "-annotate", f"+{x}+{y}", text, "-depth", "8", "rgba:-"],
                         check=True, capture_output=True).stdout
    return [tuple(out[i:i + 4]) for i in range(0, len(out), 4)]


def over(top, bottom):
    """top over bottom, straight alpha."""
    out = []
    for (r, g, b, a), (r2, g2, b2, a2) in zip(top, bottom):
        ka, kb = a / 255, a2 / 255 * (1 - a / 255)
        k = ka + kb
        if k == 0:
            out.append((0, 0, 0, 0))
            continue
        out.append((round((r * ka + r2 * kb) / k), round((g * ka + g2 * kb) / k), round((b * ka + b2 * kb) / k),
                    round(k * 255)))
    return out


def logo():
    # The service's name with the accent's dot over it.
    letters = text_pixels(39, 14, "Zunt", BLUE, 13, 1, 12)
    dot = render(39, 14, [(circle(35.5, 2.5, 1.9), ORANGE, 1)])
    return over(letters, dot)


def write_strip(path, cells):
    width, height = 21 * len(cells), 16
    rows = []
    for y in reversed(range(height)):  # bottom-up
        row = bytearray()
        for x in range(width):
            pixels = cells[x // 21]
            r, g, b, a = pixels[y * 21 + x % 21] if pixels else (0, 0, 0, 0)
            if a == 0:
                r, g, b = KEY
            else:
                k = a / 255
                r, g, b = (round(c * k + back * (1 - k)) for c, back in zip((r, g, b), BAND_BACK))
                if (r, g, b) == KEY:
                    b -= 1
            row += bytes((b, g, r))
        row += bytes((-len(row)) % 4)
        rows.append(bytes(row))
    stride = len(rows[0])
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    cell = lambda layers: render(21, 16, layers)
    cells = [None, cell(content_layers()), cell(picture_layers(1)), cell(blog_layers()), cell(address_layers()),
             cell(write_layers()), cell(drag_layers(1)), None]
    write_strip(os.path.join(folder, "band_buttons.dib"), cells)
    write_png(os.path.join(folder, "band_logo.png"), 39, 14, logo())
    write_png(os.path.join(folder, "search_zunt.png"), 15, 15, render(15, 15, magnifier_layers(ORANGE)))
    write_png(os.path.join(folder, "search_portal.png"), 15, 16, render(15, 16, magnifier_layers(BLUE, 0.5)))
    write_png(os.path.join(folder, "capture_click.png"), 17, 16, render(17, 16, shifted(picture_layers(), -1, 0)))
    write_png(os.path.join(folder, "capture_drag.png"), 17, 16, render(17, 16, drag_layers(-0.5)))
    # A look at the strip, scaled up, for the one who draws (not embedded).
    if os.environ.get("BAND_ART_PREVIEW"):
        preview = os.environ["BAND_ART_PREVIEW"]
        subprocess.run(["convert", os.path.join(folder, "band_buttons.dib"), "-scale", "400%", preview], check=False)


if __name__ == "__main__":
    main()
