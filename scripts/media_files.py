"""Small media files written from their bytes, for the demo disc's media (demo/make_media.py) and the test discs'
(tests/scenarios/input_media.py): a one-track MIDI file and a 32x32 monochrome cursor."""
import struct


def write_midi(path, events):
    """A format-0 MIDI file at 480 ticks a quarter note: one track of `events` (delta times and events, as bytes),
    the end-of-track event added."""
    track = bytes(events) + bytes((0x00, 0xFF, 0x2F, 0x00))
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)


def write_mono_cursor(path, xor_rows, and_rows, hot_spot):
    """A 32x32 monochrome cursor file. `xor_rows` and `and_rows`: 32 row masks each, the bottom row first, bit 31
    the leftmost pixel (AND 1 and XOR 0 transparent, AND 0 and XOR 1 white, both 0 black); `hot_spot`: (x, y)."""
    size = 32
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 0, 2)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = (header + palette + b"".join(struct.pack(">I", r) for r in xor_rows)
             + b"".join(struct.pack(">I", r) for r in and_rows))
    entry = struct.pack("<BBBBHHII", size, size, 2, 0, hot_spot[0], hot_spot[1], len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 2, 1) + entry + image)
