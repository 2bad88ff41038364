#!/usr/bin/env python3
"""Runs inside the emulated 32-bit machine (vm_job.py's "disc" stage): the demo disc's image, made by vdxdisc, is
in two IDE CD-ROM drives (scripts/vm32/run-in-vm.sh VM32_CDROM: sr0 read at a 4x drive's 600 KB/s, sr1 at full
speed), and the player is started from it as Windows starts a disc: Wine's drive D: is a CD-ROM drive on the
mounted disc, the program is the open= command of the disc's Autorun.inf, D:\\ is the current folder, and there is
no command line.

  - first screen: from each drive, with the machine's caches dropped, the time until the first screen shows its
    pixels (/job/first-screen.json: points vdxrender draws alike at every time) and the bytes read from the
    drive until then;
  - tour: the demo's tour from D:\\Autorun.exe, every action on one click (the next screen shows with no other
    click), the top-level windows listed after each action (no window but the screen's), and the player's peak
    resident memory on each screen, against a minimal window's in the same boot;
  - actions: the demo's buttons that reach outside the player ("Folder", "Read me"), with Windows' own handlers,
    each on one click and opening its one window;
  - input: the real-input action scenarios and the sound scenario, each from D:\\Autorun.exe of its own disc (a
    CD-ROM drive D: on its folder; the marker stands in for the programs, documents and folders they open).
Writes /out/disc.json (figures and findings) and /out/disc.log; exit code 1 when a check failed."""
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

JOB = "/job"
OUT = "/out"
sys.path.insert(0, os.path.join(JOB, "tests", "scenarios"))
import run_input  # noqa: E402
from run_input import Failure, Project, Session, Wine, run_wine  # noqa: E402
from run_scenarios import Runner, virtual_display  # noqa: E402

WINE_RUN = os.path.join(JOB, "tests", "wine-run.sh")
PREFIX = os.environ.get("WINEPREFIX", "/root/.wine")
DRIVES = {"sr0": "/media/cd4x", "sr1": "/media/cd"}  # the throttled drive and the full-speed one
SCALE = run_input.TIME_SCALE


def log(text):
    print(text, flush=True)


def sh(*cmd, check=True):
    return subprocess.run(cmd, check=check, capture_output=True, text=True)


def sectors_read(dev):
    """Sectors (512 bytes) read from the block device since the boot (/sys/block/DEV/stat, third field)."""
    with open(f"/sys/block/{dev}/stat") as f:
        return int(f.read().split()[2])


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def mount_drives():
    for module in ("ata_piix", "sr_mod", "isofs"):
        sh("modprobe", "-q", module, check=False)
    deadline = time.monotonic() + 60
    while not all(os.path.exists(f"/dev/{d}") for d in DRIVES):
        if time.monotonic() > deadline:
            raise Failure("no CD-ROM drives sr0 and sr1 (is VM32_CDROM set?)")
        time.sleep(0.2)
    for dev, point in DRIVES.items():
        os.makedirs(point, exist_ok=True)
        # Joliet names, as Windows reads the disc (Rock Ridge, if any, ignored).
        sh("mount", "-t", "iso9660", "-o", "ro,norock", f"/dev/{dev}", point)


def autorun_command(root):
    """The open= command of the disc's Autorun.inf as the shell runs it: [program on D:, arguments...]."""
    command, _ = run_input.autorun_inf(root)
    if not command:
        raise Failure("the disc's Autorun.inf has no open= command")
    return command


def map_drive_d(target, device=None):
    """Wine's D: on `target` (its dosdevices link; d:: the raw device, which Wine reads a CD's label from)."""
    dosdevices = os.path.join(PREFIX, "dosdevices")
    for name, to in (("d:", target), ("d::", device)):
        link = os.path.join(dosdevices, name)
        if os.path.lexists(link):
            os.remove(link)
        if to:
            os.symlink(to, link)


