"""The players start on the oldest Windows they are made for: every DLL they import is one of Windows' own, every
function they import statically is in imports.csv and exists on the oldest system of their architecture, and their
PE headers ask the loader for nothing that system lacks.

    check_imports.py --objdump OBJDUMP --table imports.csv --oldest 95|xp64 EXE...
    check_imports.py --objdump OBJDUMP --list EXE...      (prints the imports as table rows to fill in)
"""
import argparse
import csv
import re
import struct
import subprocess
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll", "shell32.dll", "comdlg32.dll", "msvcrt.dll",
    "advapi32.dll", "msvfw32.dll", "avifil32.dll", "ole32.dll", "oleaut32.dll", "comctl32.dll", "version.dll",
}
# Loaded at run time on the systems that have them; importing them would refuse to start elsewhere.
RUN_TIME_ONLY = {"msimg32.dll"}

NT_ORDER = ["3.1", "3.5", "3.51", "4.0", "5.0", "5.1", "5.2", "6.0", "6.1", "6.2", "10.0"]
W9X_VALUES = {"95", "98", "me", "stub", "-"}

# The oldest systems a program must start on: the newest NT version allowed, whether 95 is required, and the
# newest subsystem version their loader accepts. The 32-bit player goes on discs for 95 and NT 3.51; the 64-bit
# one and the tools start on XP x64.
RULES = {
    "95": {"nt": "3.51", "win95": True, "subsystem": (4, 0)},
    "xp64": {"nt": "5.2", "win95": False, "subsystem": (5, 2)},
}


def read_table(path):
    rows = {}
    with open(path, newline="") as f:
        for line_no, row in enumerate(csv.DictReader(line for line in f if not line.startswith("#")), start=2):
            key = (row["dll"].lower(), row["function"])
            if row["nt"] not in NT_ORDER or row["win9x"] not in W9X_VALUES or not row["source"].strip():
                raise SystemExit(f"{path}: bad row {row}")
            if key in rows:
                raise SystemExit(f"{path}: {key} twice")
            rows[key] = row
    return rows


def objdump(tool, exe):
    return subprocess.run([tool, "-p", exe], check=True, capture_output=True, text=True).stdout


def imports(dump):
    """(dll, function) pairs of the import tables; ordinal-only imports as '#N'."""
    found, dll = [], None
    for line in dump.splitlines():
        m = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if m:
            dll = m.group(1).lower()
            continue
        if line.startswith("The Export Tables") or line.startswith("PE File Base Relocations"):
            dll = None
        if dll is None:
            continue
        m = re.match(r"\s+[0-9a-f]+\s+(\d+)\s+(\S+)\s*$", line)
        if m:
            found.append((dll, m.group(2)))
            continue
        m = re.match(r"\s+[0-9a-f]+\s+<none>\s+([0-9a-f]+)\s*$", line)
        if m:
            found.append((dll, "#" + str(int(m.group(1), 16))))
    return found


def header(dump):
    fields = {}
    for line in dump.splitlines():
        m = re.match(r"(\w+)\s+([0-9a-fA-Fx]+)(?:\s|$)", line)
        if m and m.group(1) not in fields:
            fields[m.group(1)] = m.group(2)
    return fields


def directory_size(dump, name):
    """Size of a data directory ('Thread Storage Directory', 'Delay Import Directory' ...), 0 when absent."""
    m = re.search(r"Entry [0-9a-f] [0-9a-f]+ ([0-9a-f]+) " + re.escape(name), dump)
    return int(m.group(1), 16) if m else 0


