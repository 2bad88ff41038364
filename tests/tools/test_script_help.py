#!/usr/bin/env python3
"""--help and -h on every script a user runs (scripts/, its vm32/ and lib/ ones, the Python ones): exit 0, the
usage on standard output, and nothing done: no build, set-up, emulator or display program started, no file made.
Each runs from a copy of scripts/ in a folder of its own (home, dependency cache and machine image there too),
with a PATH on which those programs only write down that they were called. A script that takes no arguments
refuses a misspelt option the same way, before doing anything."""
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

import tool_support

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPTS = os.path.join(ROOT, "scripts")
# Sourced by the others, never run by a user.
SOURCED = {"lib/configure.sh", "lib/fuzz-options.sh", "lib/help.sh"}
# Words a script's help must hold besides its usage line.
MUST_SAY = {
    "build.sh": ["build/tools/bin", "build/win32/bin", "build/win64/bin"],
    "vm32/run-in-vm.sh": ["/job", "/out", "run.sh", "job.log", "/root/.wine", "Xvfb", "shot NAME", "/dev/sr0",
                          "Exit status"],
}
# What the scripts would start first if they did not stop at --help.
STUBS = ["cmake", "ninja", "ctest", "make", "apt-get", "apt-cache", "dpkg", "dpkg-query", "sudo", "ccache",
         "qemu-system-x86_64", "qemu-img", "debootstrap", "Xvfb", "wine", "wineserver", "xorriso", "flock", "nproc",
         "taskset", "x86_64-w64-mingw32-gcc", "i686-w64-mingw32-gcc", "gcc", "g++"]


def user_scripts():
    found = []
    for path in sorted(glob.glob(os.path.join(SCRIPTS, "**", "*.sh"), recursive=True)):
        rel = os.path.relpath(path, SCRIPTS)
        if rel not in SOURCED:
            found.append(rel)
    for path in sorted(glob.glob(os.path.join(SCRIPTS, "*.py"))):
        with open(path, encoding="utf-8") as f:
            if "__main__" in f.read():
                found.append(os.path.relpath(path, SCRIPTS))
    return found


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder)
                  for d, dirs, names in os.walk(folder) for n in names + dirs)


class ScriptHelp(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="script_help_")
        d = self.dir.name
        shutil.copytree(SCRIPTS, os.path.join(d, "checkout", "scripts"))
        stubs = os.path.join(d, "stubs")
        os.makedirs(stubs)
        self.called = os.path.join(d, "called.log")
        for name in STUBS:
            with open(os.path.join(stubs, name), "w") as f:
                f.write(f'#!/bin/sh\necho "{name} $*" >>"{self.called}"\nexit 1\n')
            os.chmod(os.path.join(stubs, name), 0o755)
        self.work = os.path.join(d, "work")
        self.env = {"PATH": stubs + ":/usr/bin:/bin", "HOME": os.path.join(d, "home"), "LANG": "C.UTF-8",
                    "AUTORUN_DEPS": os.path.join(d, "deps"), "VM32_DIR": os.path.join(d, "vm32")}
        for folder in (self.work, self.env["HOME"]):
            os.makedirs(folder)

    def tearDown(self):
        self.dir.cleanup()

    def run_script(self, rel, *args):
        path = os.path.join(self.dir.name, "checkout", "scripts", rel)
        command = ["python3", path] if rel.endswith(".py") else ["bash", path]
        if os.path.exists(self.called):
            os.remove(self.called)
        before = files_under(self.dir.name)
        r = subprocess.run(command + list(args), cwd=self.work, env=self.env, capture_output=True, text=True,
                           timeout=60)
        called = open(self.called).read() if os.path.exists(self.called) else ""
        self.assertEqual(called, "", f"{rel} {' '.join(args)} started programs")
        self.assertEqual(files_under(self.dir.name), before, f"{rel} {' '.join(args)} made or removed files")
        return r

    def test_help_prints_the_usage_and_does_nothing(self):
        scripts = user_scripts()
        self.assertIn("build.sh", scripts)
        self.assertIn("vm32/run-in-vm.sh", scripts)
        for rel in scripts:
            for flag in ("--help", "-h"):
                with self.subTest(script=rel, flag=flag):
                    r = self.run_script(rel, flag)
                    self.assertEqual((r.returncode, r.stderr), (0, ""))
                    self.assertRegex(r.stdout.lstrip().splitlines()[0] if r.stdout.strip() else "",
                                     rf"^usage: .*{os.path.basename(rel)}",
                                     f"{rel} {flag} prints no usage line first")
                    for words in MUST_SAY.get(rel, []):
                        self.assertIn(words, r.stdout, f"{rel} {flag} does not say {words!r}")

    def test_a_misspelt_option_is_refused_before_anything_runs(self):
        for rel in ("build.sh", "test.sh", "play.sh", "setup.sh", "vm32/build-image.sh"):
            with self.subTest(rel):
                r = self.run_script(rel, "--hepl")
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertIn("unknown argument '--hepl'", r.stderr)
                self.assertIn("usage: ", r.stderr)


if __name__ == "__main__":
    tool_support.main()
