#!/usr/bin/env python3
"""Pictures of the picture and button scenario: a 100 x 50 bitmap in four coloured quadrants and a plain
green button face. usage: media.py DISC_FOLDER"""
import os
import struct
import sys


def write_bmp(path, width, height, pixel):
    stride = (width * 3 + 3) & ~3
    data = b"".join(bytes(b for x in range(width) for b in reversed(pixel(x, y))) + bytes(stride - 3 * width)
                    for y in range(height - 1, -1, -1))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) + header + data)


def quadrant(x, y):
    if y < 25:
        return (255, 0, 0) if x < 50 else (0, 255, 0)
    return (0, 0, 255) if x < 50 else (255, 255, 0)


pictures = os.path.join(sys.argv[1], "Pictures")
os.makedirs(pictures, exist_ok=True)
write_bmp(os.path.join(pictures, "quadrants.bmp"), 100, 50, quadrant)
write_bmp(os.path.join(pictures, "face.bmp"), 60, 40, lambda x, y: (0, 255, 0))
