#!/usr/bin/env python3
"""README "Make your own disc": its ```sh blocks run as written, in order, as a publisher runs them from a fresh
clone, through to the disc image: in a clean environment (the system's PATH and nothing else of the caller's, no
DISPLAY, a home folder of its own), so that the PATH is the one the README sets, vdxrender and vdxmap find
vdxrender.exe and a display themselves, and vdxdisc finds the 32-bit player. The build command alone is stood
in for: the checkout the commands see holds the tools under test as build/tools/bin, and the trees the test
command has built beside them (build/win64, build/win32) are the ones the tools find. The image must hold the
32-bit player, Autorun.inf and the project."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import tool_support  # noqa: E402

TOOLS = None
WIN_BIN = None


def tutorial_blocks():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^## Make your own disc\n(.*?)^## ", text, re.S | re.M)
    if not section:
        raise AssertionError('README.md has no section "## Make your own disc"')
    return re.findall(r"^```sh\n(.*?)^```", section.group(1), re.S | re.M)


def iso_files(iso):
    out = subprocess.run(["xorriso", "-read_fs", "norock", "-indev", iso, "-find", "/", "-type", "f"],
                         capture_output=True, text=True, check=True).stdout
    return sorted(line.strip().strip("'") for line in out.splitlines() if line.strip())


def iso_file(iso, path):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["xorriso", "-read_fs", "norock", "-osirrox", "on", "-indev", iso, "-extract", path,
                        os.path.join(tmp, "out")], capture_output=True, check=True)
        with open(os.path.join(tmp, "out"), "rb") as f:
            return f.read()


def pe_machine(exe):
    """The machine field of a Windows program's PE header: 0x14C a 32-bit x86 program, 0x8664 a 64-bit one."""
    (pe,) = struct.unpack_from("<I", exe, 0x3C)
    if exe[pe:pe + 4] != b"PE\0\0":
        raise AssertionError("not a Windows program")
    return struct.unpack_from("<H", exe, pe + 4)[0]


class Tutorial(unittest.TestCase):
    def test_the_tutorial_runs_as_written_to_the_disc_image(self):
        blocks = tutorial_blocks()
        self.assertGreaterEqual(len(blocks), 3)
        self.assertEqual(blocks[0].splitlines()[0], "bash scripts/build.sh",
                         "the tutorial should start from the build command")
        self.assertIn('export PATH="$PWD/build/tools/bin:$PATH"', blocks[0])
        self.assertFalse(any(re.search(r"\bwine\b|xvfb-run|DISPLAY|AUTORUN_|--player-exe", b) for b in blocks),
                         "the tutorial's commands should need neither Wine, a display, a variable nor a player by name")
        player = os.path.join(TOOLS, "..", "..", "win32", "bin", "Autorun.exe")
        self.assertTrue(os.path.isfile(player), f"no 32-bit player beside the tools ({player}): the test command "
                                                "builds build/win32 before this test, scripts/build.sh as well")
        script = "set -euo pipefail\n" + "\n".join(blocks)
        with tempfile.TemporaryDirectory(prefix="tutorial_") as d:
            # The checkout as the README's commands see it: its build command stood in for (the trees are built),
            # build/tools/bin the tools under test.
            checkout = os.path.join(d, "checkout")
            os.makedirs(os.path.join(checkout, "scripts"))
            with open(os.path.join(checkout, "scripts", "build.sh"), "w") as f:
                f.write('[ $# -eq 0 ] || exit 2\necho "build command stood in for: the trees are built"\n')
            os.makedirs(os.path.join(checkout, "build", "tools"))
            os.symlink(TOOLS, os.path.join(checkout, "build", "tools", "bin"))
            home = os.path.join(d, "home")
            os.makedirs(home)
            # A Wine prefix of the Windows build's own (never the user's), made by Wine on first use.
            env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8",
                   "WINEPREFIX": os.path.join(WIN_BIN, "..", "wineprefix-tutorial")}
            r = subprocess.run(["bash", "-c", script], cwd=checkout, capture_output=True, text=True, timeout=900,
                               env=env)
            self.assertEqual(r.returncode, 0, f"stdout:\n{r.stdout}\nstderr:\n{r.stderr}")
            print(r.stdout, r.stderr, file=sys.stderr)
            # A newcomer's first disc is clean: no tool warns about what the tutorial itself wrote (e.g. names
            # that Windows NT 3.51, which the project allows, cannot read).
            self.assertNotRegex(r.stdout + r.stderr, r"(?im)^warning|\b[1-9][0-9]* warnings?\b")
            folder = os.path.join(home, "mydisc")
            self.assertTrue(os.path.isfile(os.path.join(folder, "disc", "MYDISC.VDX")))
            with open(os.path.join(folder, "welcome.png"), "rb") as f:
                png = f.read()
            self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", png[16:24]), (640, 480))
            with open(os.path.join(folder, "map.html"), encoding="utf-8") as f:
                self.assertIn("data:image/png;base64,", f.read())
            self.assertIn("map.html: 1 screen, 0 moves, 0 findings", r.stdout)
            # The image: the 32-bit player as Autorun.exe, Autorun.inf naming the project, the project, its media.
            iso = os.path.join(folder, "mydisc.iso")
            self.assertEqual(iso_files(iso), ["/Autorun.exe", "/Autorun.inf", "/MYDISC.VDX", "/Pictures/button.png",
                                              "/Pictures/hover.png", "/Pictures/pressed.png"])
            self.assertEqual(pe_machine(iso_file(iso, "/Autorun.exe")), 0x14C)
            self.assertIn(b"Project=MYDISC\r\n", iso_file(iso, "/Autorun.inf"))
            with open(os.path.join(folder, "disc", "MYDISC.VDX"), "rb") as f:
                self.assertEqual(iso_file(iso, "/MYDISC.VDX"), f.read())


if __name__ == "__main__":
    args, argv = tool_support.parse(("--win-bin", "the 64-bit Windows build's bin folder (its Wine prefix)"))
    TOOLS = tool_support.TOOLS
    WIN_BIN = os.path.abspath(args.win_bin or os.path.join(TOOLS, "..", "..", "win64", "bin"))
    unittest.main(argv=argv)
