#!/usr/bin/env python3
"""The 486 check itself: a small 32-bit program built for the 486 passes, the same program built for the Pentium
Pro (cmov in its selection, fcomi in its comparison) fails, naming the function and the object it came from; each
instruction a 486 lacks fails wherever the linker puts it (after the constructor lists, in a linkonce section, in
an executable section of any name), while what a 486 runs passes, data in the code section included.
usage: test_check_i486.py --cc i686-w64-mingw32-gcc --objdump ... --nm ..."""
import argparse
import os
import re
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


# Each in a function of its own: (section or None for .text, instruction, the reason the check gives).
BEYOND = [
    (None, "cmove %eax,%ebx", "cmove"), (None, "fcmovb %st(1),%st", "fcmovb"), (None, "fcomi %st(1),%st", "fcomi"),
    (None, "fucomip %st(1),%st", "fucomip"), (None, "rdtsc", "rdtsc"), (None, "sysenter", "sysenter"),
    (None, "cmpxchg8b (%eax)", "cmpxchg8b"), (None, "nopl 0x0(%eax)", "nopl"), (None, ".byte 0x0f,0x1f,0xc7", "nop"),
    (None, "cpuid", "cpuid"), (None, "crc32 %eax,%eax", "crc32"),
    # with a memory operand objdump writes the size into the name
    (None, "crc32b (%eax),%eax", "crc32"), (None, "crc32w (%eax),%eax", "crc32"), (None, "crc32l (%eax),%eax", "crc32"),
    (None, "popcnt %eax,%ebx", "popcnt"), (None, "lzcnt %eax,%ebx", "lzcnt"), (None, "movbe (%eax),%ebx", "movbe"),
    (None, "andn %eax,%ebx,%ecx", "andn"), (None, "bextr %eax,%ebx,%ecx", "bextr"), (None, "blsr %eax,%ebx", "blsr"),
    (None, "bzhi %eax,%ebx,%ecx", "bzhi"), (None, "mulx %eax,%ebx,%ecx", "mulx"), (None, "pdep %eax,%ebx,%ecx", "pdep"),
    (None, "rorx $3,%eax,%ebx", "rorx"), (None, "shlx %eax,%ebx,%ecx", "shlx"), (None, "adcx %eax,%ebx", "adcx"),
    (None, "adox %eax,%ebx", "adox"), (None, "rdrand %eax", "rdrand"), (None, "rdseed %eax", "rdseed"),
    (None, "xsave (%eax)", "xsave"), (None, "xrstor (%eax)", "xrstor"), (None, "xsaveopt (%eax)", "xsaveopt"),
    (None, "xgetbv", "xgetbv"), (None, "monitor", "monitor"), (None, "mwait", "mwait"), (None, "endbr32", "endbr32"),
    (None, "lfence", "lfence"), (None, "mfence", "mfence"), (None, "prefetchnta (%eax)", "prefetchnta"),
    (None, "prefetcht0 (%eax)", "prefetcht0"), (None, "prefetchw (%eax)", "prefetchw"), (None, "clflush (%eax)", "clflush"),
    (None, "movnti %eax,(%ebx)", "movnti"), (None, "fisttpl (%eax)", "fisttpl"), (None, "ldmxcsr (%eax)", "ldmxcsr"),
    (None, "emms", "emms"), (None, "vzeroupper", "vzeroupper"), (None, "movd %eax,%mm0", "mmx/sse register"),
    (None, "addps %xmm0,%xmm1", "mmx/sse register"),
    # past the constructor and destructor lists, in the code section
    (".fini,\"x\"", "cmovl %eax,%ebx", "cmovl"),
    (".gnu.linkonce.t.once,\"x\"", "sfence", "sfence"),
    (".ovl,\"xr\"", "rdtscp", "rdtscp"),
]
# What every 486 runs, among them what later processors spell otherwise (rep bsf is tzcnt, rep nop is pause).
ON_A_486 = ["rep bsf %eax,%ebx", "pause", "rep ret", "bswap %eax", "cmpxchg %eax,(%ebx)", "xadd %eax,(%ebx)", "nop",
            "ud2", "invlpg (%eax)", "fucompp", "fnstsw %ax",
            # cpuid after toggling the flags' ID bit, which a 486 without it cannot do
            "pushfl; pushfl; popl %eax; movl %eax,%edx; xorl $0x200000,%eax; pushl %eax; popfl; pushfl; popl %eax;"
            " popfl; xorl %edx,%eax; testl $0x200000,%eax; je 1f; cpuid; 1: ret"]
# Data in the code section that reads as instructions beyond the 486 (0f 44 c3 is cmove, 0f a2 cpuid, 0f 31 rdtsc).
DATA = """
.section .ctors,"w"
.long 0x90c3440f
.section .dtors,"w"
.long 0x90a20f90
.section .gcc_except_table,"r"
.long 0x9090310f
"""


class PlantedInstructions(unittest.TestCase):
    """Programs of our own, linked without the toolchain's runtime (which may hold its own Pentium Pro code)."""

    def link(self, name, text):
        folder = tempfile.mkdtemp(prefix="check486")
        with open(os.path.join(folder, name + ".s"), "w") as f:
            f.write(text)
        subprocess.run([ARGS.cc, "-c", name + ".s"], cwd=folder, check=True)
        subprocess.run([ARGS.cc, "-nostdlib", "-nostartfiles", "-Wl,-e,_start", f"-Wl,-Map={name}.map", name + ".o",
                        "-o", name + ".exe"], cwd=folder, check=True)
        return subprocess.run([sys.executable, os.path.join(HERE, "check_i486.py"), "--objdump", ARGS.objdump,
                               "--nm", ARGS.nm, os.path.join(folder, name + ".exe")], capture_output=True, text=True)

    def test_what_a_486_runs_passes_with_data_in_the_code_section(self):
        text = ".text\n.globl _start\n_start:\n" + "".join(f"{line}\nret\n" for line in ON_A_486) + DATA
        result = self.link("legal", text)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_instruction_beyond_the_486_fails_wherever_it_is_linked(self):
        text = ".text\n.globl _start\n_start:\nret\n" + DATA
        for i, (section, instruction, _) in enumerate(BEYOND):
            text += f".section {section}\n" if section else ".text\n"
            # Each after a guarded cpuid's toggle: a guard holds only in its own function.
            text += f".globl _f{i}\n_f{i}:\n{instruction}\nret\n"
            text += f".globl _g{i}\n_g{i}:\npushfl\nxorl $0x200000,(%esp)\npopfl\nret\n"
        result = self.link("beyond", text)
        self.assertNotEqual(result.returncode, 0, result.stdout)
        for i, (section, instruction, reason) in enumerate(BEYOND):
            with self.subTest(instruction=instruction, section=section):
                self.assertRegex(result.stdout, rf"beyond\.o: _?f{i}: 1 {re.escape(reason)}\n")
        self.assertNotRegex(result.stdout, r": _?g\d+: ")


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--cc", required=True)
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--nm", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
