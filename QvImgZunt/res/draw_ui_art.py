#!/usr/bin/env python3
"""Draws the palette's bitmaps: the six tool tabs, the top panel and its buttons, the tool
panels' backgrounds, grids, labels and buttons, as 24-bit packed DIBs (palette-*.dib, named for
what they hold; QvImgZunt/control/CMakeLists.txt embeds each under its "B_" name).

Button strips hold button-wide images side by side (normal, then hover and pushed); grids hold
their normal look above their selected look. The look follows the pool's strip: light grey
panels (0xF0F0F0), grey outlines, dark ink and the editor's purple for what is chosen. Shapes are
anti-aliased by sampling as draw_art.py does; text is NanumGothic rendered by ImageMagick's
convert. Run from this folder: ./draw_ui_art.py [file names...]."""

import math
import os
import struct
import subprocess
import sys

import draw_art as art

SAMPLES = 4
PANEL = (240, 240, 240)
EDGE = (190, 190, 198)
INK = (68, 68, 68)
SOFT_INK = (120, 120, 128)
PURPLE = art.PURPLE
TINT = (236, 226, 250)
WHITE = (255, 255, 255)
FONT = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
BOLD_FONT = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"


class Picture:
    def __init__(self, w, h, colour=PANEL):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def blend(self, x, y, colour, k):
        if 0 <= x < self.w and 0 <= y < self.h and k > 0:
            p = self.px[y * self.w + x]
            for i in range(3):
                p[i] = p[i] + (colour[i] - p[i]) * k

    def rect(self, l, t, r, b, colour):
        for y in range(max(t, 0), min(b, self.h)):
            for x in range(max(l, 0), min(r, self.w)):
                self.px[y * self.w + x] = list(colour)

    def shape(self, inside, colour, alpha=1.0, box=None):
        """Anti-aliased fill; colour may be a function of (x, y)."""
        l, t, r, b = box or (0, 0, self.w, self.h)
        step = 1.0 / SAMPLES
        for y in range(max(int(t), 0), min(int(math.ceil(b)), self.h)):
            for x in range(max(int(l), 0), min(int(math.ceil(r)), self.w)):
                hits = sum(1 for j in range(SAMPLES) for i in range(SAMPLES)
                           if inside(x + (i + 0.5) * step, y + (j + 0.5) * step))
                if hits:
                    c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    self.blend(x, y, c, alpha * hits / (SAMPLES * SAMPLES))

    def paste(self, other, x0, y0):
        for y in range(other.h):
            for x in range(other.w):
                if 0 <= x + x0 < self.w and 0 <= y + y0 < self.h:
                    self.px[(y + y0) * self.w + x + x0] = list(other.px[y * other.w + x])

    def text(self, s, l, t, r, b, colour=INK, size=11, bold=False, gravity="center"):
        w, h = r - l, b - t
        out = subprocess.run(["convert", "-size", "%dx%d" % (w, h), "xc:black", "-font", BOLD_FONT if bold else FONT,
                              "-pointsize", str(size), "-fill", "white", "-gravity", gravity, "-annotate", "+0+0", s,
                              "-depth", "8", "gray:-"], check=True, capture_output=True).stdout
        for y in range(h):
            for x in range(w):
                self.blend(l + x, t + y, colour, out[y * w + x] / 255)

    def write(self, path):
        stride = (self.w * 3 + 3) // 4 * 4
        rows = []
        for y in reversed(range(self.h)):
            row = bytearray(stride)
            for x in range(self.w):
                r, g, b = (max(0, min(255, round(v))) for v in self.px[y * self.w + x])
                row[3 * x:3 * x + 3] = bytes((b, g, r))
            rows.append(bytes(row))
        header = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, stride * self.h, 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + b"".join(rows))


def rounded_box(pic, l, t, r, b, radius, fill, edge):
    pic.shape(art.rounded(l, t, r, b, radius), edge, box=(l, t, r, b))
    pic.shape(art.rounded(l + 1, t + 1, r - 1, b - 1, max(radius - 1, 0.5)), fill, box=(l, t, r, b))


