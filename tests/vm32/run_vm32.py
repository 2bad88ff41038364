#!/usr/bin/env python3
"""The 32-bit programs, run: this machine cannot start 32-bit code, so an emulated amd64 machine with 32-bit Wine
(scripts/vm32/) runs them, in one boot, and this script judges what they did.

  - start-up: the black-box start-up cases (tests/blackbox/test_startup.py) with the 32-bit player;
  - render: the 32-bit vdxrender over every drawing scenario and every demo screen at 0, 1000 and 2000 ms
    (--frames 1 3), pixel for pixel the 64-bit vdxrender's pictures, drawn here under the host's Wine;
  - spline: the random-path table (tests/core/spline_table.h) of the 32-bit build, line for line the 64-bit one's;
  - input (on request, --stages ... input): real-input scenarios (tests/scenarios/run_input.py) with the 32-bit
    player started from a folder, sound recorded;
  - relay: the demo's tour under Windows 95 with the player's calls into the system traced: no wide function
    that 95/98/Me export only as a failing stub (the allowed ones are listed in docs/old-windows.md); the
    largest allocation the player makes on each screen is reported;
  - disc: the demo disc's image, made by vdxdisc with the 32-bit player, in the machine's CD-ROM drives, started
    from D:\\ as Windows starts a disc (tests/vm32/disc_start.py): the first screen, the bytes read until it
    shows and its time from a 4x drive against a full-speed one; the tour, the demo's folder and document
    buttons and the real-input action scenarios from D:\\Autorun.exe, every action on one click and no stray
    window; D: a CD-ROM drive to the programs; the player's peak memory through the tour (its own high-water
    mark) against a minimal window's.
The emulated machine's limit is scaled with its measured speed (the host seconds until its job starts, against
an idle host's), as the job scales its own (tests/vm32/vm_job.py).
Prints one line per check and 'vm32: N passed, M failed'; exit 1 on any failure.
usage: run_vm32.py --win32 build/win32 --win64 build/win64 --native-bin build/native/bin --work build/vm32"""
import argparse
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "scenarios"))
from run_scenarios import MEDIA_DIRS, read_apng, virtual_display, windows_path  # noqa: E402

INPUT_CASES = ("input-sound-order",)
# The disc stage's real-input scenarios from D:\: the action scenarios (run_disc_root.py's), the sound one and
# the keyboard after quick reopenings.
DISC_CASES = ("input-start-programs", "input-press-runs-action", "input-goto-actions", "input-keyboard",
              "input-sound-order", "input-reopen-keys")
# The start-up cases the 32-bit player runs (test_startup.py, unittest -k patterns): its messages, the system
# check and its fade and blend under every Windows version Wine reports, the start screen, single instance.
STARTUP_CASES = ("no_command_line", "missing_project", "dashes", "truncated", "refusing", "sixteen_bit",
                 "same_command_line", "start_index", "each_reported_windows", "french")
STAGES = ("render", "spline", "startup", "relay", "disc")
# On request: the sound scenario from a folder (the disc stage runs it from D:\ with the action scenarios).
ALL_STAGES = STAGES + ("input",)
# The emulated machine's limit on an idle host, and the host seconds until its job starts there.
VM_SECONDS = 1500
IDLE_READY_SECONDS = 30.0
TIMES = "--frames", "1", "3"  # frames at 0, 1000 and 2000 ms


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)


