#!/usr/bin/env python3
"""Runs inside the emulated 32-bit machine (scripts/vm32/run-in-vm.sh), under its 32-bit Wine: the 32-bit
programs of the job folder over the checks that run_vm32.py prepared, each stage's output and time written to
/out. It judges nothing but its own stages' exit codes; run_vm32.py compares the results on the host.

  /job/bin/              Autorun.exe, vdxrender.exe, vdxpack.exe, spline_table.exe (32-bit)
  /job/render.json       [{"name", "vdx", "index"}]: screens to draw (--frames 1 3: at 0, 1000 and 2000 ms)
  /job/discs/            the discs they are on, and demo/ (the demo disc)
  /job/tests/            the test scripts, as in the repository
  /job/stages            the stages to run, one a line (render, spline, startup, input, relay, disc)
Every limit is scaled with the machine's measured speed (its boot and a fixed piece of work, against an idle
host's): a busy host makes the emulated machine slower, not the checks wrong."""
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time

JOB = "/job"
OUT = "/out"
WINE_RUN = os.path.join(JOB, "tests", "wine-run.sh")
PREFIX = os.environ.get("WINEPREFIX", "/root/.wine")


def uptime():
    with open("/proc/uptime") as f:
        return float(f.read().split()[0])


def windows(path):
    return "Z:" + path.replace("/", "\\")


# An idle 2-core host: the job starts this many seconds after the kernel, and WORK takes this long.
IDLE_BOOT_SECONDS = 30.0
IDLE_WORK_SECONDS = 1.0
# The bounds of the test scripts on an idle host's emulated machine (AUTORUN_TIME_SCALE), and the limit of a stage.
BASE_TIME_SCALE = 4.0
STAGE_SECONDS = 1500
SPEED = {"slowdown": 1.0}


def work_seconds():
    """Seconds a fixed piece of Python work takes now."""
    t0 = time.monotonic()
    n = 0
    for i in range(400000):
        n += i * i % 7
    return time.monotonic() - t0


def measure_speed(boot=None):
    """How many times slower than on an idle host the machine runs now (never less than 1, never less than
    measured before: a load that came and went may come back); sets the test scripts' bound scale."""
    ratios = [SPEED["slowdown"], work_seconds() / IDLE_WORK_SECONDS]
    if boot is not None:
        ratios.append(boot / IDLE_BOOT_SECONDS)
    SPEED["slowdown"] = max(1.0, *ratios)
    os.environ["AUTORUN_TIME_SCALE"] = f"{BASE_TIME_SCALE * SPEED['slowdown']:.2f}"
    with open(os.path.join(OUT, "speed.txt"), "a") as f:
        f.write(f"{uptime():.1f} slowdown {SPEED['slowdown']:.2f} ({', '.join(f'{r:.2f}' for r in ratios[1:])})\n")
    return SPEED["slowdown"]


def limit(seconds):
    """A stage's limit in seconds on this machine."""
    return seconds * SPEED["slowdown"]


STAGE_LOG = threading.Lock()
# Stages that run beside the start-up cases (on a second thread) when both are asked for.
BESIDE_STARTUP = ("render", "spline")


def log_stage(name, started, rc):
    with STAGE_LOG, open(os.path.join(OUT, "stages.txt"), "a") as f:
        f.write(f"{name} {uptime() - started:.1f} {rc}\n")


def run(cmd, log, timeout, env=None, cwd=JOB):
    with open(os.path.join(OUT, log), "ab") as f:
        f.write(f"$ {' '.join(cmd)}\n".encode())
        f.flush()
        try:
            return subprocess.run(cmd, stdout=f, stderr=subprocess.STDOUT, timeout=timeout, env=env, cwd=cwd,
                                  stdin=subprocess.DEVNULL).returncode
        except subprocess.TimeoutExpired:
            f.write(b"!! timed out\n")
            return 124


def stage_render():
    os.makedirs(os.path.join(OUT, "render"), exist_ok=True)
    with open(os.path.join(JOB, "render.json")) as f:
        items = json.load(f)
    failed = 0
    for item in items:
        out = os.path.join(OUT, "render", item["name"] + ".png")
        rc = run([WINE_RUN, os.path.join(JOB, "bin", "vdxrender.exe"), "--frames", "1", "3",
                  windows(os.path.join(JOB, "discs", item["vdx"])), str(item["index"]), windows(out)],
                 "render.log", limit(300))
        failed += rc != 0
    return 1 if failed else 0


