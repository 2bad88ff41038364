"""What the command-line tool tests share: the folder of the tools under test (--tools), a tool's path and a run
of it, and the start of a test script (its --tools read, then unittest).

    import tool_support
    from tool_support import run, tool
    ...
    if __name__ == "__main__":
        tool_support.main()"""
import argparse
import os
import subprocess
import sys
import unittest

TOOLS = None  # the tools' folder, absolute; set by parse() before the tests run


def tool(name):
    """The tool's path in TOOLS: NAME.exe where the tree holds one (a Windows tree run under Wine), else NAME."""
    exe = os.path.join(TOOLS, name)
    return exe + ".exe" if os.path.exists(exe + ".exe") else exe


def run(name, *args):
    """The tool run with ARGS, its output kept as bytes."""
    return subprocess.run([tool(name), *args], capture_output=True, timeout=120)


def parse(*options):
    """Reads --tools into TOOLS, and OPTIONS ((flag, help) pairs, each taking a value); the parsed arguments and
    the command line left for unittest."""
    global TOOLS
    ap = argparse.ArgumentParser()
    ap.add_argument("--tools", required=True)
    for flag, help_text in options:
        ap.add_argument(flag, help=help_text)
    args, rest = ap.parse_known_args()
    TOOLS = os.path.abspath(args.tools)
    return args, [sys.argv[0]] + rest


def main():
    """The test script's start: --tools read, then the script's tests run."""
    _, argv = parse()
    unittest.main(module="__main__", argv=argv)
