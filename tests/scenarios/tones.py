#!/usr/bin/env python3
"""Test sounds with a tone of their own, and the detector that tells from a recording which tones played in
which order.

Every test sound is a sine tone at one frequency (440 Hz entry, 660 Hz hover, 880 Hz click, ...). The
recording is the raw stream of signed 16-bit little-endian mono samples that the test's ALSA configuration
writes (every sound converted to RATE by the configuration, so one sample format covers all of them).
Detection cuts the stream into short blocks, measures the power of each candidate frequency in the block
(Goertzel), and keeps the strongest one when it clearly stands above the others and above silence."""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import tone_wav  # noqa: E402

RATE = 22050
BLOCK = 441            # 20 ms at RATE
TONES = (440, 550, 660, 770, 880, 990, 1100, 1320)


def samples_of_tone(freq, ms, rate=RATE, amplitude=12000):
    return tone_wav.tone_samples(freq, ms, rate, max(1, rate // 200), amplitude)


def write_wav(path, freq, ms, rate=RATE):
    """A 16-bit mono WAV holding one tone."""
    tone_wav.write_wav(path, samples_of_tone(freq, ms, rate), rate)


def write_wav_samples(path, samples, rate=RATE):
    tone_wav.write_wav(path, samples, rate)


def read_raw(path):
    with open(path, "rb") as f:
        data = f.read()
    data = data[:len(data) - len(data) % 2]
    return struct.unpack(f"<{len(data) // 2}h", data)


def goertzel_power(block, freq, rate=RATE):
    k = 2.0 * math.cos(2.0 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for x in block:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


def block_tones(samples, rate=RATE, tones=TONES, block=BLOCK):
    """The tone of each block, or None for silence or a block with no clear winner."""
    out = []
    for start in range(0, len(samples) - block + 1, block):
        chunk = samples[start:start + block]
        energy = sum(x * x for x in chunk)
        if energy < block * 200 * 200:        # quieter than about -44 dB full scale: silence
            out.append(None)
            continue
        powers = sorted(((goertzel_power(chunk, f, rate), f) for f in tones), reverse=True)
        best, second = powers[0], powers[1]
        out.append(best[1] if best[0] > 8 * second[0] else None)
    return out


def detect(samples, rate=RATE, tones=TONES, min_blocks=3):
    """Runs of the same tone, in order, as (frequency, milliseconds). A run shorter than min_blocks (a cut
    made at a block edge) is dropped; a tone that comes back after other tones or silence is a new run."""
    runs = []
    for tone in block_tones(samples, rate, tones):
        if runs and runs[-1][0] == tone:
            runs[-1][1] += 1
        else:
            runs.append([tone, 1])
    ms = BLOCK * 1000 // rate
    merged = []
    for tone, n in runs:
        if tone is None or n < min_blocks:
            continue
        if merged and merged[-1][0] == tone:
            merged[-1][1] += n * ms
        else:
            merged.append([tone, n * ms])
    return [(t, d) for t, d in merged]


def heard(path_or_samples, **kw):
    """The frequencies heard, in order (a frequency repeats when another sound came between)."""
    samples = read_raw(path_or_samples) if isinstance(path_or_samples, str) else path_or_samples
    return [t for t, _ in detect(samples, **kw)]


if __name__ == "__main__":
    for t, d in detect(read_raw(sys.argv[1])):
        print(f"{t} Hz  {d} ms")
