#!/usr/bin/env python3
"""README "Make your own disc": its ```sh blocks run as written, in order, in an empty folder, with the native
tools on PATH. vdxmap while this checkout does not build it, vdxrender.exe without a Windows build beside the native
one, and vdxdisc without a player to put on the disc are skipped with a note; everything else must succeed."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "scenarios"))
from run_scenarios import virtual_display  # noqa: E402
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
        win_bin = WIN_BIN
        players = os.environ.get("AUTORUN_PLAYERS", "")
        have_player = bool(players and os.path.exists(os.path.join(players, "win64", "Autorun.exe"))) or \
            os.path.exists(os.path.join(win_bin, "Autorun.exe"))
        # Stand-ins for what this machine cannot run; the commands themselves stay as the README writes them.
        # Wine runs in a prefix of the Windows build (tests/wine-run.sh), never the user's.
        preamble = f"""set -euo pipefail
export PATH="{TOOLS}:$PATH"
for t in vdxmap; do  # written by another change; the step is skipped until it exists
  command -v $t >/dev/null || eval "$t() {{ echo \\"skipped: $t is not built\\"; }}"
done
wine() {{
  if [ -f "{win_bin}/$1" ]; then bash "{ROOT}/tests/wine-run.sh" "{win_bin}/$1" "${{@:2}}"
  else echo "skipped: no Windows build of $1"; fi
}}
"""
        if not have_player:
            preamble += 'vdxdisc() { echo "skipped: vdxdisc has no player to put on the disc"; }\n'
        script = preamble + "\n".join(blocks)
        # One virtual display of the test's own for vdxrender and vdxmap (both draw through hidden windows).
        # A Wine prefix of its own: the tree's other suites run side by side in theirs, on other displays.
        prefix = os.path.join(win_bin, "..", "wineprefix-tutorial")
        env = dict(os.environ, AUTORUN_WINE=os.path.join(ROOT, "tests", "wine-run.sh"), AUTORUN_WINEPREFIX=prefix,
                   AUTORUN_VDXRENDER=os.path.join(win_bin, "vdxrender.exe"))
        # Wine's processes of that prefix end before their display does.
        with virtual_display(own=True, wine_prefix=prefix) as display:
            env["DISPLAY"] = display
            with tempfile.TemporaryDirectory(prefix="tutorial_") as d:
                r = subprocess.run(["bash", "-c", script], cwd=d, capture_output=True, text=True, timeout=600,
                                   env=env)
                self.check_result(r, d)

    def check_result(self, r, d):
        self.assertEqual(r.returncode, 0, f"stdout:\n{r.stdout}\nstderr:\n{r.stderr}")
        print(r.stdout, file=sys.stderr)
        folder = os.path.join(d, "mydisc")
        self.assertTrue(os.path.isfile(os.path.join(folder, "disc", "MYDISC.VDX")))
        if "skipped: no Windows build of vdxrender.exe" not in r.stdout:
            self.assertTrue(os.path.isfile(os.path.join(folder, "welcome.png")))
        if "skipped: vdxdisc" not in r.stdout:
            self.assertTrue(os.path.isfile(os.path.join(folder, "mydisc.iso")))


if __name__ == "__main__":
    args, argv = tool_support.parse(("--win-bin", "the 64-bit Windows build's bin folder (vdxrender.exe, Autorun.exe)"))
    TOOLS = tool_support.TOOLS
    WIN_BIN = os.path.abspath(args.win_bin or os.path.join(TOOLS, "..", "..", "win64", "bin"))
    unittest.main(argv=argv)
