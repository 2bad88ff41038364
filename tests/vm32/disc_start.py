#!/usr/bin/env python3
"""Runs inside the emulated 32-bit machine (vm_job.py's "disc" stage): the demo disc's image, made by vdxdisc, is
in two IDE CD-ROM drives (scripts/vm32/run-in-vm.sh VM32_CDROM: sr0 read at a 4x drive's 600 KB/s, sr1 at full
speed), and the player is started from it as Windows starts a disc: Wine's drive D: is a CD-ROM drive on the
mounted disc, the program is the open= command of the disc's Autorun.inf, D:\\ is the current folder, and there is
no command line.

  - first screen: from each drive, with the machine's caches dropped, the time until the first screen shows its
    pixels (/job/first-screen.json: points vdxrender draws alike at every time) and the bytes read from the
    drive until then;
  - D: is a CD-ROM drive to the programs (GetDriveType, asked by a program in the machine's Wine);
  - tour: the demo's tour from D:\\Autorun.exe, every action on one click (the next screen shows with no other
    click), the top-level windows listed after each action (no window but the screen's), and the player's peak
    memory (its own high-water mark, which the kernel reports as the process ends) against a minimal window's in
    the same boot;
  - actions: the demo's buttons that reach outside the player ("Folder", "Read me"), with Windows' own handlers,
    each on one click and opening its one window;
  - input: the real-input action scenarios and the sound scenario, each from D:\\Autorun.exe of its own disc (a
    CD-ROM drive D: on its folder; the marker stands in for the programs, documents and folders they open).
Writes /out/disc.json (figures and findings) and /out/disc.log; exit code 1 when a check failed."""
import json
import os
import re
import socket
import struct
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


def _attributes(data):
    """(type, value) of the netlink attributes in DATA."""
    at = 0
    while at + 4 <= len(data):
        length, kind = struct.unpack_from("HH", data, at)
        if length < 4:
            return
        yield kind & 0x3FFF, data[at + 4:at + length]
        at += (length + 3) & ~3


class ExitPeaks(threading.Thread):
    """The high-water marks the kernel keeps of each process, as each of its threads ends (taskstats, from the
    machine's kernel: read before the process's memory is given back, so nothing after the last look is
    missed): [(thread id, name, peak resident KB, peak address space KB)] in `ended`."""
    NETLINK_GENERIC, GENL_ID_CTRL, CTRL_CMD_GETFAMILY, CTRL_ATTR_FAMILY_ID, CTRL_ATTR_FAMILY_NAME = 16, 0x10, 3, 1, 2
    CMD_GET, ATTR_REGISTER_CPUMASK, TYPE_PID, TYPE_STATS, TYPE_AGGR_PID = 1, 3, 1, 3, 4
    # struct taskstats (linux/taskstats.h): ac_comm[32] at 80, hiwater_rss and hiwater_vm (KB) at 200 and 208.
    COMM, HIWATER = 80, 200

    def __init__(self):
        super().__init__(daemon=True)
        self.ended, self.done = [], False
        self.sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, self.NETLINK_GENERIC)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
        self.sock.bind((0, 0))
        self.sock.settimeout(5)
        self.send(self.GENL_ID_CTRL, self.CTRL_CMD_GETFAMILY, self.CTRL_ATTR_FAMILY_NAME, b"TASKSTATS\0")
        reply = self.sock.recv(65536)
        self.family = next((struct.unpack_from("H", v)[0] for k, v in _attributes(reply[20:])
                            if k == self.CTRL_ATTR_FAMILY_ID), None)
        if self.family is None:
            raise OSError("the kernel has no taskstats")
        self.send(self.family, self.CMD_GET, self.ATTR_REGISTER_CPUMASK, f"0-{os.cpu_count() - 1}".encode() + b"\0")

    def send(self, family, cmd, attr, value):
        payload = struct.pack("HH", 4 + len(value), attr) + value
        payload += b"\0" * (-len(payload) % 4)
        message = struct.pack("BBH", cmd, 1, 0) + payload
        self.sock.send(struct.pack("IHHII", 16 + len(message), family, 1, 0, 0) + message)  # NLM_F_REQUEST

    def run(self):
        self.sock.settimeout(0.5)
        while not self.done:
            try:
                data = self.sock.recv(1 << 16)
            except socket.timeout:
                continue
            except OSError:  # a burst of endings overran the socket: the next ones still come
                continue
            at = 0
            while at + 20 <= len(data):
                length, kind = struct.unpack_from("IH", data, at)
                if length < 16:
                    break
                if kind == self.family:
                    for k, v in _attributes(data[at + 20:at + length]):
                        if k != self.TYPE_AGGR_PID:
                            continue
                        fields = dict(_attributes(v))
                        stats, tid = fields.get(self.TYPE_STATS, b""), fields.get(self.TYPE_PID, b"")
                        if len(stats) >= self.HIWATER + 16 and len(tid) >= 4:
                            name = stats[self.COMM:self.COMM + 32].split(b"\0")[0].decode("latin-1")
                            rss, vm = struct.unpack_from("QQ", stats, self.HIWATER)
                            self.ended.append((struct.unpack_from("I", tid)[0], name, rss, vm))
                at += (length + 3) & ~3

    def close(self):
        self.done = True
        self.join(5)
        self.sock.close()


