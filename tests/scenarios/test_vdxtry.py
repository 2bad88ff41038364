#!/usr/bin/env python3
"""vdxtry end to end: the demo disc's image as a publisher makes it (vdxdisc, the disc's 32-bit player) is tried by
itself under Wine with the 64-bit player in its place; its report must show every demo screen, the windows of the
Folder and Read me buttons, the disc's sounds, and nothing gone wrong; every work file lies in the work folder.
Also: the runner's project reader applies styles (a styled screen's size places the clicks).

usage: test_vdxtry.py --native-bin DIR --exe Autorun.exe --work DIR [--prefix DIR] [unittest options]"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import run_input  # noqa: E402

ARGS = None


class Styles(unittest.TestCase):
    def test_screen_sizes_come_from_styles_as_vdxpack_applies_them(self):
        doc = {"styles": {"base": {"for": "screen", "m_rcWindow": {"right": 640, "bottom": 480}},
                          "wide": {"style": "base", "m_rcWindow": {"right": 800, "bottom": 480}}},
               "m_listScreens": [
                   {"m_strName": "A", "style": "base"},
                   {"m_strName": "B", "style": "wide"},
                   {"m_strName": "C", "style": "wide", "m_rcWindow": {"right": 300, "bottom": 200}},
                   {"m_strName": "D", "m_rcWindow": {"right": 100, "bottom": 50}}]}
        p = run_input.Project(doc, tempfile.gettempdir())
        self.assertEqual(p.sizes, {"A": (640, 480), "B": (800, 480), "C": (300, 200), "D": (100, 50)})
        for styles in ({}, {"a": {"style": "b"}, "b": {"style": "a"}}):
            with self.subTest(styles=styles), self.assertRaises(ValueError):
                run_input.Project({"styles": styles, "m_listScreens": [{"m_strName": "X", "style": "a"}]}, "/")


class ButtonPlace(unittest.TestCase):
    def test_the_pointer_goes_where_the_player_puts_the_button(self):
        sys.path.insert(0, os.path.join(ROOT, "tools"))
        import vdxtry
        # (m_rcBounds, m_pPoints data) -> the button's rectangle: its last two points, relative to the bounds'
        # top-left, whatever right and bottom the file holds (the README's tutorial gives only left and top).
        cases = [({"left": 240, "top": 380}, [0, 0, 160, 40], (240, 380, 400, 420)),
                 ({"left": 240, "top": 380, "right": 400, "bottom": 420}, [0, 0, 160, 40], (240, 380, 400, 420)),
                 ({"left": 10, "top": 20, "right": 0, "bottom": 0}, [5, 5, 100, 50, 0, 0], (10, 20, 110, 70)),
                 ({"left": 10, "top": 20, "right": 90, "bottom": 60}, [], (10, 20, 90, 60))]
        for bounds, points, want in cases:
            with self.subTest(bounds=bounds, points=points):
                o = {"class": "CControlButton", "m_rcBounds": bounds, "m_pPoints": {"m_pData": points}}
                self.assertEqual(vdxtry.Button(0, 0, o).rect, want)
        self.assertEqual(vdxtry.Button(0, 0, {"m_rcBounds": {"left": 240, "top": 380},
                                              "m_pPoints": {"m_pData": [0, 0, 160, 40]}}).centre(), (320, 400))


class DemoImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = os.path.abspath(ARGS.work)
        shutil.rmtree(work, ignore_errors=True)
        cls.images = os.path.join(work, "images")
        project = os.path.join(work, "project")
        os.makedirs(cls.images)
        os.makedirs(project)
        subprocess.run([sys.executable, os.path.join(ROOT, "demo", "make_media.py"), project], check=True,
                       capture_output=True)
        subprocess.run([os.path.join(ARGS.native_bin, "vdxpack"), os.path.join(ROOT, "demo", "demo.json"), "-o",
                        os.path.join(project, "DEMO.VDX")], check=True, capture_output=True)
        cls.iso = os.path.join(cls.images, "demo.iso")
        # The disc's own player, as vdxdisc finds it (the 32-bit one the test command builds in build/win32).
        made = subprocess.run([os.path.join(ARGS.native_bin, "vdxdisc"), project, "-o", cls.iso], capture_output=True,
                              text=True)
        if made.returncode != 0:
            raise AssertionError(f"vdxdisc failed: {made.stderr}")
        cls.try_work = os.path.join(work, "try")
        t0 = time.monotonic()
        cmd = [os.path.join(ARGS.native_bin, "vdxtry"), cls.iso, "--work", cls.try_work, "--virtual-display",
               "--player-exe", ARGS.exe]
        if ARGS.prefix:
            cmd += ["--prefix", ARGS.prefix]
        cls.result = subprocess.run(cmd, capture_output=True, text=True, timeout=1200)
        cls.seconds = time.monotonic() - t0
        print(f"vdxtry on the demo image: {cls.seconds:.0f} s\n{cls.result.stdout[-3000:]}{cls.result.stderr[-2000:]}",
              flush=True)
        path = os.path.join(cls.try_work, "report.json")
        cls.report = None
        if os.path.exists(path):
            with open(path) as f:
                cls.report = json.load(f)

    def setUp(self):
        self.assertIsNotNone(self.report, self.result.stdout + self.result.stderr)

    def events(self):
        return [ev for s in self.report["screens"] for ev in s["events"]]

    def test_plays_the_64_bit_player_in_place_of_the_disc_s_own_and_says_so(self):
        said = "is a 32-bit program, which this machine cannot start: the 64-bit player"
        self.assertIn(said, self.result.stdout)
        self.assertTrue(any(said in n for n in self.report["notes"]))
        self.assertIn("D:\\Autorun.exe with D:\\ as the current folder and no command line", self.report["how"])

    def test_every_screen_shows_and_nothing_goes_wrong(self):
        with open(os.path.join(ROOT, "demo", "demo.json")) as f:
            names = [s["m_strName"] for s in json.load(f)["m_listScreens"]]
        self.assertEqual([s["name"] for s in self.report["screens"]], names)
        for s in self.report["screens"]:
            self.assertTrue(s["reached"], s["name"])
            self.assertTrue(s["shot"] and os.path.getsize(s["shot"]) > 0, s["name"])
        self.assertEqual(self.report["all_problems"], [])
        self.assertEqual(self.result.returncode, 0)
        with open(os.path.join(self.try_work, "report.html"), encoding="utf-8") as f:
            page = f.read()
        for i, name in enumerate(names):
            self.assertIn(f"<h2 id='screen-{i}'>Screen {i} \u201c{name}\u201d</h2>", page)

    def test_every_button_is_pressed_quit_last(self):
        pressed = [ev["what"] for ev in self.events() if ev["kind"] == "button"]
        ordered = sorted(self.events(), key=lambda ev: ev["t"])
        buttons = [ev for ev in ordered if ev["kind"] == "button"]
        # The four Quit buttons last, each ending the player.
        actions = [ev["action"] for ev in buttons]
        self.assertEqual(actions[-4:], [7] * 4, pressed)
        self.assertNotIn(7, actions[:-4], pressed)
        self.assertEqual([ev["result"] for ev in buttons[-4:]], ["the player ended"] * 4)
        # The demo's 16 buttons, each pressed once; the one with a pop-up (Next on Welcome) was waited for.
        self.assertEqual(len(pressed), 16, pressed)
        popups = [ev for ev in buttons if any("pop-up" in caption for caption, _ in ev["shots"])]
        self.assertEqual(len(popups), 1)
        self.assertIn("\u201cNext\u201d", popups[0]["what"])
        self.assertIn(popups[0], self.report["screens"][0]["events"])

    def test_folder_and_read_me_open_their_windows_with_what_the_shell_was_asked(self):
        def event(text):
            hits = [ev for ev in self.events() if ev["kind"] == "button" and f"\u201c{text}\u201d" in ev["what"]]
            self.assertEqual(len(hits), 1, text)
            return hits[0]
        folder, readme = event("Folder"), event("Read me")
        self.assertEqual(len(folder["windows"]), 1, folder["windows"])
        self.assertRegex(folder["windows"][0]["caption"], r"\(D:\)")
        self.assertRegex(folder["windows"][0]["command_line"], r"(?i)explorer")
        self.assertEqual([w["caption"] for w in readme["windows"]], ["readme.txt - Notepad"])
        self.assertRegex(readme["windows"][0]["command_line"], r"(?i)notepad\.exe.*D:\\Texts\\readme\.txt")
        self.assertTrue(any(re.search(r'"D:\\\\Texts\\\\readme\.txt"', x) for x in readme["shell"]), readme["shell"])

    def test_the_disc_s_sounds_are_heard_and_named(self):
        # (the MP3 may come in pieces when its decoder falls behind on a busy machine: each piece is named)
        heard = [s["file"].split(" (")[0] for s in self.report["sounds"] if s["file"]]
        for name in ("welcome.wav", "hover.wav", "click.wav", "goodbye.wav", "chime.wav", "gradient.wav",
                     "shaped.mp3"):
            self.assertIn("Sounds\\" + name, heard)
        # In order: the first screen's entry sound before any hover.
        self.assertLess(heard.index("Sounds\\welcome.wav"), heard.index("Sounds\\hover.wav"))
        self.assertEqual(self.report["unmatched"], ["Sounds\\tune.mid"])

    def test_work_files_stay_in_the_work_folder(self):
        self.assertEqual(os.listdir(self.images), ["demo.iso"])
        for s in self.report["screens"]:
            self.assertTrue(s["shot"].startswith(self.try_work + os.sep))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--native-bin", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--prefix")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
