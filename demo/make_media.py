#!/usr/bin/env python3
"""Makes the demo disc's media: pictures drawn here as 24-bit BMPs, turned into the other picture formats
with ImageMagick's `convert`, the window icon and an animated cursor (scripts/make_icon.py), text files, the sounds (WAV tones, one MP3 made with `lame`, one
MIDI file) and a cursor. Everything is drawn
from formulas, so the same files come out on every run.

usage: make_media.py DISC_FOLDER   (writes DISC_FOLDER/Pictures, Texts, Sounds, Cursors)"""
import math
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
import media_files  # noqa: E402
import tone_wav  # noqa: E402

MAGENTA = (255, 0, 255)
GREEN_KEY = (0, 255, 0)


def bmp_bytes(width, height, pixel):
    """24-bit bottom-up BMP; pixel(x, y) -> (r, g, b) with y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 54) + header + data


def write_bmp(path, width, height, pixel):
    with open(path, "wb") as f:
        f.write(bmp_bytes(width, height, pixel))


def convert(src, dst, *options):
    # PNG files would otherwise carry the time they were written, and differ on every run.
    if dst.lower().endswith(".png"):
        options = (*options, "-define", "png:exclude-chunks=date,time")
    subprocess.run(["convert", src, *options, dst], check=True)


def backdrop(x, y):
    # Evening sky: deep blue at the top to orange at the horizon, hills below.
    t = y / 299.0
    hill = 220 + 25 * math.sin(x / 37.0) + 12 * math.sin(x / 11.0)
    if y > hill:
        return (40, 90 + int(40 * math.sin(x / 23.0) ** 2), 50)
    return (int(30 + 210 * t), int(40 + 120 * t), int(120 - 60 * t))


def logo(x, y):
    d = math.hypot(x - 40, y - 40)
    if d < 30:
        return (30, 80, 200) if d < 22 else (255, 255, 255)
    if 80 <= x < 150 and 25 <= y < 55:
        return (200, 40, 40) if (x // 10 + y // 10) % 2 else (240, 200, 40)
    return MAGENTA


def photo(x, y):
    return (int(255 * x / 119), int(255 * y / 89), 160)


def badge(x, y):
    return (220, 30, 30) if abs(x - 32) + abs(y - 32) < 28 else GREEN_KEY


def tile(x, y):
    return (250, 250, 250) if (x // 10 + y // 10) % 2 else (20, 20, 120)


def stamp(x, y):
    if x < 4 or y < 4 or x >= 92 or y >= 60:
        return (120, 60, 0)
    return (250, 220, 60)


def card(x, y):
    return [(200, 0, 0), (0, 160, 0), (0, 0, 200), (230, 230, 230)][(x // 25) % 4]


def plane(x, y):
    # A paper plane pointing right (angle 0), so that a path's turn shows: white wing, grey fold, magenta key.
    cx, cy = x - 4, y - 16
    if cx < 0 or cx > 40 or abs(cy) > 14 * (1 - cx / 40.0):
        return MAGENTA
    return (150, 150, 170) if abs(cy) <= 2 else (250, 250, 255) if cy < 0 else (210, 215, 235)


def ball(x, y):
    d = math.hypot(x - 11.5, y - 11.5)
    if d > 11.5:
        return MAGENTA
    light = max(0.0, 1 - math.hypot(x - 8, y - 8) / 14.0)
    return (int(200 + 55 * light), int(60 + 160 * light), int(30 + 150 * light))


def button(face, edge):
    def pixel(x, y):
        if x < 3 or y < 3 or x >= 137 or y >= 37:
            return edge
        shade = 1.0 - 0.4 * y / 40.0
        return tuple(int(c * shade) for c in face)
    return pixel


def popup(x, y):
    if x < 2 or y < 2 or x >= 178 or y >= 58:
        return (60, 60, 60)
    return (255, 255, 200)


def write_tone(path, freq, ms, rate=22050, volume=0.35):
    """One sine tone with short fades, so each sound of the disc is told apart by its pitch (the scripted
    tour reports which ones it heard)."""
    tone_wav.write_wav(path, tone_wav.tone_samples(freq, ms, rate, rate // 100, 32767, volume), rate)


def write_midi(path):
    """Format-0 MIDI file: a rising C major arpeggio, a quarter note each at 120 beats a minute."""
    track = bytearray((0x00, 0xC0, 0x00))  # piano
    for note in (60, 64, 67, 72):
        track += bytes((0x00, 0x90, note, 96, 0x83, 0x60, 0x80, note, 0))
    media_files.write_midi(path, track)


def write_cursor(path):
    """32x32 monochrome arrow-like cursor with its hot spot at the tip."""
    xor_rows, and_rows = [], []
    for y in range(31, -1, -1):  # bottom row first
        xor_bits, and_bits = 0, 0
        for x in range(32):
            inside = x <= y // 2 + 1 and y < 24
            border = inside and (x == 0 or x == y // 2 + 1 or y == 23)
            bit = 1 << (31 - x)
            if not inside:
                and_bits |= bit  # transparent
            elif not border:
                xor_bits |= bit  # white inside, black border
        xor_rows.append(xor_bits)
        and_rows.append(and_bits)
    media_files.write_mono_cursor(path, xor_rows, and_rows, (0, 0))


def main(disc):
    pictures = os.path.join(disc, "Pictures")
    for sub in ("Pictures", "Texts", "Sounds", "Cursors"):
        os.makedirs(os.path.join(disc, sub), exist_ok=True)
    p = lambda name: os.path.join(pictures, name)

    write_bmp(p("backdrop.bmp"), 400, 300, backdrop)
    for name, face, edge in (("btnnorm.bmp", (70, 110, 200), (20, 30, 80)),
                             ("btnhover.bmp", (110, 170, 255), (255, 255, 255)),
                             ("btnpress.bmp", (40, 60, 120), (255, 220, 0))):
        write_bmp(p(name), 140, 40, button(face, edge))
    write_bmp(p("popup.bmp"), 180, 60, popup)
    write_bmp(p("plane.bmp"), 48, 32, plane)
    write_bmp(p("ball.bmp"), 24, 24, ball)

    # Other formats: drawn as BMP, converted, the intermediate removed.
    for name, size, pixel, options in (("logo.png", (160, 80), logo, ()),
                                        ("photo.jpg", (120, 90), photo, ("-quality", "95")),
                                        ("badge.gif", (64, 64), badge, ()),
                                        ("tile.tif", (80, 80), tile, ("-compress", "none")),
                                        ("stamp.tga", (96, 64), stamp, ()),
                                        ("card.pcx", (100, 60), card, ())):
        tmp = p(name + ".tmp.bmp")
        write_bmp(tmp, size[0], size[1], pixel)
        convert(tmp, p(name), *options)
        os.remove(tmp)

    make_icon = os.path.join(HERE, "..", "scripts", "make_icon.py")
    subprocess.run([sys.executable, make_icon, p("disc.ico")], check=True)
    subprocess.run([sys.executable, make_icon, "--ani", p("spinner.ani")], check=True)

    with open(os.path.join(disc, "Texts", "welcome.txt"), "w", newline="\r\n") as f:
        f.write("Welcome to the demo disc.\nEvery line of this text comes from Texts\\welcome.txt.\n")
    with open(os.path.join(disc, "Texts", "readme.txt"), "w", newline="\r\n") as f:
        f.write("Demo disc\n\nThis document was opened by the Read me button of the first screen.\n")
    sounds = os.path.join(disc, "Sounds")
    # Each moment has its pitch: entry 440 / 770, hover 660, click 880, exit 550, a path's node 1320; the MP3 990.
    for name, freq, ms in (("welcome.wav", 440, 600), ("gradient.wav", 770, 500), ("hover.wav", 660, 120),
                           ("click.wav", 880, 150), ("goodbye.wav", 550, 400), ("chime.wav", 1320, 250)):
        write_tone(os.path.join(sounds, name), freq, ms)
    mp3_source = os.path.join(sounds, "shaped.tmp.wav")
    write_tone(mp3_source, 990, 600)
    subprocess.run(["lame", "--quiet", mp3_source, os.path.join(sounds, "shaped.mp3")], check=True)
    os.remove(mp3_source)
    write_midi(os.path.join(sounds, "tune.mid"))
    write_cursor(os.path.join(disc, "Cursors", "arrow.cur"))


if __name__ == "__main__":
    main(sys.argv[1])
