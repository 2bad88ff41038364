#!/usr/bin/env python3
"""README "Make your own disc": its ```sh blocks run as written, in order, as a publisher runs them: from a
checkout whose build/native/bin holds the native tools, in a clean environment (the system's PATH and nothing
else of the caller's, no DISPLAY, a home folder of its own), so that the PATH is the one the README sets and
vdxrender and vdxmap find vdxrender.exe and a display themselves. Only vdxdisc is stood in for when no 32-bit
player is built beside the native tools (it says so); every other command must succeed."""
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


class Tutorial(unittest.TestCase):
    def test_the_tutorial_runs_as_written(self):
        blocks = tutorial_blocks()
        self.assertGreaterEqual(len(blocks), 3)
        self.assertTrue(any("export PATH=" in b for b in blocks), "the tutorial sets no PATH")
        self.assertFalse(any(re.search(r"\bwine\b|xvfb-run|DISPLAY", b) for b in blocks),
                         "the tutorial's commands should need neither Wine nor a display by name")
        # The 32-bit player goes on the disc (vdxdisc's default); it is built by the test command.
        have_player = os.path.exists(os.path.join(TOOLS, "..", "..", "win32", "bin", "Autorun.exe"))
        stand_in = "" if have_player else 'vdxdisc() { echo "skipped: no 32-bit player is built"; }\n'
        script = "set -euo pipefail\n" + stand_in + "\n".join(blocks)
        with tempfile.TemporaryDirectory(prefix="tutorial_") as d:
            # The checkout as the README's commands see it: build/native/bin is the tools under test.
            checkout = os.path.join(d, "checkout")
            os.makedirs(os.path.join(checkout, "build", "native"))
            os.symlink(TOOLS, os.path.join(checkout, "build", "native", "bin"))
            home = os.path.join(d, "home")
            os.makedirs(home)
            # A Wine prefix of the Windows build's own (never the user's), made by Wine on first use.
            env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8",
                   "WINEPREFIX": os.path.join(WIN_BIN, "..", "wineprefix-tutorial")}
            r = subprocess.run(["bash", "-c", script], cwd=checkout, capture_output=True, text=True, timeout=900,
                               env=env)
            self.assertEqual(r.returncode, 0, f"stdout:\n{r.stdout}\nstderr:\n{r.stderr}")
            print(r.stdout, r.stderr, file=sys.stderr)
            folder = os.path.join(home, "mydisc")
            self.assertTrue(os.path.isfile(os.path.join(folder, "disc", "MYDISC.VDX")))
            with open(os.path.join(folder, "welcome.png"), "rb") as f:
                png = f.read()
            self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", png[16:24]), (640, 480))
            with open(os.path.join(folder, "map.html"), encoding="utf-8") as f:
                self.assertIn("data:image/png;base64,", f.read())
            self.assertIn("map.html: 1 screen, 0 moves, 0 findings", r.stdout)
            if have_player:
                self.assertTrue(os.path.isfile(os.path.join(folder, "mydisc.iso")))


if __name__ == "__main__":
    args, argv = tool_support.parse(("--win-bin", "the 64-bit Windows build's bin folder (its Wine prefix)"))
    TOOLS = tool_support.TOOLS
    WIN_BIN = os.path.abspath(args.win_bin or os.path.join(TOOLS, "..", "..", "win64", "bin"))
    unittest.main(argv=argv)
