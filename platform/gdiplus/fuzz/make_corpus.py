#!/usr/bin/env python3
"""Draws the fuzzer's seed pictures: one small file of each format, written by hand so that
the fuzzer starts from valid structure. JPEG comes from cjpeg (libjpeg-turbo's own tool)."""
import struct, subprocess, zlib
from pathlib import Path

out = Path(__file__).parent / "corpus"
out.mkdir(exist_ok=True)

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

# 4 x 2 RGBA PNG with a gradient.
raw = b"".join(b"\0" + b"".join(bytes((x * 60, y * 120, 200, 80 + x * 40)) for x in range(4)) for y in range(2))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 2, 8, 6, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
(out / "seed.png").write_bytes(png)

# 2 x 2 24-bit bottom-up BMP.
pixels = bytes([0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 16, 32, 48, 0, 0])
bmp = b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) \
    + struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 0, 0, 0, 0) + pixels
(out / "seed.bmp").write_bytes(bmp)

# 2 x 2 GIF89a, four colours, index 3 transparent; codes: clear, 0, 1, 2, 3, end at 3 bits
# growing to 4 after the third code.
def lzw(indices, min_bits=2):
    bits, nxt, acc, n, data = min_bits + 1, (1 << min_bits) + 2, 0, 0, bytearray()
    codes = [1 << min_bits] + indices + [(1 << min_bits) + 1]
    for i, code in enumerate(codes):
        acc |= code << n
        n += bits
        while n >= 8:
            data.append(acc & 255); acc >>= 8; n -= 8
        if nxt >= (1 << bits) and bits < 12:
            bits += 1
        if 0 < i < len(codes) - 2:
            nxt += 1
    if n:
        data.append(acc & 255)
    return bytes(data)
codes = lzw([0, 1, 2, 3])
gif = b"GIF89a" + struct.pack("<HHBBB", 2, 2, 0x81, 0, 0) + bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9]) \
    + bytes([0x21, 0xF9, 4, 1, 0, 0, 3, 0]) + b"\x2c" + struct.pack("<HHHHB", 0, 0, 2, 2, 0) \
    + bytes([2, len(codes)]) + codes + b"\0;"
(out / "seed.gif").write_bytes(gif)

# 8 x 8 JPEG from a PPM.
ppm = b"P6 8 8 255\n" + bytes((x * 30, y * 30, 128) [c] for y in range(8) for x in range(8) for c in range(3))
(out / "seed.jpg").write_bytes(subprocess.run(["cjpeg", "-quality", "50"], input=ppm, capture_output=True, check=True).stdout)
