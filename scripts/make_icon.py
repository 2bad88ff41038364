#!/usr/bin/env python3
"""usage: python3 scripts/make_icon.py OUT.ico | python3 scripts/make_icon.py --ani OUT.ani

Writes the player's icon (a stylised disc, 16x16 and 32x32, 32-bit with alpha) as a .ico file, or with
--ani an animated cursor (.ani) of the same disc, its shine turning over eight steps of 100 ms."""
import math
import struct
import sys

ANI_STEPS = 8
ANI_RATE = 6  # sixtieths of a second per step


def disc_pixels(size, phase=0.0, hue=0.0):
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
            shine = int(40 * (1 + math.cos(2 * angle - phase)))
            r = min(255, int(60 + 120 * t + 70 * hue) + shine)
            g = min(255, int(90 + 100 * (1 - t)) + shine)
            b = min(255, int(200 - 80 * hue) + shine // 2)
            edge = 255 if d < outer - 1 else 160
            row += bytes((b, g, r, edge))
        rows.append(bytes(row))
    return b"".join(rows)


def icon_image(size, phase=0.0, hue=0.0):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_stride = ((size + 31) // 32) * 4
    return header + disc_pixels(size, phase, hue) + bytes(mask_stride * size)


def icon_file(sizes, phase=0.0, hue=0.0):
    images = [icon_image(s, phase, hue) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def ani_file():
    """RIFF ACON: header (icon frames), one 32x32 icon frame per step; the shine turns, the colour warms."""
    anih = struct.pack("<9I", 36, ANI_STEPS, ANI_STEPS, 32, 32, 32, 1, ANI_RATE, 1)
    frames = b"".join(chunk(b"icon", icon_file((32,), 2 * math.pi * i / ANI_STEPS,
                                               0.5 - 0.5 * math.cos(2 * math.pi * i / ANI_STEPS)))
                      for i in range(ANI_STEPS))
    body = b"ACON" + chunk(b"anih", anih) + chunk(b"LIST", b"fram" + frames)
    return chunk(b"RIFF", body)


def main(args):
    if args[:1] in (["-h"], ["--help"]):
        print(__doc__)
        return
    if len(args) == 2 and args[0] == "--ani":
        data, path = ani_file(), args[1]
    elif len(args) == 1:
        data, path = icon_file((16, 32)), args[0]
    else:
        sys.exit(__doc__)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
