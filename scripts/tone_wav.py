"""Sine tones as 16-bit mono WAV files, for the demo disc's sounds and the test discs' (each sound told apart
by its pitch). Plain arithmetic in a fixed order, so the same file comes out on every run."""
import math
import struct
import wave


def tone_samples(freq, ms, rate, fade, full_scale, level=1.0):
    """`rate * ms / 1000` samples of a sine at `freq`, `full_scale * level` at its peak, faded in and out over
    `fade` samples: no click at either end that would spread power over every frequency."""
    n = rate * ms // 1000
    out = []
    for i in range(n):
        gain = level * min(1.0, i / fade, (n - 1 - i) / fade)
        out.append(int(full_scale * gain * math.sin(2 * math.pi * freq * i / rate)))
    return out


def write_wav(path, samples, rate):
    """A 16-bit mono WAV of the samples."""
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack(f"<{len(samples)}h", *samples))