def make_job(args, job):
    """The job folder: programs, discs, test scripts, and the list of screens to draw."""
    shutil.rmtree(job, ignore_errors=True)
    os.makedirs(os.path.join(job, "bin"))
    for exe in ("Autorun.exe", "vdxrender.exe", "vdxpack.exe", "spline_table.exe"):
        shutil.copy(os.path.join(args.win32, "bin", exe), os.path.join(job, "bin", exe))
    # The memory floor of the disc stage: the smallest program that opens a window.
    shutil.copy(os.path.join(args.win32, "bin", "minimal_window.exe"), os.path.join(job, "bin", "mini.exe"))
    shutil.copy(os.path.join(args.win32, "bin", "vm32_marker.exe"), os.path.join(job, "bin", "marker.exe"))
    shutil.copy(os.path.join(args.win32, "bin", "vm32_drive_type.exe"), os.path.join(job, "bin", "drive_type.exe"))
    tests = os.path.join(job, "tests")
    shutil.copytree(os.path.join(ROOT, "tests", "blackbox"), os.path.join(tests, "blackbox"),
                    ignore=shutil.ignore_patterns("*.csv", "__pycache__"))
    shutil.copy(os.path.join(ROOT, "tests", "wine-run.sh"), tests)
    scen = os.path.join(tests, "scenarios")
    os.makedirs(scen)
    for f in ("run_input.py", "run_scenarios.py", "tones.py", "input_media.py"):
        shutil.copy(os.path.join(ROOT, "tests", "scenarios", f), scen)
    for case in sorted(set(INPUT_CASES + DISC_CASES)):
        shutil.copytree(os.path.join(ROOT, "tests", "scenarios", case), os.path.join(scen, case))
    shutil.copytree(os.path.join(ROOT, "tests", "scenarios", "disc-root"), os.path.join(scen, "disc-root"))
    shutil.copytree(os.path.join(ROOT, "tests", "vm32"), os.path.join(tests, "vm32"),
                    ignore=shutil.ignore_patterns("*.cpp", "CMakeLists.txt", "__pycache__"))
    # lib/with-display.sh: the display helper of wine-run.sh and run_scenarios.py, where they look for it.
    os.makedirs(os.path.join(job, "scripts", "lib"))
    for f in ("tone_wav.py", "media_files.py", "make_icon.py", os.path.join("lib", "with-display.sh")):
        shutil.copy(os.path.join(ROOT, "scripts", f), os.path.join(job, "scripts", f))
    os.makedirs(os.path.join(job, "demo"))
    for f in ("tour.txt", "demo.json"):
        shutil.copy(os.path.join(ROOT, "demo", f), os.path.join(job, "demo", f))
    with open(os.path.join(job, "startup-cases.txt"), "w") as f:
        f.write("\n".join(STARTUP_CASES) + "\n")
    with open(os.path.join(job, "input-cases.txt"), "w") as f:
        f.write("\n".join(INPUT_CASES) + "\n")
    with open(os.path.join(job, "disc-cases.txt"), "w") as f:
        f.write("\n".join(DISC_CASES) + "\n")
    # The word the 32-bit tree built into its player's About box (the scenarios type it).
    with open(os.path.join(args.win32, "CMakeCache.txt")) as f:
        word = re.search(r"^AUTORUN_ACCESS_WORD:STRING=(.*)$", f.read(), re.M)
    with open(os.path.join(job, "access-word.txt"), "w") as f:
        f.write((word.group(1) if word else "VELDRANO") + "\n")
    with open(os.path.join(job, "stages"), "w") as f:
        f.write("\n".join(args.stages) + "\n")
    with open(os.path.join(job, "run.sh"), "w") as f:
        f.write("exec python3 /job/tests/vm32/vm_job.py\n")

    vdxpack = os.path.join(args.native_bin, "vdxpack")
    discs = os.path.join(job, "discs")
    items = []
    # The demo disc, as scripts/play.sh makes it.
    demo = os.path.join(discs, "demo")
    os.makedirs(demo)
    run([sys.executable, os.path.join(ROOT, "demo", "make_media.py"), demo])
    shutil.copy(os.path.join(ROOT, "demo", "Autorun.inf"), demo)
    shutil.copy(os.path.join(args.win32, "bin", "Autorun.exe"), demo)
    run([vdxpack, os.path.join(ROOT, "demo", "demo.json"), "-o", os.path.join(demo, "DEMO.VDX")])
    # Its image, as a publisher makes it, for the machine's CD-ROM drives.
    if "disc" in args.stages:
        run([os.path.join(args.native_bin, "vdxdisc"), demo, "-o", os.path.join(os.path.dirname(job), "demo.iso"),
             "--player-exe", os.path.join(args.win32, "bin", "Autorun.exe")])
    with open(os.path.join(ROOT, "demo", "demo.json")) as f:
        screens = len(json.load(f)["m_listScreens"])
    items += [{"name": f"demo-{i}", "vdx": "demo/DEMO.VDX", "index": i} for i in range(screens)]
    # Every drawing scenario's screens.
    scen_src = os.path.join(ROOT, "tests", "scenarios")
    for case in sorted(os.listdir(scen_src)):
        folder = os.path.join(scen_src, case)
        if not os.path.exists(os.path.join(folder, "expect.json")) or os.path.exists(os.path.join(folder, "input.txt")):
            continue
        with open(os.path.join(folder, "expect.json")) as f:
            expect = json.load(f)
        disc = os.path.join(discs, case.replace("-", "_"))
        os.makedirs(disc)
        for sub in MEDIA_DIRS:
            if os.path.isdir(os.path.join(folder, sub)):
                shutil.copytree(os.path.join(folder, sub), os.path.join(disc, sub))
        if os.path.exists(os.path.join(folder, "media.py")):
            run([sys.executable, os.path.join(folder, "media.py"), disc])
        project = os.path.normpath(os.path.join(folder, expect.get("project", "project.json")))
        if project == os.path.join(ROOT, "demo", "demo.json"):
            shutil.rmtree(disc)
            continue  # the demo's screens are drawn already
        run([vdxpack, project, "-o", os.path.join(disc, "project.VDX")])
        indices = sorted({s["index"] for s in expect.get("screens", []) + expect.get("frames", [])})
        items += [{"name": f"{case}-{i}", "vdx": f"{os.path.basename(disc)}/project.VDX", "index": i}
                  for i in indices]
    with open(os.path.join(job, "render.json"), "w") as f:
        json.dump(items, f, indent=1)
    return items


