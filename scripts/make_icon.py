#!/usr/bin/env python3
"""Writes the player's icon (a stylised disc, 16x16 and 32x32, 32-bit with alpha) as a .ico file."""
import math
import struct
import sys


def disc_pixels(size):
    rows = []
    c = (size - 1) / 2.0
    outer, hole = size / 2.0 - 0.5, size / 8.0
    for y in range(size - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(size):
            d = math.hypot(x - c, y - c)
            if d > outer or d < hole:
                row += bytes((0, 0, 0, 0))
                continue
            t = (d - hole) / (outer - hole)
            angle = math.atan2(y - c, x - c)
            shine = int(40 * (1 + math.cos(2 * angle)))
            r = min(255, int(60 + 120 * t) + shine)
            g = min(255, int(90 + 100 * (1 - t)) + shine)
            b = min(255, 200 + shine // 2)
            edge = 255 if d < outer - 1 else 160
            row += bytes((b, g, r, edge))
        rows.append(bytes(row))
    return b"".join(rows)


def icon_image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_stride = ((size + 31) // 32) * 4
    return header + disc_pixels(size) + bytes(mask_stride * size)


def main(path):
    images = [icon_image(s) for s in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1])
