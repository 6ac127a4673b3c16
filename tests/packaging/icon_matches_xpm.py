#!/usr/bin/env python3
"""The 32-pixel hicolor icon is, pixel for pixel, the XPM icon the window and the About box
show: icon_matches_xpm.py ui/zanvel.xpm ui/icons/zanvel-32.png"""

import re
import struct
import sys
import zlib


def png_rgba(path):
    """The rows of an 8-bit RGBA PNG as lists of (r, g, b, a)."""
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6), f"{path}: not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for x in range(stride):  # undo the row filter
            a = line[x - 4] if x >= 4 else 0
            b, c = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                near = min((abs(p - a), 0, a), (abs(p - b), 1, b), (abs(p - c), 2, c))[2]
                line[x] = (line[x] + near) & 255
        rows.append([tuple(line[x : x + 4]) for x in range(0, stride, 4)])
        previous = line
    return rows


def xpm_rgba(path):
    rows = re.findall(r'^"(.*)",?$', open(path, encoding="utf-8").read(), re.M)
    width, height, colours, _ = map(int, rows[0].split())
    palette = {}
    for line in rows[1 : 1 + colours]:
        value = line.split()[-1]
        palette[line[0]] = (0, 0, 0, 0) if value == "None" else (
            *bytes.fromhex(value[1:]), 255)
    return [[palette[key] for key in row] for row in rows[1 + colours : 1 + colours + height]]


want, got = xpm_rgba(sys.argv[1]), png_rgba(sys.argv[2])
if len(got) != len(want) or len(got[0]) != len(want[0]):
    sys.exit(f"{sys.argv[2]} is {len(got[0])}x{len(got)}, the XPM {len(want[0])}x{len(want)}")
differ = [(x, y) for y, row in enumerate(want) for x, pixel in enumerate(row)
          if got[y][x] != pixel and not (pixel[3] == 0 and got[y][x][3] == 0)]
if differ:
    sys.exit(f"{len(differ)} pixels differ from the XPM, the first at {differ[0]}")
