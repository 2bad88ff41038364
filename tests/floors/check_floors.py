#!/usr/bin/env python3
"""Keeps the source folders in their floors.

A folder may include headers of its own floor and the floors below it, never one above: the order is that of
cmake/floors.txt, bottom first, which the README's table of floors shows. Sources of the portable core (those a folder adds to autorun_core) include no Windows header,
directly or through our own headers. Exit 0 when every include keeps to this, 1 with the offending lines."""
import re
import sys
from pathlib import Path



def read_floors(root):
    lines = (root / "cmake" / "floors.txt").read_text().splitlines()
    return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


def readme_floors(root):
    """The folders of the README's floor table ("| 0 | `resources/` | ..."), in its order."""
    return re.findall(r'^\|\s*\d+\s*\|\s*`([a-z]+)/`\s*\|', (root / "README.md").read_text(), re.M)


FLOORS = []
WINDOWS_HEADERS = re.compile(r'#\s*include\s*<(windows|mmsystem|shellapi|vfw|commctrl|wingdi|winuser)\.h>', re.I)
OUR_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')


def includes(path):
    return [m.group(1) for m in OUR_INCLUDE.finditer(path.read_text(errors="replace"))]


def resolve(root, src, name):
    for cand in (root / name, src.parent / name):
        if cand.is_file():
            return cand
    return None


def portable_sources(root):
    found = []
    for floor in FLOORS:
        cm = root / floor / "CMakeLists.txt"
        if not cm.is_file():
            continue
        for block in re.findall(r'target_sources\(autorun_core\s+PRIVATE(.*?)\)', cm.read_text(), re.S):
            found += [root / floor / f for f in block.split()]
    return found


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    FLOORS[:] = read_floors(root)
    rank = {f: i for i, f in enumerate(FLOORS)}
    errors = []
    if readme_floors(root) != FLOORS:
        errors.append(f"README.md: the floor table shows {readme_floors(root)}, cmake/floors.txt says {FLOORS}")
    for floor in FLOORS:
        for src in sorted((root / floor).glob("*")):
            if src.suffix not in (".h", ".cpp"):
                continue
            for name in includes(src):
                top = name.split("/")[0] if "/" in name else floor
                if top in rank and rank[top] > rank[floor]:
                    errors.append(f"{src.relative_to(root)}: includes {name} from the floor above ({top} > {floor})")

    memo = {}

    def windows_chain(path, seen=()):
        """The chain of our headers through which `path` reaches a Windows header, or None."""
        if path in memo:
            return memo[path]
        memo[path] = None
        text = path.read_text(errors="replace")
        if WINDOWS_HEADERS.search(text):
            memo[path] = [path]
            return memo[path]
        for name in includes(path):
            inc = resolve(root, path, name)
            if inc and inc not in seen:
                chain = windows_chain(inc, seen + (path,))
                if chain:
                    memo[path] = [path] + chain
                    return memo[path]
        return None

    for src in portable_sources(root):
        chain = windows_chain(src)
        if chain:
            errors.append("portable " + " -> ".join(str(p.relative_to(root)) for p in chain) + " -> a Windows header")
    for e in errors:
        print(e)
    print(f"floors: {len(errors)} include(s) out of order" if errors else "floors: every include keeps to its floor")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
