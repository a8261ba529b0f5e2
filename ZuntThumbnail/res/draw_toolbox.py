#!/usr/bin/env python3
"""Draws the control's toolbox bitmap (bitmap 1): 16 x 15 pixels, 4 bits, as a packed DIB (the
bytes of a bitmap resource: BITMAPINFOHEADER, the 16 palette entries, then the rows bottom-up,
each padded to 4 bytes).

The face's picture made small: a framed photo of a sun over two hills on the button face, with an
arrow pointing up beside it for the upload. Each pixel is the average of 8 x 8 samples,
and the 16 colours are chosen from the result, so that the edges stay smooth. Run it from this
folder to draw toolbox.dib again."""

import struct

WIDTH, HEIGHT = 16, 15
SAMPLES = 8
BUTTON = (192, 192, 192)
FRAME = (58, 110, 165)
SKY_TOP, SKY_BOTTOM = (160, 196, 236), (206, 224, 244)
SUN, HILL_FAR, HILL_NEAR = (250, 196, 60), (96, 160, 96), (60, 128, 72)
ARROW = (222, 84, 36)
CARD = (0.0, 3.0, 12.0, 14.0)  # left, top, right, bottom, in pixels


def arrow(x, y):
    """The arrow at the right, beside the photo: a head over a shaft."""
    cx = 13.5
    head = 0.6 <= y <= 5.2 and abs(x - cx) <= (y - 0.6) * 0.55
    shaft = 5.0 <= y <= 12.4 and abs(x - cx) <= 0.95
    return ARROW if head or shaft else None


def card(x, y):
    left, top, right, bottom = CARD
    if not (left <= x <= right and top <= y <= bottom):
        return None
    if x - left < 1 or right - x < 1 or y - top < 1 or bottom - y < 1:
        return FRAME
    if (x - 4.5) ** 2 + (y - 6.2) ** 2 <= 1.7 ** 2:
        return SUN
    far = 11.0 - 2.6 * max(0.0, 1 - abs(x - 3.5) / 5.0)
    near = 12.2 - 3.4 * max(0.0, 1 - abs(x - 8.5) / 4.5)
    if y >= near:
        return HILL_NEAR
    if y >= far:
        return HILL_FAR
    t = (y - top) / (bottom - top)
    return tuple(a + (b - a) * t for a, b in zip(SKY_TOP, SKY_BOTTOM))


def sample(x, y):
    return arrow(x, y) or card(x, y) or BUTTON


def pixel(px, py):
    total = [0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            for i in range(3):
                total[i] += c[i]
    return tuple(v / (SAMPLES * SAMPLES) for v in total)


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b))


def palette_of(pixels):
    """16 colours by k-means, started from the pure colours of the drawing."""
    centres = [BUTTON, FRAME, SKY_TOP, SKY_BOTTOM, SUN, HILL_FAR, HILL_NEAR, ARROW]
    rest = sorted(pixels, key=lambda p: -min(distance(p, c) for c in centres))
    for p in rest:
        if len(centres) == 16:
            break
        if min(distance(p, c) for c in centres) > 1:
            centres.append(p)
    centres = [tuple(float(v) for v in c) for c in centres]
    for _ in range(30):
        groups = [[] for _ in centres]
        for p in pixels:
            groups[min(range(len(centres)), key=lambda i: distance(p, centres[i]))].append(p)
        centres = [tuple(sum(v) / len(g) for v in zip(*g)) if g else c for g, c in zip(groups, centres)]
    while len(centres) < 16:
        centres.append(BUTTON)
    return [tuple(round(v) for v in c) for c in centres]


def main():
    pixels = [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    palette = palette_of([p for row in pixels for p in row])
    stride = ((WIDTH * 4 + 31) // 32) * 4
    rows = []
    for y in reversed(range(HEIGHT)):
        indices = [min(range(16), key=lambda i: distance(p, palette[i])) for p in pixels[y]]
        row = bytearray()
        for x in range(0, WIDTH, 2):
            row.append(indices[x] << 4 | indices[x + 1])
        rows.append(bytes(row) + b"\0" * (stride - len(row)))
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, stride * HEIGHT, 2835, 2835, 16, 16)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    with open("toolbox.dib", "wb") as out:
        out.write(header + colours + b"".join(rows))


if __name__ == "__main__":
    main()
