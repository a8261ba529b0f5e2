#!/usr/bin/env python3
"""Draws the skin pictures of this folder: button strips (normal, hover, pressed side by side)
and the shaped background. Run by hand from this folder; the PNG files it writes are kept.

Each third of a strip has a flat centre of its own colour, so that a test that reads a button's
pixels can tell which third was drawn. Button pictures use alpha 0 or 255 only: a button has no
background brush, so a half-transparent pixel would pile up over the previous state's."""

import struct
import zlib

# One colour per state: normal, hover, pressed.
STATE_COLOURS = [(0x40, 0x70, 0xC0), (0x50, 0xA0, 0xF0), (0x20, 0x40, 0x80)]
CHECKED_COLOURS = [(0x30, 0xA0, 0x40), (0x50, 0xD0, 0x60), (0x20, 0x60, 0x28)]
BORDER = (0x18, 0x20, 0x30)
MARK = (0xFF, 0xFF, 0xFF)


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def face(w, h, colour, x, y, mark):
    """One pixel of a button face: cut corners transparent, a dark border, a flat fill and an
    optional mark drawn by the caller's function."""
    corner = min(x, w - 1 - x) + min(y, h - 1 - y)
    if corner < 2:
        return (0, 0, 0, 0)
    if x == 0 or y == 0 or x == w - 1 or y == h - 1:
        return BORDER + (255,)
    if mark and mark(x, y, w, h):
        return MARK + (255,)
    return colour + (255,)


def strip(third_w, h, colours, mark=None):
    rows = []
    for y in range(h):
        row = []
        for state in range(3):
            for x in range(third_w):
                row.append(face(third_w, h, colours[state], x, y, mark))
        rows.append(row)
    return third_w * 3, h, rows


def arrow_mark(x, y, w, h):
    # A small downward triangle near the right edge.
    cx, top = w - 8, h // 2 - 2
    dy = y - top
    return 0 <= dy <= 3 and abs(x - cx) <= 3 - dy


def push_mark(x, y, w, h):
    # A pin left of the centre, where the tests read the flat colour.
    return abs(x - w // 4) <= 1 and h // 2 - 4 <= y <= h // 2 + 4


def check_mark(x, y, w, h):
    # A tick: down to the right, then up.
    cx, cy = w // 2, h // 2
    if cx - 5 <= x <= cx - 1:
        return y == cy + (x - (cx - 5)) - 2
    if cx - 1 < x <= cx + 6:
        return y == cy + 2 - (x - (cx - 1))
    return False


def box_mark(x, y, w, h):
    cx, cy = w // 2, h // 2
    return max(abs(x - cx), abs(y - cy)) == 5


def shaped_background(w, h):
    """A rounded plate with a soft edge; alpha falls from 255 to 0 across the rim so that the
    region keeps only the pixels above 192."""
    radius = 24
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            dx = max(radius - x, 0, x - (w - 1 - radius))
            dy = max(radius - y, 0, y - (h - 1 - radius))
            dist = (dx * dx + dy * dy) ** 0.5
            inside = radius - dist
            alpha = 255 if inside >= 4 else max(0, int(inside * 64))
            shade = 0xE0 - (y * 0x40) // h
            row.append((shade, shade - 0x10, 0x90, alpha) if alpha else (0, 0, 0, 0))
        rows.append(row)
    return w, h, rows


def main():
    pictures = {
        "button.png": strip(30, 20, STATE_COLOURS),
        "arrow_button.png": strip(40, 20, STATE_COLOURS, arrow_mark),
        "push_button.png": strip(30, 20, STATE_COLOURS, push_mark),
        "check_button.png": strip(30, 20, STATE_COLOURS, box_mark),
        "check_button_on.png": strip(30, 20, CHECKED_COLOURS, check_mark),
        "number_button.png": strip(80, 24, STATE_COLOURS),
        "shaped_background.png": shaped_background(200, 120),
    }
    for name, (w, h, rows) in pictures.items():
        write_png(name, w, h, rows)


if __name__ == "__main__":
    main()
