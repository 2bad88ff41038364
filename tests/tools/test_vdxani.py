#!/usr/bin/env python3
"""vdxani: an animated cursor from PNG and BMP frames that vdxcheck (the player's reader) reads back; frames
it refuses with a clear message and no file left behind. The file's content is checked against the player's
parser in the core tests (test_ani_build.cpp)."""
import json
import os
import shutil
import struct
import tempfile
import unittest
import zlib

import tool_support
from tool_support import run


def png(w, h, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(rgba) * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp(w, h, rgb):
    stride = (w * 3 + 3) & ~3
    data = (bytes(reversed(rgb)) * w + bytes(stride - 3 * w)) * h
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) + header + data


class VdxAni(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vdxani_")
        os.makedirs(os.path.join(self.tmp, "Pictures"))
        self.write("a.png", png(32, 32, (255, 0, 0, 255)))
        self.write("b.png", png(32, 32, (0, 0, 255, 0)))
        self.write("c.bmp", bmp(32, 32, (0, 255, 0)))
        self.write("small.png", png(16, 32, (0, 0, 0, 255)))
        self.write("huge.bmp", bmp(300, 8, (0, 0, 0)))
        self.write("broken.png", b"\x89PNG\r\n\x1a\nnot really")
        self.write("photo.jpg", b"\xff\xd8\xff")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def write(self, name, data):
        with open(os.path.join(self.tmp, name), "wb") as f:
            f.write(data)

    def p(self, name):
        return os.path.join(self.tmp, name)

    def test_frames_make_a_file_the_players_reader_accepts(self):
        out = self.p("Pictures/spin.ani")
        r = run("vdxani", self.p("a.png"), self.p("b.png"), self.p("c.bmp"), "-o", out, "--rate", "12",
                "--hotspot", "5,7")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn(b"3 frames of 32 x 32", r.stdout)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(data[:4] + data[8:12], b"RIFFACON")
        # The anih chunk: three frames and steps, 12 sixtieths, icon frames.
        anih = data.index(b"anih")
        self.assertEqual(struct.unpack("<9I", data[anih + 8:anih + 44]), (36, 3, 3, 32, 32, 32, 1, 12, 1))
        # The hotspot of every frame, in its cursor directory.
        frames = [i for i in range(len(data)) if data[i:i + 4] == b"icon"]
        self.assertEqual(len(frames), 3)
        for i in frames:
            self.assertEqual(struct.unpack("<HHHBBBBHH", data[i + 8:i + 22]), (0, 2, 1, 32, 32, 0, 0, 5, 7))

        project = {"m_listScreens": [{"m_strName": "S", "m_listObjects": [
            {"class": "CGraphicAniIcon", "m_nID": 1, "m_nKind": 6, "m_strAniFile": "spin.ani",
             "m_pPoints": {"m_pData": [10, 10, 42, 42]}}]}]}
        with open(self.p("p.json"), "w") as f:
            json.dump(project, f)
        self.assertEqual(run("vdxpack", self.p("p.json"), "-o", self.p("p.vdx")).returncode, 0)
        r = run("vdxcheck", "--json", self.p("p.vdx"))
        self.assertEqual(r.returncode, 0, r.stdout.decode() + r.stderr.decode())
        media = json.loads(r.stdout)["media"]
        self.assertEqual([(m["field"], m["ok"], m["width"], m["height"]) for m in media],
                         [("m_strAniFile", True, 32, 32)])

    def test_refusals_say_why_and_leave_no_file(self):
        cases = [
            (["-o", "{out}"], 2, "no frames given"),
            (["{a.png}", "{small.png}", "-o", "{out}"], 1, "small.png is 16 x 32, but"),
            (["{huge.bmp}", "-o", "{out}"], 1, "at most 256 x 256"),
            (["{a.png}", "-o", "{out}", "--hotspot", "32,0"], 1, "lies outside the 32 x 32 frames"),
            (["{a.png}", "-o", "{out}", "--hotspot", "3"], 2, "--hotspot takes X,Y"),
            (["{a.png}", "-o", "{out}", "--rate", "0"], 2, "--rate takes a whole number"),
            (["{photo.jpg}", "-o", "{out}"], 1, "must be a PNG or a BMP"),
            (["{broken.png}", "-o", "{out}"], 1, "broken.png: PNG"),
            (["{gone.png}", "-o", "{out}"], 1, "cannot read"),
            (["{a.png}"], 2, "usage:"),
        ]
        out = self.p("out.ani")
        for args, code, says in cases:
            args = [out if a == "{out}" else self.p(a[1:-1]) if a.startswith("{") else a for a in args]
            r = run("vdxani", *args)
            self.assertEqual(r.returncode, code, f"{args}: {r.stderr.decode()}")
            self.assertIn(says, r.stderr.decode(), args)
            self.assertFalse(os.path.exists(out), args)
            self.assertFalse(os.path.exists(out + ".tmp"), args)


if __name__ == "__main__":
    tool_support.main()