class _Xlib:
    """The display's top-level windows read through Xlib in this process: one round of queries, where starting
    xwininfo for each window took 1.3 to 1.5 s in the emulated machine."""

    def __init__(self):
        import ctypes
        import ctypes.util
        c = ctypes
        self.c = c
        lib = c.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

        class Attributes(c.Structure):
            _fields_ = [("x", c.c_int), ("y", c.c_int), ("width", c.c_int), ("height", c.c_int),
                        ("border_width", c.c_int), ("depth", c.c_int), ("visual", c.c_void_p), ("root", c.c_ulong),
                        ("c_class", c.c_int), ("bit_gravity", c.c_int), ("win_gravity", c.c_int),
                        ("backing_store", c.c_int), ("backing_planes", c.c_ulong), ("backing_pixel", c.c_ulong),
                        ("save_under", c.c_int), ("colormap", c.c_ulong), ("map_installed", c.c_int),
                        ("map_state", c.c_int), ("all_event_masks", c.c_long), ("your_event_mask", c.c_long),
                        ("do_not_propagate_mask", c.c_long), ("override_redirect", c.c_int),
                        ("screen", c.c_void_p)]
        self.Attributes = Attributes
        lib.XOpenDisplay.restype = c.c_void_p
        lib.XOpenDisplay.argtypes = [c.c_char_p]
        lib.XDefaultRootWindow.restype = c.c_ulong
        lib.XDefaultRootWindow.argtypes = [c.c_void_p]
        lib.XQueryTree.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(c.c_ulong), c.POINTER(c.c_ulong),
                                   c.POINTER(c.POINTER(c.c_ulong)), c.POINTER(c.c_uint)]
        lib.XGetWindowAttributes.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(Attributes)]
        lib.XFetchName.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(c.c_char_p)]
        lib.XFree.argtypes = [c.c_void_p]
        # A window may go between the query and the questions about it: its error must not end this process.
        self.on_error = c.CFUNCTYPE(c.c_int, c.c_void_p, c.c_void_p)(lambda display, event: 0)
        lib.XSetErrorHandler(self.on_error)
        self.display = lib.XOpenDisplay(None)
        if not self.display:
            raise OSError("no X display")
        self.lib = lib

    def viewable_names(self):
        c, lib = self.c, self.lib
        root, parent, count = c.c_ulong(), c.c_ulong(), c.c_uint()
        children = c.POINTER(c.c_ulong)()
        if not lib.XQueryTree(self.display, lib.XDefaultRootWindow(self.display), c.byref(root), c.byref(parent),
                              c.byref(children), c.byref(count)):
            raise OSError("XQueryTree failed")
        names = set()
        try:
            for i in range(count.value):
                attributes = self.Attributes()
                if not lib.XGetWindowAttributes(self.display, children[i], c.byref(attributes)):
                    continue
                if attributes.map_state != 2:  # IsViewable
                    continue
                name = c.c_char_p()
                if lib.XFetchName(self.display, children[i], c.byref(name)) and name.value is not None:
                    names.add(name.value.decode("latin-1"))
                    lib.XFree(name)
        finally:
            if children:
                lib.XFree(children)
        return names


_xlib = None


def top_level_windows():
    """Captions of the viewable top-level windows of the display (each once, sorted; unnamed ones left out)."""
    global _xlib
    if _xlib is None:
        try:
            _xlib = _Xlib()
        except OSError as e:
            log(f"  (Xlib not usable here: {e}; asking xwininfo)")
            _xlib = False
    if _xlib:
        return sorted(_xlib.viewable_names())
    tree = sh("xwininfo", "-root", "-children", check=False).stdout
    names = set()
    for wid, name in re.findall(r'^\s+(0x[0-9a-f]+) "([^"]*)"', tree, re.M):
        if "IsViewable" in sh("xwininfo", "-id", wid, check=False).stdout:
            names.add(name)
    return sorted(names)


