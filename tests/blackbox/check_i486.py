"""The 32-bit player runs on a 486: no instruction in its code that a 486 lacks (the Pentium's cmpxchg8b, rdtsc,
cpuid; the Pentium Pro's cmov, fcmov, fcomi, long nops; MMX, 3DNow!, SSE and what came after). A Pentium, a K6 or
a 486 would stop the program with an illegal-instruction fault wherever one of them runs.

Every section the program's header marks as code or executable is read, less the byte ranges its link map names as
data (the constructor and destructor lists and the exception tables the linker puts into the code section).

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

# Mnemonics beyond the 486, as objdump spells them (AT&T), prefixes stripped.
BEYOND_486 = {
    # Pentium
    "cmpxchg8b", "rdtsc", "rdmsr", "wrmsr", "rsm",
    # Pentium Pro / II (cmov and fcmov: by their prefix below)
    "fcomi", "fcomip", "fucomi", "fucomip", "rdpmc", "sysenter", "sysexit", "fxsave", "fxrstor", "nopw", "nopl",
    "ud1", "ud0",
    # AMD K6-2 and later, 64-bit era
    "syscall", "sysret", "rdtscp", "femms", "prefetch", "prefetchw", "prefetchwt1", "clzero", "monitorx", "mwaitx",
    # SSE and later without a vector register operand
    "ldmxcsr", "stmxcsr", "sfence", "lfence", "mfence", "clflush", "clflushopt", "clwb", "movnti", "prefetchnta",
    "prefetcht0", "prefetcht1", "prefetcht2", "prefetchit0", "prefetchit1", "fisttp", "fisttps", "fisttpl",
    "fisttpll", "popcnt", "lzcnt", "crc32", "movbe", "rdrand", "rdseed", "emms", "monitor", "mwait", "vzeroupper",
    "vzeroall", "vldmxcsr", "vstmxcsr", "rdpid", "serialize", "umonitor", "umwait", "tpause",
    # XSAVE family
    "xgetbv", "xsetbv", "xsave", "xsaveopt", "xsavec", "xsaves", "xrstor", "xrstors",
    # BMI1, BMI2, ADX (BMI1's tzcnt is rep bsf: every x86 runs it as bsf, which is what GCC asks of it)
    "andn", "bextr", "blsi", "blsmsk", "blsr", "bzhi", "mulx", "pdep", "pext", "rorx", "sarx", "shlx", "shrx",
    "adcx", "adox",
    # transactions, protection keys, shadow stacks, indirect branch tracking (endbr32 is 0f 1e: no 486 has it)
    "xbegin", "xend", "xabort", "xtest", "rdpkru", "wrpkru", "endbr32", "endbr64", "incsspd", "rdsspd",
    "saveprevssp", "setssbsy", "clrssbsy", "wrssd", "wrussd", "rstorssp",
    # the Pentium's cpuid, unless the function first proves it is there (guarded(), below)
    "cpuid",
}
# objdump adds a size suffix to some of these (crc32b/w/l, popcntw, movbel...).
SUFFIXED = {"crc32", "popcnt", "lzcnt", "movbe", "andn", "bextr", "blsi", "blsmsk", "blsr", "bzhi", "mulx", "pdep",
            "pext", "rorx", "sarx", "shlx", "shrx", "adcx", "adox", "rdrand", "rdseed", "movnti", "rdsspd",
            "incsspd", "wrssd", "wrussd"}
PREFIXES = {"lock", "rep", "repz", "repnz", "repe", "repne", "data16", "data32", "addr16", "addr32", "cs", "ds",
            "es", "fs", "gs", "ss", "notrack", "bnd", "xacquire", "xrelease"}
# MMX, SSE/AVX, AVX-512 mask and MPX bound registers.
VECTOR_REGISTER = re.compile(r"%((x|y|z)?mm\d|k[0-7]\b|bnd[0-3])")
INSN = re.compile(r"^\s*([0-9a-f]+):\s+(.*)$")
ID_FLAG = re.compile(r"^xor[lw]?\s+\$0x200000,")


def offending(mnemonic, operands):
    """The reason this instruction needs more than a 486, or None."""
    if mnemonic.startswith(("cmov", "fcmov")):
        return mnemonic
    # The one-byte nop (0x90) is the 8086's; objdump spells the Pentium Pro's long ones (0f 1f) with an operand.
    if mnemonic == "nop":
        return "nop" if operands else None
    if mnemonic in BEYOND_486:
        return mnemonic
    if mnemonic[-1:] in "bwlq" and mnemonic[:-1] in SUFFIXED:
        return mnemonic[:-1]
    if VECTOR_REGISTER.search(operands):
        return "mmx/sse register"
    return None


def executable_sections(exe):
    """(name, start, end) of every section of the PE program EXE that holds code or may be executed, by its
    flags (the name says nothing: a section of any name may be executable)."""
    with open(exe, "rb") as f:
        data = f.read()
    u16 = lambda at: int.from_bytes(data[at:at + 2], "little")
    u32 = lambda at: int.from_bytes(data[at:at + 4], "little")
    pe = u32(0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{exe} is not a PE program")
    count, symbols, nsymbols, optional = u16(pe + 6), u32(pe + 12), u32(pe + 16), u16(pe + 20)
    opt = pe + 24
    base = u32(opt + 28) if u16(opt) == 0x10B else int.from_bytes(data[opt + 24:opt + 32], "little")
    found = []
    for i in range(count):
        h = opt + optional + 40 * i
        name = data[h:h + 8].rstrip(b"\0").decode("latin-1")
        if name.startswith("/") and name[1:].isdigit():  # a long name, in the symbol table's string table
            at = symbols + 18 * nsymbols + int(name[1:])
            name = data[at:data.index(b"\0", at)].decode("latin-1")
        size, rva, raw, flags = u32(h + 8), u32(h + 12), u32(h + 16), u32(h + 36)
        if flags & (0x20 | 0x20000000):  # IMAGE_SCN_CNT_CODE, IMAGE_SCN_MEM_EXECUTE
            found.append((name, base + rva, base + rva + (size or raw)))
    return found


def code_ranges(sections, data):
    """(section, start, end) of the parts of SECTIONS outside the sorted, merged DATA ranges."""
    ranges = []
    for name, start, end in sections:
        at = start
        for d0, d1 in data:
            if d1 <= at or d0 >= end:
                continue
            if d0 > at:
                ranges.append((name, at, d0))
            at = max(at, d1)
        if at < end:
            ranges.append((name, at, end))
    return ranges


def disassemble(objdump, exe, ranges):
    """(address, instruction text) of every instruction in RANGES, each range decoded from its first byte."""
    found = []
    for name, start, end in ranges:
        out = subprocess.run([objdump, "-D", "-w", "--no-show-raw-insn", "-j", name, f"--start-address={start:#x}",
                              f"--stop-address={end:#x}", exe], check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            m = INSN.match(line)
            if m:
                found.append((int(m.group(1), 16), m.group(2).strip()))
    return found


def beyond(instructions, names):
    """(address, text, reason) of the instructions a 486 lacks. A cpuid passes in a function that first toggles
    the flags' ID bit (xor $0x200000 and popf before it), as GCC's cpuid.h does on a 32-bit target: a 486 that
    lacks cpuid cannot toggle it."""
    found = []
    function, toggled, restored = None, False, False
    for address, text in instructions:
        symbol = lookup(names, address)
        if symbol != function:
            function, toggled, restored = symbol, False, False
        words = text.split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if not words or words[0].startswith("("):
            continue
        mnemonic, operands = words[0], " ".join(words[1:])
        if ID_FLAG.match(" ".join(words)):
            toggled = True
        elif mnemonic in ("popf", "popfl", "popfw") and toggled:
            restored = True
        reason = offending(mnemonic, operands)
        if reason == "cpuid" and toggled and restored:
            continue
        if reason:
            found.append((address, text, reason))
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


# Input sections that hold data wherever the linker script puts them: the constructor and destructor lists and the
# exception tables land in the code section, after the code.
DATA_SECTION = re.compile(r"^\.(ctors?|dtors?|gcc_exc|gcc_except_table|rdata|rodata|data|bss|eh_frame|pdata|xdata|tls|"
                          r"CRT|idata|edata|rsrc|jcr)([.$].*)?$")
STATEMENT = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(LONG|SHORT|BYTE|QUAD|SQUAD)\b")


def link_map(path):
    """From a GNU ld map file: the sorted (start, end, source, section) of the input sections it places, and the
    sorted, merged (start, end) ranges it names as data (data input sections, and the LONG/QUAD/SHORT/BYTE values
    its script writes, as the -1 and 0 around the constructor lists)."""
    table, data = [], []
    pending = None
    started = False
    entry = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not started:
                started = line.startswith("Linker script and memory map")
                continue
            m = STATEMENT.match(line)
            if m:
                start, size = int(m.group(1), 16), int(m.group(2), 16)
                if start and size:
                    data.append((start, start + size))
                pending = None
                continue
            m = entry.match(line)
            if m and (m.group(1) or pending):
                section = m.group(1) or pending
                pending = None
                start, size = int(m.group(2), 16), int(m.group(3), 16)
                if size and start and not section.startswith(("*", "LOAD")):
                    table.append((start, start + size, source_name(m.group(4)), section))
                    if DATA_SECTION.match(section):
                        data.append((start, start + size))
                continue
            # A long input section name stands alone; its address, size and file are on the next line.
            m = re.match(r"^ (\.\S+)$", line)
            pending = m.group(1) if m else None
    table.sort()
    merged = []
    for start, end in sorted(data):
        if merged and start <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(merged[-1][1], end))
        else:
            merged.append((start, end))
    return table, merged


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


def check(args, exe):
    symbol_file = args.symbols or (exe + ".debug" if os.path.exists(exe + ".debug") else exe)
    names = symbols(args.nm, symbol_file)
    map_path = args.map or os.path.splitext(exe)[0] + ".map"
    sections, data = link_map(map_path) if os.path.exists(map_path) else ([], [])
    # Every executable section, less what the link map names as data: objdump would read the lists as
    # instructions; they never run. Each part is decoded from its first byte, so code after data is read whole.
    executable = executable_sections(exe)
    ranges = code_ranges(executable, data)
    found = beyond(disassemble(args.objdump, exe, ranges), names)
    read = sum(end - start for _, start, end in ranges)
    if not found:
        skipped = sum(end - start for _, start, end in executable) - read
        print(f"{exe}: no instruction beyond the 486 ({read} bytes of code in {len(ranges)} parts of "
              f"{len(executable)} executable sections read, {skipped} bytes of data skipped)")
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
        print(f"  (no link map {map_path}: libraries unknown, and the data in the code section read as code)")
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
