#!/usr/bin/env python3
"""The 486 check itself: a small 32-bit program built for the 486 passes, the same program built for the Pentium
Pro (cmov in its selection, fcomi in its comparison) fails, naming the function and the object it came from.
usage: test_check_i486.py --cc i686-w64-mingw32-gcc --objdump ... --nm ..."""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ARGS = None
SOURCE = r"""
int pick_larger(int a, int b) { return a > b ? a : b; }
int below(double a, double b) { return a < b; }
int main(int argc, char** argv) { return pick_larger(argc, (int)(long)argv[0][0]) + below(argc, 0.5); }
"""


class CheckI486(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="check486")
        with open(os.path.join(cls.dir, "pick.c"), "w") as f:
            f.write(SOURCE)

    def build(self, march):
        exe = os.path.join(self.dir, f"{march}.exe")
        subprocess.run([ARGS.cc, "-O2", f"-march={march}", "-c", "pick.c", "-o", f"{march}.o"], cwd=self.dir,
                       check=True)
        subprocess.run([ARGS.cc, f"{march}.o", "-o", exe, f"-Wl,-Map={exe[:-4]}.map"], cwd=self.dir, check=True)
        return exe

    def check(self, exe):
        return subprocess.run([sys.executable, os.path.join(HERE, "check_i486.py"), "--objdump", ARGS.objdump,
                               "--nm", ARGS.nm, exe], capture_output=True, text=True)

    def test_code_for_the_486_passes_and_for_the_pentium_pro_fails_by_function(self):
        # The C runtime of the toolchain is linked into both: only our two functions differ between them.
        good, bad = self.check(self.build("i486")), self.check(self.build("pentiumpro"))
        ours = [line for line in good.stdout.splitlines() if "pick_larger" in line or "below" in line]
        self.assertEqual(ours, [], good.stdout)
        self.assertNotEqual(bad.returncode, 0, bad.stdout)
        self.assertRegex(bad.stdout, r"pentiumpro\.o: _?pick_larger: .*cmov")
        self.assertRegex(bad.stdout, r"pentiumpro\.o: _?below: .*f(u)?comi")


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--cc", required=True)
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--nm", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