class Memory(threading.Thread):
    """Peak resident size (VmHWM) of the process named `comm`, the largest part of it that is the process's own
    memory (RssAnon: heap, bitmaps, stacks; the rest is mapped files, Wine's and the system libraries' code, shared
    with every program), and the largest resident size seen while each screen showed (`screen` is set by the
    tour)."""

    def __init__(self, comm):
        super().__init__(daemon=True)
        self.comm, self.screen, self.peak_kb, self.anon_kb, self.by_screen, self.done = comm, None, 0, 0, {}, False

    def pid(self):
        for p in os.listdir("/proc"):
            if p.isdigit():
                try:
                    with open(f"/proc/{p}/comm") as f:
                        if f.read().strip() == self.comm:
                            return p
                except OSError:
                    pass
        return None

    def run(self):
        pid = None
        while not self.done:
            pid = pid or self.pid()
            if pid:
                try:
                    with open(f"/proc/{pid}/status") as f:
                        fields = dict(line.split(":", 1) for line in f if ":" in line)
                    hwm, rss = int(fields["VmHWM"].split()[0]), int(fields["VmRSS"].split()[0])
                    self.peak_kb = max(self.peak_kb, hwm)
                    self.anon_kb = max(self.anon_kb, int(fields["RssAnon"].split()[0]))
                    if self.screen:
                        self.by_screen[self.screen] = max(self.by_screen.get(self.screen, 0), rss)
                except (OSError, KeyError, ValueError):
                    pid = None
            time.sleep(0.25)


def shows_pixels(session, points, tolerance=8):
    try:
        w, h, data = session.screenshot()
    except (Failure, subprocess.SubprocessError, ValueError, IndexError):
        return False
    for (x, y), want in points:
        if x >= w or y >= h:
            return False
        got = data[(y * w + x) * 3:(y * w + x) * 3 + 3]
        if len(got) < 3 or max(abs(a - b) for a, b in zip(got, want)) > tolerance:
            return False
    return True


def first_screen(wine, project, dev, name, points, command):
    """Starts the player from the drive `dev` with the caches dropped: seconds until the first screen shows its
    pixels, and the bytes read from the drive until then."""
    point = DRIVES[dev]
    map_drive_d(point, f"/dev/{dev}")
    session = Session(wine, None, point, "DEMO.VDX", project, from_inf=True, command=command)
    try:
        drop_caches()
        before = sectors_read(dev)
        t0 = time.monotonic()
        session.start()
        session.wait_screen(name, 120 * SCALE)
        deadline = t0 + 120 * SCALE
        while not shows_pixels(session, points):
            if time.monotonic() > deadline:
                raise Failure(f"the first screen from {dev} showed but not its pixels")
            time.sleep(0.1)
        seconds = time.monotonic() - t0
        read = (sectors_read(dev) - before) * 512
        session.screenshot()
        sh("import", "-window", "root", os.path.join(OUT, f"disc-first-screen-{dev}.png"), check=False)
        return {"seconds": round(seconds, 2), "bytes_read": read}
    finally:
        session.close()


class StrictTour(Session):
    """The demo's tour where every click must lead on at once: a screen that does not show fails (the plain tour
    starts the player at it instead), and after each screen change the top-level windows are listed.

    One screen moves on by itself a few seconds after it shows, and the emulated machine is slow. So a `wait` counts
    from the end of the step before it (the settling and the listing included), and no screenshots are taken
    (nothing here looks at them)."""

    def __init__(self, *args, memory=None, **kw):
        super().__init__(*args, **kw)
        self.memory, self.windows, self.problems, self.last_action = memory, [], [], "start"
        self.began = self.clock = time.monotonic()

    def step(self, line):
        words = line.split()
        cmd = words[0]
        if cmd == "wait":
            self.clock += int(words[1]) / 1000
            time.sleep(max(0.0, self.clock - time.monotonic()))
            return
        if cmd == "shot":
            return
        if cmd == "screen":
            name = " ".join(words[1:])
            self.wait_screen(name, 60 * SCALE)
            self.clock = time.monotonic()
            if self.memory:
                self.memory.screen = name
            time.sleep(1.0)  # a closing screen's fade, a pop-up's end
            shown = top_level_windows()
            self.windows.append({"after": self.last_action, "screen": name, "windows": shown})
            log(f"  {self.clock - self.began:6.1f}s after {self.last_action}: screen {name}; top-level windows {shown}"
                f" (listed in {time.monotonic() - self.clock:.1f} s)")
            if shown != [name]:
                self.problems.append(f"after {self.last_action}: top-level windows {shown}, expected only {name!r}")
            return
        if cmd == "mark":
            return  # the tour's marks only report (run_input.py's tour prints them)
        if cmd in ("click", "key", "start"):
            self.last_action = line
        super().step(line)
        self.clock = time.monotonic()


