#!/usr/bin/env python3
"""Draws the control's face (bitmap 201): 179 x 175 pixels, 24 bits, as a packed DIB (the bytes
of a bitmap resource: BITMAPINFOHEADER, then the rows bottom-up, each padded to 4 bytes).

A light panel with a dashed frame where pictures are dropped, and a small picture in the middle:
a sun over two hills. Run it from this folder to draw face.dib again."""

import struct

WIDTH, HEIGHT = 179, 175
PANEL_TOP, PANEL_BOTTOM = (238, 244, 252), (214, 226, 243)
FRAME = (58, 110, 165)
SKY, SUN, HILL_FAR, HILL_NEAR = (190, 214, 240), (250, 196, 60), (96, 160, 96), (60, 128, 72)
PICTURE = (54, 48, 126, 112)  # left, top, right, bottom


def panel(x, y):
    t = y / (HEIGHT - 1)
    return tuple(round(a + (b - a) * t) for a, b in zip(PANEL_TOP, PANEL_BOTTOM))


def in_frame(x, y):
    inset = 6
    on_edge = (x in (inset, WIDTH - 1 - inset) and inset <= y <= HEIGHT - 1 - inset) or \
              (y in (inset, HEIGHT - 1 - inset) and inset <= x <= WIDTH - 1 - inset)
    return on_edge and ((x + y) // 4) % 2 == 0


def picture(x, y):
    left, top, right, bottom = PICTURE
    if not (left <= x < right and top <= y < bottom):
        return None
    if x in (left, right - 1) or y in (top, bottom - 1):
        return FRAME
    if (x - 108) ** 2 + (y - 64) ** 2 <= 64:
        return SUN
    if y > 100 - 18 * max(0.0, 1 - abs(x - 76) / 26):
        return HILL_NEAR if y > 104 - 22 * max(0.0, 1 - abs(x - 100) / 30) else HILL_FAR
    return SKY


def pixel(x, y):
    if x in (0, WIDTH - 1) or y in (0, HEIGHT - 1):
        return FRAME
    if in_frame(x, y):
        return FRAME
    return picture(x, y) or panel(x, y)


def main():
    stride = (WIDTH * 3 + 3) & ~3
    rows = []
    for y in reversed(range(HEIGHT)):
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - len(row)))
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, stride * HEIGHT, 2835, 2835, 0, 0)
    with open("face.dib", "wb") as out:
        out.write(header + b"".join(rows))


if __name__ == "__main__":
    main()