def render_reference(args, job, items, out, spline=True):
    """The 64-bit vdxrender's pictures of the same screens (those not drawn yet), under the host's Wine."""
    os.makedirs(out, exist_ok=True)
    wine_run = os.path.join(ROOT, "tests", "wine-run.sh")
    env = dict(os.environ, AUTORUN_WINEPREFIX=os.path.join(os.path.abspath(args.win64), "wineprefix"))
    for item in items:
        png = os.path.join(out, item["name"] + ".png")
        if os.path.exists(png):
            continue
        subprocess.run([wine_run, os.path.join(args.win64, "bin", "vdxrender.exe"), *TIMES,
                        windows_path(os.path.join(job, "discs", item["vdx"])), str(item["index"]),
                        windows_path(png)], env=env, check=True, capture_output=True, timeout=300)
    if not spline:
        return
    with open(os.path.join(out, "spline64.txt"), "w") as f:
        subprocess.run([wine_run, os.path.join(args.win64, "bin", "spline_table.exe")], env=env, stdout=f,
                       stderr=subprocess.DEVNULL, check=True, timeout=300)


def first_screen_points(args, job, ref, count=24):
    """The points of the demo's first screen whose colour vdxrender draws the same at 0, 1000 and 2000 ms, spread
    over the screen, for the disc stage to know the screen painted (job/first-screen.json)."""
    item = {"name": "demo-0", "vdx": "demo/DEMO.VDX", "index": 0}
    render_reference(args, job, [item], ref, spline=False)
    frames = read_apng(os.path.join(ref, "demo-0.png"))["images"]
    h, w = len(frames[0]), len(frames[0][0])
    points = []
    for i in range(count * 8):
        x, y = (i * 37 + 11) % w, (i * 53 + 7) % h
        colour = frames[0][y][x][:3]
        if all(f[y][x][:3] == colour for f in frames[1:]):
            points.append([x, y, *colour])
        if len(points) == count:
            break
    with open(os.path.join(job, "first-screen.json"), "w") as f:
        json.dump({"points": points}, f)


