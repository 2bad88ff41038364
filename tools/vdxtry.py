#!/usr/bin/env python3
"""vdxtry DISC: plays a disc as a visitor meets it and writes what happened into one HTML page.

DISC is an image made by vdxdisc (.iso) or a disc folder. The disc is laid out in a work folder (the publisher's
files are never written to) and put in a drive D: of type CD-ROM; the player starts as Windows starts a disc:
the open= program of Autorun.inf, D:\\ as the current folder, no command line. Then either a tour script (the
format of demo/tour.txt) is followed, or the disc is tried by itself: every screen reachable from the first,
every button hovered (its pop-up waited for) and pressed once, Quit last. The buttons' places and actions are
read from the project (vdxdump's JSON).

Under this machine's 64-bit Wine (the default) a disc whose player is a 32-bit program is played with the
64-bit player in its place (this machine cannot start 32-bit code); with --vm, in the emulated machine
(scripts/vm32) with the disc's own player as Windows 95 or XP.

The report (REPORT, default WORK/report.html, with report.json beside it): one section per screen with
full-desktop screenshots, the look of each button under the pointer and its pop-up, the windows each action
opened (caption, program and command line, what the player asked the shell to open), the sounds heard in order
(each recorded stream cut at its silences and matched against the disc's own sounds) and everything that went
wrong. Exit 0 nothing went wrong, 1 something did (listed in the report), 2 usage or system error.

This is a Python front-end beside the native tools (CMake puts a launcher named vdxtry into their bin folder):
the work is real X input, Wine and sound capture, which the test runners of tests/scenarios already do."""
import argparse
import base64
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "scenarios"))
import run_input  # noqa: E402
import tones  # noqa: E402
from run_input import Failure, Project, Session, Wine, run  # noqa: E402
from run_scenarios import virtual_display  # noqa: E402

RATE = tones.RATE
BLOCK = tones.BLOCK
SCALE = run_input.TIME_SCALE
# Waits for something that must come (a screen, a window, the player's end): returned from as soon as it comes.
WAIT = 25.0 * SCALE
ACTIONS = {0: "nothing", 1: "previous screen", 2: "next screen", 3: "run a program", 4: "open the disc's folder",
           5: "open a document", 6: "go to a screen", 7: "quit", 8: "open with parameters", 9: "open with parameters",
           10: "start an animation", 11: "start an animation"}
LEAVING = (1, 2, 6)
OUTSIDE = (3, 4, 5, 8, 9)
SYSTEMS = ("win95", "winxp")

USAGE = """usage: vdxtry DISC [--tour SCRIPT] [--work DIR] [--report FILE] [--player-exe PATH]
              [--vm] [--system win95|winxp] [--virtual-display] [--prefix DIR]
Plays the disc as Windows starts it (drive D: of type CD-ROM, D:\\Autorun.exe per its Autorun.inf, D:\\ the
current folder, no command line) and writes a report: one HTML page, a section per screen.

  DISC               an image made by vdxdisc (.iso) or a disc folder
  --tour SCRIPT      follow a tour script (the format of demo/tour.txt) instead of trying every button: every
                     screen reachable from the first, every button hovered and pressed once, Quit last
  --work DIR         the folder for every work file (default: a new folder in the system's temporary folder;
                     never beside the disc)
  --report FILE      the HTML report (default WORK/report.html; report.json beside it)
  --player-exe PATH  the 64-bit player that plays a disc whose player is 32-bit (default: $AUTORUN_PLAYERS/win64,
                     or the release folder or build trees beside this tool)
  --vm               in the emulated machine (scripts/vm32) with the disc's own player, as Windows 95
  --system NAME      the emulated machine's Windows: win95 (default) or winxp (implies --vm)
  --virtual-display  a virtual display (Xvfb) of its own even when DISPLAY names one (real input moves the
                     pointer); without a display there always is one
  --prefix DIR       the Wine prefix (default: WORK/wineprefix, made on first use)

Exit 0 nothing went wrong, 1 something did (see the report), 2 usage or system error.

example: vdxtry mydisc.iso
         vdxtry mydisc.iso --tour tour.txt --work /tmp/try --report try.html
         vdxtry mydisc.iso --vm --system winxp
"""


class UsageError(Exception):
    pass


def log(text):
    print(text, flush=True)


# --- the disc ------------------------------------------------------------------------------------------------
def pe_machine(path):
    """The machine field of a PE program (0x14c 32-bit x86, 0x8664 64-bit), or None when it is none."""
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except OSError:
        return None
    if head[:2] != b"MZ" or len(head) < 64:
        return None
    pe = int.from_bytes(head[60:64], "little")
    if head[pe:pe + 4] != b"PE\0\0":
        return None
    return int.from_bytes(head[pe + 4:pe + 6], "little")


def find_on_disc(root, windows_name):
    """The file or folder of the disc that a path on it names (letter case free, as on a disc), or None."""
    name = windows_name.replace("/", "\\")
    if re.match(r"^[A-Za-z]:\\", name):
        if name[0].upper() != "D":
            return None
        name = name[3:]
    here = root
    for part in [p for p in name.split("\\") if p and p != "."]:
        try:
            names = {n.lower(): n for n in os.listdir(here)}
        except OSError:
            return None
        if part.lower() not in names:
            return None
        here = os.path.join(here, names[part.lower()])
    return here


def lay_out(disc, dest):
    """The disc's files in `dest`: an image's (Joliet names, as Windows reads them) or a folder's, copied."""
    if os.path.isdir(disc):
        return run_input.lay_out_disc(disc, dest)
    shutil.rmtree(dest, ignore_errors=True)
    r = subprocess.run(["xorriso", "-read_fs", "norock", "-osirrox", "on", "-indev", disc, "-extract", "/", dest],
                       capture_output=True, text=True)
    if r.returncode != 0 or not os.path.isdir(dest):
        raise UsageError(f"{disc} could not be read as a disc image (xorriso: {r.stderr.strip()[-300:]})")
    subprocess.run(["chmod", "-R", "u+w", dest], check=True)
    return dest