def stage_spline():
    with open(os.path.join(OUT, "spline32.txt"), "wb") as f:
        return subprocess.run([WINE_RUN, os.path.join(JOB, "bin", "spline_table.exe")], stdout=f,
                              stderr=subprocess.DEVNULL, timeout=limit(600)).returncode


def stage_startup():
    # vdxpack of this machine: the 32-bit Windows tool (a Linux path is a path on drive Z: to it).
    vdxpack = os.path.join(JOB, "vdxpack")
    with open(vdxpack, "w") as f:
        f.write(f'#!/bin/sh\nexec "{WINE_RUN}" "{JOB}/bin/vdxpack.exe" "$@"\n')
    os.chmod(vdxpack, 0o755)
    # The cases to run (unittest -k patterns), one a line.
    with open(os.path.join(JOB, "startup-cases.txt")) as f:
        cases = [arg for name in f.read().split() for arg in ("-k", name)]
    return run([sys.executable, os.path.join(JOB, "tests", "blackbox", "test_startup.py"),
                "--exe", os.path.join(JOB, "bin", "Autorun.exe"), "--vdxpack", vdxpack, "--build", "/tmp/startup",
                "--wine-run", WINE_RUN, *cases], "startup.log", limit(STAGE_SECONDS))


def stage_input():
    with open(os.path.join(JOB, "input-cases.txt")) as f:
        cases = f.read().split()
    env = dict(os.environ, AUTORUN_VDXPACK=os.path.join(JOB, "vdxpack"))
    return run([sys.executable, os.path.join(JOB, "tests", "scenarios", "run_input.py"), "--tools",
                os.path.join(JOB, "bin"), "--exe", os.path.join(JOB, "bin", "Autorun.exe"), "--wine-run", WINE_RUN,
                "--prefix", PREFIX, "--work", "/tmp/input", *cases], "input.log", limit(STAGE_SECONDS), env=env)


