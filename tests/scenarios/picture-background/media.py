#!/usr/bin/env python3
"""A 160 x 90 bitmap of four coloured quadrants as the screen's background."""
import os
import struct
import sys

W, H = 160, 90
COLOURS = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (255, 255, 0)}
stride = (W * 3 + 3) & ~3
rows = b""
for y in range(H - 1, -1, -1):
    row = b"".join(bytes(reversed(COLOURS[(x * 2 // W, y * 2 // H)])) for x in range(W))
    rows += row + bytes(stride - len(row))
header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 0, 0, 0, 0)
folder = os.path.join(sys.argv[1], "Pictures")
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "quarters.bmp"), "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)
