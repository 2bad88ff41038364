#!/usr/bin/env python3
"""--help on every tool: exit 0, the usage, the options the tool takes and an example line on standard output;
vdxrender.exe (the Windows program, under Wine) as well when the 64-bit tree beside this one has it."""
import os
import re
import shutil
import subprocess
import unittest

import tool_support
from tool_support import run

HERE = os.path.dirname(os.path.abspath(__file__))
# Each tool and options its help must name.
TOOLS = {
    "vdxdump": [],
    "vdxpack": ["-o", "--form", "--schema", "--field-reference"],
    "vdxcheck": ["--json"],
    "vdxani": ["-o", "--rate", "--hotspot"],
    "vdxdisc": ["-o", "--label", "--player", "--player-exe", "--include", "--icon", "--force", "--verbose"],
    "vdxmap": ["-o", "--vdxrender"],
    "vdxrender": ["--exe", "--at", "--frames", "--hover", "--pressed", "--popup"],
}


class Help(unittest.TestCase):
    def check(self, name, text, options):
        self.assertIn(f"usage: {name}", text)
        for option in options:
            self.assertRegex(text, rf"(^|\s|\[){re.escape(option)}\b", f"{name} --help does not name {option}")
        self.assertRegex(text, rf"(?m)^example: {re.escape(name)} \S", f"{name} --help shows no example")

    def test_every_tool_explains_itself(self):
        for name, options in TOOLS.items():
            with self.subTest(name):
                r = run(name, "--help")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.check(name, r.stdout.decode(), options)

    def test_the_windows_vdxrender_too(self):
        exe = os.path.join(tool_support.TOOLS, "..", "..", "win64", "bin", "vdxrender.exe")
        if not (os.path.exists(exe) and shutil.which("wine")):
            self.skipTest("needs vdxrender.exe of build/win64 and wine")
        r = subprocess.run(["bash", os.path.join(HERE, "..", "wine-run.sh"), exe, "--help"], capture_output=True,
                           text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.check("vdxrender.exe", r.stdout.replace("usage: vdxrender ", "usage: vdxrender.exe "),
                   ["--at", "--frames", "--hover", "--pressed", "--popup"])


if __name__ == "__main__":
    tool_support.main()
