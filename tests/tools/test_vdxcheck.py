#!/usr/bin/env python3
"""vdxcheck: media resolved as the player resolves it, decoded pictures and cursors, broken references."""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

TOOLS = None


def tool(name):
    exe = os.path.join(TOOLS, name)
    return exe + ".exe" if os.path.exists(exe + ".exe") else exe


def run(name, *args):
    return subprocess.run([tool(name), *args], capture_output=True, timeout=120)


def chunk(ident, data):
    return ident + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def ani_file(ico_bytes, frames=1):
    """A RIFF "ACON" animated cursor whose frames are all the same icon."""
    anih = struct.pack("<9I", 36, frames, frames, 0, 0, 0, 0, 6, 1)
    fram = b"fram" + b"".join(chunk(b"icon", ico_bytes) for _ in range(frames))
    body = b"ACON" + chunk(b"anih", anih) + chunk(b"LIST", fram)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def obj(cls, oid, kind, **fields):
    o = {"class": cls, "m_nID": oid, "m_nKind": kind,
         "m_rcBounds": {"left": 10, "top": 10, "right": 60, "bottom": 40},
         "m_pPoints": {"m_nCapacity": 4, "m_nCount": 4, "m_pData": [0, 0, 50, 30]}}
    o.update(fields)
    return o


def project(screens):
    return {"m_nVersionMajor": 1, "m_nVersionMinor": 2, "m_dwSystems": 0x7F, "m_listScreens": screens}


class VdxCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vdxcheck_")
        # The disc's own spelling differs in case from the names stored in the project.
        for d in ("pictures/art", "SOUNDS", "texts", "Cursors"):
            os.makedirs(os.path.join(cls.tmp, d))
        pic = os.path.join(cls.tmp, "pictures")
        subprocess.run(["convert", "-size", "40x30", "xc:red", os.path.join(pic, "art", "logo.png")], check=True)
        subprocess.run(["convert", "-size", "20x10", "xc:blue", os.path.join(pic, "Face.BMP")], check=True)
        ico = os.path.join(cls.tmp, "frame.ico")
        subprocess.run(["convert", "-size", "32x32", "xc:green", ico], check=True)
        with open(ico, "rb") as f:
            cls.ico = f.read()
        cls.write("pictures/spin.ani", ani_file(cls.ico, 2))
        cls.write("pictures/broken.ani", b"RIFF\x04\0\0\0ACOX")
        cls.write("pictures/broken.jpg", b"\xff\xd8\xff\xe0 this is not a JPEG")
        cls.write("SOUNDS/click.wav", b"RIFF")
        cls.write("SOUNDS/theme.mid", b"MThd")
        cls.write("texts/about.txt", b"About")
        cls.write("Cursors/hand.cur", b"\0\0\2\0")
        cls.write("Cursors/busy.ani", ani_file(cls.ico))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def write(cls, rel, data):
        with open(os.path.join(cls.tmp, rel), "wb") as f:
            f.write(data)

    def pack(self, doc, name="disc.vdx"):
        src = os.path.join(self.tmp, name + ".json")
        out = os.path.join(self.tmp, name)
        with open(src, "w", encoding="utf-8") as f:
            json.dump(doc, f)
        r = run("vdxpack", src, "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return out

    def check(self, vdx, *extra):
        r = run("vdxcheck", *extra, vdx)
        return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")

    def test_sound_disc_passes_and_reports_sizes(self):
        start = {"m_strName": "Start", "m_strBackground": "ART\\Logo.png", "m_strEnterSound": "theme.MID",
                 "m_strCursor": "HAND.CUR", "m_listObjects": [
                     obj("CControlButton", 1, 3, m_strPicture="face.bmp", m_strClickSound="click.wav",
                         m_bTextFromFile=1, m_strText="About.TXT", m_nAction=2, m_nPopupID=2),
                     obj("CGraphicText", 2, 4, m_strText="not a file name"),
                     obj("CGraphicAniIcon", 3, 6, m_strAniFile="spin.ani", m_strAniSound="click.wav",
                         m_pPoints={"m_nCapacity": 4, "m_nCount": 4, "m_pData": [10, 10, 42, 42]}),
                     obj("CControlButton", 4, 3, m_nAction=10, m_nAnimationID=3),
                 ]}
        second = {"m_strName": "Second", "m_listObjects": [
            obj("CControlButton", 1, 3, m_nAction=6, m_strTarget="Start")]}
        code, out, err = self.check(self.pack(project([start, second])), "--json")
        self.assertEqual(code, 0, out + err)
        report = json.loads(out)
        self.assertEqual(report["findings"], [])
        media = {(m["screen"], m["object"], m["field"]): m for m in report["media"]}
        self.assertTrue(all(m["ok"] for m in report["media"]), report["media"])
        bg = media[(0, None, "m_strBackground")]
        self.assertEqual((bg["width"], bg["height"]), (40, 30))
        self.assertEqual(bg["name"], "ART\\Logo.png")
        # The path of the file found, in this system's form (letter case as stored on disk).
        self.assertEqual(bg["path"], os.path.join(self.tmp, "pictures", "art", "logo.png"))
        face = media[(0, 1, "m_strPicture")]
        self.assertEqual((face["width"], face["height"]), (20, 10))
        ani = media[(0, 3, "m_strAniFile")]
        self.assertEqual((ani["width"], ani["height"]), (32, 32))
        for key in [(0, None, "m_strEnterSound"), (0, None, "m_strCursor"), (0, 1, "m_strText"),
                    (0, 1, "m_strClickSound"), (0, 3, "m_strAniSound")]:
            self.assertIn(key, media)
        # A text that is not from a file is no media name.
        self.assertNotIn((0, 2, "m_strText"), media)

        code, out, _ = self.check(self.pack(project([start, second]), "ok.vdx"))
        self.assertEqual(code, 0)
        self.assertIn("0 problems", out)

    def test_broken_disc_names_every_fault(self):
        path_obj = obj("CGraphicSpline", 7, 5, m_pPoints={"m_nCapacity": 6, "m_nCount": 6,
                                                          "m_pData": [0, 0, 50, 50, 100, 0]},
                       m_pNodes=[{"m_nObjectID": 1, "m_strSound": "gone.wav"},
                                 {"m_nObjectID": 42},
                                 {"m_nObjectID": 43, "m_strSound": "also gone but never played.wav"}])
        start = {"m_strName": "Start", "m_strCursor": "busy.ani", "m_strExitSound": "nothing.wav",
                 "m_strBackground": "broken.jpg", "m_listObjects": [
                     obj("CGraphicImage", 1, 2, m_strPicture="missing.png"),
                     obj("CControlButton", 2, 3, m_strPicture2="spin.ani", m_nPopupID=99,
                         m_nAction=6, m_strTarget="start"),
                     obj("CGraphicAniIcon", 3, 6, m_strAniFile="broken.ani"),
                     obj("CControlButton", 4, 3, m_nAction=11, m_nAnimationID=77),
                     obj("CGraphicText", 5, 2, m_bTextFromFile=1, m_strText="D:\\docs\\readme.txt"),
                     path_obj,
                 ]}
        lonely = {"m_strName": "Lonely", "m_listObjects": []}
        code, out, err = self.check(self.pack(project([start, lonely]), "broken.vdx"), "--json")
        self.assertEqual(code, 1, out + err)
        findings = json.loads(out)["findings"]
        expected = [  # (screen, object, words of the problem)
            (0, None, 'm_strCursor "busy.ani" is not a cursor'),
            (0, None, 'm_strExitSound "nothing.wav" names no file'),
            (0, None, 'm_strBackground "broken.jpg" cannot be decoded'),
            (0, 1, 'm_strPicture "missing.png" names no file'),
            (0, 2, 'm_strPicture2 "spin.ani" is not a picture'),
            (0, 2, "m_nPopupID 99 names no object"),
            (0, 2, 'm_strTarget "start" names no screen'),  # names are compared with their case
            (0, 3, 'm_strAniFile "broken.ani" cannot be read as an animated cursor'),
            (0, 4, "m_nAnimationID 77 names no object"),
            (0, 5, 'm_strText "D:\\docs\\readme.txt"'),
            (0, 7, 'm_pNodes[0].m_strSound "gone.wav" names no file'),
            (0, 7, "m_pNodes[1].m_nObjectID 42 names no object"),
            (1, None, "no action leads to this screen"),
        ]
        for screen, oid, words in expected:
            self.assertTrue(any(f["screen"] == screen and f["object"] == oid and words in f["problem"]
                                for f in findings), f"{words!r} not in {json.dumps(findings, indent=1)}")
        # The last node starts no segment: its object and sound are never used.
        self.assertFalse(any("m_pNodes[2]" in f["problem"] for f in findings), findings)
        self.assertEqual(len(findings), len(expected), json.dumps(findings, indent=1))

        code, out, _ = self.check(self.pack(project([start, lonely]), "broken2.vdx"))
        self.assertEqual(code, 1)
        self.assertIn('screen 1 "Lonely": no action leads to this screen', out)
        self.assertIn(f"{len(expected)} problems", out)

    def test_reachability_follows_the_actions_that_can_run(self):
        def screen(name, *objects):
            return {"m_strName": name, "m_listObjects": list(objects)}
        doc = project([
            screen("A", obj("CGraphicSpline", 1, 5, m_nAction=2)),              # a path's action runs at its end
            screen("B", obj("CControlButton", 1, 3, m_nAction=6, m_strTarget="D")),
            screen("C", obj("CControlButton", 1, 3, m_nAction=1)),              # only C itself leads back to B
            screen("D", obj("CGraphicRectangle", 1, 2, m_nAction=1)),           # a plain shape's action never runs
        ])
        code, out, _ = self.check(self.pack(doc, "reach.vdx"), "--json")
        self.assertEqual(code, 1)
        findings = json.loads(out)["findings"]
        self.assertEqual([(f["screen"], f["problem"]) for f in findings], [(2, "no action leads to this screen")])

    def test_refused_and_unreadable_files_exit_2(self):
        bad = os.path.join(self.tmp, "bad.vdx")
        with open(bad, "wb") as f:
            f.write(b"\x0fVELDRANOSTRIMAY" + b"\0" * 12)
        for args in [(bad,), ("--json", bad), (os.path.join(self.tmp, "none.vdx"),), (), ("-x", bad)]:
            r = run("vdxcheck", *args)
            self.assertEqual(r.returncode, 2, args)
            self.assertEqual(r.stdout, b"", args)
            self.assertNotEqual(r.stderr, b"", args)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    args, rest = parser.parse_known_args()
    TOOLS = args.tools
    unittest.main(argv=[sys.argv[0]] + rest)
