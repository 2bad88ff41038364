#!/usr/bin/env python3
"""The 32-bit programs' routed import slots (base/OldSystemImports.cpp) run inside the runtime's own start-up,
before any constructor: they may call kernel32 and nothing else. A guarded static, an allocation or an exception
cleanup there reaches the runtime's locks, whose first semaphore is made through the routed slot itself, and the
program hangs before its first window. This reads the object's undefined symbols and fails on any other."""
import argparse
import re
import subprocess
import sys

ALLOWED = {"GetVersion", "GetModuleHandleA", "GetProcAddress", "WideCharToMultiByte", "SetLastError", "GetLastError",
           "CreateSemaphoreA", "CreateFileA", "LoadLibraryA", "GetFileSize"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--nm", required=True)
    ap.add_argument("object")
    args = ap.parse_args()
    out = subprocess.run([args.nm, "-u", args.object], check=True, capture_output=True, text=True).stdout
    bad = []
    for line in out.split():
        if line == "U":
            continue
        m = re.fullmatch(r"__imp__(\w+)@\d+", line)
        if not (m and m.group(1) in ALLOWED):
            bad.append(line)
    if bad:
        print(f"{args.object}: the routed imports reach beyond kernel32: {', '.join(bad)}")
        return 1
    print(f"{args.object}: kernel32 only ({len(out.split()) // 2} symbols)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