def image_layout(exe):
    """(base, end, entry): the address range a program occupies at its preferred base, where Wine maps a
    program, and its entry point."""
    with open(exe, "rb") as f:
        head = f.read(4096)
    pe = int.from_bytes(head[0x3C:0x40], "little")
    if head[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{exe} is not a PE program")
    opt = pe + 24
    entry = int.from_bytes(head[opt + 16:opt + 20], "little")
    wide = int.from_bytes(head[opt:opt + 2], "little") == 0x20B  # a 64-bit program's base has eight bytes
    base = int.from_bytes(head[opt + 24:opt + 32] if wide else head[opt + 28:opt + 32], "little")
    size = int.from_bytes(head[opt + 56:opt + 60], "little")
    return base, base + size, base + entry


TRACE_LINE = re.compile(rb"^([0-9a-fA-F]+):[0-9a-fA-F]+:(.*)$")


def player_calls(trace, exe):
    """{function: count} of the calls the player itself makes in a +pid,+relay trace, and how many calls were
    left out: every Wine program traced at once (explorer, services) has its own image at the same address, so
    the player's process is the one whose first thread starts at the player's entry point, and of its calls
    only those returning into its image are its own (its DLLs call each other through the same relay)."""
    low, high, entry = image_layout(exe)
    players = set()
    with open(trace, "rb") as f:
        for line in f:
            m = TRACE_LINE.match(line)
            if m and m.group(2).startswith(b"Starting thread proc "):
                try:
                    if int(m.group(2).split()[3], 16) == entry:
                        players.add(m.group(1))
                except (IndexError, ValueError):
                    pass
    calls, others = {}, 0
    with open(trace, "rb") as f:
        for line in f:
            m = TRACE_LINE.match(line)
            if not m or not m.group(2).startswith(b"Call "):
                continue
            rest = m.group(2)
            r = rest.rfind(b" ret=")
            try:
                ret = int(rest[r + 5:].strip(), 16) if r > 0 else -1
            except ValueError:
                ret = -1
            if m.group(1) not in players or not low <= ret < high:
                others += 1
                continue
            name = rest[5:rest.find(b"(")].decode("ascii", "replace")
            calls[name] = calls.get(name, 0) + 1
    return calls, others, (low, high, len(players))


# Where each allocating call of the player holds its size: {function: (argument index, or a function of the
# arguments)}. A bitmap's pixels are counted at the display's 4 bytes a pixel.
ALLOCATING = {
    "malloc": 0, "_malloc_dbg": 0, "calloc": lambda a: a[0] * a[1], "realloc": 1, "_aligned_malloc": 0,
    "HeapAlloc": 2, "HeapReAlloc": 3, "GlobalAlloc": 1, "GlobalReAlloc": 1, "LocalAlloc": 1, "LocalReAlloc": 1,
    "VirtualAlloc": 1, "CreateCompatibleBitmap": lambda a: a[1] * a[2] * 4,
    "CreateBitmap": lambda a: a[0] * a[1] * max(a[2], 1) * a[3] // 8,
}
# The calls whose size is in a structure they point to, which the relay does not show: the size comes from the
# system's own trace of the call (+bitmap), on the same thread before it returns.
#   CreateDIBSection: the section's image size as the system computed it.
#   CreateDIBitmap: a bitmap of the display's depth, of the width and height it was given.
TRACED = {
    "CreateDIBSection": (re.compile(rb"trace:bitmap:\S+ format \(-?\d+,-?\d+\), planes \d+, bpp \d+, \S+, size (\d+)"),
                         lambda m: int(m.group(1))),
    "CreateDIBitmap": (re.compile(rb"trace:bitmap:\S+ .*\(bitmap: width=(\d+), height=(\d+)\)"),
                       lambda m: int(m.group(1)) * int(m.group(2)) * 4),
}
THREAD_LINE = re.compile(rb"^([0-9a-fA-F]+):([0-9a-fA-F]+):(.*)$")


def player_allocations(trace, exe, screens):
    """{screen: (largest size, function)} of the player's own allocating calls in a +pid,+relay,+bitmap trace,
    each counted on the screen whose window the player made last (CreateWindowEx with the screen's name), and
    the calls of TRACED whose size the trace did not give."""
    low, high, entry = image_layout(exe)
    players, current, largest, pending, unsized = set(), "(before the first screen)", {}, {}, {}
    names = {f'"{n}"'.encode(): n for n in screens}

    def count(size, name):
        if size > largest.get(current, (0, ""))[0]:
            largest[current] = (size, name)

    with open(trace, "rb") as f:
        for line in f:
            m = THREAD_LINE.match(line.rstrip(b"\n"))
            if not m:
                continue
            pid, thread, rest = m.group(1), (m.group(1), m.group(2)), m.group(3)
            if rest.startswith(b"Starting thread proc "):
                try:
                    if int(rest.split()[3], 16) == entry:
                        players.add(pid)
                except (IndexError, ValueError):
                    pass
                continue
            if pid not in players:
                continue
            if thread in pending:
                name = pending[thread]
                found = TRACED[name][0].search(rest)
                if found:
                    count(TRACED[name][1](found), name)
                    del pending[thread]
                    continue
                if rest.startswith(b"Ret ") and f".{name}(".encode() in rest:
                    unsized[name] = unsized.get(name, 0) + 1
                    del pending[thread]
                    continue
            if not rest.startswith(b"Call "):
                continue
            r = rest.rfind(b" ret=")
            try:
                if not low <= int(rest[r + 5:].strip(), 16) < high:
                    continue
            except ValueError:
                continue
            name = rest[5:rest.find(b"(")].decode("ascii", "replace").split(".")[-1]
            if name.startswith("CreateWindowEx"):
                for quoted, screen in names.items():
                    if quoted in rest:
                        current = screen
                continue
            if name in TRACED:
                pending[thread] = name
                continue
            where = ALLOCATING.get(name)
            if where is None:
                continue
            try:
                args = [int(a.strip().split()[0], 16) for a in rest[rest.find(b"(") + 1:r].rstrip(b")").split(b",")]
                size = where(args) if callable(where) else args[where]
            except (ValueError, IndexError):
                continue
            count(size, name)
    if unsized:
        largest["(calls whose size the trace did not give)"] = (0, ", ".join(f"{n} {c}x" for n, c in unsized.items()))
    return largest


def stage_relay():
    """The demo's tour under Windows 95 with every call the player makes into the system traced (and the
    system's bitmap functions, which give the sizes of the bitmaps made from a structure)."""
    subprocess.run([WINE_RUN, "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayFromInclude", "/d",
                    "autorun.exe", "/f"], capture_output=True, timeout=limit(120))
    disc = os.path.join(JOB, "discs", "demo")
    script = os.path.join("/tmp", "tour95.txt")
    with open(os.path.join(JOB, "demo", "tour.txt")) as f, open(script, "w") as g:
        g.write("option version win95\noption trace +pid,+relay,+bitmap\n" + f.read())
    rc = run([sys.executable, os.path.join(JOB, "tests", "scenarios", "run_input.py"), "--exe",
              os.path.join(disc, "Autorun.exe"), "--disc", disc, "--project", "DEMO.VDX", "--json",
              os.path.join(JOB, "demo", "demo.json"), "--script", script, "--prefix", PREFIX, "--wine-run", WINE_RUN,
              "--shots", os.path.join(OUT, "tour"), "--keep-trace", os.path.join("/tmp", "relay.log")],
             "relay-tour.log", limit(STAGE_SECONDS))
    # Only the calls the player itself makes, one line each with their count: the whole trace holds every
    # program's calls with every argument and return value.
    calls, others, (low, high, processes) = player_calls("/tmp/relay.log", os.path.join(disc, "Autorun.exe")) \
        if os.path.exists("/tmp/relay.log") else ({}, 0, (0, 0, 0))
    with open(os.path.join(OUT, "relay-calls.txt"), "w") as f:
        f.write(f"# image {low:08x}-{high:08x}, {processes} player process(es), {others} calls of other programs "
                f"and modules left out\n")
        for name, n in sorted(calls.items()):
            f.write(f"{name} {n}\n")
    # A figure, not a check: a trace it cannot read leaves the stage's verdict alone.
    try:
        with open(os.path.join(JOB, "demo", "demo.json")) as f:
            screens = [s.get("m_strName", "") for s in json.load(f).get("m_listScreens", [])]
        largest = player_allocations("/tmp/relay.log", os.path.join(disc, "Autorun.exe"), screens)
        with open(os.path.join(OUT, "relay-allocations.json"), "w") as f:
            json.dump(largest, f, indent=1)
    except (OSError, ValueError) as e:
        with open(os.path.join(OUT, "relay-tour.log"), "a") as f:
            f.write(f"(no allocation figures: {e})\n")
    return rc


def stage_disc():
    """The demo disc's image in the machine's CD-ROM drives: started from D:\\ as Windows starts a disc
    (tests/vm32/disc_start.py)."""
    return run([sys.executable, os.path.join(JOB, "tests", "vm32", "disc_start.py")], "disc.log",
               limit(STAGE_SECONDS))


STAGES = {"render": stage_render, "spline": stage_spline, "startup": stage_startup, "input": stage_input,
          "relay": stage_relay, "disc": stage_disc}


def main():
    # Every Wine program of the job in the machine's ready prefix (tests/wine-run.sh would otherwise make one
    # beside the program, minutes of work under emulation).
    measure_speed(boot=uptime())
    os.environ["AUTORUN_WINEPREFIX"] = os.environ["WINEPREFIX"] = PREFIX
    for marker in (".autorun-ready", ".autorun-unmanaged"):
        open(os.path.join(PREFIX, marker), "a").close()
    with open(os.path.join(JOB, "stages")) as f:
        stages = f.read().split()
    # The prefix's one-time settings (tests/wine-run.sh: font smoothing) made before the stages, alone: made by
    # the first program of two stages that start side by side, they held both for a minute.
    t0 = uptime()
    try:
        rc = subprocess.run([WINE_RUN, "cmd", "/c", "exit"], capture_output=True, timeout=limit(600),
                            stdin=subprocess.DEVNULL).returncode
    except subprocess.TimeoutExpired:
        rc = 124  # the stages' own programs then try again
    log_stage("prefix", t0, rc)
    # The drawing stages use no screen and no input: they run beside the start-up cases, which mostly wait on
    # the emulated player, on the machine's second processor.
    beside = [name for name in BESIDE_STARTUP if name in stages] if "startup" in stages else []
    worst = 0
    for name in stages:
        if name in beside:
            continue
        side_codes = []
        side = threading.Thread(target=lambda: side_codes.extend(run_stages(beside))) if name == "startup" else None
        if side:
            side.start()
        codes = run_stages([name])
        if side:
            side.join()
        worst = max([worst, *codes, *side_codes])
        subprocess.run(["wineserver", "-k"], capture_output=True)
    return 1 if worst else 0


def run_stages(names):
    """Runs the stages one after the other; their exit codes."""
    codes = []
    for name in names:
        measure_speed()
        started = uptime()
        try:
            rc = STAGES[name]()
        except Exception as e:  # a stage's own fault is its result; the next stage still runs
            with open(os.path.join(OUT, name + ".log"), "a") as f:
                f.write(f"!! {type(e).__name__}: {e}\n")
            rc = 99
        log_stage(name, started, rc)
        codes.append(rc)
    return codes


if __name__ == "__main__":
    shutil.rmtree(os.path.join(OUT, "render"), ignore_errors=True)
    sys.exit(main())