def tour(wine, project, command, memory):
    session = StrictTour(wine, None, DRIVES["sr1"], "DEMO.VDX", project, shots=tempfile.mkdtemp(),
                         from_inf=True, command=command, memory=memory)
    session.verbose = True
    map_drive_d(DRIVES["sr1"], "/dev/sr1")
    try:
        with open(os.path.join(JOB, "demo", "tour.txt")) as f:
            session.run_script(f.read().splitlines())
        deadline = time.monotonic() + 60 * SCALE
        while session.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
        if session.proc.poll() is None:
            session.problems.append("the player still runs after Quit")
        time.sleep(1.0)
        left = top_level_windows()
        if left:
            session.problems.append(f"windows left after Quit: {left}")
        return session.windows, session.problems
    finally:
        session.close()


def minimal_window_peak(wine):
    """VmHWM of the smallest program that opens a window, in the same machine and Wine."""
    exe = os.path.join(JOB, "bin", "mini.exe")
    if not os.path.exists(exe):
        return None
    memory = Memory("mini.exe")
    memory.start()
    proc = subprocess.Popen([WINE_RUN, exe], env=wine.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 120 * SCALE
        while "bench" not in top_level_windows() and time.monotonic() < deadline:
            time.sleep(0.3)
        time.sleep(2)
        return memory.peak_kb, memory.anon_kb
    finally:
        memory.done = True
        run_wine([WINE_RUN, "taskkill", "/f", "/im", "mini.exe"], wine.env, check=False)
        try:
            proc.wait(60 * SCALE)
        except subprocess.TimeoutExpired:
            proc.kill()


def demo_actions(wine, project, command):
    """The demo's buttons that reach outside the player, from the disc in the full-speed drive."""
    here = os.path.join(JOB, "tests", "scenarios", "disc-root")
    with open(os.path.join(here, "demo-actions.json")) as f:
        expect = json.load(f)
    with open(os.path.join(here, "demo-actions.txt")) as f:
        lines = f.read().splitlines()
    map_drive_d(DRIVES["sr1"], "/dev/sr1")
    session = Session(wine, None, DRIVES["sr1"], "DEMO.VDX", project, expect, from_inf=True, command=command)
    try:
        session.run_script(lines)
    finally:
        session.close()


def input_cases(wine, results):
    """The real-input scenarios, each from D:\\Autorun.exe of its own disc (Autorun.inf names its project), with
    the marker in place of the programs, documents and folders they open."""
    with open(os.path.join(JOB, "disc-cases.txt")) as f:
        cases = f.read().split()
    with open(os.path.join(JOB, "access-word.txt")) as f:
        access_word = f.read().strip()
    marker = os.path.join(JOB, "bin", "marker.exe")
    wine.install_marker(marker)
    work = tempfile.mkdtemp(prefix="discinput")
    runner = Runner(os.path.join(JOB, "bin"), WINE_RUN, work)
    for name in cases:
        t0 = time.monotonic()
        try:
            run_input.run_case(wine, runner, os.path.join(JOB, "bin", "Autorun.exe"),
                               os.path.join(JOB, "tests", "scenarios", name), work, marker, access_word,
                               disc_root=True)
            problem = None
        except (Failure, RuntimeError, ValueError, OSError, subprocess.SubprocessError) as e:
            problem = str(e)
        log(f"{'ok  ' if not problem else 'FAIL'} {name} from D:\\ ({time.monotonic() - t0:.1f}s)"
            + (f": {problem}" if problem else ""))
        results[f"input {name}"] = problem or "ok"


def main():
    results = {"checks": {}}
    try:
        run_all(results)
    except Exception as e:  # the figures and verdicts so far are kept, the fault is one more finding
        results["checks"]["disc stage"] = f"{type(e).__name__}: {e}"
        log(f"FAIL disc stage: {type(e).__name__}: {e}")
    with open(os.path.join(OUT, "disc.json"), "w") as f:
        json.dump(results, f, indent=1)
    return 0 if all(v == "ok" for v in results["checks"].values()) else 1


def run_all(results):
    checks = results["checks"]
    mount_drives()
    log(f"the disc in {', '.join(f'/dev/{d} at {p}' for d, p in DRIVES.items())}: {sorted(os.listdir(DRIVES['sr1']))}")
    command = autorun_command(DRIVES["sr1"])
    results["command"] = command
    demo_json = os.path.join(JOB, "demo", "demo.json")
    project = Project(demo_json, DRIVES["sr1"])
    # Points of the first screen that hold their colour at 0, 1000 and 2000 ms, as vdxrender draws them.
    with open(os.path.join(JOB, "first-screen.json")) as f:
        points = [((x, y), (r, g, b)) for x, y, r, g, b in json.load(f)["points"]]
    with virtual_display(own=True):
        # One Wine server for the stage, with D: declared a CD-ROM drive before it starts.
        wine = Wine(WINE_RUN, PREFIX, None, disc_root=True)
        map_drive_d(DRIVES["sr1"], "/dev/sr1")
        try:
            drive_type = subprocess.run(
                [WINE_RUN, "cmd", "/c", "vol", "D:"], capture_output=True, text=True, env=wine.env, timeout=300 * SCALE)
            results["vol_d"] = drive_type.stdout.strip().splitlines()[:2]
            log(f"vol D: {results['vol_d']}")
            starts = {}
            for dev in ("sr0", "sr1"):
                try:
                    starts[dev] = first_screen(wine, project, dev, project.names[0], points, command)
                    log(f"first screen from {dev} ({'600 KB/s' if dev == 'sr0' else 'full speed'}): "
                        f"{starts[dev]['seconds']:.1f} s, {starts[dev]['bytes_read']} bytes read")
                    checks[f"first screen from {dev}"] = "ok"
                except (Failure, subprocess.SubprocessError, OSError) as e:
                    checks[f"first screen from {dev}"] = str(e)
                    log(f"FAIL first screen from {dev}: {e}")
            results["first_screen"] = starts
            memory = Memory("Autorun.exe")
            memory.start()
            try:
                windows, problems = tour(wine, project, command, memory)
                checks["tour from D:"] = "; ".join(problems) or "ok"
                results["tour_windows"] = windows
            except (Failure, subprocess.SubprocessError, OSError) as e:
                checks["tour from D:"] = str(e)
            finally:
                memory.done = True
            floor = minimal_window_peak(wine) or (None, None)
            results["memory_kb"] = {"player_peak": memory.peak_kb, "player_own_peak": memory.anon_kb,
                                    "player_by_screen": memory.by_screen, "minimal_window_peak": floor[0],
                                    "minimal_window_own_peak": floor[1]}
            log(f"memory: {results['memory_kb']}")
            actions = "the demo's folder and document from D:"
            try:
                demo_actions(wine, project, command)
                checks[actions] = "ok"
            except (Failure, subprocess.SubprocessError, OSError) as e:
                checks[actions] = str(e)
            log(f"{actions}: {checks[actions]}")
            input_cases(wine, checks)
        finally:
            wine.close()
            map_drive_d(None)


if __name__ == "__main__":
    sys.exit(main())
