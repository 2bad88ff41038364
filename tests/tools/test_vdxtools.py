#!/usr/bin/env python3
"""vdxdump / vdxpack: byte-exact round trips, non-canonical twins, refused files, bad JSON. vdxdisc: what goes
on the disc and what is left out, the disc icon, refusals and what they say."""
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

import tool_support
from tool_support import run, tool


def rich_project(minor=0):
    """Every graphic class, nodes with awkward doubles, kept values, odd point counts, code-page text."""
    objects = []
    classes = ["CGraphicObject", "CGraphicRectangle", "CGraphicRoundRect", "CGraphicEllipse", "CGraphicCircle",
               "CGraphicCircleBy3P", "CGraphicPolygon", "CGraphicImage", "CGraphicText", "CControlButton",
               "CGraphicSpline", "CGraphicAniIcon"]
    for i, cls in enumerate(classes):
        o = {"class": cls, "m_nID": i, "m_nReserved1": -7, "m_rcBounds": {"left": 30, "top": 40, "right": 10, "bottom": 0},
             "m_strText": "Caf\u00e9 \u20ac \u0081", "m_blockReserved31": "00FF00FF12345678",
             "m_crBorder": 0xFFFFFFFF, "m_nReserved80_89": [i, 1, 2, 3, 4, 5, 6, 7, 8, -2147483648],
             "m_pPoints": {"m_nCapacity": 6, "m_nCount": 3, "m_pData": [1, 2, 3, 4, 5, 6]}}
        if minor >= 2:
            o["m_nAnimationID"] = 100 + i
            o["m_nReserved90"] = 2147483647
        if cls == "CGraphicSpline":
            o["m_bLoop"] = 1
            o["m_bCarriesAniIcon"] = 1
            if minor >= 2:
                o["m_pNodes"] = [{"m_dTangentX": 0.1, "m_dTangentY": -0.0, "m_strSound": "a.wav"},
                                 {"m_dTangentX": "0x7FF8000000000001", "m_dTangentY": 5e-324, "m_nZOrder": 3},
                                 {"m_dTangentX": "0xFFF0000000000000", "m_dTangentY": 1.7976931348623157e308}]
        if cls == "CGraphicAniIcon":
            o["m_bHideAtEnd"] = 1
            o["m_strAniFile"] = "spin.ani"
        objects.append(o)
    return {
        "m_nVersionMajor": 1, "m_nVersionMinor": minor, "m_dwSystems": 0x7F,
        "m_strReserved5": "", "m_strFolder": "", "m_strIconFile": "app.ico",
        "m_strSystemMessage": "x" * 300, "m_nReserved17_21": [1, 2, 3, 4, 5],
        "m_listScreens": [
            {"m_strName": "Start", "m_rcWindow": {"left": 5, "top": 6, "right": 1, "bottom": 2},
             "m_nReserved29_36": [9, 9, 9, 9, 9, 9, 9, 9], "m_listObjects": objects},
            {"m_strName": "Second", "m_listObjects": []},
        ],
    }