def differing_pixels(a, b):
    """(frames, pixels) that differ between two animated PNGs' frames, or None when they cannot be compared."""
    try:
        fa, fb = read_apng(a), read_apng(b)
    except (OSError, ValueError) as e:
        return str(e)
    if len(fa["images"]) != len(fb["images"]):
        return f"{len(fa['images'])} frames against {len(fb['images'])}"
    frames = pixels = 0
    for ra, rb in zip(fa["images"], fb["images"]):
        n = sum(pa != pb for rowa, rowb in zip(ra, rb) for pa, pb in zip(rowa, rowb))
        frames += n > 0
        pixels += n
    return f"{pixels} pixels differ in {frames} frames"


def allowed_wide_functions():
    """The wide functions the players may call on 95/98/Me: docs/old-windows.md lists them."""
    with open(os.path.join(ROOT, "docs", "old-windows.md")) as f:
        text = f.read()
    m = re.search(r"<!-- wide-functions -->(.*?)<!-- /wide-functions -->", text, re.S)
    if not m:
        raise ValueError("docs/old-windows.md has no list of allowed wide functions")
    return set(re.findall(r"`(\w+)`", m.group(1)))


def judge(args, job, items, out, ref, results):
    def check(name, ok, detail=""):
        results.append((name, ok))
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}", flush=True)

    stages = {}
    if os.path.exists(os.path.join(out, "stages.txt")):
        with open(os.path.join(out, "stages.txt")) as f:
            for line in f:
                name, seconds, rc = line.split()
                stages[name] = (float(seconds), int(rc))
    for name in args.stages:
        if name not in stages:
            check(f"vm32.{name}", False, "the stage did not run (see console.log and job.log)")
    print("vm32 stage times (emulated machine): " +
          ", ".join(f"{n} {s:.0f}s" for n, (s, _) in stages.items()), flush=True)

    if "render" in stages:
        same = 0
        for item in items:
            a = os.path.join(out, "render", item["name"] + ".png")
            b = os.path.join(ref, item["name"] + ".png")
            if not os.path.exists(a):
                check(f"vm32.render {item['name']}", False, "the 32-bit vdxrender made no picture")
                continue
            with open(a, "rb") as fa, open(b, "rb") as fb:
                if fa.read() == fb.read():
                    same += 1
                    continue
            check(f"vm32.render {item['name']}", False, "differs from the 64-bit picture: " + differing_pixels(a, b))
        check("vm32.render", same == len(items), f"{same} of {len(items)} screens x 3 times pixel-identical")
    if "spline" in stages:
        p32, p64 = os.path.join(out, "spline32.txt"), os.path.join(ref, "spline64.txt")
        lines32 = open(p32).read().splitlines() if os.path.exists(p32) else []
        lines64 = open(p64).read().splitlines()
        diff = [i for i, (a, b) in enumerate(zip(lines32, lines64)) if a != b]
        check("vm32.spline", lines32 == lines64 and lines64[:1] == ["precision 53"],
              f"{len(lines64) - 5} random paths and 3000 gradients, {len(diff) + abs(len(lines32) - len(lines64))} lines differ"
              + (f" (first: {lines32[diff[0]]!r} against {lines64[diff[0]]!r})" if diff else ""))
    for name, log in (("startup", "startup.log"), ("input", "input.log")):
        if name in stages:
            text = open(os.path.join(out, log), errors="replace").read() if os.path.exists(os.path.join(out, log)) else ""
            summary = [l for l in text.splitlines() if re.match(r"^(Ran \d+|OK|FAILED|\d+ of \d+)", l)]
            check(f"vm32.{name}", stages[name][1] == 0, "; ".join(summary) or "no summary")
            if stages[name][1] != 0:
                print(text[-6000:], flush=True)
    if "relay" in stages:
        calls, header = {}, ""
        path = os.path.join(out, "relay-calls.txt")
        if os.path.exists(path):
            for line in open(path):
                if line.startswith("#"):
                    header = line[1:].strip()
                    continue
                name, n = line.rsplit(None, 1)
                calls[name] = int(n)
        allowed = allowed_wide_functions()
        wide = sorted(n for n in calls if n.split(".")[-1].endswith("W") and n.split(".")[-1] not in allowed)
        check("vm32.relay.traced", len(calls) > 20 and stages["relay"][1] == 0,
              f"{len(calls)} functions called by the player during the tour under Windows 95 ({header})")
        check("vm32.relay.wide", not wide, "every wide function the player called is one 95 implements" if not wide
              else "wide functions 95 only stubs, not in docs/old-windows.md: " + ", ".join(
                  f"{n} ({calls[n]}x)" for n in wide))
        path = os.path.join(out, "relay-allocations.json")
        if os.path.exists(path):
            with open(path) as f:
                largest = json.load(f)
            print("vm32 largest single allocation of the player on each screen (Windows 95 tour): " + ", ".join(
                f"{screen} {size / 1024:.0f} KB ({how})" for screen, (size, how) in largest.items()), flush=True)
    if "disc" in stages:
        judge_disc(out, stages["disc"][1], check)


