"""vdxdisc end to end: the demo disc's image is made (and kept in the build tree as DEMO.iso), listed and extracted
with xorriso; Autorun.inf, the layout and vdxcheck are checked on the extracted tree, and the extracted 64-bit
player starts from it under Wine. Then the refusals: a broken project, names the disc cannot keep, a bad label."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player import Disc, Run  # noqa: E402
from test_startup import shown_window_names  # noqa: E402
import test_startup  # noqa: E402

ARGS = None
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def tool(name):
    return os.path.join(ARGS.native_bin, name)


def run(*cmd):
    return subprocess.run([str(c) for c in cmd], capture_output=True, text=True)


def vdxdisc(folder, iso, *extra):
    return run(tool("vdxdisc"), folder, "-o", iso, "--player", "64", "--player-exe", ARGS.exe, *extra)


def demo_folder(root):
    """The demo disc's project folder: DEMO.VDX and the media drawn by the demo's script."""
    os.makedirs(root, exist_ok=True)
    subprocess.run([sys.executable, os.path.join(SOURCE, "demo", "make_media.py"), root], check=True,
                   capture_output=True)
    subprocess.run([tool("vdxpack"), os.path.join(SOURCE, "demo", "demo.json"), "-o", os.path.join(root, "DEMO.VDX")],
                   check=True, capture_output=True)
    return root


def iso_files(iso):
    """Paths of the files in the image's Joliet tree."""
    out = run("xorriso", "-read_fs", "norock", "-indev", iso, "-find", "/", "-type", "f").stdout
    return sorted(line.strip().strip("'") for line in out.splitlines() if line.strip())


class DemoDisc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="disc_")
        cls.folder = demo_folder(os.path.join(cls.tmp, "project"))
        cls.iso = os.path.join(ARGS.build, "DEMO.iso")
        cls.made = vdxdisc(cls.folder, cls.iso, "--label", "demo")
        cls.extracted = os.path.join(cls.tmp, "extracted")
        if cls.made.returncode == 0:
            run("xorriso", "-read_fs", "norock", "-osirrox", "on", "-indev", cls.iso, "-extract", "/", cls.extracted)
            run("chmod", "-R", "u+w", cls.extracted)  # a disc's files come out read-only

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_image_holds_player_inf_project_and_media_under_their_own_names(self):
        self.assertEqual(self.made.returncode, 0, self.made.stderr)
        files = iso_files(self.iso)
        expected = ["/Autorun.exe", "/Autorun.inf", "/DEMO.VDX"]
        for root, _, names in os.walk(self.folder):
            for n in names:
                expected.append("/" + os.path.relpath(os.path.join(root, n), self.folder).replace(os.sep, "/"))
        self.assertEqual(files, sorted(set(expected)))
        info = run("xorriso", "-indev", self.iso, "-pvd_info").stdout
        self.assertIn("Volume Id    : DEMO", info)
        with open(os.path.join(self.extracted, "Autorun.inf"), "rb") as f:
            self.assertEqual(f.read(), b"[autorun]\r\nopen=Autorun.exe\r\nicon=Autorun.exe,0\r\nProject=DEMO\r\n")
        with open(os.path.join(self.extracted, "Autorun.exe"), "rb") as a, open(ARGS.exe, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_extracted_tree_passes_vdxcheck(self):
        r = run(tool("vdxcheck"), os.path.join(self.extracted, "DEMO.VDX"))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_extracted_player_shows_the_first_screen(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("needs the test run's display (the test command provides one)")
        # The player starts as Explorer would start it from the disc: no command line, Autorun.inf beside it.
        disc = Disc(os.path.join(self.extracted, "Autorun.exe"), ARGS.build)
        try:
            for name in os.listdir(self.extracted):
                src = os.path.join(self.extracted, name)
                if name != "Autorun.exe":
                    (shutil.copytree if os.path.isdir(src) else shutil.copy)(src, os.path.join(disc.root, name))
            r = Run(disc)
            try:
                self.assertIn("Welcome", shown_window_names(until="Welcome"))
            finally:
                r.kill()
        finally:
            disc.cleanup()


class Refusals(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="disc_")
        self.iso = os.path.join(self.tmp, "out.iso")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def project(self, media=()):
        folder = os.path.join(self.tmp, "p")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(self.tmp, "p.json"), "w") as f:
            f.write('{"m_nVersionMajor": 2, "m_nVersionMinor": 0, "m_listScreens": [{"m_strName": "S0"}]}')
        subprocess.run([tool("vdxpack"), os.path.join(self.tmp, "p.json"), "-o", os.path.join(folder, "P.VDX")],
                       check=True, capture_output=True)
        for rel in media:
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(b"x")
        return folder

    def test_names_the_disc_cannot_keep_are_refused_with_their_paths(self):
        long_name = "L" * 61 + ".txt"  # 65 characters
        cases = [
            ([f"Texts/{long_name}"], f"Texts\\{long_name}"),
            (["Pictures/Photo.bmp", "Pictures/PHOTO.BMP"], "same name on the disc as"),
            (["Texts/a;b.txt"], "Texts\\a;b.txt"),
        ]
        for media, expected in cases:
            with self.subTest(media=media):
                shutil.rmtree(os.path.join(self.tmp, "p"), ignore_errors=True)
                r = vdxdisc(self.project(media), self.iso)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(expected, r.stderr)
                self.assertFalse(os.path.exists(self.iso))
        # 64 characters is still a Joliet name
        shutil.rmtree(os.path.join(self.tmp, "p"), ignore_errors=True)
        r = vdxdisc(self.project(["Texts/" + "L" * 60 + ".txt"]), self.iso)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("/Texts/" + "L" * 60 + ".txt", iso_files(self.iso))

    def test_broken_project_is_refused_with_its_findings_unless_forced(self):
        folder = self.project()
        with open(os.path.join(self.tmp, "p.json"), "w") as f:
            f.write('{"m_nVersionMajor": 2, "m_nVersionMinor": 0, "m_listScreens": '
                    '[{"m_strName": "S0", "m_strExitSound": "nothere.wav"}]}')
        subprocess.run([tool("vdxpack"), os.path.join(self.tmp, "p.json"), "-o", os.path.join(folder, "P.VDX")],
                       check=True, capture_output=True)
        checked = run(tool("vdxcheck"), os.path.join(folder, "P.VDX"))
        self.assertEqual(checked.returncode, 1)
        refused = vdxdisc(folder, self.iso)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("nothere.wav", refused.stderr)
        self.assertFalse(os.path.exists(self.iso))
        forced = vdxdisc(folder, self.iso, "--force")
        self.assertEqual(forced.returncode, 0, forced.stderr)
        self.assertIn("/P.VDX", iso_files(self.iso))

    def test_usage_errors(self):
        folder = self.project()
        for extra in (["--label", "bad label!"], ["--label", "X" * 33], ["--player", "16"]):
            with self.subTest(extra=extra):
                self.assertEqual(vdxdisc(folder, self.iso, *extra).returncode, 2)
        self.assertEqual(run(tool("vdxdisc"), self.tmp, "-o", self.iso).returncode, 2)  # no .VDX in the folder


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--native-bin", required=True)
    parser.add_argument("--build", required=True)
    ARGS, rest = parser.parse_known_args()
    test_startup.ARGS = ARGS
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
