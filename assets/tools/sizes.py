#!/usr/bin/env python3
"""Lists what each image of a built resources.kxr costs: bytes in the file
and bytes of pixel data in memory once loaded, with its encoding.

    python3 assets/tools/sizes.py build/sdcard/resources.kxr

Reads only the record headers of the file (little- or big-endian) and takes
the names from assets/resources.json and the system theme it includes.
"""

import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    path = sys.argv[1]
    with open(os.path.join(HERE, "..", "resources.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    names = {}
    for name in manifest.get("include", []):  # the system theme
        with open(os.path.join(HERE, "..", "..", "resources", "theme", name), encoding="utf-8") as f:
            names.update({e["id"]: e["name"] for t in json.load(f)["themes"] for e in t["images"]})
    names.update({e["id"]: e["name"] for t in manifest["themes"] for e in t["images"]})
    data = open(path, "rb").read()
    bo = "<" if struct.unpack_from("<H", data, 10)[0] == 0x1234 else ">"
    num_themes, has_strings = struct.unpack_from(bo + "HI", data, 4)
    pos = 12
    if has_strings:
        _, _, langs, _ = struct.unpack_from(bo + "HHHH", data, pos)
        pos += 128
        for _ in range(langs):
            size = struct.unpack_from(bo + "I", data, pos + 46)[0]
            pos += 50 + size
    rows = []
    fonts = 0
    while pos + 4 <= len(data):
        tag, kind = struct.unpack_from(bo + "HH", data, pos)
        if tag != 0xBEEF:
            sys.exit("bad record at %d" % pos)
        if kind == 6:
            pos += 6
        elif kind == 3:
            _, _, _, frames, image_id, zipped = struct.unpack_from(bo + "HHHHII", data, pos)
            pos += 16
            for _ in range(frames):
                _, zsize, usize = struct.unpack_from(bo + "HII", data, pos)
                flags, bpp, w, h = struct.unpack_from(bo + "BBHH", data, pos + 10)
                stored = zsize if zipped else usize
                pos += 24 + stored
                enc = "rle" if flags & 1 else ("alpha8" if bpp == 8 else "native")
                kind_s = "color" if flags & 0x10 else ("alpha" if flags & 0x80 else "opaque")
                rows.append((image_id, names.get(image_id, "?"), w, h, enc + (" z" if zipped else ""),
                             kind_s, 24 + stored, usize))
        elif kind == 4:
            start = pos
            pages = struct.unpack_from(bo + "H", data, pos + 4)[0]
            pos += 52
            for _ in range(pages):
                ftype = data[pos]
                bpl, first, last = struct.unpack_from(bo + "HHH", data, pos + 7)
                count = struct.unpack_from(bo + "H", data, pos + 25)[0]
                pos += 27 + 2 * count
                size = struct.unpack_from(bo + "I", data, pos)[0]
                pos += 4 + size
            fonts += pos - start
        elif kind == 5:
            pos += 6 + 8 * struct.unpack_from(bo + "H", data, pos + 4)[0]
        elif kind == 7:
            pos += 4 + 768
        else:
            sys.exit("unknown record type %d at %d" % (kind, pos))
    print("%4s  %-26s %9s  %-10s %-6s %8s %9s" % ("id", "name", "size", "encoding", "pixels", "in file", "in memory"))
    for r in rows:
        print("%4d  %-26s %4dx%-4d  %-10s %-6s %8d %9d" % (r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]))
    print("images: %d bytes in the file, %d bytes in memory; fonts: %d bytes; file: %d bytes"
          % (sum(r[6] for r in rows), sum(r[7] for r in rows), fonts, len(data)))


if __name__ == "__main__":
    main()