class VdxTools(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="vdxtools_")
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data):
        p = self.path(name)
        with open(p, "wb" if isinstance(data, bytes) else "w", **({} if isinstance(data, bytes) else {"encoding": "utf-8"})) as f:
            f.write(data)
        return p

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def pack(self, project, out, *extra):
        src = self.write(out + ".json", json.dumps(project) if not isinstance(project, str) else project)
        return run("vdxpack", src, "-o", self.path(out), *extra)

    def dump(self, name):
        r = run("vdxdump", self.path(name))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return r.stdout

    def test_dump_then_pack_reproduces_the_file(self):
        for minor in (0, 1, 2):
            with self.subTest(version=f"1.{minor:02}"):
                self.assertEqual(self.pack(rich_project(minor), "a.vdx").returncode, 0)
                text = self.dump("a.vdx")
                self.write("b.json", text.decode("utf-8"))
                r = run("vdxpack", self.path("b.json"), "-o", self.path("b.vdx"))
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                self.assertEqual(self.read("a.vdx"), self.read("b.vdx"))
                self.assertEqual(self.dump("b.vdx"), text)
                dumped = json.loads(text)
                spline = dumped["m_listScreens"][0]["m_listObjects"][10]
                if minor >= 2:
                    self.assertEqual(spline["m_pNodes"][1]["m_dTangentX"], "0x7FF8000000000001")
                    self.assertEqual(spline["m_pNodes"][0]["m_dTangentY"], -0.0)
                else:
                    self.assertNotIn("m_pNodes", spline)
                    self.assertNotIn("m_nAnimationID", spline)

    def test_non_canonical_forms_dump_like_their_canonical_twin(self):
        project = rich_project(2)
        self.assertEqual(self.pack(project, "canon.vdx").returncode, 0)
        canonical = self.dump("canon.vdx")
        for form in ("wide-strings", "long-lengths", "long-counts", "large-tags",
                     "wide-strings,long-lengths,long-counts,large-tags"):
            with self.subTest(form=form):
                r = self.pack(project, "twin.vdx", "--form", form)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                self.assertNotEqual(self.read("twin.vdx"), self.read("canon.vdx"))
                self.assertEqual(self.dump("twin.vdx"), canonical)
        # A 16-bit string patched in by hand: the icon file name (after the signature, version, systems and
        # two empty strings) in 16-bit characters.
        data = self.read("canon.vdx")
        offset = 16 + 12 + 2
        self.assertEqual(data[offset:offset + 8], b"\x07app.ico")
        wide = b"\xff\xfe\xff\x07" + "app.ico".encode("utf-16-le")
        self.write("hand.vdx", data[:offset] + wide + data[offset + 8:])
        self.assertEqual(self.dump("hand.vdx"), canonical)

    def test_short_json_takes_the_class_defaults(self):
        demo = {"m_listScreens": [{"m_strName": "Start", "m_listObjects": [
            {"class": "CGraphicImage", "m_strPicture": "logo.bmp"},
            {"class": "CGraphicAniIcon"},
            {"class": "CGraphicPolygon", "m_pPoints": {"m_pData": [0, 0, 10, 0, 5, 8], "m_nCapacity": 32}}]}]}
        r = self.pack(demo, "demo.vdx")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        d = json.loads(self.dump("demo.vdx"))
        self.assertEqual((d["m_nVersionMajor"], d["m_nVersionMinor"]), (2, 0))
        screen = d["m_listScreens"][0]
        self.assertEqual(screen["m_dwFrame"], 0xC00000)
        self.assertEqual(screen["m_nReserved29_36"], [0, 0, 0, 50, 2000, 50, 50, 1])
        image, icon, polygon = screen["m_listObjects"]
        self.assertEqual((image["m_nType"], image["m_nKind"], image["m_nAlpha"]), (7, 2, 64))
        self.assertEqual(image["m_pPoints"]["m_pData"][:4], [0, 0, 200, 200])
        self.assertEqual((icon["m_nType"], icon["m_nKind"], icon["m_bBorder"], icon["m_nAnimationID"]), (11, 6, 0, -1))
        self.assertEqual(polygon["m_pPoints"]["m_nCount"], 6)
        self.assertEqual(polygon["m_pPoints"]["m_nCapacity"], 32)
        self.assertEqual(polygon["m_strFontName"], "Arial")

    def test_refused_files(self):
        self.assertEqual(self.pack(rich_project(2), "good.vdx").returncode, 0)
        good = self.read("good.vdx")
        sig = b"\x0fVELDRANOSTRIMAX"
        cases = [
            ("truncated", good[:len(good) // 2], 1, "Unexpected file format."),
            ("cut inside the header", good[:20], 1, "Unexpected file format."),
            ("signature in lower case", b"\x0fveldranostrimax" + good[16:], 1, "signature"),
            ("version 2.01", sig + struct.pack("<ii", 2, 1) + good[24:], 1, "version"),
            ("version 3.00", sig + struct.pack("<ii", 3, 0) + good[24:], 1, "version"),
            ("capacity that cannot be allocated",
             good.replace(struct.pack("<i", 6) + struct.pack("<6i", 1, 2, 3, 4, 5, 6),
                          struct.pack("<i", -6) + struct.pack("<6i", 1, 2, 3, 4, 5, 6), 1), 1, "Failed to open document."),
        ]
        for what, data, code, message in cases:
            with self.subTest(what):
                self.write("bad.vdx", data)
                r = run("vdxdump", self.path("bad.vdx"))
                self.assertEqual(r.returncode, code)
                self.assertEqual(r.stdout, b"")
                self.assertIn(message, r.stderr.decode())
        self.write("empty.vdx", b"")
        self.assertEqual(json.loads(self.dump("empty.vdx"))["m_listScreens"], [])
        self.assertEqual(run("vdxdump", self.path("missing.vdx")).returncode, 2)

    def test_a_large_capacity_below_the_ceiling_packs_with_zero_slots(self):
        points = {"m_nCapacity": 1 << 16, "m_nCount": 2, "m_pData": [7, 8]}
        project = {"m_listScreens": [{"m_listObjects": [{"class": "CGraphicPolygon", "m_pPoints": points}]}]}
        r = self.pack(project, "big.vdx")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertGreater(os.path.getsize(self.path("big.vdx")), 4 << 16)

    def test_bad_json_names_the_place_and_leaves_no_output(self):
        base = rich_project(2)

        def changed(change):
            p = json.loads(json.dumps(base))
            change(p)
            return p

        cases = [
            ("syntax error", '{"m_listScreens": [}', "not valid JSON"),
            ("unknown key", changed(lambda p: p["m_listScreens"][0]["m_listObjects"][3].update(m_nBogus=1)),
             "/m_listScreens/0/m_listObjects/3/m_nBogus"),
            ("unknown class", changed(lambda p: p["m_listScreens"][1].update(m_listObjects=[{"class": "CViewObject"}])),
             "/m_listScreens/1/m_listObjects/0/class"),
            ("wrong type", changed(lambda p: p["m_listScreens"][0].update(m_nShape="1")), "/m_listScreens/0/m_nShape"),
            ("out of range", changed(lambda p: p.update(m_dwSystems=-1)), "/m_dwSystems"),
            ("count above capacity", changed(lambda p: p["m_listScreens"][0]["m_listObjects"][0]["m_pPoints"].update(m_nCount=7)),
             "/m_listScreens/0/m_listObjects/0/m_pPoints/m_nCount"),
            # the file format's limit (0x3FFFFFFF) would be 4 GiB of zeros to allocate and write
            ("capacity at the format's limit",
             changed(lambda p: p["m_listScreens"][0]["m_listObjects"][0]["m_pPoints"].update(m_nCapacity=0x3FFFFFFF)),
             "/m_listScreens/0/m_listObjects/0/m_pPoints/m_nCapacity: capacity 1073741823 is above the 16777216"),
            ("capacity one above the ceiling",
             changed(lambda p: p["m_listScreens"][0]["m_listObjects"][0]["m_pPoints"].update(m_nCapacity=(1 << 24) + 1)),
             "/m_listScreens/0/m_listObjects/0/m_pPoints/m_nCapacity"),
            ("spline keys on a rectangle", changed(lambda p: p["m_listScreens"][0]["m_listObjects"][1].update(m_bLoop=1)),
             "/m_listScreens/0/m_listObjects/1/m_bLoop"),
            ("animation id in a 1.01 file", changed(lambda p: p.update(m_nVersionMinor=1)),
             "/m_listScreens/0/m_listObjects/0/m_nAnimationID"),
            ("character without a code-page byte", changed(lambda p: p.update(m_strIconFile="\u4e2d.ico")), "/m_strIconFile"),
            ("wrong rectangle key", changed(lambda p: p["m_listScreens"][0].update(m_rcWindow={"width": 3})),
             "/m_listScreens/0/m_rcWindow/width"),
        ]
        for what, project, place in cases:
            with self.subTest(what):
                r = self.pack(project, "out.vdx")
                self.assertEqual(r.returncode, 1)
                self.assertIn(place, r.stderr.decode())
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["out.vdx.json"])
        # an existing output stays as it was
        self.write("out.vdx", b"previous")
        self.assertEqual(self.pack('{"m_bogus": 1}', "out.vdx").returncode, 1)
        self.assertEqual(self.read("out.vdx"), b"previous")


def iso_files(iso):
    """Paths of the files in the image's Joliet tree."""
    out = subprocess.run(["xorriso", "-read_fs", "norock", "-indev", iso, "-find", "/", "-type", "f"],
                         capture_output=True, text=True).stdout
    return sorted(line.strip().strip("'") for line in out.splitlines() if line.strip())


def iso_lbas(iso, joliet):
    """Path -> first block of each file of the image's Joliet or ISO 9660 tree (files of distinct content have
    distinct blocks: the way to tell which ISO 9660 name a Joliet name got)."""
    out = subprocess.run(["xorriso", "-read_fs", "norock" if joliet else "ecma119", "-indev", iso, "-find", "/",
                          "-type", "f", "-exec", "report_lba"], capture_output=True, text=True).stdout
    lbas = {}
    for line in out.splitlines():
        if line.startswith("File data lba:"):
            fields = line.split(",")
            lbas[fields[-1].strip().strip("'")] = int(fields[1])
    return lbas


def program_header(subsystem=(3, 10)):
    """The headers of a 32-bit Windows program for the given subsystem version (3.10: every Windows starts it)."""
    data = bytearray(0x40 + 4 + 20 + 0xF0)
    data[0:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x40)
    data[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<H", data, 0x44, 0x14C)
    struct.pack_into("<H", data, 0x58, 0x10B)
    struct.pack_into("<HH", data, 0x58 + 48, *subsystem)
    return bytes(data)


PDF_NOTE = ('info: screen 0 "Start", object 1 (CControlButton, button, "Text"): m_strTarget "README.PDF" (a document '
            'to open) is a PDF document: Windows has no program of its own for it, so on a PC without a PDF reader '
            'the click does nothing (and the player says nothing)\n')


def iso_file(iso, path):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["xorriso", "-read_fs", "norock", "-osirrox", "on", "-indev", iso, "-extract", path,
                        os.path.join(tmp, "out")], capture_output=True, check=True)
        with open(os.path.join(tmp, "out"), "rb") as f:
            return f.read()


@unittest.skipUnless(shutil.which("xorriso") and shutil.which("convert"), "needs xorriso and ImageMagick")
class VdxDisc(unittest.TestCase):
    """The publisher's folder holds more than the disc needs: the project's JSON source, notes, a work folder."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="vdxdisc_")
        self.addCleanup(self.dir.cleanup)
        self.folder = os.path.join(self.dir.name, "disc")
        self.iso = os.path.join(self.dir.name, "out.iso")
        self.player = self.put("../Autorun-built.exe", b"MZ player")
        for rel in ("Pictures/logo.bmp", "SOUNDS/click.wav", "texts/about.txt", "Cursors/hand.cur",
                    "Setup/data.cab", "readme.pdf", "notes.txt", "src/logo.xcf",
                    "extra/bonus.txt", "extra/more/deep.txt"):
            self.put(rel, b"x")
        self.put("Setup/setup.exe", program_header())
        subprocess.run(["convert", "-size", "16x16", "xc:blue", os.path.join(self.folder, "Pictures", "app.ico")],
                       check=True)
        subprocess.run(["convert", "-size", "32x32", "xc:red", os.path.join(self.dir.name, "disc.ico")], check=True)
        self.make_project()

    def put(self, rel, data):
        path = os.path.join(self.folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def make_project(self, **button):
        def b(action, **fields):
            return {"class": "CControlButton", "m_nAction": action, **fields}
        doc = {"m_strIconFile": "app.ico", "m_listScreens": [{"m_strName": "Start", "m_listObjects": [
            b(3, m_strTarget="Setup\\setup.exe"), b(5, m_strTarget="README.PDF"), b(7, **button)]}]}
        src = self.put("project.json", json.dumps(doc).encode())
        r = run("vdxpack", src, "-o", os.path.join(self.folder, "DISC.VDX"))
        self.assertEqual(r.returncode, 0, r.stderr)

    def disc(self, *extra):
        r = run("vdxdisc", self.folder, "-o", self.iso, "--player-exe", self.player, *extra)
        return r.returncode, r.stdout.decode(), r.stderr.decode()

    def test_the_disc_holds_what_the_player_uses_and_says_what_it_left_out(self):
        code, out, err = self.disc("--include", "extra", "--include", "notes.txt", "--icon",
                                   os.path.join(self.dir.name, "disc.ico"))
        self.assertEqual((code, err), (0, PDF_NOTE))  # nothing of xorriso's own
        self.assertEqual(out.splitlines()[0], "left out (the player does not use them; --include PATH adds one): "
                                              "project.json src\\")
        self.assertEqual(iso_files(self.iso), [
            "/Autorun.exe", "/Autorun.inf", "/Cursors/hand.cur", "/DISC.VDX", "/Pictures/app.ico", "/Pictures/logo.bmp",
            "/SOUNDS/click.wav", "/Setup/data.cab", "/Setup/setup.exe", "/disc.ico", "/extra/bonus.txt",
            "/extra/more/deep.txt", "/notes.txt", "/readme.pdf", "/texts/about.txt"])
        self.assertEqual(iso_file(self.iso, "/Autorun.inf"),
                         b"[autorun]\r\nopen=Autorun.exe\r\nicon=disc.ico\r\nProject=DISC\r\n")
        with open(os.path.join(self.dir.name, "disc.ico"), "rb") as f:
            self.assertEqual(iso_file(self.iso, "/disc.ico"), f.read())
        # Without --icon the player's own icon; xorriso speaks with --verbose.
        code, out, err = self.disc("--verbose")
        self.assertEqual(code, 0, err)
        self.assertIn("xorriso", err)
        self.assertIn("icon=Autorun.exe,0", iso_file(self.iso, "/Autorun.inf").decode())
        self.assertIn("left out (the player does not use them; --include PATH adds one): extra\\ notes.txt "
                      "project.json src\\", out)

    def test_refusals_say_why_and_whether_force_helps(self):
        long_name = "L" * 61 + ".txt"  # 65 characters
        self.put("texts/" + long_name, b"x")
        self.put("src/" + "S" * 70, b"x")  # left out: not refused
        for extra in ([], ["--force"]):
            code, _, err = self.disc(*extra)
            self.assertEqual(code, 1, err)
            self.assertEqual(err.splitlines(), [
                PDF_NOTE.strip(),
                f"texts\\{long_name}: name longer than 64 characters (Joliet would cut it)",
                "vdxdisc: 1 name the oldest systems would not read back as stored; no image written (--force does "
                "not override this: rename them)"])
        os.remove(os.path.join(self.folder, "texts", long_name))

        os.remove(os.path.join(self.folder, "Setup", "setup.exe"))
        code, _, err = self.disc()
        self.assertEqual(code, 1)
        self.assertEqual(err.splitlines(), [
            'error: screen 0 "Start", object 0 (CControlButton, button, "Text"): m_strTarget "Setup\\setup.exe" (a '
            'program to run) names no file (looked for Setup\\setup.exe beside the player)',
            PDF_NOTE.strip(),
            "vdxdisc: 1 media name checked, 1 error, 0 warnings, 1 note; no image written (--force writes it anyway)"])
        self.assertFalse(os.path.exists(self.iso))
        self.put("Setup/setup.exe", program_header())

        # Warnings are printed and refuse nothing.
        self.make_project(m_nAction=0)
        code, _, err = self.disc()
        self.assertEqual(code, 0, err)
        self.assertEqual(err, PDF_NOTE + 'warning: screen 0 "Start", object 2 (CControlButton, button, "Text"): the '
                              'button has no action (m_nAction 0)\n')

        for extra, words in ((["--include", "nothere"], "--include nothere: no such file or folder"),
                             (["--include", "/etc"], "--include /etc: no such file or folder"),
                             (["--icon", self.put("bad.ico", b"\0\0\1\0")], "holds no icon"),
                             (["--icon", os.path.join(self.folder, "notes.txt")], "not an icon file")):
            with self.subTest(extra=extra):
                code, _, err = self.disc(*extra)
                self.assertEqual(code, 2)
                self.assertIn(words, err)

    def test_the_player_is_found_where_the_build_and_release_commands_put_it(self):
        """vdxdisc copied into a checkout's tree (its own path decides where it looks): the build tree beside its
        own first (build.sh, the test command), else the newest release/VERSION (release.sh, versions compared
        as numbers), else a refusal that names the command making one."""
        build, release = "build/win32/bin/Autorun.exe", "release/{}/win32/Autorun.exe"
        cases = [  # where the tool runs, the players there, the one on the disc (None: refused)
            ("build/tools/bin", [build, release.format("1.1.0.0")], build),
            ("build/native/bin", [build], build),
            ("build/native/bin", [release.format(v) for v in ("1.1.0.9", "1.1.0.10", "1.0.99.0")],
             release.format("1.1.0.10")),
            ("build/tools/bin", ["build/win64/bin/Autorun.exe", release.format("1.1.0.0").replace("32", "64")], None),
        ]
        for bin_folder, players, chosen in cases:
            with self.subTest(bin=bin_folder, players=players):
                checkout = tempfile.mkdtemp(prefix="checkout_", dir=self.dir.name)
                os.makedirs(os.path.join(checkout, "scripts"))
                open(os.path.join(checkout, "scripts", "build.sh"), "w").close()
                for p in players:
                    os.makedirs(os.path.dirname(os.path.join(checkout, p)), exist_ok=True)
                    with open(os.path.join(checkout, p), "wb") as f:
                        f.write(b"MZ " + p.encode())
                vdxdisc = os.path.join(checkout, bin_folder, "vdxdisc")
                os.makedirs(os.path.dirname(vdxdisc))
                shutil.copy(tool("vdxdisc"), vdxdisc)
                env = {k: v for k, v in os.environ.items() if k != "AUTORUN_PLAYERS"}
                r = subprocess.run([vdxdisc, self.folder, "-o", self.iso], capture_output=True, text=True,
                                   env=env, timeout=120)
                if chosen is None:
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn(f"vdxdisc: no 32-bit player found: `bash scripts/build.sh` builds one (in "
                                  f"{os.path.realpath(checkout)}); or name one with --player-exe PATH", r.stderr)
                else:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(iso_file(self.iso, "/Autorun.exe"), b"MZ " + chosen.encode())

    def test_names_windows_nt_351_reads_otherwise(self):
        """Windows NT 3.51 reads only the ISO 9660 names: what the player looks up under another name there is
        named with that name, as the written image has it (two names that are the same once cut are numbered)."""
        names = {  # disc path -> ISO 9660 path, None where they are the same
            "Pictures\\btn-appui.png": "PICTURES\\BTN_APPU.PNG",
            "Pictures\\photo-salle-1.png": "PICTURES\\PHOTO_S0.PNG",
            "Pictures\\photo-salle-2.png": "PICTURES\\PHOTO_S1.PNG",
            "Pictures\\logo.png": None,
            "Documents\\Guide de la visite.pdf": "DOCUMENT\\GUIDE_DE.PDF",
            "Installation\\setup.exe": "INSTALLA\\SETUP.EXE",
        }
        for n, rel in enumerate(names):
            if rel.endswith(".png"):
                path = os.path.join(self.folder, *rel.split("\\"))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                subprocess.run(["convert", "-size", f"{n + 1}x1", "xc:red", path], check=True)
        self.put("Documents/Guide de la visite.pdf", b"%PDF guide")
        self.put("Installation/setup.exe", program_header())
        self.put("Installation/data.cab", b"cabinet")
        self.put("Documents/plan.pdf", b"%PDF plan")

        def b(action, **fields):
            return {"class": "CControlButton", "m_nAction": action, **fields}
        pictures = [b(7, m_strPicture=rel.split("\\")[1]) for rel in names if rel.endswith(".png")]
        doc = {"m_dwSystems": 0x09, "m_listScreens": [{"m_strName": "Start", "m_listObjects": [
            b(5, m_strTarget="Documents\\Guide de la visite.pdf"), b(3, m_strTarget="Installation\\setup.exe"),
            *pictures, b(7, m_strPicture="btn-appui.png")]}]}
        src = self.put("project.json", json.dumps(doc).encode())
        for vdx in ("DISC.VDX", "musee-lyon.vdx"):
            if os.path.exists(os.path.join(self.folder, "DISC.VDX")):
                os.remove(os.path.join(self.folder, "DISC.VDX"))
            r = run("vdxpack", src, "-o", os.path.join(self.folder, vdx))
            self.assertEqual(r.returncode, 0, r.stderr)
            code, _, err = self.disc("--label", "MUSEE")
            self.assertEqual(code, 0, err)
            said = re.findall(r"where (.+?) is (\S+); the player does not find it there", err)
            expected = {k: v for k, v in names.items() if v}
            if vdx != "DISC.VDX":
                expected[vdx] = "MUSEE_LY.VDX"
                self.assertIn("warning: project: the project file: Windows NT 3.51", err)
            self.assertEqual(dict(said), expected, err)
            # One line for each file, at the first object that names it.
            self.assertIn('warning: screen 0 "Start", object 2 (CControlButton, button, "Text"): m_strPicture '
                          '"btn-appui.png": Windows NT 3.51, which the disc allows (m_dwSystems), reads only the disc\'s '
                          'ISO 9660 names, where Pictures\\btn-appui.png is PICTURES\\BTN_APPU.PNG; the player does not '
                          'find it there. Name it with up to 8 letters, digits or _ and an extension of up to 3 (like '
                          'BTN_APPU.PNG), or leave Windows NT 3.51 out (1 other place names it too)', err)
            # The names as the written image has them.
            joliet, iso = iso_lbas(self.iso, True), iso_lbas(self.iso, False)
            by_lba = {lba: path for path, lba in iso.items()}
            for rel, iso_name in expected.items():
                self.assertEqual(by_lba[joliet["/" + rel.replace("\\", "/")]], "/" + iso_name.replace("\\", "/"), rel)
            self.assertIn("/PICTURES/LOGO.PNG", iso)

        # A disc that leaves Windows NT 3.51 out hears nothing of it.
        doc["m_dwSystems"] = 0x77
        src = self.put("project.json", json.dumps(doc).encode())
        run("vdxpack", src, "-o", os.path.join(self.folder, "musee-lyon.vdx"))
        code, _, err = self.disc("--label", "MUSEE")
        self.assertEqual(code, 0, err)
        self.assertNotIn("NT 3.51", err)


if __name__ == "__main__":
    tool_support.main()
