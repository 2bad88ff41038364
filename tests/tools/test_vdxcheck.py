#!/usr/bin/env python3
"""vdxcheck: media and action targets resolved as the player resolves them, decoded pictures and cursors, broken
references, the slips a publisher makes, each finding's line as printed."""
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import tool_support
from tool_support import run


def chunk(ident, data):
    return ident + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def ani_file(ico_bytes, frames=1):
    """A RIFF "ACON" animated cursor whose frames are all the same icon."""
    anih = struct.pack("<9I", 36, frames, frames, 0, 0, 0, 0, 6, 1)
    fram = b"fram" + b"".join(chunk(b"icon", ico_bytes) for _ in range(frames))
    body = b"ACON" + chunk(b"anih", anih) + chunk(b"LIST", fram)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def palette_tiff():
    """A 4 by 2 palette TIFF of 8 bits, PackBits, whose colour map (768 SHORTs) comes last in the file."""
    strip = bytes([7, 0, 1, 2, 3, 3, 2, 1, 0])  # one literal run of eight indices
    ifd_at = 8 + len(strip) + 1  # a word boundary
    tags = [(256, 3, 1, 4), (257, 3, 1, 2), (258, 3, 1, 8), (259, 3, 1, 32773), (262, 3, 1, 3),
            (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, 2), (279, 4, 1, len(strip))]
    map_at = ifd_at + 2 + 12 * (len(tags) + 1) + 4
    tags.append((320, 3, 768, map_at))
    ifd = struct.pack("<H", len(tags)) + b"".join(
        struct.pack("<HHI", t, ty, n) + (struct.pack("<HH", v, 0) if ty == 3 and n == 1 else struct.pack("<I", v))
        for t, ty, n, v in tags) + struct.pack("<I", 0)
    colour_map = struct.pack("<768H", *([0xFFFF, 0, 0, 0xFFFF] + [0] * 252 + [0, 0xFFFF, 0, 0xFFFF] + [0] * 252 +
                                        [0, 0, 0xFFFF, 0xFFFF] + [0] * 252))
    return b"II*\0" + struct.pack("<I", ifd_at) + strip + b"\0" + ifd + colour_map, map_at


def program(machine=0x14C, pe32_plus=False, subsystem=(3, 10), header=b"PE\0\0", cut=None):
    """The headers of a Windows program: a DOS header pointing at 0x40, the PE file header with its machine, and
    an optional header with its magic and subsystem version (3.10 by default: every Windows from NT 3.51 and 95
    starts it), cut after `cut` bytes when given."""
    data = bytearray(0x40 + 4 + 20 + 0xF0)
    data[0:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x40)
    data[0x40:0x40 + len(header)] = header
    struct.pack_into("<H", data, 0x44, machine)
    struct.pack_into("<H", data, 0x58, 0x20B if pe32_plus else 0x10B)
    struct.pack_into("<HH", data, 0x58 + 48, *subsystem)
    return bytes(data[:cut])


def obj(cls, oid, kind, **fields):
    o = {"class": cls, "m_nID": oid, "m_nKind": kind,
         "m_rcBounds": {"left": 10, "top": 10, "right": 60, "bottom": 40},
         "m_pPoints": {"m_nCapacity": 4, "m_nCount": 4, "m_pData": [0, 0, 50, 30]}}
    o.update(fields)
    return o


def project(screens, **header):
    return {"m_nVersionMajor": 1, "m_nVersionMinor": 2, "m_dwSystems": 0x7F, "m_listScreens": screens, **header}