def make_image(folder, iso):
    r = subprocess.run(["xorriso", "-as", "mkisofs", "-J", "-joliet-long", "-V", "TRY", "-o", iso, folder],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise UsageError(f"could not make an image of {folder} (xorriso: {r.stderr.strip()[-300:]})")


def tools_bin():
    """The folder of the native tools (the launcher names it; else this script's)."""
    return os.environ.get("AUTORUN_VDXTRY_BIN") or HERE


def find_player64(given):
    if given:
        if not os.path.isfile(given):
            raise UsageError(f"--player-exe {given}: no such file")
        return os.path.abspath(given)
    bin_dir = tools_bin()
    candidates = []
    if os.environ.get("AUTORUN_PLAYERS"):
        candidates.append(os.path.join(os.environ["AUTORUN_PLAYERS"], "win64", "Autorun.exe"))
    candidates += [os.path.join(bin_dir, "..", "win64", "Autorun.exe"),
                   os.path.join(bin_dir, "..", "..", "win64", "bin", "Autorun.exe")]
    for c in candidates:
        if os.path.isfile(c):
            return os.path.abspath(c)
    raise UsageError("no 64-bit player found to play the disc here (its own is 32-bit, which this machine cannot "
                     "start): name one with --player-exe, or build it (build/win64)")


def dump_project(vdx, work):
    """The project as vdxdump prints it (every value of every object, styles resolved)."""
    bin_dir = tools_bin()
    vdxdump = os.path.join(bin_dir, "vdxdump")
    if not os.path.isfile(vdxdump):
        vdxdump = shutil.which("vdxdump")
    if not vdxdump:
        raise UsageError("vdxdump not found beside vdxtry nor on the PATH")
    r = subprocess.run([vdxdump, vdx], capture_output=True, text=True)
    if r.returncode != 0:
        raise UsageError(f"vdxdump {vdx} failed: {r.stderr.strip()[-400:]}")
    with open(os.path.join(work, "project.json"), "w") as f:
        f.write(r.stdout)
    return json.loads(r.stdout)


def button_rect(o):
    """Where the player puts a button: its last two points (stored relative to the top-left of m_rcBounds) are
    two opposite corners, whatever right and bottom the file holds (a project may give only left and top)."""
    b = o.get("m_rcBounds", {})
    left, top = b.get("left", 0), b.get("top", 0)
    data = (o.get("m_pPoints") or {}).get("m_pData") or []
    if len(data) < 4:
        return left, top, b.get("right", 0), b.get("bottom", 0)
    n = len(data) // 2 * 2
    x1, y1, x2, y2 = data[n - 4:n]
    return left + min(x1, x2), top + min(y1, y2), left + max(x1, x2), top + max(y1, y2)


class Button:
    def __init__(self, screen, index, o):
        self.screen, self.index = screen, index
        self.id, self.text = o.get("m_nID", -1), o.get("m_strText", "")
        self.action, self.target = o.get("m_nAction", 0), o.get("m_strTarget", "")
        self.parameters = o.get("m_strParameters", "")
        self.popup, self.popup_delay = o.get("m_nPopupID", -1), o.get("m_nPopupDelay", 0)
        self.rect = button_rect(o)

    def centre(self):
        left, top, right, bottom = self.rect
        return (left + right) // 2, (top + bottom) // 2

    def label(self):
        what = ACTIONS.get(self.action, f"action {self.action}: nothing")
        if self.target:
            what += f" {self.target!r}"
        if self.parameters:
            what += f" with {self.parameters!r}"
        return f"button \u201c{self.text or '(no text)'}\u201d (object {self.index}: {what})"


class Screens:
    """The screens and their buttons, from vdxdump's JSON."""

    def __init__(self, doc):
        self.list = doc.get("m_listScreens", [])
        self.names = [s.get("m_strName", "") for s in self.list]
        self.buttons = []
        for i, s in enumerate(self.list):
            self.buttons.append([Button(i, k, o) for k, o in enumerate(s.get("m_listObjects", []))
                                 if o.get("class") == "CControlButton" and o.get("m_nKind", 3) == 3])

    def index(self, name):
        return self.names.index(name) if name in self.names else None

    def expected(self, b):
        """The screen a leaving button leads to, or None."""
        if b.action == 1:
            return b.screen - 1 if b.screen > 0 else None
        if b.action == 2:
            return b.screen + 1 if b.screen + 1 < len(self.names) else None
        if b.action == 6:
            return self.index(b.target)
        return None


# --- sound ---------------------------------------------------------------------------------------------------
class SoundWatch(threading.Thread):
    """Notes when each recorded stream grows (the player's sound goes to one file per stream, written as it
    plays), so that every sample is given the time it was played; harvest() keeps the streams of one start."""

    def __init__(self, epoch, keep):
        super().__init__(daemon=True)
        self.epoch, self.keep, self.folder, self.sizes, self.done = epoch, keep, None, {}, False
        self.lock = threading.Lock()
        self.streams = []

    def watch(self, folder):
        with self.lock:
            self.folder, self.sizes = folder, {}

    def run(self):
        while not self.done:
            with self.lock:
                self.poll()
            time.sleep(0.05)

    def poll(self):
        if not self.folder:
            return
        try:
            names = [n for n in os.listdir(self.folder) if n == "sound.raw" or n.startswith("sound.raw.")]
        except OSError:
            return
        now = time.monotonic() - self.epoch
        for n in names:
            try:
                size = os.path.getsize(os.path.join(self.folder, n))
            except OSError:
                continue
            marks = self.sizes.setdefault(n, [])
            if not marks or marks[-1][1] != size:
                marks.append((round(now, 3), size))

    def harvest(self):
        """Keeps the streams of the player that just ended; nothing is watched until the next start."""
        with self.lock:
            self.poll()
            for n, marks in sorted(self.sizes.items(), key=lambda kv: (len(kv[0]), kv[0])):
                path = os.path.join(self.folder, n)
                if not os.path.exists(path):
                    continue
                kept = os.path.join(self.keep, f"stream{len(self.streams):03d}.raw")
                shutil.copy(path, kept)
                self.streams.append({"file": kept, "marks": marks})
            self.sizes, self.folder = {}, None


def fingerprint(samples):
    """Per 20 ms block from the sound's onset (its first sample above a tenth of its peak, so that a recording
    and the file cut their blocks alike): the loudness and the zero crossings, up to its last loud block."""
    peak = max((abs(x) for x in samples), default=0)
    if peak < 200:
        return []
    onset = next(i for i, x in enumerate(samples) if abs(x) >= peak / 10)
    out = []
    for start in range(onset, len(samples) - BLOCK + 1, BLOCK):
        chunk = samples[start:start + BLOCK]
        energy = sum(x * x for x in chunk) / BLOCK
        crossings = sum(1 for a, b in zip(chunk, chunk[1:]) if (a < 0) != (b < 0))
        out.append((energy ** 0.5, crossings))
    while out and out[-1][0] < peak / 20:
        out.pop()
    return out


def distance(a, b):
    n = min(len(a), len(b))
    if n == 0 or not 0.6 <= len(a) / len(b) <= 1.6:
        return None
    top_a, top_b = max(x[0] for x in a) or 1, max(x[0] for x in b) or 1
    z = sum(abs(a[i][1] - b[i][1]) / max(a[i][1], b[i][1], 1) for i in range(n)) / n
    e = sum(abs(a[i][0] / top_a - b[i][0] / top_b) for i in range(n)) / n
    return z + 0.5 * e


def part_distance(piece, whole):
    """The distance of a piece (a sound cut short by gaps in its playing, as a decoder falling behind leaves
    them) to the best-fitting stretch of a longer sound, by zero crossings alone; None when it is no piece."""
    n = len(piece)
    if n < 3 or n > 0.6 * len(whole):
        return None
    inner = piece[1:-1]  # its ends are cut mid-block
    best = None
    for start in range(0, len(whole) - len(inner) + 1):
        # The median block: a gap inside a block breaks its crossings, not the piece's.
        z = sorted(abs(a[1] - b[1]) / max(a[1], b[1], 1) for a, b in zip(inner, whole[start:]))[len(inner) // 2]
        best = z if best is None else min(best, z)
    return best


def read_wav(path):
    """Mono samples at RATE of a PCM WAV (8 or 16 bits, any rate), or None."""
    try:
        with wave.open(path, "rb") as w:
            channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.readframes(w.getnframes())
    except (wave.Error, OSError, EOFError):
        return None
    if width == 1:
        values = [(b - 128) * 256 for b in frames]
    elif width == 2:
        values = [int.from_bytes(frames[i:i + 2], "little", signed=True) for i in range(0, len(frames) - 1, 2)]
    else:
        return None
    mono = [sum(values[i:i + channels]) // channels for i in range(0, len(values) - channels + 1, channels)]
    if rate == RATE or not mono:
        return mono
    step = rate / RATE
    return [mono[min(int(i * step), len(mono) - 1)] for i in range(int(len(mono) / step))]


def disc_sounds(root, work):
    """{name on the disc: fingerprint} of the disc's sounds that can be decoded here (WAV; MP3 through lame),
    and the names of those that cannot (MIDI plays through the system's synthesizer)."""
    prints, others = {}, []
    folder = find_on_disc(root, "Sounds")
    if not folder or not os.path.isdir(folder):
        return prints, others
    for name in sorted(os.listdir(folder)):
        path, ext = os.path.join(folder, name), os.path.splitext(name)[1].lower()
        samples = None
        if ext == ".wav":
            samples = read_wav(path)
        elif ext == ".mp3" and shutil.which("lame"):
            out = os.path.join(work, "decoded-" + name + ".wav")
            if subprocess.run(["lame", "--quiet", "--decode", path, out], capture_output=True).returncode == 0:
                samples = read_wav(out)
        if samples:
            prints["Sounds\\" + name] = fingerprint(samples)
        else:
            others.append("Sounds\\" + name)
    return prints, others


def heard_sounds(streams, prints):
    """Every sound heard, in order: the recorded streams cut at silences of 100 ms, each piece with the time it
    was played, its length and the disc's sound it matches (None when none does)."""
    found = []
    for stream in streams:
        samples = tones.read_raw(stream["file"])
        loud = [sum(x * x for x in samples[i:i + BLOCK]) > BLOCK * 200 * 200
                for i in range(0, len(samples) - BLOCK + 1, BLOCK)]
        pieces, start, quiet = [], None, 0
        for i, on in enumerate(loud + [False] * 6):
            if on:
                start = i if start is None else start
                quiet = 0
            elif start is not None:
                quiet += 1
                if quiet >= 5:
                    pieces.append((start, i - quiet + 1))
                    start, quiet = None, 0
        for first, end in pieces:
            if end - first < 2:
                continue
            piece = fingerprint(samples[first * BLOCK:end * BLOCK])
            scored = sorted((d, name) for name, p in prints.items() for d in [distance(piece, p)] if d is not None)
            name = scored[0][1] if scored and scored[0][0] < 0.05 else None
            if name is None:
                parts = sorted((d, n) for n, p in prints.items() for d in [part_distance(piece, p)] if d is not None)
                name = parts[0][1] + " (a part: its playing had gaps)" if parts and parts[0][0] < 0.05 else None
            offset = first * BLOCK * 2
            at = next((t for t, size in stream["marks"] if size > offset), stream["marks"][-1][0] if stream["marks"] else 0)
            found.append({"t": at, "seconds": round((end - first) * BLOCK / RATE, 2), "file": name})
    return sorted(found, key=lambda s: s["t"])


# --- the run -------------------------------------------------------------------------------------------------
def top_window_details(wid):
    """(program, command line) of the process that owns an X window (Wine names its processes by their Windows
    command line), or ("", "")."""
    pid = subprocess.run(["xdotool", "getwindowpid", str(wid)], capture_output=True, text=True).stdout.strip()
    if not pid.isdigit():
        return "", ""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            words = [w.decode("utf-8", "replace") for w in f.read().split(b"\0") if w]
    except OSError:
        return "", ""
    return (words[0] if words else ""), " ".join(words)


def close_window(wid):
    """Asks a window to close as a window manager does (WM_DELETE_WINDOW), so that it covers nothing later."""
    import ctypes
    import ctypes.util
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

    class Message(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("message", Message), ("pad", ctypes.c_long * 24)]

    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        return
    event = Event()
    event.message.type, event.message.window, event.message.format = 33, wid, 32  # ClientMessage
    event.message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.message.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)


class Trial(Session):
    """The player from D:\\ with the report's eyes: screenshots, the windows each action opened, the shell's
    requests (Wine's +exec trace), the sound streams kept at every end of the player."""

    def __init__(self, wine, disc, screens, command, work, report, **kw):
        project = Project({"m_listScreens": screens.list}, disc)
        super().__init__(wine, os.path.join(disc, command[0][3:]), disc, "", project, shots=os.path.join(work, "shots"),
                         from_inf=True, disc_root=True, command=command, work=work, **kw)
        self.screens, self.report = screens, report
        self.options["trace"] = "+exec"
        self.epoch = time.monotonic()
        os.makedirs(self.shots, exist_ok=True)
        os.makedirs(os.path.join(work, "sounds"), exist_ok=True)
        self.sound = SoundWatch(self.epoch, os.path.join(work, "sounds"))
        self.sound.start()
        self.section = None          # the screen's section the events go to
        self.event = None            # the last action's record
        self.trace_pos = 0
        self.shot_count = 0
        self.windows_seen = {}

    def now(self):
        return round(time.monotonic() - self.epoch, 2)

    # The player's starts and ends: each start's sound streams are kept when it ends.
    def start(self, index=None):
        super().start(index)
        self.trace_pos = 0
        self.sound.watch(self.recording.folder)
        self.windows_seen = self.top_windows()

    def stop(self):
        super().stop()
        self.sound.harvest()

    def ended(self):
        return self.proc is None or self.proc.poll() is not None

    def current(self):
        s = self.showing_screen()
        return s[0] if s else None

    # Screenshots.
    def desktop_shot(self, what):
        self.shot_count += 1
        path = os.path.join(self.shots, f"{self.shot_count:03d}-{what}.png")
        subprocess.run(["import", "-window", "root", path], capture_output=True, timeout=60)
        return path if os.path.exists(path) else None

    def screen_shot(self, what):
        """The screen's window alone (a button's look, a pop-up)."""
        self.shot_count += 1
        path = os.path.join(self.shots, f"{self.shot_count:03d}-{what}.png")
        try:
            ox, oy = self.client_origin()
            w, h = self.project.sizes[self.window[1]]
            subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{ox}+{oy}", "+repage", path],
                           capture_output=True, timeout=60)
        except (Failure, KeyError):
            return None
        return path if os.path.exists(path) else None

    # The report's records.
    def enter(self, name, how):
        """The screen `name` shows: its section (a full-desktop shot the first time) and where it came from."""
        try:
            self.wait_screen(name, WAIT)  # its window, for the coordinates of what follows
        except Failure as e:
            self.problem(str(e))
            return
        section = self.report.section(name)
        self.section = section
        if not section["reached"]:
            section["reached"] = how
            time.sleep(0.7)  # its fade and entry sound begin
            section["shot"] = self.desktop_shot(f"screen-{self.screens.index(name)}")

    def begin(self, what, kind):
        self.collect()
        self.event = {"t": self.now(), "what": what, "kind": kind, "shots": [], "windows": [], "shell": [],
                      "problems": [], "result": ""}
        (self.section or self.report.section(None))["events"].append(self.event)
        return self.event

    def problem(self, text):
        (self.event or self.report.data)["problems"].append(text)
        log(f"  !! {text}")

    def collect(self):
        """The windows opened and the shell's requests since the last look, given to the last action; the opened
        windows are then asked to close, so that they cover nothing later."""
        if self.event is None:
            return
        now = self.top_windows()
        names = set(self.screens.names)
        for wid, caption in now.items():
            if wid in self.windows_seen or caption in names or not caption:
                continue
            program, command = top_window_details(wid)
            self.event["windows"].append({"caption": caption, "program": program, "command_line": command})
            log(f"     opened: {caption!r} ({command})")
        if self.event["windows"] and self.event.get("closed") is None:
            self.event["closed"] = True
            for wid, caption in now.items():
                if wid not in self.windows_seen and caption not in names and caption:
                    close_window(wid)
            time.sleep(1.0)
            now = self.top_windows()
        self.windows_seen = now
        try:
            self.trace_file.flush()
            with open(self.trace_path, "rb") as f:
                f.seek(self.trace_pos)
                text = f.read().decode("utf-8", "replace")
                self.trace_pos = f.tell()
        except (OSError, AttributeError, ValueError):
            text = ""
        for line in text.splitlines():
            m = re.search(r"(ShellExecute\w*) (.*)$", line)
            if m:
                self.event["shell"].append(f"{m.group(1)} {m.group(2)}"[:400])

    def wait_window(self, seconds):
        """Until a window other than the screens opens (True), or `seconds` have passed."""
        deadline = time.monotonic() + seconds
        names = set(self.screens.names)
        while time.monotonic() < deadline:
            if any(w not in self.windows_seen and c and c not in names for w, c in self.top_windows().items()):
                time.sleep(1.5)  # its contents drawn, and a second window of the same action
                return True
            if self.ended():
                return False
            time.sleep(0.3)
        return False


class Report:
    def __init__(self, screens):
        self.data = {"problems": [], "notes": [], "screens": [
            {"index": i, "name": n, "reached": None, "shot": None, "events": []} for i, n in enumerate(screens.names)],
            "outside": {"index": None, "name": None, "reached": None, "shot": None, "events": []}}

    def section(self, name):
        for s in self.data["screens"]:
            if s["name"] == name:
                return s
        return self.data["outside"]


# --- trying every button -------------------------------------------------------------------------------------
class Explorer:
    def __init__(self, trial):
        self.t, self.s = trial, trial.screens
        self.done = set()               # (screen, button index) pressed
        self.edges = {}                 # screen -> {screen reached: button}
        self.auto = {}                  # screen -> the screen it moved on to by itself
        self.attempts = {}

    def start(self, why):
        self.t.section = None  # the starts are listed before the screens
        self.t.begin(f"the player started from D:\\ ({why})", "start")
        self.t.start()
        return self.arrive(self.s.names[0], "the player's start", timeout=WAIT)

    def arrive(self, name, how, timeout=WAIT):
        """Waits for screen `name`; its section begins. False (and the problem noted) when it never showed."""
        try:
            self.t.wait_screen(name, timeout)
        except Failure as e:
            self.t.problem(str(e))
            return False
        self.t.enter(name, how)
        return True

    def settle(self, before, least=1.5):
        """After an action: the screen showing once it has stayed the same for 0.6 s (at least `least` seconds
        after the action: a fade, a pop-up), or None when the player ended."""
        end = time.monotonic() + least * SCALE
        last, since = self.t.current(), time.monotonic()
        while not self.t.ended():
            now = self.t.current()
            if now != last:
                last, since = now, time.monotonic()
            if time.monotonic() >= end and time.monotonic() - since >= 0.6 or time.monotonic() > end + WAIT:
                return last
            time.sleep(0.1)
        return None

    def todo(self, screen):
        return [b for b in self.s.buttons[screen] if (screen, b.index) not in self.done and b.action != 7
                and self.attempts.get((screen, b.index), 0) < 3]

    def press(self, b, record=True):
        """Hovers and presses button b of the screen showing; returns the screen showing after it (None when the
        player ended or none shows)."""
        t = self.t
        name = self.s.names[b.screen]
        ev = t.begin(b.label(), "button" if record else "move")
        ev["action"] = b.action
        x, y = b.centre()
        t.pointer_to(*t.at(x, y))
        # The player redraws the button on its next message round; the emulated machine runs it several times
        # slower (SCALE), and a shot taken too soon showed the button's plain face.
        time.sleep(0.4 * SCALE)
        if record:
            ev["shots"].append(("under the pointer", t.screen_shot(f"s{b.screen}-b{b.index}-hover")))
            if b.popup != -1:
                time.sleep(max(0, b.popup_delay) + 0.8 * SCALE)
                ev["shots"].append((f"its pop-up (object {b.popup}) after {b.popup_delay} s",
                                    t.screen_shot(f"s{b.screen}-b{b.index}-popup")))
        if t.current() != name:
            ev["result"] = "not pressed: the screen moved on by itself meanwhile"
            ev["kind"] = "skipped"
            return t.current()
        t.xdo("mousedown", "1")
        t.xdo("mouseup", "1")
        self.done.add((b.screen, b.index))
        log(f"  pressed {name}: {b.label()}")
        return self.outcome(b, ev)

    def outcome(self, b, ev):
        t = self.t
        name = self.s.names[b.screen]
        if b.action in OUTSIDE and b.action != 4 and b.target and "://" not in b.target \
                and not b.target.lower().startswith(("www.", "mailto:")) and not find_on_disc(t.disc, b.target) \
                and not (b.action == 3 and find_on_disc(t.disc, b.target + ".exe")):
            t.problem(f"{name}: {b.label()}: its target {b.target!r} is not on the disc")
        if b.action == 7:
            deadline = time.monotonic() + WAIT
            while not t.ended() and time.monotonic() < deadline:
                time.sleep(0.2)
            if t.ended():
                ev["result"] = "the player ended"
                time.sleep(1.0)
                ev["shots"].append(("the desktop after it", t.desktop_shot("quit")))
            else:
                t.problem(f"{name}: {b.label()}: the player still runs {WAIT:.0f} s later")
                ev["shots"].append((f"the desktop {WAIT:.0f} s later", t.desktop_shot("quit-still-running")))
            return None
        if b.action in OUTSIDE:
            if not t.wait_window(WAIT):
                t.problem(f"{name}: {b.label()}: no window opened within {WAIT:.0f} s")
            ev["shots"].append(("the desktop after it", t.desktop_shot(f"s{b.screen}-b{b.index}-after")))
            t.collect()
        expected = self.s.expected(b)
        if b.action in LEAVING and expected is None:
            t.problem(f"{name}: {b.label()}: it names no screen to go to")
        if b.action in LEAVING and expected is not None:
            target = self.s.names[expected]
            try:
                t.wait_screen(target, WAIT)
            except Failure as e:
                if not t.ended() and self.auto.get(b.screen) is not None \
                        and t.current() == self.s.names[self.auto[b.screen]]:
                    # The screen moved on by itself as the button was pressed: it is tried again.
                    self.done.discard((b.screen, b.index))
                    ev["kind"] = "skipped"
                    ev["result"] = "the screen moved on by itself as it was pressed (tried again)"
                    t.enter(t.current(), f"\u201c{name}\u201d moving on by itself")
                    return t.current()
                t.problem(f"{name}: {b.label()}: {e}")
                if t.ended():
                    return None
        now = self.settle(name, 0.3 if b.action in LEAVING and expected is not None else 1.0)
        if t.ended():
            if b.action != 7:
                t.problem(f"{name}: {b.label()}: the player ended (exit code {t.proc.returncode})")
            ev["result"] = "the player ended"
            return None
        if now and now != name:
            self.edges.setdefault(b.screen, {})[self.s.index(now)] = b
            ev["result"] = f"screen \u201c{now}\u201d"
            t.enter(now, f"{b.label()} on \u201c{name}\u201d")
        elif b.action not in OUTSIDE:
            ev["result"] = "the screen stays" if now == name else "no screen shows"
            ev["shots"].append(("the desktop after it", t.desktop_shot(f"s{b.screen}-b{b.index}-after")))
        else:
            ev["result"] = "the screen stays"
        return now

    def path(self, src, goal):
        """Buttons leading from screen src to a screen for which goal(screen) holds, by the moves seen so far."""
        frontier, seen = [(src, [])], {src}
        while frontier:
            here, buttons = frontier.pop(0)
            if goal(here):
                return buttons
            for there, b in self.edges.get(here, {}).items():
                if there not in seen:
                    seen.add(there)
                    frontier.append((there, buttons + [b]))
        return None

    def go(self, goal):
        """To a screen for which goal holds, by known moves, from a fresh start when needed. Its index or None."""
        for fresh in (False, True):
            if fresh or self.t.ended():
                if not self.start("to reach a screen again"):
                    return None
            here = self.showing()
            if here is None:
                continue
            route = self.path(here, goal)
            if route is None:
                continue
            for b in route:
                if self.s.index(self.t.current()) != b.screen:
                    break
                self.t.begin(f"to go on: {b.label()} on \u201c{self.s.names[b.screen]}\u201d", "move")
                x, y = b.centre()
                self.t.pointer_to(*self.t.at(x, y))
                time.sleep(0.3)
                self.t.xdo("mousedown", "1")
                self.t.xdo("mouseup", "1")
                expected = self.s.expected(b)
                if expected is not None:
                    try:
                        self.t.wait_screen(self.s.names[expected], WAIT)
                    except Failure:
                        break
                    self.t.enter(self.s.names[expected], f"{b.label()} on \u201c{self.s.names[b.screen]}\u201d")
            here = self.s.index(self.t.current())
            if here is not None and goal(here):
                return here
        return None

    def showing(self):
        """The index of the screen showing, waiting out a fade between two (None when none shows)."""
        deadline = time.monotonic() + 5 * SCALE
        while not self.t.ended():
            here = self.s.index(self.t.current())
            if here is not None or time.monotonic() > deadline:
                return here
            time.sleep(0.1)
        return None

    def run(self):
        if not self.start("as Windows starts a disc"):
            return
        steps = 0
        limit = 4 * sum(len(b) for b in self.s.buttons) + 20
        while steps < limit:
            steps += 1
            here = self.s.index(self.t.current()) if not self.t.ended() else None
            was = self.t.section["name"] if self.t.section else None
            if here is not None and self.s.names[here] != was and was is not None:
                # A path's or an animation's end moved the player on by itself.
                if self.s.index(was) is not None:
                    self.auto[self.s.index(was)] = here
                self.t.begin(f"\u201c{was}\u201d moved on by itself", "auto")
                self.t.event["result"] = f"screen \u201c{self.s.names[here]}\u201d"
                self.t.enter(self.s.names[here], f"\u201c{was}\u201d moving on by itself")
            if here is not None and self.todo(here):
                buttons = sorted(self.todo(here), key=lambda b: b.action in LEAVING)
                b = buttons[0]
                self.attempts[(here, b.index)] = self.attempts.get((here, b.index), 0) + 1
                try:
                    self.press(b)
                except Failure as e:  # its window went while it was pointed at: tried again later
                    self.t.problem(f"{self.s.names[here]}: {b.label()}: {e}")
                continue
            # Every button but Quit pressed: no fresh start to look for more (it would start a second player).
            if not any(self.todo(i) for i in range(len(self.s.names))):
                break
            if self.go(lambda i: bool(self.todo(i))) is None:
                break
        for screen, buttons in enumerate(self.s.buttons):
            for b in buttons:
                if b.action != 7 and (screen, b.index) not in self.done and self.t.report.section(
                        self.s.names[screen])["reached"]:
                    self.t.problem(f"{self.s.names[screen]}: {b.label()} could not be pressed "
                                   "(the screen moved on by itself each time)")
        # Quit last: each Quit button (every one ends the player, so each from a fresh start but the first).
        for screen, buttons in enumerate(self.s.buttons):
            for b in buttons:
                if b.action != 7 or not self.t.report.section(self.s.names[screen])["reached"]:
                    continue
                if self.go(lambda i, s=screen: i == s) is None:
                    self.t.problem(f"{self.s.names[screen]}: {b.label()}: the screen could not be reached again")
                    continue
                try:
                    self.press(b)
                except Failure as e:
                    self.t.problem(f"{self.s.names[screen]}: {b.label()}: {e}")


# --- a tour script -------------------------------------------------------------------------------------------
class TourTrial(Trial):
    """The tour script's lines as run_input.py runs them, the report kept alongside."""

    def step(self, line):
        words = line.split()
        cmd = words[0]
        if cmd == "start":
            self.begin("the player started from D:\\ as Windows starts a disc", "start")
            self.start()
            return
        if cmd == "screen":
            name = " ".join(words[1:])
            self.wait_screen(name, WAIT)
            self.collect()
            if self.section is None or self.section["name"] != name:
                if self.event and self.event["kind"] in ("tour", "start"):
                    self.event["result"] = f"screen \u201c{name}\u201d"
                how = self.event["what"] if self.event else "the player's start"
                if self.event and self.event.get("shows"):
                    how = f"\u201c{self.event['shows']}\u201d moving on by itself"
                self.enter(name, how)
                # What the script says and shoots from here on belongs to this screen's section.
                self.begin(f"\u201c{name}\u201d shows", "tour")["shows"] = name
            return
        if cmd == "shot":
            ev = self.event or self.begin("(before the first action)", "tour")
            ev["shots"].append((f"{words[1] if len(words) > 1 else ''}", self.desktop_shot("tour")))
            return
        if cmd == "say":
            ev = self.event or self.begin("", "tour")
            ev.setdefault("said", []).append(line[3:].strip())
            return
        if cmd == "mark":
            return
        if cmd in ("click", "press", "release", "dblclick", "drag", "key", "type", "repeat", "move"):
            if cmd != "release" and cmd != "move":
                self.begin(f"{line} on \u201c{self.window[1] if self.window else '?'}\u201d", "tour")
        super().step(line)


def run_tour(trial, script):
    with open(script) as f:
        lines = f.read().splitlines()
    try:
        trial.run_script(lines)
    except Failure as e:
        trial.problem(f"the tour stopped: {e}")
    trial.collect()
    deadline = time.monotonic() + 3
    while not trial.ended() and time.monotonic() < deadline:
        time.sleep(0.2)
    if not trial.ended():
        trial.report.data["notes"].append("the player still ran after the tour's last line (it was closed)")
    elif trial.event is not None and not trial.event["result"]:
        trial.event["result"] = "the player ended"


# --- the report ----------------------------------------------------------------------------------------------
def embed(path):
    if not path or not os.path.exists(path):
        return "<p class=missing>(no screenshot)</p>"
    with open(path, "rb") as f:
        data = base64.b64encode(f.read()).decode()
    return f'<img src="data:image/png;base64,{data}" alt="{html.escape(os.path.basename(path))}">'


def sound_text(s):
    name = s["file"] or ("a sound too short to tell" if s["seconds"] < 0.1 else
                         "a sound that is none of the disc's (or several at once)")
    return f"{s['t']:.2f} s: {html.escape(name)} ({s['seconds']:.2f} s)"


def write_html(data, path):
    e = html.escape
    out = ["<!DOCTYPE html><html><head><meta charset='utf-8'><title>vdxtry: " + e(data["disc"]) + "</title><style>"
           "body{font-family:sans-serif;margin:1em 2em;max-width:1400px}img{max-width:100%;border:1px solid #888}"
           ".small img{max-width:420px}.problem{color:#b00000}.event{border-top:1px solid #ccc;padding:.4em 0}"
           "td,th{text-align:left;vertical-align:top;padding:2px 8px}.missing{color:#888}</style></head><body>"]
    out.append(f"<h1>{e(data['disc'])}</h1><p>{e(data['how'])}</p>")
    out.append("<ul>" + "".join(f"<li>{e(n)}</li>" for n in data["notes"]) + "</ul>")
    problems = data["all_problems"]
    out.append(f"<h2>What went wrong ({len(problems)})</h2>")
    out.append("<ul>" + "".join(f"<li class=problem>{e(p)}</li>" for p in problems) + "</ul>" if problems
               else "<p>Nothing.</p>")
    out.append("<h2>Sounds heard, in order</h2><ol>" + "".join(f"<li>{sound_text(s)}</li>" for s in data["sounds"])
               + "</ol>" + (f"<p>Not matched here (played by the system's synthesizer): {e(', '.join(data['unmatched']))}</p>"
                            if data["unmatched"] else ""))
    for s in data["screens"] + [data["outside"]]:
        if s["index"] is None and not s["events"]:
            continue
        title = f"Screen {s['index']} \u201c{s['name']}\u201d" if s["index"] is not None else "Starts of the player"
        out.append(f"<h2 id='screen-{s['index']}'>{e(title)}</h2>")
        if s["index"] is not None:
            out.append(f"<p>Reached by: {e(s['reached'])}</p>" if s["reached"] else
                       "<p class=problem>Never showed.</p>")
        if s.get("shot"):
            out.append(embed(s["shot"]))
        for ev in s["events"]:
            out.append(f"<div class=event><h3>{e(ev['what'])}</h3>")
            for said in ev.get("said", []):
                out.append(f"<p><i>{e(said)}</i></p>")
            if ev["result"]:
                out.append(f"<p>Result: {e(ev['result'])}</p>")
            if ev["windows"]:
                out.append("<table><tr><th>window opened</th><th>program</th><th>command line</th></tr>" + "".join(
                    f"<tr><td>{e(w['caption'])}</td><td>{e(w['program'])}</td><td>{e(w['command_line'])}</td></tr>"
                    for w in ev["windows"]) + "</table>")
            if ev["shell"]:
                out.append("<p>Asked of the shell:</p><ul>" + "".join(f"<li><code>{e(x)}</code></li>"
                                                                      for x in ev["shell"]) + "</ul>")
            if ev.get("sounds"):
                out.append("<p>Sounds: " + "; ".join(sound_text(x) for x in ev["sounds"]) + "</p>")
            for p in ev["problems"]:
                out.append(f"<p class=problem>{e(p)}</p>")
            for caption, shot in ev["shots"]:
                small = " class=small" if "pointer" in caption or "pop-up" in caption else ""
                out.append(f"<figure{small}>{embed(shot)}<figcaption>{e(caption)}</figcaption></figure>")
            out.append("</div>")
    out.append("</body></html>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def finish(data, streams, prints, unmatched, report_path):
    """Sounds matched and given to the actions, every problem gathered, report.json and the HTML written."""
    sounds = heard_sounds(streams, prints)
    events = [ev for s in data["screens"] + [data["outside"]] for ev in s["events"]]
    events.sort(key=lambda ev: ev["t"])
    for snd in sounds:
        owner = None
        for ev in events:
            if ev["t"] <= snd["t"] + 0.05:
                owner = ev
        if owner is not None:
            owner.setdefault("sounds", []).append(snd)
    data["sounds"], data["unmatched"] = sounds, unmatched
    problems = list(data["problems"])
    for s in data["screens"]:
        if not s["reached"]:
            problems.append(f"screen {s['index']} \u201c{s['name']}\u201d never showed")
    problems += [p for ev in events for p in ev["problems"]]
    data["all_problems"] = problems
    with open(os.path.splitext(report_path)[0] + ".json", "w") as f:
        json.dump(data, f, indent=1)
    write_html(data, report_path)
    return problems


# --- the two ways to run -------------------------------------------------------------------------------------
def play_under_wine(args, disc, screens, command, work, report):
    wine_run = os.path.join(ROOT, "tests", "wine-run.sh")
    prefix = os.path.abspath(args.prefix or os.path.join(work, "wineprefix"))
    with virtual_display(own=args.virtual_display):
        log(f"Wine prefix {prefix} (made on first use), display {os.environ.get('DISPLAY')}")
        wine = Wine(wine_run, prefix, None, disc_root=True)
        cls = TourTrial if args.tour else Trial
        trial = cls(wine, disc, screens, command, work, report)
        try:
            if args.tour:
                run_tour(trial, args.tour)
            else:
                Explorer(trial).run()
            trial.collect()
        finally:
            trial.close()
            trial.sound.done = True
            wine.close()
    return trial.sound.streams


def inside_vm(args):
    """In the emulated machine (run.sh of the job): the disc in its CD-ROM drive, the player as the system."""
    job, out = "/job", "/out"
    with open(os.path.join(job, "try.json")) as f:
        setup = json.load(f)
    os.makedirs("/media/cd", exist_ok=True)
    for module in ("ata_piix", "sr_mod", "isofs"):
        subprocess.run(["modprobe", "-q", module], capture_output=True)
    deadline = time.monotonic() + 60
    while not os.path.exists("/dev/sr1") and time.monotonic() < deadline:
        time.sleep(0.2)
    subprocess.run(["mount", "-t", "iso9660", "-o", "ro,norock", "/dev/sr1", "/media/cd"], check=True)
    # The machine's steps take minutes: each is named in its job.log as it ends.
    log(f"the disc at /media/cd: {', '.join(sorted(os.listdir('/media/cd')))}")
    screens = Screens(setup["project"])
    report = Report(screens)
    work = os.path.join(out, "work")
    os.makedirs(work, exist_ok=True)
    with virtual_display(own=True):
        wine = Wine(os.path.join(job, "tests", "wine-run.sh"), os.environ.get("WINEPREFIX", "/root/.wine"), None,
                    disc_root=True)
        wine.set_version(setup["system"])
        log(f"Wine ready, reporting {setup['system']}")
        cls = TourTrial if setup.get("tour") else Trial
        trial = cls(wine, "/media/cd", screens, setup["command"], work, report)
        try:
            if setup.get("tour"):
                run_tour(trial, os.path.join(job, "tour.txt"))
            else:
                Explorer(trial).run()
            trial.collect()
        finally:
            trial.close()
            trial.sound.done = True
            wine.close()
    with open(os.path.join(out, "try-result.json"), "w") as f:
        json.dump({"report": report.data, "streams": trial.sound.streams}, f)
    return 0


def play_in_vm(args, disc_source, disc, screens, command, work, report_path):
    """The job for scripts/vm32/run-in-vm.sh: this script and the runners it uses, the project, the image."""
    iso = disc_source if os.path.isfile(disc_source) else os.path.join(work, "disc.iso")
    if iso != disc_source:
        make_image(disc, iso)
    job, out = os.path.join(work, "job"), os.path.join(work, "out")
    shutil.rmtree(job, ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(job, "tools"))
    os.makedirs(os.path.join(job, "tests", "scenarios"))
    os.makedirs(os.path.join(job, "scripts", "lib"))
    shutil.copy(os.path.abspath(__file__), os.path.join(job, "tools", "vdxtry.py"))
    for f in ("run_input.py", "run_scenarios.py", "tones.py"):
        shutil.copy(os.path.join(ROOT, "tests", "scenarios", f), os.path.join(job, "tests", "scenarios", f))
    shutil.copy(os.path.join(ROOT, "tests", "wine-run.sh"), os.path.join(job, "tests"))
    for f in ("tone_wav.py", os.path.join("lib", "with-display.sh")):
        shutil.copy(os.path.join(ROOT, "scripts", f), os.path.join(job, "scripts", f))
    if args.tour:
        shutil.copy(args.tour, os.path.join(job, "tour.txt"))
    with open(os.path.join(job, "try.json"), "w") as f:
        json.dump({"project": {"m_listScreens": screens.list}, "command": command, "system": args.system,
                   "tour": bool(args.tour)}, f)
    with open(os.path.join(job, "run.sh"), "w") as f:
        # The emulated machine runs Wine several times slower: every bound is widened.
        f.write("export AUTORUN_TIME_SCALE=${AUTORUN_TIME_SCALE:-6}\n"
                "for m in .autorun-ready .autorun-unmanaged; do touch \"$WINEPREFIX/$m\"; done\n"
                "exec python3 /job/tools/vdxtry.py --inside-vm\n")
    env = dict(os.environ, VM32_CDROM=iso, VM32_NICE=os.environ.get("VM32_NICE", "0"))
    log(f"booting the emulated machine ({args.system}), minutes of work; its console in {out}/console.log, "
        f"the trial's progress in {out}/job.log")
    vm_log = os.path.join(work, "vm.log")
    with open(vm_log, "w") as f:
        rc = subprocess.run(["bash", os.path.join(ROOT, "scripts", "vm32", "run-in-vm.sh"), job, out], env=env,
                            stdout=f, stderr=subprocess.STDOUT).returncode
    result = os.path.join(out, "try-result.json")
    if not os.path.exists(result):
        tail = []
        for path in (vm_log, os.path.join(out, "qemu.stderr")):
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    tail += f.read().strip().splitlines()[-2:]
        raise UsageError(f"the emulated machine gave no result (exit code {rc}: {' | '.join(tail)}; see {vm_log} "
                         f"and {out}/job.log)")
    with open(result) as f:
        got = json.load(f)
    # Paths of the machine's /out are this machine's OUT.
    text = json.dumps(got).replace('"/out/', json.dumps(out + "/")[:-1])
    got = json.loads(text)
    report = Report(screens)
    report.data.update(got["report"])
    return report, got["streams"]


def main(argv):
    ap = argparse.ArgumentParser(add_help=False, usage=USAGE)
    ap.add_argument("disc", nargs="?")
    ap.add_argument("--tour")
    ap.add_argument("--work")
    ap.add_argument("--report")
    ap.add_argument("--player-exe")
    ap.add_argument("--vm", action="store_true")
    ap.add_argument("--system", choices=SYSTEMS)
    ap.add_argument("--virtual-display", action="store_true")
    ap.add_argument("--prefix")
    ap.add_argument("--inside-vm", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("-h", "--help", action="store_true")
    args = ap.parse_args(argv)
    if args.help:
        sys.stdout.write(USAGE)
        return 0
    if args.inside_vm:
        return inside_vm(args)
    if not args.disc:
        sys.stderr.write(USAGE.split("\n\n")[0] + "\n")
        return 2
    if args.system:
        args.vm = True
    args.system = args.system or "win95"
    t0 = time.monotonic()
    try:
        return try_disc(args, t0)
    except UsageError as e:
        print(f"vdxtry: {e}", file=sys.stderr, flush=True)
        return 2


def try_disc(args, t0):
    source = os.path.abspath(args.disc)
    if not os.path.exists(source):
        raise UsageError(f"{args.disc}: no such file or folder")
    if args.tour and not os.path.isfile(args.tour):
        raise UsageError(f"--tour {args.tour}: no such file")
    args.tour = os.path.abspath(args.tour) if args.tour else None
    work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="vdxtry-")
    if os.path.isdir(source) and (work + os.sep).startswith(source + os.sep):
        raise UsageError(f"the work folder {work} lies in the disc folder: name another with --work")
    os.makedirs(work, exist_ok=True)
    report_path = os.path.abspath(args.report or os.path.join(work, "report.html"))
    log(f"vdxtry: work folder {work}")
    disc = lay_out(source, os.path.join(work, "disc"))
    command, project_name = run_input.autorun_inf(disc)
    if not command:
        raise UsageError(f"{args.disc} has no Autorun.inf with an open= command: Windows would not start it")
    program = find_on_disc(disc, command[0])
    if not program:
        raise UsageError(f"{args.disc}: Autorun.inf starts {command[0]}, which is not on the disc")
    vdx = find_on_disc(disc, (project_name or "") + ".VDX") if project_name else None
    if not vdx:
        raise UsageError(f"{args.disc}: Autorun.inf names no project file that is on the disc "
                         f"(Project={project_name or ''})")
    screens = Screens(dump_project(vdx, work))
    if not screens.names:
        raise UsageError(f"{vdx}: the project has no screen")
    notes = []
    how = (f"The disc in drive D: (CD-ROM), started as Windows starts it: {' '.join(command)} with D:\\ as the "
           "current folder and no command line")
    if args.vm:
        how += f", in the emulated machine as {args.system} with the disc's own player."
        report, streams = play_in_vm(args, source, disc, screens, command, work, report_path)
    else:
        machine = pe_machine(program)
        if machine == 0x14C:
            player = find_player64(args.player_exe)
            os.remove(program)
            shutil.copy(player, program)
            note = (f"The disc's {os.path.basename(program)} is a 32-bit program, which this machine cannot start: "
                    f"the 64-bit player {player} plays in its place (--vm plays the disc's own).")
            log(f"vdxtry: {note}")
            notes.append(note)
        elif machine is None:
            raise UsageError(f"{args.disc}: {command[0]} is not a Windows program")
        how += ", under this machine's 64-bit Wine."
        report = Report(screens)
        streams = play_under_wine(args, disc, screens, command, work, report)
    prints, unmatched = disc_sounds(disc, work)
    data = report.data
    data.update(disc=source, how=how, mode="tour " + args.tour if args.tour else "every button",
                seconds=round(time.monotonic() - t0, 1))
    data["notes"] = notes + data.get("notes", []) + [
        f"{'Tour ' + args.tour if args.tour else 'Every screen reachable from the first, every button hovered and pressed once, Quit last'}; "
        f"{data['seconds']:.0f} s. Work files in {work}."]
    problems = finish(data, streams, prints, unmatched, report_path)
    reached = sum(1 for s in data["screens"] if s["reached"])
    log(f"vdxtry: {reached} of {len(screens.names)} screens shown, {len(data['sounds'])} sounds heard, "
        f"{len(problems)} problems; report {report_path} ({time.monotonic() - t0:.0f} s)")
    for p in problems:
        log(f"  - {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