class Memory(threading.Thread):
    """The memory of the process named `comm`:
      - peak_kb: its peak resident size, the kernel's own high-water mark (VmHWM), as the kernel reports it when
        the process ends (ExitPeaks) or, where the kernel does not report, as last read before it ended;
      - peak_vm_kb: its peak address space (VmPeak), reserved and committed, Wine's reservations included;
      - anon_kb: the largest resident size of its own anonymous memory (RssAnon: heap, bitmaps, stacks; the rest
        of the resident size is mapped files, Wine's and the system libraries' code, shared with every program),
        of samples 0.25 s apart: the kernel keeps no high-water mark of it;
      - by_screen: the largest resident size sampled while each screen showed (`screen` is set by the tour)."""

    def __init__(self, comm, exits=None):
        super().__init__(daemon=True)
        self.comm, self.exits, self.screen, self.done = comm, exits, None, False
        self.sampled_hwm_kb, self.sampled_peak_vm_kb, self.anon_kb, self.by_screen = 0, 0, 0, {}
        self.threads = set()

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
                    self.threads.update(int(t) for t in os.listdir(f"/proc/{pid}/task"))
                    hwm, rss = int(fields["VmHWM"].split()[0]), int(fields["VmRSS"].split()[0])
                    self.sampled_hwm_kb = max(self.sampled_hwm_kb, hwm)
                    self.sampled_peak_vm_kb = max(self.sampled_peak_vm_kb, int(fields["VmPeak"].split()[0]))
                    self.anon_kb = max(self.anon_kb, int(fields["RssAnon"].split()[0]))
                    if self.screen:
                        self.by_screen[self.screen] = max(self.by_screen.get(self.screen, 0), rss)
                except (OSError, KeyError, ValueError):
                    pid = None
            time.sleep(0.25)

    def at_exit(self):
        """The kernel's reports of the process's threads as they ended: (peak resident KB, peak address space KB),
        or None."""
        if self.exits is None:
            return None
        ours = [(rss, vm) for tid, name, rss, vm in self.exits.ended if tid in self.threads or name == self.comm]
        return (max(r for r, _ in ours), max(v for _, v in ours)) if ours else None

    @property
    def peak_kb(self):
        reported = self.at_exit()
        return max(self.sampled_hwm_kb, reported[0] if reported else 0)

    @property
    def peak_vm_kb(self):
        reported = self.at_exit()
        return max(self.sampled_peak_vm_kb, reported[1] if reported else 0)

    @property
    def source(self):
        return "at its end (taskstats)" if self.at_exit() else "last read before its end (/proc)"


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


def drive_is_cdrom(wine):
    """"ok" when the machine's Wine gives D: the type of a CD-ROM drive (GetDriveType == DRIVE_CDROM), asked by a
    program in it; else what it gives."""
    try:
        asked = subprocess.run([WINE_RUN, os.path.join(JOB, "bin", "drive_type.exe"), "D:\\"], capture_output=True,
                               text=True, env=wine.env, timeout=300 * SCALE)
    except subprocess.SubprocessError as e:
        return f"the drive's type could not be asked: {e}"
    answer = asked.stdout.strip() or asked.stderr.strip()[-300:]
    return "ok" if asked.returncode == 0 and answer.split()[1:3] == ["5", "cdrom"] else \
        f"D: is not a CD-ROM drive to the programs: GetDriveType gives {answer!r} (exit code {asked.returncode})"


def minimal_window_peak(wine, exits):
    """The Memory of the smallest program that opens a window, in the same machine and Wine, once it ended."""
    exe = os.path.join(JOB, "bin", "mini.exe")
    if not os.path.exists(exe):
        return None
    memory = Memory("mini.exe", exits)
    memory.start()
    proc = subprocess.Popen([WINE_RUN, exe], env=wine.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 120 * SCALE
        while "bench" not in top_level_windows() and time.monotonic() < deadline:
            time.sleep(0.3)
        time.sleep(2)
    finally:
        run_wine([WINE_RUN, "taskkill", "/f", "/im", "mini.exe"], wine.env, check=False)
        try:
            proc.wait(60 * SCALE)
        except subprocess.TimeoutExpired:
            proc.kill()
        memory.done = True
        memory.join()
    return memory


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
            volume = subprocess.run(
                [WINE_RUN, "cmd", "/c", "vol", "D:"], capture_output=True, text=True, env=wine.env, timeout=300 * SCALE)
            results["vol_d"] = volume.stdout.strip().splitlines()[:2]
            log(f"vol D: {results['vol_d']}")
            checks["D: is a CD-ROM drive"] = drive_is_cdrom(wine)
            log(f"D: is a CD-ROM drive: {checks['D: is a CD-ROM drive']}")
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
            try:
                exits = ExitPeaks()
                exits.start()
            except OSError as e:
                log(f"  (no taskstats from the kernel: {e}; the peaks are those last read before each program ended)")
                exits = None
            memory = Memory("Autorun.exe", exits)
            memory.start()
            try:
                windows, problems = tour(wine, project, command, memory)
                checks["tour from D:"] = "; ".join(problems) or "ok"
                results["tour_windows"] = windows
            except (Failure, subprocess.SubprocessError, OSError) as e:
                checks["tour from D:"] = str(e)
            finally:
                memory.done = True
            floor = minimal_window_peak(wine, exits)
            if exits:
                time.sleep(1)  # the last reports of the minimal window's end
                exits.close()
            results["memory_kb"] = {
                "player_peak": memory.peak_kb, "player_peak_address_space": memory.peak_vm_kb,
                "player_own_peak": memory.anon_kb, "player_by_screen": memory.by_screen, "peak_read": memory.source,
                "minimal_window_peak": floor and floor.peak_kb, "minimal_window_own_peak": floor and floor.anon_kb,
                "minimal_window_peak_read": floor and floor.source}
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