def judge_disc(out, rc, check):
    path = os.path.join(out, "disc.json")
    if not os.path.exists(path):
        check("vm32.disc", False, f"no results (exit code {rc}; see disc.log)")
        print(open(os.path.join(out, "disc.log"), errors="replace").read()[-6000:], flush=True)
        return
    with open(path) as f:
        disc = json.load(f)
    for name, verdict in disc["checks"].items():
        check(f"vm32.disc {name}", verdict == "ok", "" if verdict == "ok" else verdict)
    starts = disc.get("first_screen", {})
    if "sr0" in starts and "sr1" in starts:
        slow, fast = starts["sr0"], starts["sr1"]
        print(f"vm32 first screen from D:\\ ({' '.join(disc['command'])}): 4x drive (600 KB/s) "
              f"{slow['seconds']:.1f} s, {slow['bytes_read'] / 1024:.0f} KB read; full-speed drive {fast['seconds']:.1f} s, "
              f"{fast['bytes_read'] / 1024:.0f} KB read; ratio {slow['seconds'] / fast['seconds']:.2f}", flush=True)
    memory = disc.get("memory_kb", {})
    if memory.get("player_peak"):
        floor = memory.get("minimal_window_peak")
        mb = lambda kb: f"{kb / 1024:.1f} MB"
        print(f"vm32 peak resident memory through the tour (the process's high-water mark, VmHWM, read "
              f"{memory.get('peak_read', '?')}): player {mb(memory['player_peak'])}"
              + (f", minimal window {mb(floor)} (ratio {memory['player_peak'] / floor:.2f}, the player's own "
                 f"{mb(memory['player_peak'] - floor)} more)" if floor else "")
              + (f"; peak address space (VmPeak, Wine's reservations included) {mb(memory['player_peak_address_space'])}"
                 if memory.get("player_peak_address_space") else "")
              + (f"; anonymous memory (heap, bitmaps, stacks; largest of samples 0.25 s apart) player "
                 f"{mb(memory['player_own_peak'])}, minimal window {mb(memory['minimal_window_own_peak'])}"
                 if memory.get("minimal_window_own_peak") else "")
              + "; largest resident sampled on each screen: " + ", ".join(
                  f"{k} {mb(v)}" for k, v in memory.get("player_by_screen", {}).items()), flush=True)


