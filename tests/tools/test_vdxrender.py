#!/usr/bin/env python3
"""The native vdxrender: refusals before Wine is started (usage, a project in JSON form, no vdxrender.exe), and a
screen drawn through vdxrender.exe under Wine with no display set (it starts a virtual one), the media it
cannot show each told in one sentence. The drawing needs vdxrender.exe of the 64-bit tree beside this build
tree, Wine and Xvfb; without them that test is skipped, saying which is missing."""
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import tool_support
from tool_support import tool

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = {"m_listScreens": [{"m_strName": "Start", "m_rcWindow": {"right": 200, "bottom": 120}, "m_listObjects": [
    {"class": "CGraphicImage", "m_nID": 1, "m_strPicture": "gone.png", "m_rcBounds": {"left": 10, "top": 10},
     "m_pPoints": {"m_pData": [0, 0, 40, 30]}}]}]}


class VdxRender(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vdxrender_")
        cls.json = os.path.join(cls.tmp, "p.json")
        with open(cls.json, "w") as f:
            json.dump(PROJECT, f)
        cls.vdx = os.path.join(cls.tmp, "P.VDX")
        subprocess.run([tool("vdxpack"), cls.json, "-o", cls.vdx], check=True)
        cls.exe = os.path.join(tool_support.TOOLS, "..", "..", "win64", "bin", "vdxrender.exe")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def render(self, *args, **env):
        e = dict(os.environ, **env)
        e.pop("DISPLAY", None)
        return subprocess.run([tool("vdxrender"), *args], capture_output=True, text=True, timeout=600, env=e)

    def test_refusals_before_wine_starts(self):
        out = os.path.join(self.tmp, "refused.png")
        # AUTORUN_WINE names no program: a refusal that got as far as Wine would say it cannot run it.
        cases = [
            ([], "usage: vdxrender"),
            ([self.vdx, "zero", out], "INDEX must be a screen number"),
            ([self.json, "0", out], "pack it first (vdxpack"),
            ([os.path.join(self.tmp, "none.vdx"), "0", out], "none.vdx: no such file"),
            (["--exe", os.path.join(self.tmp, "none.exe"), self.vdx, "0", out], "none.exe is no file"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                r = self.render(*args, AUTORUN_WINE="no-such-wine-program")
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(says, r.stderr)
                self.assertFalse(os.path.exists(out))

    def test_draws_without_a_display_and_tells_what_it_left_out(self):
        missing = [what for what, ok in (("vdxrender.exe of build/win64", os.path.exists(self.exe)),
                                         ("wine", shutil.which("wine")), ("Xvfb", shutil.which("Xvfb"))) if not ok]
        if missing:
            self.skipTest("needs " + ", ".join(missing))
        out = os.path.join(self.tmp, "start.png")
        # The prefix tests/wine-run.sh uses, which vdxrender waits for before it stops its display.
        prefix = os.environ.get("AUTORUN_WINEPREFIX") or os.path.join(os.path.dirname(self.exe), "..", "wineprefix")
        r = self.render(self.vdx, "0", out, AUTORUN_WINE=os.path.join(HERE, "..", "wine-run.sh"),
                        AUTORUN_WINEPREFIX=prefix, WINEPREFIX=prefix)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            self.assertEqual(struct.unpack(">II", f.read()[16:24]), (200, 120))
        self.assertIn('vdxrender: screen 0 "Start", object 0 (CGraphicImage, drawn, "gone.png", id 1): m_strPicture '
                      '"gone.png" names no file (looked for Pictures\\gone.png). The screen is drawn without it, as the '
                      'player draws it.\n', r.stderr)


if __name__ == "__main__":
    tool_support.main()
