#!/usr/bin/env python3
"""Pictures with their own alpha for the soft-edges scenario: the same 6 x 2 picture (two columns each of white at
alpha 128, red at alpha 0, opaque green) as PNG, 32-bit BMP, 32-bit Targa, the top-left corner of a 32 x 32 icon
(the rest fully transparent) and that icon as an animated cursor's one frame. usage: media.py DISC_FOLDER"""
import os
import struct
import sys
import zlib

W, H = 6, 2
COLUMNS = [(255, 255, 255, 128)] * 2 + [(255, 0, 0, 0)] * 2 + [(0, 255, 0, 255)] * 2  # (r, g, b, a)


def pixel(x, y, w=W, h=H):
    return COLUMNS[x] if x < W and y < H else (255, 0, 255, 0)


def png(w, h):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bgra_rows(w, h):
    """Bottom row first, as bitmaps store them."""
    return b"".join(bytes((b, g, r, a)) for y in range(h - 1, -1, -1) for (r, g, b, a) in
                    (pixel(x, y) for x in range(w)))


def bmp(w, h):
    bits = bgra_rows(w, h)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(bits), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(bits), 0, 0, 54) + header + bits


def tga(w, h):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32, 0x28)  # top row first, 8 alpha bits
    return header + b"".join(bytes((b, g, r, a)) for y in range(h) for (r, g, b, a) in (pixel(x, y) for x in range(w)))


def ico(side=32):
    image = (struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0) + bgra_rows(side, side) +
             bytes(4 * side))  # AND mask all 0: the alpha decides
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), 22) + image


def riff(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def ani():
    anih = struct.pack("<9I", 36, 1, 1, 0, 0, 0, 0, 6, 1)
    fram = b"fram" + riff(b"icon", ico())
    return riff(b"RIFF", b"ACON" + riff(b"anih", anih) + riff(b"LIST", fram))


pictures = os.path.join(sys.argv[1], "Pictures")
os.makedirs(pictures, exist_ok=True)
for name, data in (("soft.png", png(W, H)), ("soft.bmp", bmp(W, H)), ("soft.tga", tga(W, H)), ("soft.ico", ico()),
                   ("soft.ani", ani())):
    with open(os.path.join(pictures, name), "wb") as f:
        f.write(data)