def watch(vm, console, limit):
    """Stops the emulated machine at its limit: VM_SECONDS on an idle host, scaled with the host seconds its job
    took to start and with the job's own later measures (a loaded host slows the whole run alike)."""
    started = limit["started"] = time.monotonic()
    ready = None
    while vm.poll() is None:
        if ready is None and os.path.exists(console):
            with open(console, errors="replace") as f:
                m = re.search(r"^\[ *([0-9.]+)\] VMRUN: ready for job", f.read(), re.M)
            if m:
                ready = float(m.group(1))
                slowdown = max(1.0, ready / IDLE_READY_SECONDS)
                limit.update(ready=ready, slowdown=slowdown, seconds=VM_SECONDS * slowdown)
        # The job measures the machine again before each stage (vm_job.py, speed.txt): a load that came later
        # lengthens the limit as well.
        speed = os.path.join(os.path.dirname(console), "speed.txt")
        if ready is not None and os.path.exists(speed):
            with open(speed, errors="replace") as f:
                later = [float(x) for x in re.findall(r"slowdown ([0-9.]+)", f.read())]
            if later and max(later) > limit["slowdown"]:
                limit.update(slowdown=max(later), seconds=VM_SECONDS * max(later))
        # (a machine that does not even start its job within the idle limit is stopped then)
        seconds = limit.get("seconds", VM_SECONDS)
        if time.monotonic() - started > seconds:
            limit.update(hit=True, seconds=seconds)
            os.killpg(vm.pid, signal.SIGTERM)
            return
        time.sleep(1)


def start_machine(args, work, job, out, limit):
    """Boots the emulated machine on the job (in the background), watched by watch()."""
    # At the normal priority: a machine emulated at the lowest one is starved by any other work on the host.
    env = dict(os.environ, VM32_NICE=os.environ.get("VM32_NICE", "0"),
               VM32_TIMEOUT=os.environ.get("VM32_TIMEOUT", str(VM_SECONDS * 6)))
    if "disc" in args.stages:
        env["VM32_CDROM"] = os.path.join(work, "demo.iso")
    vm = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "vm32", "run-in-vm.sh"), job, out],
                          stdout=open(os.path.join(work, "vm.log"), "w"), stderr=subprocess.STDOUT, env=env,
                          start_new_session=True)
    threading.Thread(target=watch, args=(vm, os.path.join(out, "console.log"), limit), daemon=True).start()
    return vm


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--win32", required=True)
    ap.add_argument("--win64", required=True)
    ap.add_argument("--native-bin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--stages", nargs="*", default=list(STAGES), choices=ALL_STAGES)
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    job, out, ref = os.path.join(work, "job"), os.path.join(work, "out"), os.path.join(work, "ref64")
    t0 = time.monotonic()
    items = make_job(args, job)
    shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(ref, ignore_errors=True)
    os.makedirs(out)
    limit = {}
    with virtual_display(wine_prefix=os.path.join(os.path.abspath(args.win64), "wineprefix")):
        if "disc" in args.stages:
            first_screen_points(args, job, ref)
        vm = start_machine(args, work, job, out, limit)
        # The other 64-bit references are drawn while the emulated machine boots and runs.
        render_reference(args, job, items, ref)
    cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
    vm_rc = vm.wait()
    cpu_after = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"vm32 emulated machine: {time.monotonic() - limit.get('started', t0):.0f} s wall, "
          f"{cpu_after.ru_utime + cpu_after.ru_stime - cpu.ru_utime - cpu.ru_stime:.0f} s of the host's processors")
    if limit.get("hit"):
        print(f"the emulated machine was stopped at its limit of {limit['seconds']:.0f} s")
    elif limit:
        print(f"vm32 machine speed: job started {limit['ready']:.0f} s after the boot began "
              f"(slowdown {limit['slowdown']:.2f} against an idle host; limit {limit['seconds']:.0f} s)")
    results = []
    if vm_rc not in (0, 1):
        print(f"the emulated machine ended with {vm_rc} (see {work}/vm.log)")
        print(open(os.path.join(work, "vm.log"), errors="replace").read()[-4000:])
    judge(args, job, items, out, ref, results)
    failed = sum(not ok for _, ok in results)
    print(f"vm32: {len(results) - failed} passed, {failed} failed ({time.monotonic() - t0:.0f} s with the boot)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