def place(entry):
    """(screen index, object index) of a media entry or finding of the JSON report; None for the project."""
    return (entry["screen"]["index"] if entry["screen"] else None,
            entry["object"]["index"] if entry["object"] else None)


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
        tiff, map_at = palette_tiff()
        cls.write("pictures/whole.tif", tiff)
        cls.write("pictures/cut.tif", tiff[:map_at + 100])  # the pixels whole, the colour map cut
        cls.write("SOUNDS/click.wav", b"RIFF")
        cls.write("SOUNDS/theme.mid", b"MThd")
        cls.write("texts/about.txt", b"About")
        cls.write("Cursors/hand.cur", b"\0\0\2\0")
        cls.write("Cursors/busy.ani", ani_file(cls.ico))
        # What actions start from the disc, and names a publisher may misspell.
        for d in ("SETUP", "docs"):
            os.makedirs(os.path.join(cls.tmp, d))
        cls.write("setup.exe", program())
        cls.write("SETUP/Setup.EXE", program())
        # Programs some Windows cannot start.
        cls.write("setup64.exe", program(machine=0x8664, pe32_plus=True, subsystem=(5, 2)))
        cls.write("setup2k.exe", program(subsystem=(5, 0)))
        cls.write("win16.exe", program(header=b"NE"))
        cls.write("dos.exe", b"MZ" + bytes(100))
        cls.write("arm.exe", program(machine=0xAA64, pe32_plus=True))
        cls.write("cut.exe", program(cut=0x40 + 30))
        cls.write("notes.exe", b"not a program")
        # Texts in the encodings editors write.
        cls.write("texts/musee.txt", b"Salle 1\r\nLe Rh\xc3\xb4ne \xc3\xa0 Lyon, l\xe2\x80\x99Antiquit\xc3\xa9\r\n")
        cls.write("texts/marked.txt", b"\xef\xbb\xbfLe Rh\xc3\xb4ne")
        cls.write("texts/ansi.txt", b"Le Rh\xf4ne \xe0 Lyon")
        cls.write("docs/guide.epub", b"PK")
        cls.write("docs/manual.PDF", b"%PDF")
        cls.write("pictures/btn_over.png", b"not looked into")
        cls.write("pictures/apps.ico", cls.ico)
        cls.write("pictures/bad.ico", b"\0\0\1\0\5\0")
        # See-through parts, and an alpha channel that is opaque everywhere.
        for name, colour in (("glass.png", "rgba(255,0,0,0.5)"), ("glass.tif", "rgba(0,0,255,0.5)"),
                             ("opaque32.png", "red")):
            subprocess.run(["convert", "-size", "20x10", f"xc:{colour}",
                            ("PNG32:" if name.endswith(".png") else "") + os.path.join(pic, name)], check=True)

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
                     obj("CGraphicImage", 5, 2, m_strPicture="whole.tif"),
                 ]}
        second = {"m_strName": "Second", "m_listObjects": [
            obj("CControlButton", 1, 3, m_nAction=6, m_strTarget="Start")]}
        code, out, err = self.check(self.pack(project([start, second])), "--json")
        self.assertEqual(code, 0, out + err)
        report = json.loads(out)
        self.assertEqual(report["findings"], [])
        media = {(*place(m), m["field"]): m for m in report["media"]}
        self.assertTrue(all(m["ok"] for m in report["media"]), report["media"])
        bg = media[(0, None, "m_strBackground")]
        self.assertEqual((bg["width"], bg["height"]), (40, 30))
        self.assertEqual(bg["name"], "ART\\Logo.png")
        # The path of the file found, in this system's form (letter case as stored on disk).
        self.assertEqual(bg["path"], os.path.join(self.tmp, "pictures", "art", "logo.png"))
        face = media[(0, 0, "m_strPicture")]
        self.assertEqual((face["width"], face["height"]), (20, 10))
        tif = media[(0, 4, "m_strPicture")]
        self.assertEqual((tif["width"], tif["height"]), (4, 2))
        ani = media[(0, 2, "m_strAniFile")]
        self.assertEqual((ani["width"], ani["height"]), (32, 32))
        for key in [(0, None, "m_strEnterSound"), (0, None, "m_strCursor"), (0, 0, "m_strText"),
                    (0, 0, "m_strClickSound"), (0, 2, "m_strAniSound")]:
            self.assertIn(key, media)
        # A text that is not from a file is no media name.
        self.assertNotIn((0, 1, "m_strText"), media)
        # Objects are named by what a reader recognises them by.
        self.assertEqual(media[(0, 0, "m_strPicture")]["object"],
                         {"index": 0, "class": "CControlButton", "kind": 3, "label": "About.TXT", "id": 1})

        code, out, _ = self.check(self.pack(project([start, second]), "ok.vdx"))
        self.assertEqual(code, 0)
        self.assertIn("0 errors, 0 warnings", out)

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
                     obj("CGraphicImage", 6, 2, m_strPicture="cut.tif"),
                     path_obj,
                 ]}
        lonely = {"m_strName": "Lonely", "m_listObjects": []}
        code, out, err = self.check(self.pack(project([start, lonely]), "broken.vdx"), "--json")
        self.assertEqual(code, 1, out + err)
        findings = json.loads(out)["findings"]
        expected = [  # (screen, object index, words of the problem)
            (0, None, 'm_strCursor "busy.ani" is not a cursor'),
            (0, None, 'm_strExitSound "nothing.wav" names no file'),
            (0, None, 'm_strBackground "broken.jpg" cannot be decoded'),
            (0, 0, 'm_strPicture "missing.png" names no file'),
            (0, 1, 'm_strPicture2 "spin.ani" is not a picture'),
            (0, 1, "m_nPopupID 99 names no object"),
            (0, 1, 'm_strTarget "start" names no screen'),  # names are compared with their case
            (0, 2, 'm_strAniFile "broken.ani" cannot be read as an animated cursor'),
            (0, 3, "m_nAnimationID 77 names no object"),
            (0, 4, 'm_strText "D:\\docs\\readme.txt"'),
            (0, 5, 'm_strPicture "cut.tif" cannot be decoded: TIFF colour map'),
            (0, 6, 'm_pNodes[0].m_strSound "gone.wav" names no file'),
            (0, 6, "m_pNodes[1].m_nObjectID 42 names no object"),
            (1, None, "no action leads to this screen"),
        ]
        for screen, index, words in expected:
            self.assertTrue(any(place(f) == (screen, index) and words in f["problem"] and f["severity"] == "error"
                                for f in findings), f"{words!r} not in {json.dumps(findings, indent=1)}")
        # The last node starts no segment: its object and sound are never used.
        self.assertFalse(any("m_pNodes[2]" in f["problem"] for f in findings), findings)
        self.assertEqual(len(findings), len(expected), json.dumps(findings, indent=1))

        code, out, _ = self.check(self.pack(project([start, lonely]), "broken2.vdx"))
        self.assertEqual(code, 1)
        self.assertIn('screen 1 "Lonely": no action leads to this screen', out)
        self.assertIn(f"{len(expected)} errors, 0 warnings", out)

    def test_each_slip_is_one_line_naming_screen_and_object(self):
        def button(text, action, **fields):
            return obj("CControlButton", -1, 3, m_strText=text, m_nAction=action, **fields)
        run_ = 'error: screen 0 "Start", object 0 (CControlButton, button, "Run"): '
        cases = [  # (what, objects of screen "Start" or whole screens, header, exit code, lines)
            ("program misspelled", [button("Run", 3, m_strTarget="setpu.exe")], {}, 1,
             [run_ + 'm_strTarget "setpu.exe" (a program to run) names no file (looked for setpu.exe beside the '
                     'player); did you mean setup.exe?']),
            ("program with its arguments in the target", [button("Run", 3, m_strTarget="setup.exe /silent")], {}, 1,
             [run_ + 'm_strTarget "setup.exe /silent" (a program to run) names no file (looked for setup.exe /silent'
                     ' beside the player; the whole target is the file name: put "/silent" in m_strParameters)']),
            ("program in a folder, other letter case", [button("Run", 3, m_strTarget="setup\\setup.exe")], {}, 0, []),
            ("program without extension", [button("Run", 3, m_strTarget="setup")], {}, 0, []),
            ("program on another drive", [button("Run", 3, m_strTarget="C:\\Tools\\app.exe")], {}, 0,
             [run_.replace("error", "warning") + 'm_strTarget "C:\\Tools\\app.exe" (a program to run) names a '
                                                 'file on drive C:, which cannot be checked here']),
            ("program not named", [button("Run", 3)], {}, 1,
             [run_ + "m_strTarget is empty: m_nAction 3 runs a program it names"]),
            ("document misspelled", [button("Run", 5, m_strTarget="Docs\\manul.pdf")], {}, 1,
             [run_ + 'm_strTarget "Docs\\manul.pdf" (a document to open) names no file (looked for '
                     'Docs\\manul.pdf); did you mean Docs\\manual.PDF?']),
            ("document with parameters, a folder, a web address, an e-mail address, an e-book",
             [button("Run", 8, m_strTarget="docs\\MANUAL.pdf", m_strParameters="page 2"),
              button("Run", 5, m_strTarget="Docs"), button("Run", 9, m_strTarget="http://example.com/"),
              button("Run", 5, m_strTarget="mailto:info@example.com"), button("Run", 5, m_strTarget="docs\\guide.epub")],
             {}, 0,
             [run_.replace("error", "info") + 'm_strTarget "docs\\MANUAL.pdf" (a document to open) is a PDF document: '
              'Windows has no program of its own for it, so on a PC without a PDF reader the click does nothing (and '
              'the player says nothing)',
              run_.replace("error", "info").replace("object 0", "object 2") + 'm_strTarget "http://example.com/" (a '
              'document to open) is an address: the visitor\'s web browser opens it, on a PC that has one and, for a '
              'web address, only while it is online',
              run_.replace("error", "info").replace("object 0", "object 3") + 'm_strTarget '
              '"mailto:info@example.com" (a document to open) is an address: the visitor\'s e-mail program opens it, '
              'on a PC that has one',
              run_.replace("error", "info").replace("object 0", "object 4") + 'm_strTarget "docs\\guide.epub" (a '
              'document to open) is an e-book: Windows has no program of its own for it, so on a PC without an '
              'e-book reader the click does nothing (and the player says nothing)']),
            ("an address as a program", [button("Run", 3, m_strTarget="http://example.com/")], {}, 0,
             [run_.replace("error", "warning") + 'm_strTarget "http://example.com/" is an address, which m_nAction 3 '
                                                 'cannot open: it starts programs only; m_nAction 5 opens an address']),
            ("programs some Windows cannot start",
             [button("Run", 3, m_strTarget=name) for name in
              ("setup64.exe", "setup2k.exe", "win16.exe", "dos.exe", "arm.exe", "cut.exe", "notes.exe", "setup.exe")],
             {"m_dwSystems": 0x51}, 0,
             [run_.replace("error", "warning").replace("object 0", f"object {i}") + f'm_strTarget "{name}" (a program '
              f'to run) {words}' for i, (name, words) in enumerate([
                  ("setup64.exe", "is a 64-bit program: no 32-bit Windows starts it, and the disc allows Windows 95, "
                                  "Windows NT 4.0 and Windows XP (m_dwSystems)"),
                  ("setup2k.exe", "needs Windows 5.0 or later (subsystem version 5.0 in its header): Windows 95 and "
                                  "Windows NT 4.0, which the disc allows (m_dwSystems), refuse to start it"),
                  ("win16.exe", "is a 16-bit Windows program: no 64-bit Windows starts it, and the player runs on "
                                "those"),
                  ("dos.exe", "is an MS-DOS program: no 64-bit Windows starts it, and the player runs on those"),
                  ("arm.exe", "is a program for another processor (machine 0xAA64): Windows on a PC does not start "
                              "it"),
                  ("cut.exe", "has a program header that is cut short or damaged: Windows does not start it"),
                  ("notes.exe", "is no program (it has no program header): Windows does not start it")])]),
            ("a program for Windows 2000 on a disc for 2000 and XP",
             [button("Run", 3, m_strTarget="setup2k.exe")], {"m_dwSystems": 0x60}, 0, []),
            ("text saved as UTF-8 without its mark",
             [obj("CGraphicText", -1, 2, m_bTextFromFile=1, m_strText="musee.txt")], {}, 0,
             ['warning: screen 0 "Start", object 0 (CGraphicText, drawn, "musee.txt"): m_strText "musee.txt" '
              '(Texts\\musee.txt) is UTF-8 without the mark that says so: the player reads it in the system\'s code '
              'page, so line 2 "Le Rh\u00f4ne \u00e0 Lyon, l\u2019Antiquit\u00e9" shows as '
              '"Le Rh\u00c3\u00b4ne \u00c3\u00a0 Lyon, l\u00e2\u20ac\u2122Antiquit\u00c3\u00a9"; save it as UTF-8 '
              'with BOM (the mark), or in Windows-1252 (ANSI)']),
            ("texts with the mark, in Windows-1252, in ASCII",
             [obj("CGraphicText", -1, 2, m_bTextFromFile=1, m_strText=name)
              for name in ("marked.txt", "ansi.txt", "about.txt")], {}, 0, []),
            ("drawn curves with too few nodes",
             [obj("CGraphicSpline", -1, 2, m_pPoints={"m_nCapacity": 6, "m_nCount": 6, "m_pData": [0, 0, 50, 50, 100, 0]}),
              obj("CGraphicSpline", -1, 4, m_pPoints={"m_nCapacity": 8, "m_nCount": 8,
                                                      "m_pData": [0, 0, 50, 50, 100, 0, 150, 50]},
                  m_pNodes=[{}, {}, {}]),
              obj("CGraphicSpline", -1, 2, m_pPoints={"m_nCapacity": 4, "m_nCount": 4, "m_pData": [0, 0, 50, 50]}),
              obj("CGraphicSpline", -1, 2, m_pPoints={"m_nCapacity": 6, "m_nCount": 6, "m_pData": [0, 0, 50, 50, 100, 0]},
                  m_pNodes=[{}, {}, {}])], {}, 0,
             ['warning: screen 0 "Start", object 0 (CGraphicSpline, drawn): the curve draws nothing: it is drawn '
              'through the points that have a node, and it has 0 nodes (m_pNodes) for 3 points; give every point a '
              'node',
              'warning: screen 0 "Start", object 1 (CGraphicSpline, pop-up): the curve stops at point 2: it is drawn '
              'through the points that have a node, and it has 3 nodes (m_pNodes) for 4 points; give every point a '
              'node']),
            ("window icon missing", [], {"m_strIconFile": "app.ico"}, 1,
             ['error: project: m_strIconFile "app.ico" names no file (looked for Pictures\\app.ico); did you mean '
              'apps.ico?']),
            ("window icon that is none", [], {"m_strIconFile": "BAD.ICO"}, 1,
             ['error: project: m_strIconFile "BAD.ICO" holds no icon: icon directory is cut short']),
            ("media misspelled", [obj("CGraphicImage", -1, 2, m_strPicture="btn_ovr.png")], {}, 1,
             ['error: screen 0 "Start", object 0 (CGraphicImage, drawn, "btn_ovr.png"): m_strPicture "btn_ovr.png"'
              ' names no file (looked for Pictures\\btn_ovr.png); did you mean btn_over.png?']),
            ("far from every name", [obj("CGraphicImage", -1, 2, m_strPicture="zzz.png")], {}, 1,
             ['error: screen 0 "Start", object 0 (CGraphicImage, drawn, "zzz.png"): m_strPicture "zzz.png" names no'
              ' file (looked for Pictures\\zzz.png)']),
            ("action code outside the table", [button("Odd", 12)], {}, 0,
             ['warning: screen 0 "Start", object 0 (CControlButton, button, "Odd"): m_nAction 12 is no action '
              '(1 to 11): the player does nothing']),
            ("button without action", [obj("CGraphicText", 5, 2, m_strText="Title\r\nline two"), button("", 0)],
             {}, 0, ['warning: screen 0 "Start", object 1 (CControlButton, button): the button has no action '
                     '(m_nAction 0)']),
            ("same id twice, not looked up",
             [obj("CGraphicRectangle", 7, 2), obj("CGraphicImage", 7, 2, m_strPicture="face.bmp")], {}, 0,
             ['warning: screen 0 "Start", object 1 (CGraphicImage, drawn, "face.bmp", id 7): m_nID 7 is also the '
              'id of object 0: only the first is found by its id']),
            ("same id twice, a pop-up names it",
             [obj("CGraphicRectangle", 7, 4), obj("CGraphicText", 7, 4, m_strText="Help"),
              button("Help", 7, m_nPopupID=7)], {}, 1,
             ['error: screen 0 "Start", object 1 (CGraphicText, pop-up, "Help", id 7): m_nID 7 is also the id of '
              'object 0, and the pop-up, animation or path node that names it reaches only that one']),
            ("every bad node of a path",
             [obj("CGraphicSpline", 3, 5, m_pNodes=[{"m_nObjectID": 41}, {"m_nObjectID": 3}, {"m_nObjectID": 42},
                                                    {"m_nObjectID": 43}, {"m_nObjectID": 44}])], {}, 1,
             [f'error: screen 0 "Start", object 0 (CGraphicSpline, motion path, id 3): m_pNodes[{n}].m_nObjectID '
              f'{i} names no object on this screen' for n, i in ((0, 41), (2, 42), (3, 43))]),
            ("go-to target in another letter case", [button("Run", 6, m_strTarget="start")], {}, 1,
             [run_ + 'm_strTarget "start" names no screen; did you mean "Start"? (the player compares screen names '
                     'exactly, letter case included)']),
            ("go-to target misspelled", [button("Run", 6, m_strTarget="Stat")], {}, 1,
             [run_ + 'm_strTarget "Stat" names no screen; did you mean "Start"?']),
            ("path whose later nodes carry nothing",
             [obj("CGraphicImage", 4, 2, m_strPicture="face.bmp"),
              obj("CGraphicSpline", 3, 5, m_pNodes=[{"m_nObjectID": 4}, {}, {}, {"m_nObjectID": -1}])], {}, 0,
             ['warning: screen 0 "Start", object 1 (CGraphicSpline, motion path, id 3): m_pNodes[0] carries object '
              '4, but the nodes 1, 2 after it name no object (m_nObjectID -1): the object stops at the end of '
              'segment 0; give those nodes m_nObjectID 4 to carry it along the whole path']),
            ("path carrying its object all the way",
             [obj("CGraphicImage", 4, 2, m_strPicture="face.bmp"),
              obj("CGraphicSpline", 3, 5, m_pNodes=[{}, {"m_nObjectID": 4}, {"m_nObjectID": 4}, {}])], {}, 0, []),
            ("pictures with see-through parts",
             [obj("CGraphicImage", -1, 2, m_strPicture=name) for name in ("glass.png", "glass.tif", "opaque32.png")],
             {}, 0,
             [f'info: screen 0 "Start", object {i} (CGraphicImage, drawn, "{name}"): m_strPicture "{name}" has '
              'see-through parts (an alpha channel or a transparent colour): an object with m_bTransparent 1 '
              "draws them by the picture's own alpha; without it the player composes them onto a background "
              "colour (a PNG's own, else grey 192)"
              for i, name in enumerate(("glass.png", "glass.tif"))]),
        ]
        screens_cases = [
            ("same screen name twice",
             [{"m_strName": "Start", "m_listObjects": [button("Next", 2)]},
              {"m_strName": "Start", "m_listObjects": [button("Quit", 7)]}], 0,
             ['warning: screen 1 "Start": m_strName "Start" is also the name of screen 0']),
            ("same screen name twice, a go-to names it",
             [{"m_strName": "Menu", "m_listObjects": [button("Next", 2)]},
              {"m_strName": "Start", "m_listObjects": [button("Next", 2)]},
              {"m_strName": "Start", "m_listObjects": [button("Back", 6, m_strTarget="Start")]}], 1,
             ['error: screen 2 "Start": m_strName "Start" is also the name of screen 1, and a go-to by that name '
              'reaches only that one']),
        ]
        for what, objects, header, code, lines in cases:
            screens_cases.append((what, [{"m_strName": "Start", "m_listObjects": objects}], code, lines, header))
        for n, (what, screens, code, lines, *header) in enumerate(screens_cases):
            with self.subTest(what):
                vdx = self.pack(project(screens, **(header[0] if header else {})), f"slip{n}.vdx")
                got, out, err = self.check(vdx)
                printed = out.splitlines()
                self.assertEqual(printed[:-1], lines, out + err)
                def count(n, word):
                    return f"{n} {word}{'' if n == 1 else 's'}"
                errors, warnings, notes = (sum(line.startswith(s + ":") for line in lines)
                                           for s in ("error", "warning", "info"))
                self.assertTrue(printed[-1].endswith(f" {count(errors, 'error')}, {count(warnings, 'warning')}" +
                                                     (f", {count(notes, 'note')}" if notes else "")), printed[-1])
                self.assertEqual(got, code)
                # The JSON report holds the same findings, with the places as fields.
                findings = json.loads(self.check(vdx, "--json")[1])["findings"]
                self.assertEqual([f["line"] for f in findings], lines)
                for f in findings:
                    self.assertEqual(f["line"].split(":")[0], f["severity"])
                    self.assertEqual(f["screen"]["name"] if f["screen"] else None,
                                     screens[f["screen"]["index"]]["m_strName"] if f["screen"] else None)
                    if "did you mean" in f["problem"]:
                        self.assertIn(f["suggestion"], f["problem"])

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
        self.assertEqual([(place(f), f["problem"]) for f in findings], [((2, None), "no action leads to this screen")])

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
    tool_support.main()