def check(exe, dump, table, oldest):
    """Problems of one program, as readable lines."""
    problems = []
    rule = RULES[oldest]
    found = imports(dump)
    if not any(dll == "kernel32.dll" for dll, _ in found):
        # Every program imports from KERNEL32: finding nothing means the dump was not understood.
        problems.append("no KERNEL32 import read from the import tables")
    for dll, function in found:
        if dll not in SYSTEM_DLLS:
            why = "must be loaded at run time" if dll in RUN_TIME_ONLY else "not a Windows DLL"
            problems.append(f"{dll}: {why}")
            continue
        row = table.get((dll, function))
        if row is None:
            problems.append(f"{dll} {function}: not in the table of allowed imports")
            continue
        if NT_ORDER.index(row["nt"]) > NT_ORDER.index(rule["nt"]):
            problems.append(f"{dll} {function}: needs NT {row['nt']}, it must start on NT {rule['nt']}")
        if rule["win95"] and row["win9x"] != "95":
            what = {"stub": "only a failing stub", "-": "missing"}.get(row["win9x"], "from " + row["win9x"])
            problems.append(f"{dll} {function}: {what} on Windows 95")
    fields = header(dump)
    subsystem = (int(fields.get("MajorSubsystemVersion", "0"), 16), int(fields.get("MinorSubsystemVersion", "0"), 16))
    if subsystem > rule["subsystem"]:
        problems.append(f"subsystem version {subsystem[0]}.{subsystem[1]}: the oldest loader accepts "
                        f"{rule['subsystem'][0]}.{rule['subsystem'][1]}")
    osver = (int(fields.get("MajorOSystemVersion", fields.get("MajorOperatingSystemVersion", "0")), 16),
             int(fields.get("MinorOSystemVersion", fields.get("MinorOperatingSystemVersion", "0")), 16))
    if osver > rule["subsystem"]:
        problems.append(f"operating system version {osver[0]}.{osver[1]} is newer than the oldest system")
    if directory_size(dump, "Delay Import Directory"):
        problems.append("delay-load imports: a DLL loaded behind the program's back; load it by name instead")
    if directory_size(dump, "CLR Runtime Header"):
        problems.append("a .NET header: old loaders cannot start it")
    data, pointer = static_tls(exe)
    if data > pointer:
        # The C runtime's own marker is one pointer; anything more is thread_local data, which needs the
        # loader's static TLS: 9x gives it only to the exe and NT before 6.0 not to a DLL loaded later.
        problems.append(f"static TLS of {data} bytes: no thread_local in the players")
    return problems


def static_tls(exe):
    """(bytes of static TLS data: template plus zero fill, pointer size) from the PE file's TLS directory."""
    with open(exe, "rb") as f:
        b = f.read()
    pe = struct.unpack_from("<I", b, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H", b, pe + 6)[0], struct.unpack_from("<H", b, pe + 20)[0]
    opt = pe + 24
    is64 = struct.unpack_from("<H", b, opt)[0] == 0x20B
    image_base = struct.unpack_from("<Q", b, opt + 24)[0] if is64 else struct.unpack_from("<I", b, opt + 28)[0]
    rva, size = struct.unpack_from("<II", b, opt + (112 if is64 else 96) + 9 * 8)
    pointer = 8 if is64 else 4
    if not size:
        return 0, pointer
    for i in range(sections):
        _, vsize, va, rsize, raw = struct.unpack_from("<8sIIII", b, pe + 24 + optional_size + i * 40)
        if va <= rva < va + max(vsize, rsize):
            start, end, _, _, zero_fill = struct.unpack_from("<QQQQI" if is64 else "<IIIII", b, raw + rva - va)
            return end - start + zero_fill, pointer
    raise SystemExit(f"{exe}: TLS directory outside every section")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--objdump", required=True)
    p.add_argument("--table")
    p.add_argument("--oldest", choices=sorted(RULES))
    p.add_argument("--list", action="store_true")
    p.add_argument("exe", nargs="+")
    a = p.parse_args()
    if a.list:
        for exe in a.exe:
            for dll, function in imports(objdump(a.objdump, exe)):
                print(f"{dll},{function}")
        return 0
    table = read_table(a.table)
    failed = False
    for exe in a.exe:
        dump = objdump(a.objdump, exe)
        got = imports(dump)
        problems = check(exe, dump, table, a.oldest)
        print(f"{exe}: {len(got)} imports from {len({d for d, _ in got})} DLLs")
        for line in problems:
            print("  " + line)
        failed |= bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
