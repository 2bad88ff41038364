#!/usr/bin/env python3
"""vdxmap: the project's page opened in a real headless browser (Chromium) in a window 1400 pixels wide: it
loads without console errors, fits the window (screens wrap into rows), shows one picture per screen (each the
size of its screen) with each button's box where the player puts it, has one arrow per move between screens
with the move's ends and kind, marks the unreachable screen and shows every finding. vdxmap runs without a
display and starts its own. Needs vdxrender.exe of the 64-bit tree beside this build tree, Wine, Xvfb and
Chromium; without them the test is skipped, saying which is missing."""
import base64
import html.parser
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
def browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def chromium(*args):
    """Runs headless Chromium; its stdout and the console messages it logged."""
    profile = tempfile.mkdtemp(prefix="vdxmap-chromium-")
    try:
        r = subprocess.run([browser(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                            f"--user-data-dir={profile}", "--enable-logging=stderr", "--v=0",
                            "--window-size=1400,1000", *args],
                           capture_output=True, text=True, errors="replace", timeout=180)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    console = [line for line in r.stderr.splitlines() if ":CONSOLE" in line]
    return r.stdout, console


class Page(html.parser.HTMLParser):
    """The parts of the map the test reads: pictures, arrows, cards, findings."""

    def __init__(self):
        super().__init__()
        self.pictures, self.arrows, self.cards, self.findings, self.boxes = [], [], [], [], []
        self.body = {}
        self._finding = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        cls = a.get("class", "").split()
        if tag == "body":
            self.body = a
        elif tag == "div" and "hot" in cls:
            self.boxes.append(a)
        elif tag == "img" and "screen-picture" in cls:
            self.pictures.append(a)
        elif tag == "path" and "arrow" in cls:
            self.arrows.append(a)
        elif tag == "section" and "card" in cls:
            self.cards.append(a)
        if "finding" in cls:
            self._finding = [a.get("data-screen"), ""]

    def handle_data(self, data):
        if self._finding is not None:
            self._finding[1] += data

    def handle_endtag(self, tag):
        if self._finding is not None and tag in ("li", "div"):
            self.findings.append(tuple(self._finding))
            self._finding = None


def button(oid, action, target="", text="Go"):
    # The bounds' right and bottom left out, as a hand-written project does: the player takes the box from
    # the points.
    return {"class": "CControlButton", "m_nID": oid, "m_nKind": 3, "m_strText": text, "m_nAction": action,
            "m_strTarget": target, "m_rcBounds": {"left": 10 + 70 * oid, "top": 150},
            "m_pPoints": {"m_pData": [0, 0, 60, 30]}}


def screen(name, w, objects):
    return {"m_strName": name, "m_rcWindow": {"right": w, "bottom": 200}, "m_dwFrame": "0x80000000",
            "m_crGradientFrom": "0x604020", "m_crGradientTo": "0x604020", "m_nGradientSteps": 0,
            "m_listObjects": objects}


PROJECT = {"m_listScreens": [
    screen("Welcome", 320, [button(1, 2, text="Next"), button(2, 6, "Third", "Jump"), button(3, 7, text="Quit")]),
    screen("Second", 300, [button(1, 1, text="Back"),
                           {"class": "CGraphicSpline", "m_nID": 5, "m_nKind": 5, "m_nAction": 2,
                            "m_pPoints": {"m_pData": [0, 0, 50, 50, 100, 0]}}]),
    screen("Third", 280, [button(1, 6, "Welcome", "Home"), button(2, 6, "Nowhere", "Lost")]),
    screen("Orphan", 260, [{"class": "CGraphicImage", "m_nID": 4, "m_nKind": 2, "m_strPicture": "gone.bmp",
                            "m_pPoints": {"m_pData": [0, 0, 20, 20]}}]),
]}
# (from, to, kind, object position, at the end of a run)
MOVES = {("0", "1", "next", "0", "0"), ("0", "2", "goto", "1", "0"), ("1", "0", "previous", "0", "0"),
         ("1", "2", "next", "1", "1"), ("2", "0", "goto", "0", "0")}


class VdxMap(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.vdxrender = os.path.join(tool_support.TOOLS, "..", "..", "win64", "bin", "vdxrender.exe")
        missing = [what for what, ok in (("vdxrender.exe of build/win64", os.path.exists(cls.vdxrender)),
                                         ("wine", shutil.which("wine")), ("chromium", browser()),
                                         ("Xvfb", shutil.which("Xvfb")))
                   if not ok]
        if missing:
            raise unittest.SkipTest("needs " + ", ".join(missing))
        cls.tmp = tempfile.mkdtemp(prefix="vdxmap_")
        with open(os.path.join(cls.tmp, "p.json"), "w") as f:
            json.dump(PROJECT, f)
        cls.vdx = os.path.join(cls.tmp, "P.VDX")
        subprocess.run([tool("vdxpack"), os.path.join(cls.tmp, "p.json"), "-o", cls.vdx], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def vdxmap(self, *args, **env):
        # No display: vdxmap starts a virtual one. Wine runs in the prefix tests/wine-run.sh uses; vdxmap waits
        # for that prefix's processes (WINEPREFIX) before it stops its display.
        prefix = os.environ.get("AUTORUN_WINEPREFIX") or os.path.join(os.path.dirname(self.vdxrender), "..",
                                                                      "wineprefix")
        e = dict(os.environ, AUTORUN_WINE=os.path.join(HERE, "..", "wine-run.sh"), AUTORUN_WINEPREFIX=prefix,
                 WINEPREFIX=prefix, **env)
        e.pop("DISPLAY", None)
        return subprocess.run([tool("vdxmap"), *args], capture_output=True, text=True, errors="replace",
                              timeout=600, env=e)

    def test_the_page_in_a_browser_shows_every_screen_and_move(self):
        out = os.path.join(self.tmp, "map.html")
        r = self.vdxmap(self.vdx, "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("4 screens, 5 moves", r.stdout)
        # The page's own size in the window, written into the page by a script added to a copy.
        measured = os.path.join(self.tmp, "measured.html")
        with open(out, encoding="utf-8") as f, open(measured, "w", encoding="utf-8") as g:
            g.write(f.read().replace("</body>", "<script>document.body.dataset.scroll = document.documentElement"
                                     ".scrollWidth + ' ' + window.innerWidth;</script></body>"))
        dom, console = chromium("--dump-dom", "file://" + measured)
        self.assertEqual(console, [])
        page = Page()
        page.feed(dom)
        scroll_width, window_width = map(int, page.body["data-scroll"].split())
        self.assertLessEqual(scroll_width, window_width, "the page is wider than its window")

        # Each button's box: its points from the bounds' top-left corner (right and bottom were left out).
        boxes = {(b["data-box"]) for b in page.boxes}
        wanted = {f"{10 + 70 * o['m_nID']},150,{70 + 70 * o['m_nID']},180"
                  for s in PROJECT["m_listScreens"] for o in s["m_listObjects"] if o["class"] == "CControlButton"}
        self.assertEqual(boxes, wanted)

        self.assertEqual([p["data-screen"] for p in page.pictures], ["0", "1", "2", "3"])
        for p, s in zip(page.pictures, PROJECT["m_listScreens"]):
            prefix = "data:image/png;base64,"
            self.assertTrue(p["src"].startswith(prefix))
            data = base64.b64decode(p["src"][len(prefix):])
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", data[16:24]), (s["m_rcWindow"]["right"], 200))

        arrows = {(a["data-from"], a["data-to"], a["data-kind"], a["data-object"], a["data-at-end"])
                  for a in page.arrows}
        self.assertEqual(len(page.arrows), len(MOVES))
        self.assertEqual(arrows, MOVES)

        self.assertEqual([c.get("data-unreachable") for c in page.cards], [None, None, None, "1"])
        found = {(s, " ".join(t.split())) for s, t in page.findings}
        self.assertTrue(any(s == "2" and "Nowhere" in t and "no screen" in t for s, t in found), found)
        self.assertIn(("3", "no action leads to this screen"), found)
        self.assertTrue(any(s == "3" and "gone.bmp" in t for s, t in found), found)

    def test_the_console_check_sees_errors(self):
        # The check above is only worth something if a page's console error reaches it.
        page = os.path.join(self.tmp, "error.html")
        with open(page, "w") as f:
            f.write("<!DOCTYPE html><title>x</title><script>console.error('broken'); undefinedCall();</script>")
        _, console = chromium("--dump-dom", "file://" + page)
        self.assertTrue(any("broken" in line for line in console), console)

    def test_refusals(self):
        out = os.path.join(self.tmp, "refused.html")
        cases = [
            (dict(args=["--vdxrender", os.path.join(self.tmp, "none.exe")]), "none.exe is no file"),
            (dict(project=os.path.join(self.tmp, "p.json")), "pack it first (vdxpack"),
        ]
        for case, says in cases:
            r = self.vdxmap(case.get("project", self.vdx), "-o", out, *case.get("args", []), **case.get("env", {}))
            self.assertEqual(r.returncode, 2, r.stderr)
            self.assertIn(says, r.stderr)
            self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    tool_support.main()
