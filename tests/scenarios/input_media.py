#!/usr/bin/env python3
"""The media every input-driven scenario disc gets: tone sounds (Sounds/tNNN.wav, one per tone of tones.py,
400 ms; tNNN_long.wav, 1.5 s), the 880 Hz tone as MP3 (made with lame), a MIDI file, button pictures in one
plain colour per state and a cursor.

usage: input_media.py DISC_FOLDER"""
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import media_files  # noqa: E402
import tones  # noqa: E402

# Button pictures: the state is told by the colour (normal, highlighted, pressed), and the pop-up's.
STATE_COLOURS = {"normal.bmp": (0, 0, 200), "hover.bmp": (0, 200, 0), "pressed.bmp": (200, 0, 0),
                 "popup.bmp": (250, 250, 0)}


def solid_bmp(path, w, h, colour):
    stride = (w * 3 + 3) & ~3
    row = bytes((colour[2], colour[1], colour[0])) * w + bytes(stride - w * 3)
    data = row * h
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 54) + header + data)


def midi_file(path):
    """Format 0, one track: middle C for half a second."""
    media_files.write_midi(path, (0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0))


def cursor_file(path):
    """32x32 monochrome cursor, a filled square, hot spot at its centre."""
    xor_rows = [0x00FFFF00 if 8 <= y < 24 else 0 for y in range(32)]
    and_rows = [0xFF0000FF if 8 <= y < 24 else 0xFFFFFFFF for y in range(32)]
    media_files.write_mono_cursor(path, xor_rows, and_rows, (16, 16))


def main(disc):
    for sub in ("Pictures", "Sounds", "Cursors", "Texts"):
        os.makedirs(os.path.join(disc, sub), exist_ok=True)
    sounds = os.path.join(disc, "Sounds")
    for freq in tones.TONES:
        tones.write_wav(os.path.join(sounds, f"t{freq}.wav"), freq, 400)
        tones.write_wav(os.path.join(sounds, f"t{freq}_long.wav"), freq, 1500)
    if shutil.which("lame"):
        subprocess.run(["lame", "--quiet", os.path.join(sounds, "t880.wav"), os.path.join(sounds, "t880.mp3")],
                       check=True)
    midi_file(os.path.join(sounds, "tune.mid"))
    for name, colour in STATE_COLOURS.items():
        solid_bmp(os.path.join(disc, "Pictures", name), 100, 40, colour)
    cursor_file(os.path.join(disc, "Cursors", "square.cur"))
    with open(os.path.join(disc, "Texts", "doc.mkd"), "w") as f:
        f.write("a document of the test type\n")


if __name__ == "__main__":
    main(sys.argv[1])
