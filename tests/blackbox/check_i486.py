"""The 32-bit player runs on a 486: no instruction in its code that a 486 lacks (the Pentium's cmpxchg8b, rdtsc,
cpuid; the Pentium Pro's cmov, fcmov, fcomi, long nops; MMX, 3DNow!, SSE). A Pentium, a K6 or a 486 would stop
the program with an illegal-instruction fault wherever one of them runs.

    check_i486.py --objdump OBJDUMP --nm NM [--map LINK.map] [--symbols EXE.debug] EXE...

Each offending instruction is named by the function that holds it (symbols of EXE, or of --symbols / EXE.debug
beside it) and the library or object it was linked from (the link map, --map or EXE's name with .map).
"""
import argparse
import bisect
import collections
import os
import re
import subprocess
import sys

# Mnemonics beyond the 486 (objdump's AT&T spelling, size suffixes stripped where it adds them).
BEYOND_486 = {
    # Pentium
    "cmpxchg8b", "rdtsc", "rdmsr", "wrmsr", "rsm", "cpuid",
    # Pentium Pro / II
    "fcomi", "fcomip", "fucomi", "fucomip", "rdpmc", "sysenter", "sysexit", "fxsave", "fxrstor", "nop", "nopw",
    "nopl",
    # AMD K6-2 and later, 64-bit era
    "syscall", "sysret", "rdtscp", "femms", "prefetch", "prefetchw",
    # SSE and later without a vector register operand
    "ldmxcsr", "stmxcsr", "sfence", "lfence", "mfence", "clflush", "movnti", "prefetchnta", "prefetcht0",
    "prefetcht1", "prefetcht2", "fisttp", "fisttps", "fisttpl", "fisttpll", "popcnt", "lzcnt", "crc32", "movbe",
    "xgetbv", "rdrand", "rdseed", "emms",
}
PREFIXES = {"lock", "rep", "repz", "repnz", "repe", "repne", "data16", "data32", "addr16", "addr32", "cs", "ds",
            "es", "fs", "gs", "ss", "notrack", "bnd", "xacquire", "xrelease"}
VECTOR_REGISTER = re.compile(r"%(x|y|z)?mm\d")
INSN = re.compile(r"^\s*([0-9a-f]+):\s+(.*)$")


def offending(mnemonic, operands):
    """The reason this instruction needs more than a 486, or None."""
    if mnemonic.startswith(("cmov", "fcmov")):
        return mnemonic
    if mnemonic in BEYOND_486:
        # The one-byte nop (0x90) is the 8086's; objdump spells only the Pentium Pro's long ones (0f 1f) with
        # an operand.
        if mnemonic == "nop" and not operands:
            return None
        return mnemonic
    if VECTOR_REGISTER.search(operands):
        return "mmx/sse register"
    return None


def disassemble(objdump, exe):
    """(address, instruction text, reason) of every instruction beyond the 486 in EXE's code sections."""
    out = subprocess.run([objdump, "-d", "-w", "--no-show-raw-insn", exe], check=True, capture_output=True,
                         text=True).stdout
    found = []
    for line in out.splitlines():
        m = INSN.match(line)
        if not m:
            continue
        text = m.group(2).strip()
        words = text.split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if not words or words[0].startswith("("):
            continue
        mnemonic = words[0]
        operands = " ".join(words[1:])
        reason = offending(mnemonic, operands)
        if reason:
            found.append((int(m.group(1), 16), text, reason))
    return found


def symbols(nm, path):
    """Sorted (address, name) of the code symbols in PATH."""
    out = subprocess.run([nm, "-n", "-C", path], check=True, capture_output=True, text=True).stdout
    table = []
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[1] in "tT" and not parts[2].startswith("."):
            table.append((int(parts[0], 16), parts[2]))
    table.sort()
    return table


def link_map(path):
    """Sorted (start, end, source) of the input sections that a GNU ld map file places."""
    table = []
    pending = None
    started = False
    entry = re.compile(r"^ ?(\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not started:
                started = line.startswith("Linker script and memory map")
                continue
            m = entry.match(line)
            if m and (m.group(1) or pending):
                section = m.group(1) or pending
                pending = None
                start, size = int(m.group(2), 16), int(m.group(3), 16)
                if size and start and not section.startswith(("*", "LOAD")):
                    table.append((start, start + size, source_name(m.group(4)), section))
                continue
            # A long section name stands alone; its address, size and file are on the next line.
            m = re.match(r"^ (\.\S+)$", line)
            pending = m.group(1) if m else None
    table.sort()
    return table


def source_name(path):
    """libstdc++.a(string-inst.o) for an archive member, the object's path below its build folder otherwise."""
    m = re.match(r"(.*/)?([^/]+\.a)\((.*)\)$", path)
    if m:
        return f"{m.group(2)}({m.group(3)})"
    path = os.path.normpath(path)
    if "CMakeFiles/" in path:
        return path[path.index("CMakeFiles/"):]
    return os.path.basename(path)


def library_of(source):
    m = re.match(r"([^(]+\.a)\(", source)
    return m.group(1) if m else "(our objects)" if source.endswith((".obj", ".o")) else source


def lookup(table, address):
    """The last entry of TABLE (sorted by its first element, an address) that starts at or before ADDRESS."""
    i = bisect.bisect_right(table, address, key=lambda entry: entry[0]) - 1
    return table[i] if i >= 0 else None


def is_code(section):
    return section.startswith((".text", ".init", ".fini"))


def check(args, exe):
    found = disassemble(args.objdump, exe)
    symbol_file = args.symbols or (exe + ".debug" if os.path.exists(exe + ".debug") else exe)
    names = symbols(args.nm, symbol_file)
    map_path = args.map or os.path.splitext(exe)[0] + ".map"
    sections = link_map(map_path) if os.path.exists(map_path) else []
    # The linker puts data into the code section after the code: the constructor and destructor lists, from
    # __CTOR_LIST__ on, and the exception tables. objdump reads them as instructions; they never run.
    data_from = min((a for a, n in names if n in ("__CTOR_LIST__", "___CTOR_LIST__")), default=None)
    kept = []
    for address, text, reason in found:
        if data_from is not None and address >= data_from:
            continue
        section = lookup(sections, address) if sections else None
        if section and address < section[1] and not is_code(section[3]):
            continue
        kept.append((address, text, reason))
    found = kept
    if not found:
        print(f"{exe}: no instruction beyond the 486")
        return True
    by_function = collections.OrderedDict()
    for address, text, reason in found:
        symbol = lookup(names, address)
        function = symbol[1] if symbol else "?"
        section = lookup(sections, address) if sections else None
        source = section[2] if section and address < section[1] else "?"
        entry = by_function.setdefault((source, function), collections.Counter())
        entry[reason] += 1
    print(f"{exe}: {len(found)} instructions beyond the 486 in {len(by_function)} functions")
    per_library = collections.Counter()
    for (source, function), reasons in by_function.items():
        per_library[library_of(source)] += sum(reasons.values())
        detail = ", ".join(f"{n} {r}" for r, n in sorted(reasons.items()))
        print(f"  {source}: {function}: {detail}")
    print("  by library: " + ", ".join(f"{lib} {n}" for lib, n in per_library.most_common()))
    if not sections:
        print(f"  (no link map {map_path}: libraries unknown)")
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--map")
    parser.add_argument("--symbols")
    parser.add_argument("exe", nargs="+")
    args = parser.parse_args()
    ok = True
    for exe in args.exe:
        ok = check(args, exe) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
