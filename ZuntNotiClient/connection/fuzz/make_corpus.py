#!/usr/bin/env python3
"""Writes the packet fuzzer's seed streams: well-formed packets of the types the notifier
reads, with garbage, an unknown type, an oversize header and a short item list among them."""
import struct
from pathlib import Path

out = Path(__file__).parent / "corpus"
out.mkdir(exist_ok=True)

def packet(kind, body, terminate=True, length=None):
    payload = body + (b"\0" if terminate else b"")
    n = len(payload) if length is None else length
    return b"ZUNT" + struct.pack("<iHH", kind, n, 0) + payload

(out / "signin.bin").write_bytes(packet(1, b"0\n123;abc\n2\n1\x1b5\n6\x1b0\n"))
(out / "refusal.bin").write_bytes(packet(1, b"17"))
(out / "mixed.bin").write_bytes(
    packet(3, b"-\n1\n10\x1bowner\x1b20\x1btitle\x1b0\n") + b"junk" + packet(4, b"-\n1\n2\x1bp\x1b1\n")
    + packet(5, b"1\n\xb0\xa1\n20\ntitle\n3\na\nb\nc") + packet(27, b"unknown") + packet(24, b"-\n1"))
(out / "items.bin").write_bytes(
    packet(8, b"2\nG1\x1b\nG2\x1bname\n") + packet(21, b"3\n1\x1bo\x1bt\n") + packet(28, b"-\n1\n0\x1b0\n", False))
(out / "oversize.bin").write_bytes(packet(5, b"", False, 20000) + b"ZUNT" * 5000 + packet(10, b"-\n7"))
(out / "misaligned.bin").write_bytes(b"xyz" + packet(24, b"-\n1") + packet(24, b"-\n22") + packet(29, b"-\n1\nu"))
