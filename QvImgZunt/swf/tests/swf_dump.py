#!/usr/bin/python3
"""Reads an SWF file with the independent yaswfp parser and prints its header and tags as JSON.

Signed bit fields that the parser returns as unsigned (matrix terms, colour terms) are given back
their sign here. Exits non-zero when the parser is missing, when a tag fails to parse or has an
unknown code, or when the parse does not end exactly at the end of the file.
"""

import io
import json
import sys

from yaswfp.swfparser import SWFObject, SWFParser


def signed(value, bits):
    if value is None or not bits:
        return value
    return value - (1 << bits) if value >> (bits - 1) else value


def fix_matrix(m):
    if m.get("HasScale"):
        m["ScaleX"], m["ScaleY"] = (signed(m[k], m["NScaleBits"]) for k in ("ScaleX", "ScaleY"))
    if m.get("HasRotate"):
        m["RotateSkew0"], m["RotateSkew1"] = (signed(m[k], m["NRotateBits"]) for k in ("RotateSkew0", "RotateSkew1"))
    for k in ("TranslateX", "TranslateY"):
        m[k] = signed(m[k], m["NTranslateBits"])


def fix_cxform(c):
    for k in list(c):
        if k.endswith("Term"):
            c[k] = signed(c[k], c["NBits"])


def plain(obj):
    if isinstance(obj, SWFObject):
        d = {"name": obj.name, "kind": type(obj).__name__}
        for attr in obj._attribs:
            d[attr] = plain(getattr(obj, attr))
        if d["name"] == "Matrix":
            fix_matrix(d)
        elif d["name"] == "CXformWithAlpha":
            fix_cxform(d)
        return d
    if isinstance(obj, (bytes, bytearray)):
        return obj.hex()
    if isinstance(obj, (list, tuple)):
        return [plain(v) for v in obj]
    return obj


def main():
    data = open(sys.argv[1], "rb").read()
    src = io.BytesIO(data)
    parser = SWFParser(src)
    tags = [plain(t) for t in parser.tags]
    for t in tags:
        if t["kind"] in ("UnknownObject", "FailingObject"):
            sys.exit("tag %s did not parse" % t["name"])
        if t["name"] == "DefineBitsJPEG2":
            t["JPEG"] = "ffd8" + t.pop("ImageData")
    header = plain(parser.header)
    header["FrameSizeBits"] = data[8] >> 3
    out = {"header": header, "size": len(data), "consumed": src.tell(), "tags": tags}
    if out["consumed"] != len(data):
        sys.exit("parse ended at %d of %d bytes" % (out["consumed"], len(data)))
    json.dump(out, sys.stdout)


main()
