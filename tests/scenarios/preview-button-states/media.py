#!/usr/bin/env python3
"""Button faces of the preview-states scenario, one colour per state: normal red, highlighted green, pressed
blue (60 x 30 bitmaps); the pop-ups yellow and cyan. usage: media.py DISC_FOLDER"""
import os
import struct
import sys


def write_bmp(path, width, height, rgb):
    stride = (width * 3 + 3) & ~3
    row = bytes(reversed(rgb)) * width + bytes(stride - 3 * width)
    data = row * height
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) + header + data)


pictures = os.path.join(sys.argv[1], "Pictures")
os.makedirs(pictures, exist_ok=True)
for name, rgb in (("normal", (255, 0, 0)), ("hover", (0, 255, 0)), ("pressed", (0, 0, 255)), ("yellow", (255, 255, 0)),
                  ("cyan", (0, 255, 255))):
    write_bmp(os.path.join(pictures, name + ".bmp"), 60, 30, rgb)