def ring(cx, cy, r0, r1, a0, a1):
    """The part of a ring between two angles (radians, clockwise from the right, screen y down)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r0 <= d <= r1:
            return False
        a = math.atan2(y - cy, x - cx) % (2 * math.pi)
        return (a0 <= a <= a1) if a0 <= a1 else (a >= a0 or a <= a1)
    return inside


def segment(x0, y0, x1, y1, w):
    return art.capsule(x0, y0, x1, y1, w)


# Buttons: image 0 at rest, image 1 hovered or pushed.

def button_face(pic, x, w, h, lit):
    top, bottom = ((250, 246, 255), (228, 214, 248)) if lit else ((255, 255, 255), (234, 234, 240))
    rounded_box(pic, x + 0.5, 0.5, x + w - 0.5, h - 0.5, 3, art.shade(top, bottom, 0, h), PURPLE if lit else EDGE)


def text_button(w, h, label, images=2, size=11):
    pic = Picture(w * images, h)
    for i in range(images):
        button_face(pic, i * w, w, h, i == 1)
        pic.text(label, i * w, 0, i * w + w, h, (92, 48, 150) if i == 1 else INK, size)
    return pic


def icon_button(w, h, draw):
    pic = Picture(w * 2, h)
    for i in range(2):
        button_face(pic, i * w, w, h, i == 1)
        draw(pic, i * w, w, h, (92, 48, 150) if i == 1 else INK)
    return pic


def arrow_head(cx, cy, angle, size):
    c, s = math.cos(angle), math.sin(angle)
    tip = (cx + c * size, cy + s * size)
    back = (cx - c * size * 0.6, cy - s * size * 0.6)
    return art.polygon([tip, (back[0] - s * size, back[1] + c * size), (back[0] + s * size, back[1] - c * size)])


def draw_revert(pic, x, w, h, ink):
    cx, cy = x + w / 2, h / 2
    pic.shape(ring(cx, cy, 3.6, 5.2, math.radians(200), math.radians(150)), ink)
    pic.shape(arrow_head(cx - 4.4, cy - 2.6, math.radians(-80), 2.6), ink)
    pic.shape(art.circle(cx, cy, 1.3), ink)


def draw_turn_arrow(clockwise):
    def draw(pic, x, w, h, ink):
        cx, cy = x + w / 2, h / 2 + 1
        if clockwise:
            pic.shape(ring(cx, cy, 3.4, 5.0, math.radians(200), math.radians(340)), ink)
            pic.shape(arrow_head(cx + 4.3, cy - 0.8, math.radians(90), 2.8), ink)
        else:
            pic.shape(ring(cx, cy, 3.4, 5.0, math.radians(200), math.radians(340)), ink)
            pic.shape(arrow_head(cx - 4.3, cy - 0.8, math.radians(90), 2.8), ink)
    return draw


def draw_rotate(clockwise):
    def draw(pic, x, w, h, ink):
        cx, cy = x + w / 2, h / 2
        pic.shape(art.rounded(cx - 3, cy - 2, cx + 3, cy + 5, 0.8), (150, 150, 160))
        pic.shape(art.rounded(cx - 2, cy - 1, cx + 2, cy + 4, 0.5), WHITE)
        if clockwise:
            pic.shape(ring(cx, cy + 1, 5.6, 7.0, math.radians(200), math.radians(290)), ink)
            pic.shape(arrow_head(cx + 2.2, cy - 5.4, 0, 2.4), ink)
        else:
            pic.shape(ring(cx, cy + 1, 5.6, 7.0, math.radians(250), math.radians(340)), ink)
            pic.shape(arrow_head(cx - 2.2, cy - 5.4, math.pi, 2.4), ink)
    return draw


def draw_crop(pic, x, w, h, ink):
    cx, cy = x + w / 2, h / 2
    pic.shape(art.union(segment(cx - 3, cy - 7, cx - 3, cy + 4, 0.8), segment(cx - 3, cy + 4, cx + 7, cy + 4, 0.8)), ink)
    pic.shape(art.union(segment(cx + 3, cy + 7, cx + 3, cy - 4, 0.8), segment(cx + 3, cy - 4, cx - 7, cy - 4, 0.8)), ink)


def draw_drill(pic, x, w, h, ink):
    cx, cy = x + w / 2, h / 2
    for i in range(5):
        a = cx - 6 + i * 3
        pic.shape(segment(a, cy - 5.5, a + 1.2, cy - 5.5, 0.55), ink)
        pic.shape(segment(a, cy + 5.5, a + 1.2, cy + 5.5, 0.55), ink)
    for i in range(4):
        a = cy - 4 + i * 3
        pic.shape(segment(cx - 6.5, a, cx - 6.5, a + 1.2, 0.55), ink)
        pic.shape(segment(cx + 6.5, a, cx + 6.5, a + 1.2, 0.55), ink)
    pic.shape(art.rounded(cx - 3, cy - 2.5, cx + 3, cy + 2.5, 0.8), PURPLE)


# Tabs: a vertical tab with an icon and its name; image 1 is the chosen (and hovered) tab.

def tab(w, label, icon):
    h = 38
    pic = Picture(w * 2, h, (255, 255, 255))
    for i in range(2):
        x = i * w
        chosen = i == 1
        face = (255, 255, 255) if chosen else (232, 232, 236)
        pic.rect(x, 0, x + w, h, face)
        pic.rect(x, h - 1, x + w, h, EDGE)
        if chosen:
            pic.rect(x, 0, x + 3, h - 1, PURPLE)
        else:
            pic.rect(x + w - 1, 0, x + w, h, EDGE)
        icon(pic, x + (w + (2 if chosen else 0)) / 2, 12, PURPLE if chosen else SOFT_INK)
        pic.text(label, x + 1, 23, x + w, 36, (92, 48, 150) if chosen else INK, 9, chosen)
    return pic


def icon_text(pic, cx, cy, ink):
    pic.text("가", int(cx - 8), int(cy - 8), int(cx + 8), int(cy + 8), ink, 14, True)


def icon_paint(pic, cx, cy, ink):
    pic.shape(segment(cx + 5, cy - 6, cx - 1, cy + 1, 1.3), ink)
    pic.shape(art.ellipse(cx - 3, cy + 4, 3.0, 2.2, math.radians(-45)), ink)


def icon_balloon(pic, cx, cy, ink):
    body = art.union(art.ellipse(cx, cy - 1, 7, 5), art.polygon([(cx - 4, cy + 2), (cx - 1, cy + 3), (cx - 6, cy + 7)]))
    pic.shape(body, ink)
    pic.shape(art.ellipse(cx, cy - 1, 5.6, 3.7), WHITE)


def icon_sticker(pic, cx, cy, ink):
    pic.shape(art.star(cx, cy + 0.5, 7.5, 3.3), ink)


def icon_effect(pic, cx, cy, ink):
    pic.shape(segment(cx - 5, cy + 6, cx + 3, cy - 2, 1.1), ink)
    pic.shape(art.star(cx + 4, cy - 3, 4.6, 1.7, 4), ink)
    pic.shape(art.star(cx - 4, cy - 4, 2.2, 0.8, 4), ink)


def icon_frame(pic, cx, cy, ink):
    pic.shape(art.rounded(cx - 7, cy - 6, cx + 7, cy + 6, 1), ink)
    pic.shape(art.rounded(cx - 5, cy - 4, cx + 5, cy + 4, 0.5), WHITE)
    pic.shape(art.polygon([(cx - 5, cy + 4), (cx - 1, cy - 1), (cx + 2, cy + 2), (cx + 3.5, cy + 0.5), (cx + 5, cy + 4)]),
              ink)


# Panels.

def panel_background(w, h):
    pic = Picture(w, h, PANEL)
    pic.rect(0, 0, w, 1, EDGE)
    pic.rect(0, h - 1, w, h, EDGE)
    pic.rect(w - 1, 0, w, h, EDGE)
    return pic


def top_background():
    pic = Picture(139, 60, (255, 255, 255))
    rounded_box(pic, 0.5, 0.5, 138.5, 59.5, 4, art.shade((250, 250, 252), PANEL, 0, 60), EDGE)
    return pic


def effect_labels():
    pic = Picture(56, 106, PANEL)
    for i, label in enumerate(["모자이크", "노이즈", "자동 보정", "뽀샤시", "선명하게", "흑백", "세피아"]):
        pic.text(label, 0, 16 * i - 2, 56, 16 * i + 12, INK, 11, gravity="west")
    return pic


def dot_line():
    pic = Picture(88, 1, PANEL)
    for x in range(0, 88, 2):
        pic.rect(x, 0, x + 1, 1, (176, 176, 184))
    return pic


def mosaic_button():
    pic = Picture(25, 14)
    button_face(pic, 0, 25, 14, False)
    for j in range(2):
        for i in range(3):
            c = [(150, 120, 210), (200, 180, 240), (120, 170, 220)][(i + j) % 3]
            pic.rect(7 + 4 * i, 3 + 4 * j, 10 + 4 * i, 6 + 4 * j, c)
    return pic


def scene(w, h):
    """A small landscape: what a picture in a thumbnail looks like."""
    pic = Picture(w, h)
    pic.shape(lambda x, y: True, art.shade((150, 200, 245), (215, 235, 252), 0, h))
    pic.shape(art.circle(w * 0.75, h * 0.3, h * 0.14), (255, 214, 90))
    pic.shape(art.ellipse(w * 0.3, h * 1.05, w * 0.6, h * 0.45), (110, 180, 110))
    pic.shape(art.ellipse(w * 0.85, h * 1.1, w * 0.45, h * 0.4), (80, 150, 95))
    return pic


def frame_cell(n):
    w, h = 41, 33
    pic = Picture(w, h, WHITE)
    if n == 1:
        pic.paste(scene(w - 6, h - 6), 3, 3)
        pic.shape(segment(6, h - 6, w - 6, 6, 1.0), (210, 80, 90))
        return pic
    margins = {2: (4, 4, 4, 4), 3: (2, 2, 2, 2), 4: (6, 6, 6, 6), 5: (3, 3, 3, 9), 6: (2, 2, 2, 2), 7: (4, 4, 4, 4),
               8: (3, 3, 6, 6)}[n]
    l, t, r, b = margins
    back = (0, 0, 0) if n == 5 else WHITE
    pic.rect(0, 0, w, h, (244, 244, 246))
    pic.rect(2, 2, w - 2, h - 2, back)
    pic.paste(scene(w - 4 - l - r, h - 4 - t - b), 2 + l, 2 + t)
    if n == 2:
        pic.rect(2, 2, w - 2, 3, (170, 170, 170)); pic.rect(2, h - 3, w - 2, h - 2, (170, 170, 170))
        pic.rect(2, 2, 3, h - 2, (170, 170, 170)); pic.rect(w - 3, 2, w - 2, h - 2, (170, 170, 170))
    elif n == 3:
        for cx, cy in ((4, 4), (w - 5, 4), (4, h - 5), (w - 5, h - 5)):
            pic.shape(art.circle(cx + 0.5, cy + 0.5, 2.6), PURPLE)
    elif n == 4:
        for cx, cy in ((5, 5), (w - 6, 5), (5, h - 6), (w - 6, h - 6)):
            for k in range(5):
                a = k * 2 * math.pi / 5
                pic.shape(art.circle(cx + 0.5 + 1.6 * math.cos(a), cy + 0.5 + 1.6 * math.sin(a), 1.3), (236, 120, 150))
            pic.shape(art.circle(cx + 0.5, cy + 0.5, 1.0), (255, 214, 90))
    elif n == 5:
        pic.rect(5, 5, w - 5, 6, WHITE); pic.rect(5, h - 12, w - 5, h - 11, WHITE)
        pic.rect(5, 5, 6, h - 11, WHITE); pic.rect(w - 6, 5, w - 5, h - 11, WHITE)
    elif n == 6:
        for y in range(2, h - 2):
            for x in range(2, w - 2):
                if x < 5 or y < 5 or x >= w - 5 or y >= h - 5:
                    pic.blend(x, y, WHITE, 0.7)
    elif n == 7:
        pic.rect(2, 2, w - 2, 3, (100, 100, 100)); pic.rect(2, h - 3, w - 2, h - 2, (100, 100, 100))
        pic.rect(2, 2, 3, h - 2, (100, 100, 100)); pic.rect(w - 3, 2, w - 2, h - 2, (100, 100, 100))
    elif n == 8:
        pic.rect(w - 5, 6, w - 2, h - 2, (180, 180, 184)); pic.rect(6, h - 5, w - 2, h - 2, (180, 180, 184))
    return pic


def selection_grid(w, h, cells, draw_cell, panel=PANEL):
    """The normal look above the selected look; draw_cell(picture, index, l, t, r, b)."""
    pic = Picture(w, 2 * h, panel)
    for half in range(2):
        oy = half * h
        for i, (l, t, r, b) in enumerate(cells):
            if half:
                box = (l - 2, oy + t - 2, r + 2, oy + b + 2)
                pic.shape(art.rounded(l - 1.5, oy + t - 1.5, r + 1.5, oy + b + 1.5, 3), PURPLE, box=box)
                pic.shape(art.rounded(l + 0.5, oy + t + 0.5, r - 0.5, oy + b - 0.5, 1.5), TINT, box=box)
            draw_cell(pic, i, l, oy + t, r, oy + b)
            if half:
                # The mark lies inside the cell: only the cell is copied from this half.
                pic.shape(art.minus(art.rounded(l, oy + t, r, oy + b, 2.5),
                                    art.rounded(l + 2, oy + t + 2, r - 2, oy + b - 2, 1)), PURPLE,
                          box=(l, oy + t, r, oy + b))
    return pic


def frame_grid():
    cells = [(4 + 44 * (k % 2), 5 + 36 * (k // 2), 45 + 44 * (k % 2), 38 + 36 * (k // 2)) for k in range(8)]
    thumbs = [frame_cell(n) for n in range(1, 9)]
    return selection_grid(93, 151, cells, lambda pic, i, l, t, r, b: pic.paste(thumbs[i], l, t))


def background_grid():
    cells = [(4 + 44 * (k % 2), 5 + 36 * (k // 2), 45 + 44 * (k % 2), 38 + 36 * (k // 2)) for k in range(4)]

    def draw(pic, i, l, t, r, b):
        colours = [WHITE, (0, 0, 0), (207, 207, 207)]
        pic.rect(l, t, r, b, (170, 170, 176))
        if i < 3:
            pic.rect(l + 1, t + 1, r - 1, b - 1, colours[i])
        else:
            for y in range(t + 1, b - 1):
                for x in range(l + 1, r - 1):
                    pic.px[y * pic.w + x] = list((236, 230, 246) if ((x - l) // 4 + (y - t) // 4) % 2 else WHITE)
    return selection_grid(93, 79, cells, draw)


def brush_grid():
    cells = [(1, 10, 17, 26), (18, 10, 34, 26), (35, 10, 51, 26), (1, 27, 17, 43), (18, 27, 34, 43), (35, 27, 51, 43),
             (55, 10, 71, 26), (72, 10, 88, 26), (55, 27, 71, 43), (72, 27, 88, 43), (1, 64, 17, 80), (18, 64, 34, 80),
             (35, 64, 51, 80), (1, 81, 17, 97), (18, 81, 34, 97), (35, 81, 51, 97), (1, 98, 17, 114),
             (18, 98, 34, 114), (35, 98, 51, 114), (55, 64, 88, 97), (55, 98, 88, 114)]

    def draw(pic, i, l, t, r, b):
        x0, s, kind = art.BRUSHES[i]
        cx, cy = (l + r) / 2, (t + b) / 2
        ox, oy = int(cx - s / 2), int(cy - s / 2)
        for y in range(s):
            for x in range(s):
                if art.brush_pixel(x0 + x, y):
                    pic.blend(ox + x, oy + y, INK, 0.55 if kind == 2 else 1.0)
        if kind == 2:
            for k in range(int(s * 1.5)):
                a, d = k * 2.4, (k * 7919 % 97) / 97 * s * 0.7
                pic.blend(int(cx + d * math.cos(a)), int(cy + d * math.sin(a)), INK, 0.8)

    pic = selection_grid(89, 115, cells, draw)
    pic.text("붓", 0, 0, 89, 10, SOFT_INK, 9, gravity="west")
    pic.text("무늬 붓 · 스프레이", 0, 50, 89, 62, SOFT_INK, 9, gravity="west")
    return pic


def eraser_grid():
    cells = [(1 + 22 * (k % 4), 10 + 22 * (k // 4), 22 + 22 * (k % 4), 31 + 22 * (k // 4)) for k in range(8)]

    def draw(pic, i, l, t, r, b):
        x0, s = art.ERASERS[i]
        ox, oy = int((l + r) / 2 - s / 2), int((t + b) / 2 - s / 2)
        for y in range(s):
            for x in range(s):
                if art.eraser_pixel(x0 + x, y):
                    pic.blend(ox + x, oy + y, (236, 132, 150), 1.0)

    pic = selection_grid(89, 54, cells, draw)
    pic.text("지우개", 0, 0, 89, 10, SOFT_INK, 9, gravity="west")
    return pic


def scaled_layers(layers, k, dx=0.0, dy=0.0):
    return [((lambda inside: lambda x, y: inside((x - dx) * k, (y - dy) * k))(inside),
             colour if not callable(colour) else (lambda c: lambda x, y: c((x - dx) * k, (y - dy) * k))(colour), alpha)
            for inside, colour, alpha in layers]


def sticker_grid():
    cells = [(3 + 30 * (k % 3), 2 + 27 * (k // 3), 30 + 30 * (k % 3), 26 + 27 * (k // 3)) for k in range(33)]

    def draw(pic, i, l, t, r, b):
        motif, colouring = i % 11, art.COLOURINGS[i // 11]
        size = 22
        k = 64 / size
        ox, oy = l + (r - l - size) / 2, t + (b - t - size) / 2
        for inside, colour, alpha in scaled_layers(art.sticker_layers(motif, colouring), k, ox, oy):
            pic.shape(inside, colour, alpha, box=(ox, oy, ox + size, oy + size))

    return selection_grid(93, 299, cells, draw, WHITE)


def balloon_grid():
    cells = [(4, 2, 45, 31), (48, 2, 89, 31), (4, 33, 45, 62), (48, 33, 89, 62)]

    def draw(pic, i, l, t, r, b):
        name, w, h, top, bottom, left, right, kind = art.BALLOONS[i]
        k = max(w / (r - l - 4), h / (b - t - 4))
        ox, oy = l + (r - l - w / k) / 2, t + (b - t - h / k) / 2
        for inside, colour, alpha in scaled_layers(art.balloon_layers(w, h, top, bottom, left, right, kind), k, ox, oy):
            pic.shape(inside, colour, alpha, box=(l, t, r, b))

    return selection_grid(93, 64, cells, draw, WHITE)


COLOUR_CELLS = [
    (0, 0, 0), (68, 68, 68), (128, 128, 128), (192, 192, 192), (255, 255, 255), (128, 64, 0), (255, 128, 64), (255, 220, 180),
    (200, 0, 0), (255, 64, 64), (255, 128, 0), (255, 200, 0), (255, 255, 0), (128, 200, 0), (0, 160, 0), (0, 100, 60),
    (0, 160, 160), (0, 200, 255), (0, 120, 255), (0, 0, 200), (0, 0, 120), (100, 0, 200), (147, 84, 215), (200, 120, 255),
    (255, 0, 255), (255, 100, 180), (255, 180, 210), (180, 0, 90), (120, 40, 40), (200, 170, 120), (180, 230, 200), (200, 220, 255),
]


def colour_widget():
    pic = Picture(89, 79, PANEL)
    for k, c in enumerate(COLOUR_CELLS):
        x, y = 11 * (k % 8), 11 * (k // 8)
        pic.rect(x, y, x + 11, y + 11, (150, 150, 158))
        pic.rect(x + 1, y + 1, x + 10, y + 10, c)
    pic.rect(0, 46, 89, 58, (214, 214, 220))
    pic.rect(1, 47, 88, 57, (250, 250, 250))
    pic.rect(1, 60, 19, 78, (150, 150, 158))
    pic.rect(2, 61, 18, 77, WHITE)
    return pic


def eyedropper_button():
    def draw(pic, x, w, h, ink):
        cx, cy = x + w / 2, h / 2
        pic.shape(segment(cx - 5, cy + 5, cx + 2, cy - 2, 1.1), ink)
        pic.shape(art.ellipse(cx + 3.5, cy - 3.5, 3.2, 2.2, math.radians(-45)), ink)
        pic.shape(art.circle(cx - 5.3, cy + 5.3, 1.0), (0, 120, 255))
    return icon_button(20, 20, draw)


def style_button(letter, italic):
    pic = Picture(38, 20)
    for i in range(2):
        button_face(pic, i * 19, 19, 20, i == 1)
        ink = (92, 48, 150) if i == 1 else INK
        if not italic:
            pic.text(letter, i * 19, 0, i * 19 + 19, 20, ink, 13, True)
            continue
        # A leaning stem with its serifs: the font has no italic of its own.
        cx = i * 19 + 9.5
        pic.shape(segment(cx + 1.6, 5, cx - 1.6, 15, 0.9), ink)
        pic.shape(segment(cx - 0.4, 5, cx + 3.6, 5, 0.7), ink)
        pic.shape(segment(cx - 3.6, 15, cx + 0.4, 15, 0.7), ink)
    return pic


def tail_alpha_labels():
    pic = Picture(29, 30, PANEL)
    pic.text("꼬리", 0, 0, 29, 12, INK, 11, gravity="west")
    pic.text("투명", 0, 18, 29, 30, INK, 11, gravity="west")
    return pic


def merge_label():
    # On the pool strip's face.
    pic = Picture(75, 11, (241, 241, 241))
    pic.text("합쳐서 보기", 0, -1, 75, 11, INK, 10, gravity="west")
    return pic


JOBS = {
    "palette-tab-text": lambda: tab(31, "텍스트", icon_text),
    "palette-tab-paint": lambda: tab(28, "그리기", icon_paint),
    "palette-tab-balloon": lambda: tab(28, "말풍선", icon_balloon),
    "palette-tab-sticker": lambda: tab(28, "스티커", icon_sticker),
    "palette-tab-effect": lambda: tab(28, "효과", icon_effect),
    "palette-tab-frame": lambda: tab(28, "액자", icon_frame),
    "palette-merge-label": merge_label,
    "palette-top-background": top_background,
    "palette-button-revert": lambda: icon_button(21, 18, draw_revert),
    "palette-button-undo": lambda: icon_button(21, 18, draw_turn_arrow(False)),
    "palette-button-redo": lambda: icon_button(21, 18, draw_turn_arrow(True)),
    "palette-button-rotate-right": lambda: icon_button(21, 18, draw_rotate(True)),
    "palette-button-rotate-left": lambda: icon_button(21, 18, draw_rotate(False)),
    "palette-button-crop": lambda: icon_button(21, 18, draw_crop),
    "palette-button-drill": lambda: icon_button(21, 18, draw_drill),
    "palette-tool-background": lambda: panel_background(111, 351),
    "palette-effect-labels": effect_labels,
    "palette-dot-line": dot_line,
    "palette-button-mosaic": mosaic_button,
    "palette-button-apply-all": lambda: text_button(85, 18, "모든 사진에 적용"),
    "palette-frame-grid": frame_grid,
    "palette-background-grid": background_grid,
    "palette-colours": colour_widget,
    "palette-button-eyedropper": eyedropper_button,
    "palette-button-more-colours": lambda: text_button(47, 20, "더보기"),
    "palette-button-text-box": lambda: text_button(43, 18, "글상자"),
    "palette-button-domain": lambda: text_button(43, 18, "도메인"),
    "palette-button-bold": lambda: style_button("B", False),
    "palette-button-italic": lambda: style_button("I", True),
    "palette-brush-grid": brush_grid,
    "palette-eraser-grid": eraser_grid,
    "palette-sticker-grid": sticker_grid,
    "palette-button-insert-sticker": lambda: text_button(35, 18, "넣기"),
    "palette-balloon-grid": balloon_grid,
    "palette-button-insert-balloon": lambda: text_button(35, 18, "넣기"),
    "palette-tail-alpha-labels": tail_alpha_labels,
}


def main():
    only = sys.argv[1:]
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, draw in JOBS.items():
        if not only or name in only:
            draw().write(os.path.join(folder, name + ".dib"))


if __name__ == "__main__":
    main()
