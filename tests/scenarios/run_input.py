#!/usr/bin/env python3
"""Runs the input-driven scenario folders: the real Autorun.exe under Wine in one virtual display (Xvfb),
driven by real X input events (xdotool), its sound recorded through an ALSA configuration of the test's own.

A folder holds project.json (packed with vdxpack), optional media.py / media folders (as the drawing
scenarios; every disc also gets the media of input_media.py: tone sounds, state-coloured button pictures, a
cursor, a document of the test type), input.txt (the script) and expect.json (what must hold at each mark of the script).

input.txt, one command a line ('#' starts a comment; coordinates are client coordinates of the current screen):
  option no-wave-device      the player runs without a wave output device (ALSA has no device at all)
  option trace CHANNELS      Wine debug channels whose trace the marks may check (e.g. "+mci")
  option version VERSION     the Windows version Wine reports to the player (win2k, winxp, win7 ...)
  option drag-full-windows   the user's full-window-drag setting is on (every case starts with it off)
  start [INDEX]              start the player on the project (at screen INDEX); the recording, the marker's
                             log and the trace start afresh
  screen NAME                wait until the screen NAME shows (and no other screen of the project):
                             coordinates then refer to its client area
  move X Y | press [X Y] | release [X Y] | click X Y | dblclick X Y
  drag X1 Y1 X2 Y2           press at the first point, move to the second in steps, release
  key KEY...                 xdotool key names with modifiers: Tab shift+Tab Return space Down alt+F4
  repeat N MS KEY...         the KEYs pressed in turn, N times over, MS milliseconds apart (a key held down, a
                             hand pressing fast), to whatever window has the keyboard: the screen is not given it
                             first, as "key" does
  type WORD                  the letters of WORD as keys
  wait MS                    let the player run
  mark NAME                  check the expectation NAME of expect.json (each check waits up to its timeout)
  shot FILE                  save a PNG of the current screen (the demo tour)
  say TEXT                   print TEXT (the demo tour)

expect.json: {"marks": {NAME: {...}}}, every key optional:
  "screen": "B"                      the screen showing
  "windows": ["About ..."]           other windows that must show (by caption)
  "pixels": [{"at": [x, y], "rgb": "#rrggbb", "tolerance": 12, "why": "..."}]   client pixels of the screen
  "sounds": [440, 880]               the tones heard since the start, in order (tones.py)
  "files": {"marker.log": [lines]}   lines of a file written by started programs ({disc} is the disc's
                                     Windows folder, {disc/} the same with the trailing backslash, {folder}
                                     the folder as the shell is asked to open it: {disc}, or D:\ for a root)
  "trace": [regex, ...]              lines of the Wine trace that must appear, in this order ({disc}: the disc's
                                     Windows folder as the trace writes it)
  "no_trace": [regex, ...]           lines of the Wine trace that must not appear (checked once the others hold)
  "opened": [regex, ...]             from the disc's root (--disc-root): the captions of the windows that
                                     opened since the last mark, one each, no other (default: none)
  "cursor_hotspot": [16, 16]|"default"  the pointer's cursor: one from a file with that hot spot, or the system's
  "ended": true|false                whether the player has ended
  "exit_code": 0                     the player's exit code, once it has ended
  "exit_code": 0                     the player's exit code, once it has ended
  "window_moved": [dx, dy]           the screen window lies at this offset from where the last "screen" found it
  "timeout": 15                      seconds to wait for the expectations to hold
usage: run_input.py --tools DIR --exe Autorun.exe --marker marker.exe [--access-word W] [--work DIR] [CASE ...]
  (the disc also holds marker.exe; {access-word} in a script stands for the build's access word)
       run_input.py --exe Autorun.exe --disc DISC --project NAME.VDX --script SCRIPT [--shots DIR] [--record WAV]
                    [--expect EXPECT.json]   (the tour; with --expect its marks are checked)
  In the tour the disc is played with --exe: from a copy in the work folder (--work, default a new temporary
  folder) when its own Autorun.exe is another program; nothing is written beside the disc.
  --disc-root: the disc is drive D: of type CD-ROM and the player starts as Windows starts a disc, D:\Autorun.exe
  in the folder D:\ with no command line (Autorun.inf names the project; a start at another screen names the
  project and the index); at every mark no window has opened but those the mark names ("opened"). A case's
  disc gets an Autorun.inf naming its project. Any player, any prefix: run_disc_root.py runs the set.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import tones  # noqa: E402
from run_scenarios import MEDIA_DIRS, Runner, rgb, virtual_display, windows_path  # noqa: E402

# Every bound is multiplied by AUTORUN_TIME_SCALE: the emulated 32-bit machine runs Wine 3-10 times slower.
TIME_SCALE = float(os.environ.get("AUTORUN_TIME_SCALE", "1"))
DEFAULT_TIMEOUT = 15.0 * TIME_SCALE
# Seconds a player has to end once asked to close, and again once terminated (a loaded machine is slow).
STOP_TIMEOUT = 20.0 * TIME_SCALE
# The player's folder and the association of the test document type with the marker (see marker/marker.cpp).
MARKER_DIR = r"C:\marker"
MARKER_EXT = ".mkd"
# The drive a disc is put in with --disc-root.
DISC_DRIVE = "D:"


class Failure(Exception):
    pass


def run(cmd, env=None, timeout=60, check=True):
    r = subprocess.run(cmd, capture_output=True, text=True, errors="replace", env=env, timeout=timeout)
    if check and r.returncode != 0:
        raise Failure(f"{' '.join(cmd[:3])} failed ({r.returncode}): {r.stderr.strip()[-400:]}")
    return r.stdout


def run_wine(cmd, env, timeout=120, check=True):
    """A Wine program of the set-up. Its output goes to a file, not a pipe: the services Wine starts with the
    first program stay alive with the persistent server and would hold a pipe open."""
    with tempfile.TemporaryFile() as out:
        r = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=out, env=env, timeout=timeout)
        if check and r.returncode != 0:
            out.seek(0)
            raise Failure(f"{' '.join(cmd[:3])} failed ({r.returncode}): {out.read().decode(errors='replace')[-400:]}")


def picture_size(path):
    """(w, h) of a BMP or PNG, or None."""
    try:
        with open(path, "rb") as f:
            head = f.read(32)
    except OSError:
        return None
    if head[:2] == b"BM":
        return int.from_bytes(head[18:22], "little", signed=True), abs(int.from_bytes(head[22:26], "little", signed=True))
    if head[:8] == b"\x89PNG\r\n\x1a\n":
        return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
    return None


def with_style(record, styles, seen=()):
    """The record's keys with those of the style it names (and the styles that style builds on) where the record
    does not give them, as vdxpack stores them: a screen's size or a button's place may come from a style."""
    name = record.get("style")
    if name is None:
        return record
    if name in seen or name not in styles:
        raise ValueError(f"style {name!r} is not in the project's styles" if name not in styles
                         else f"styles build on each other in a circle at {name!r}")
    base = with_style(styles[name], styles, (*seen, name))
    merged = {k: v for k, v in base.items() if k not in ("for", "style")}
    merged.update({k: v for k, v in record.items() if k != "style"})
    return merged


def autorun_inf(root):
    """The disc's Autorun.inf as the shell reads it: (the open= command as the shell runs it from the disc's
    root, [program on D:, arguments...], or None; the Project key, or None). None for both without the file."""
    names = {n.lower(): n for n in os.listdir(root)}
    if "autorun.inf" not in names:
        return None, None
    with open(os.path.join(root, names["autorun.inf"]), encoding="latin-1") as f:
        text = f.read()
    section, command, project = "", None, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line.strip("[]").strip().lower()
        elif section == "autorun" and line.lower().startswith("open=") and command is None:
            value = line[5:].strip()
            if value.startswith('"'):
                program, _, rest = value[1:].partition('"')
            else:
                program, _, rest = value.partition(" ")
            command = [DISC_DRIVE + "\\" + program.replace("/", "\\"), *rest.split()]
        elif section == "autorun" and line.lower().startswith("project=") and project is None:
            project = line[8:].strip()
    return command, project


class Project:
    """What the runner needs from the project: the screens' names and client sizes. `json_path` is the project's
    JSON source (its styles applied) or vdxdump's JSON, or a dict of either."""

    def __init__(self, json_path, disc):
        if isinstance(json_path, dict):
            doc = json_path
        else:
            with open(json_path) as f:
                doc = json.load(f)
        styles = doc.get("styles", {})
        self.names, self.sizes = [], {}
        for s in doc.get("m_listScreens", []):
            s = with_style(s, styles)
            name = s.get("m_strName", "")
            rc = s.get("m_rcWindow", {})
            size = (rc.get("right", 0) - rc.get("left", 0), rc.get("bottom", 0) - rc.get("top", 0))
            if s.get("m_bSizeFromPicture") and s.get("m_strBackground"):
                size = picture_size(os.path.join(disc, "Pictures", s["m_strBackground"])) or size
            self.names.append(name)
            self.sizes[name] = size


class Wine:
    """One Wine prefix for the whole run, its server kept alive between the player's starts."""

    def __init__(self, wine_run, prefix, marker, disc_root=False):
        self.wine_run, self.prefix = wine_run, prefix
        self.env = dict(os.environ, AUTORUN_WINEPREFIX=prefix, WINEPREFIX=prefix, WINEDEBUG="-all")
        self.server = self.holder = None
        # First use creates the prefix (wine-run.sh does it under a lock).
        run_wine([wine_run, "cmd", "/c", "exit"], self.env, timeout=300, check=False)
        if disc_root:
            # Drive D: of type CD-ROM. Wine's mount manager reads the drive types when its services start,
            # so this comes before the run's own server (and its services) start below.
            self.put_disc(None)
            run_wine([wine_run, "reg", "add", r"HKLM\Software\Wine\Drives", "/v", DISC_DRIVE.lower(), "/d", "cdrom",
                      "/f"], self.env)
            # Text documents open in Notepad, as on Windows (Wine's prefix has the type but not the extension).
            run_wine([wine_run, "reg", "add", r"HKCR\.txt", "/ve", "/d", "txtfile", "/f"], self.env)
        # Then one server for the whole run, in place of the set-up's (or an aborted run's) server.
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True, timeout=60)
        self.server = subprocess.Popen(["wineserver", "-f", "-p"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        # The desktop stays open for the whole run, as a real session's does: Wine closes it about a second
        # after its last program ends, and a player started while it closed found no display driver (it could
        # make no window and ended at once with exit code 0). A waiting command interpreter is that program.
        self.holder = subprocess.Popen([wine_run, "cmd"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, env=self.env)
        try:
            self.reset_settings()
            if marker:
                self.install_marker(marker)
        except BaseException:
            self.close()
            raise

    def put_disc(self, folder):
        """Puts the folder in drive D: (the link Wine keeps among the prefix's dosdevices); None empties it."""
        link = os.path.join(self.prefix, "dosdevices", DISC_DRIVE.lower())
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.path.abspath(folder) if folder else os.path.join(self.prefix, "drive_c"), link)

    def unix_path(self, windows):
        drive, rest = windows[0].lower(), windows[3:].replace("\\", "/")
        return os.path.join(self.prefix, f"drive_{drive}", rest)

    def reset_settings(self, drag_full_windows=False):
        """System settings a player may change for a while (and a faulty one may leave changed) start at the
        system's default in every case: full-window drag off (on when a case asks for it)."""
        path = os.path.join(self.prefix, "settings.reg")
        with open(path, "w") as f:
            f.write("REGEDIT4\n\n[-HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters]\n\n"
                    "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                    f"\"DragFullWindows\"=\"{1 if drag_full_windows else 0}\"\n")
        self.import_registry(path)

    def import_registry(self, path):
        """Imports a .reg file with Wine's regedit. Once in a loaded full run, Wine answered that it could not
        start regedit at all ("Application could not be started"); that set-up step is tried once more."""
        try:
            run_wine([self.wine_run, "regedit", "/S", windows_path(path)], self.env)
        except Failure as e:
            print(f"  (regedit failed, tried once more: {e})", flush=True)
            time.sleep(1)
            run_wine([self.wine_run, "regedit", "/S", windows_path(path)], self.env)

    def install_marker(self, marker):
        """The marker as C:\\marker\\marker.exe, opening the test document type and the shell's folders."""
        os.makedirs(self.unix_path(MARKER_DIR + "\\"), exist_ok=True)
        shutil.copy(marker, self.unix_path(MARKER_DIR + r"\marker.exe"))
        command = f'"{MARKER_DIR}\\marker.exe" open "%1" %*'.replace("\\", "\\\\").replace('"', '\\"')
        folder = f'"{MARKER_DIR}\\marker.exe" folder "%1"'.replace("\\", "\\\\").replace('"', '\\"')
        reg = ("REGEDIT4\n\n"
               f"[HKEY_CLASSES_ROOT\\{MARKER_EXT}]\n@=\"markerdoc\"\n\n"
               f"[HKEY_CLASSES_ROOT\\markerdoc\\shell\\open\\command]\n@=\"{command}\"\n\n")
        for cls in ("Folder", "Directory", "Drive"):
            reg += f"[HKEY_CLASSES_ROOT\\{cls}\\shell\\open\\command]\n@=\"{folder}\"\n\n"
            reg += f"[HKEY_CLASSES_ROOT\\{cls}\\shell\\explore\\command]\n@=\"{folder}\"\n\n"
        path = os.path.join(self.prefix, "marker.reg")
        with open(path, "w") as f:
            f.write(reg)
        self.import_registry(path)

    def set_version(self, version):
        args = ["reg", "add", r"HKCU\Software\Wine\AppDefaults\Autorun.exe", "/v", "Version", "/f"]
        if version:
            run_wine([self.wine_run, *args, "/d", version], self.env)
        else:
            run_wine([self.wine_run, "reg", "delete", r"HKCU\Software\Wine\AppDefaults\Autorun.exe", "/v", "Version",
                      "/f"], self.env, check=False)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        if self.holder:
            self.holder.stdin.close()
            try:
                self.holder.wait(30)
            except subprocess.TimeoutExpired:
                self.holder.kill()
                self.holder.wait()
        if self.server:
            try:
                self.server.wait(30)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()


class Recording:
    """The ALSA configuration of one start: its default device converts every stream to one sample format and
    writes it to a file over the null device. Each stream the player opens goes into a file of its own
    (sound.raw, sound.raw.0001, ...: the plugin numbers the files when the first one exists), in order."""

    def __init__(self, folder, wave_device=True):
        self.folder = folder
        self.base = os.path.join(folder, "sound.raw")
        self.config = os.path.join(folder, "asound.conf")
        with open(self.config, "w") as f:
            if wave_device:
                f.write("pcm.!default {\n  type plug\n"
                        f"  slave {{ pcm \"record\"; format S16_LE; rate {tones.RATE}; channels 1 }}\n}}\n"
                        "pcm.record {\n  type file\n  slave.pcm { type null }\n"
                        f"  file \"{self.base}\"\n  format \"raw\"\n  truncate false\n}}\n")
            else:
                f.write("# no device at all\n")

    def files(self):
        names = [n for n in os.listdir(self.folder) if n == "sound.raw" or n.startswith("sound.raw.")]
        return [os.path.join(self.folder, n) for n in sorted(names, key=lambda n: (len(n), n))]

    def samples(self):
        out = []
        for path in self.files():
            out.extend(tones.read_raw(path))
        return out

    def heard(self):
        return tones.heard(self.samples())

    def clear(self):
        for path in self.files():
            os.remove(path)


def cursor_hotspot():
    """Hot spot (x, y) and size of the pointer's current cursor image (XFixes, through ctypes)."""
    import ctypes
    import ctypes.util

    class Image(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                    ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p), ("atom", ctypes.c_ulong),
                    ("name", ctypes.c_char_p)]
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(Image)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the display to read the cursor")
    try:
        image = xfixes.XFixesGetCursorImage(display)
        if not image:
            raise Failure("XFixes gave no cursor image")
        c = image.contents
        result = (c.xhot, c.yhot, c.width, c.height)
        x11.XFree(image)
        return result
    finally:
        x11.XCloseDisplay(display)


def read_ppm(data):
    """Binary PPM (P6, maxval 255) -> (w, h, bytes)."""
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    if parts[0] != b"P6" or parts[3] != b"255":
        raise Failure("screenshot is not an 8-bit PPM")
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[pos + 1:pos + 1 + w * h * 3]


class Session:
    """Runs scripts against one disc: starts the player, sends input, checks marks."""

    def __init__(self, wine, exe, disc, project_file, project, expect=None, shots=None, verbose=False,
                 from_inf=False, disc_root=False, command=None, work=None):
        self.wine, self.exe, self.disc, self.project_file, self.project = wine, exe, disc, project_file, project
        # Started as Windows starts a disc: no command line, Autorun.inf names the project (a start at another
        # screen still names it, with the index).
        self.from_inf = from_inf or disc_root
        # From drive D: (see --disc-root).
        self.disc_root = disc_root
        self.known_windows = set()
        # The program as the shell starts it from the disc's root (e.g. [r"D:\Autorun.exe"]), else the disc's copy.
        self.command = command
        self.expect = expect or {}
        self.shots = shots
        self.verbose = verbose
        self.proc = None
        self.window = None       # (X id, screen name, origin when found)
        self.options = {"wave": True, "trace": "", "version": None}
        # The run's files (recording, logs, trace): in `work`, else in the case's disc folder (made for the case),
        # never beside a disc in D: (the publisher's folder) nor on a read-only one (a mounted CD-ROM).
        if work is None and not disc_root and os.access(disc, os.W_OK):
            work = disc
        self.work = tempfile.mkdtemp(prefix="run", dir=work)
        self.recording = Recording(self.work)
        self.marker_log = os.path.join(self.work, "marker.log")
        self.trace_path = os.path.join(self.work, "trace.log")
        self.notes = []
        self.access_word = "VELDRANO"

    # --- the player -------------------------------------------------------------------------------------
    def start(self, index=None):
        self.stop()
        # The pointer waits in the display's far corner, outside every window: where the last case left it, a
        # new window could open under it and take a hover the script never made.
        w, h = run(["xdotool", "getdisplaygeometry"]).split()
        self.pointer_to(int(w) - 1, int(h) - 1)
        self.recording = Recording(self.work, self.options["wave"])
        self.recording.clear()
        for path in (self.marker_log, self.trace_path):
            if os.path.exists(path):
                os.remove(path)
        env = dict(self.wine.env, ALSA_CONFIG_PATH=self.recording.config,
                   AUTORUN_MARKER_LOG=windows_path(self.marker_log),
                   WINEDEBUG=self.options["trace"] or "-all")
        args = [] if self.from_inf and index is None else [self.disc_path(self.project_file)]
        if index is not None:
            args.append(f"-{index}")
        # The player's own folder is the disc: copy it there as a disc would hold it.
        exe = os.path.join(self.disc, "Autorun.exe")
        if not os.path.exists(exe):
            shutil.copy(self.exe, exe)
        if self.disc_root:
            # D:\Autorun.exe, in the folder D:\: Wine names the current folder by the deepest drive that holds it.
            self.wine.put_disc(self.disc)
            exe = self.disc_path("Autorun.exe")
            self.known_windows = set(self.top_windows())
        program = self.command if self.command and index is None else [exe, *args]
        self.trace_file = open(self.trace_path, "wb")
        self.proc = subprocess.Popen([self.wine.wine_run, *program], stdout=subprocess.DEVNULL,
                                     stderr=self.trace_file, env=env, cwd=self.disc, start_new_session=True)
        self.window = None

    def stop(self):
        """Ends the player as a user would: its windows are asked to close (WM_CLOSE), and only a player that
        does not end then is ended by the system (TerminateProcess). Never a signal to its process group: the
        first window of a player may have started Wine's desktop process, a child in that group shared by every
        later program, and a start right after it was killed found the desktop half gone and could make no
        window (it ended at once with exit code 0)."""
        if self.proc and self.proc.poll() is None:
            for force in ([], ["/f"]):
                run_wine([self.wine.wine_run, "taskkill", *force, "/im", "Autorun.exe"], self.wine.env, check=False)
                try:
                    self.proc.wait(STOP_TIMEOUT)
                    break
                except subprocess.TimeoutExpired:
                    pass
            else:
                # The system could not end it either: only the player itself, never its group.
                print("  (the player did not end when closed nor when terminated; killed)", flush=True)
                self.proc.kill()
        if self.proc:
            self.proc.wait()
            self.trace_file.close()
        self.proc = None

    def output_tail(self, lines=8):
        """The last lines the player and Wine wrote, for a failure's message (empty when there were none)."""
        self.trace_file.flush()
        with open(self.trace_path, encoding="utf-8", errors="replace") as f:
            tail = f.read().splitlines()[-lines:]
        return "; its last output: " + " | ".join(tail) if tail else "; it wrote nothing"

    def disc_path(self, name=""):
        """The Windows path of a file of the disc (the disc's own folder, without a closing backslash, for "")."""
        if self.disc_root:
            return DISC_DRIVE + ("\\" + name if name else "")
        return windows_path(os.path.join(self.disc, name) if name else self.disc)

    def shell_folder(self):
        """The disc's folder as the player asks the shell to open it: a drive's root keeps its backslash."""
        return DISC_DRIVE + "\\" if self.disc_root else windows_path(self.disc)

    # --- windows ----------------------------------------------------------------------------------------
    def top_windows(self):
        """{X id: caption} of the viewable windows of the display."""
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], capture_output=True, text=True)
        found = {}
        for wid in r.stdout.split():
            name = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout
            found[int(wid)] = name.rstrip("\n")
        return found

    def opened_problems(self, want):
        """The windows opened since the last mark against the mark's "opened" (regexes, one window each)."""
        now = self.top_windows()
        allowed = set(self.project.names) | set(want.get("windows", []))
        new = [name for wid, name in now.items() if wid not in self.known_windows and name not in allowed]
        problems = []
        for pattern in want.get("opened", []):
            hits = [n for n in new if re.fullmatch(self.substitute(pattern), n)]
            if len(hits) != 1:
                problems.append(f"{len(hits)} windows matching {pattern!r} opened, expected one")
            for n in hits[:1]:
                new.remove(n)
        if new:
            problems.append(f"windows opened that no one asked for: {new}")
        return problems, now
    def shown(self, name):
        """X ids of the viewable windows whose caption is `name`."""
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(name) + "$"],
                           capture_output=True, text=True)
        return [int(x) for x in r.stdout.split()]

    def geometry(self, wid):
        out = run(["xdotool", "getwindowgeometry", "--shell", str(wid)], check=False)
        g = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if "X" not in g:
            return None
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def showing_screen(self):
        """(name, X id) of the only screen of the project on the display, or None."""
        found = [(n, w) for n in dict.fromkeys(self.project.names) for w in self.shown(n)]
        return found[0] if len(found) == 1 else None

    def client_origin(self):
        """Desktop position of the current screen's client area: the frame is as wide left, right and below."""
        if not self.window:
            raise Failure("no screen found yet: the script needs a 'screen NAME' line first")
        wid, name, _ = self.window
        g = self.geometry(wid)
        if not g:
            raise Failure(f"the window of screen \"{name}\" is gone")
        x, y, w, h = g
        cw, ch = self.project.sizes.get(name, (w, h))
        side = max(0, (w - cw) // 2)
        return x + side, y + max(0, h - ch - side)

    def wait_screen(self, name, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            s = self.showing_screen()
            if s and s[0] == name:
                self.window = (s[1], name, None)
                self.window = (s[1], name, self.client_origin())
                return
            if time.monotonic() > deadline:
                raise Failure(f"screen \"{name}\" did not show within {timeout:.0f}s "
                              f"(showing: {s[0] if s else 'none or several'})")
            if self.proc and self.proc.poll() is not None:
                raise Failure(f"the player ended (exit code {self.proc.returncode}) before screen \"{name}\" showed"
                              + self.output_tail())
            time.sleep(0.1)

    def at(self, x, y):
        ox, oy = self.client_origin()
        return str(ox + int(x)), str(oy + int(y))

    # --- input ------------------------------------------------------------------------------------------
    def xdo(self, *args):
        run(["xdotool", *args])

    def pointer_to(self, x, y):
        """Moves the pointer; `--sync` waits for the motion, so it is used only when the pointer has to move."""
        here = dict(kv.split(":") for kv in run(["xdotool", "getmouselocation"]).split() if ":" in kv)
        if (here.get("x"), here.get("y")) != (str(x), str(y)):
            self.xdo("mousemove", "--sync", str(x), str(y))

    def focus(self):
        if self.window:
            subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window[0])], capture_output=True, timeout=10)

    # --- expectations -----------------------------------------------------------------------------------
    def screenshot(self):
        ox, oy = self.client_origin()
        name = self.window[1]
        w, h = self.project.sizes[name]
        data = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{ox}+{oy}", "+repage", "-depth", "8", "ppm:-"],
                              capture_output=True, timeout=60).stdout
        return read_ppm(data)

    def check(self, mark):
        want = self.expect.get("marks", {}).get(mark)
        if want is None:
            if self.shots is None:
                raise Failure(f"mark \"{mark}\" has no expectation in expect.json")
            return self.report(mark)
        timeout = float(want.get("timeout", DEFAULT_TIMEOUT / TIME_SCALE)) * TIME_SCALE
        deadline = time.monotonic() + timeout
        while True:
            problems = self.problems_at(want)
            if not problems and self.disc_root:
                problems, now = self.opened_problems(want)
                if not problems:
                    self.known_windows = set(now)
            if not problems:
                return
            if time.monotonic() > deadline:
                raise Failure(f"at mark \"{mark}\": " + "; ".join(problems))
            time.sleep(0.2)

    def problems_at(self, want):
        problems = []
        ended = self.proc.poll() is not None
        if "ended" in want and want["ended"] != ended:
            problems.append("the player has ended" if ended else "the player still runs")
        if "exit_code" in want:
            if not ended and "ended" not in want:
                problems.append("the player still runs")
            elif ended and self.proc.returncode != want["exit_code"]:
                problems.append(f"the player ended with exit code {self.proc.returncode}, expected {want['exit_code']}")
        if "exit_code" in want:
            if not ended and "ended" not in want:
                problems.append("the player still runs")
            elif ended and self.proc.returncode != want["exit_code"]:
                problems.append(f"the player ended with exit code {self.proc.returncode}, expected {want['exit_code']}")
        if "screen" in want:
            s = self.showing_screen()
            if not s or s[0] != want["screen"]:
                problems.append(f"screen \"{s[0] if s else 'none or several'}\" shows, expected \"{want['screen']}\"")
            elif not self.window or self.window[0] != s[1]:
                self.window = (s[1], s[0], None)
                self.window = (s[1], s[0], self.client_origin())
        for caption in want.get("windows", []):
            if not self.shown(caption):
                problems.append(f"no window \"{caption}\" shows")
        for caption in want.get("no_windows", []):
            if self.shown(caption):
                problems.append(f"window \"{caption}\" shows")
        if "window_moved" in want and not problems:
            ox, oy = self.client_origin()
            dx, dy = ox - self.window[2][0], oy - self.window[2][1]
            if [dx, dy] != list(want["window_moved"]):
                problems.append(f"the window moved by ({dx}, {dy}), expected {tuple(want['window_moved'])}")
        if "pixels" in want and not problems:
            w, h, data = self.screenshot()
            with open(os.path.join(self.work, "last-screenshot.ppm"), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (w, h) + data)
            for p in want["pixels"]:
                x, y = p["at"]
                if not (0 <= x < w and 0 <= y < h) or len(data) < (y * w + x + 1) * 3:
                    problems.append(f"({x},{y}) lies outside the screenshot")
                    continue
                got = tuple(data[(y * w + x) * 3:(y * w + x) * 3 + 3])
                tol = p.get("tolerance", 12)
                if max(abs(a - b) for a, b in zip(got, rgb(p["rgb"]))) > tol:
                    problems.append(f"pixel ({x},{y}) is #{bytes(got).hex()}, expected {p['rgb']} ±{tol}"
                                    + (f" ({p['why']})" if "why" in p else ""))
        if "cursor_hotspot" in want:
            xhot, yhot, _, _ = cursor_hotspot()
            hot = want["cursor_hotspot"]
            # The system's arrow has its hot spot at its tip, in the top-left corner.
            if hot == "default" and (xhot, yhot) == (16, 16) or hot != "default" and [xhot, yhot] != hot:
                problems.append(f"cursor hot spot ({xhot}, {yhot}), expected {hot}")
        if "sounds" in want:
            got = self.recording.heard()
            if got != want["sounds"]:
                problems.append(f"heard {got}, expected {want['sounds']}")
        if "files" in want:
            for name, lines in want["files"].items():
                path = os.path.join(self.work, name)
                got = open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []
                lines = [self.substitute(line) for line in lines]
                if got != lines:
                    problems.append(f"{name} holds {got}, expected {lines}")
        if "trace" in want:
            self.trace_file.flush()
            with open(self.trace_path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            pos = 0
            for pattern in want["trace"]:
                # Wine's trace doubles each backslash of a string.
                for key, value in (("{disc}", self.disc_path()), ("{folder}", self.shell_folder())):
                    pattern = pattern.replace(key, re.escape(value.replace("\\", "\\\\")))
                m = re.compile(pattern, re.M).search(text, pos)
                if not m:
                    problems.append(f"the trace has no line matching {pattern!r} (in order)")
                    break
                pos = m.end()
        if "no_trace" in want and not problems:
            self.trace_file.flush()
            with open(self.trace_path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for pattern in want["no_trace"]:
                m = re.compile(pattern, re.M).search(text)
                if m:
                    problems.append(f"the trace has a line matching {pattern!r}: {m.group(0)!r}")
        return problems

    def substitute(self, text):
        disc = self.disc_path()
        text = text.replace("{access-word}", self.access_word).replace("{folder}", self.shell_folder())
        return text.replace("{disc/}", disc + "\\").replace("{disc}", disc)

    def report(self, mark):
        s = self.showing_screen()
        state = "ended" if self.proc and self.proc.poll() is not None else f"screen \"{s[0] if s else '-'}\""
        line = f"  [{mark}] {state}; tones heard so far (Hz): {self.recording.heard()}"
        print(line, flush=True)
        self.notes.append(line)

    # --- the script -------------------------------------------------------------------------------------
    def run_script(self, lines):
        for number, raw in enumerate(lines, 1):
            line = raw.split("#", 1)[0].strip() if not raw.strip().startswith("say") else raw.strip()
            if not line:
                continue
            try:
                self.step(line)
            except Failure as e:
                raise Failure(f"line {number} ({line}): {e}") from None

    def step(self, line):
        words = line.split()
        cmd, args = words[0], words[1:]
        if self.verbose and cmd != "say":
            print(f"  > {line}", flush=True)
        if os.environ.get("AUTORUN_INPUT_TRACE"):
            print(f"  {time.monotonic():.2f} > {line}", flush=True)
        if cmd == "option":
            if args[0] == "no-wave-device":
                self.options["wave"] = False
            elif args[0] == "trace":
                self.options["trace"] = ",".join(args[1:])
            elif args[0] == "version":
                self.options["version"] = args[1]
                self.wine.set_version(args[1])
            elif args[0] == "drag-full-windows":
                self.wine.reset_settings(drag_full_windows=True)
            else:
                raise Failure(f"unknown option {args[0]}")
        elif cmd == "start":
            self.start(int(args[0]) if args else None)
        elif cmd == "screen":
            name = " ".join(args)
            try:
                self.wait_screen(name, DEFAULT_TIMEOUT if self.shots is None else 6 * TIME_SCALE)
            except Failure as e:
                if self.shots is None or self.expect or name not in self.project.names:
                    raise
                # The tour goes on where the input did not lead: it starts the player at that screen.
                index = self.project.names.index(name)
                print(f"  ({e}; starting the player at screen {index} instead)", flush=True)
                self.start(index)
                self.wait_screen(name)
        elif cmd == "move":
            self.pointer_to(*self.at(*args))
        elif cmd in ("press", "release"):
            if args:
                self.pointer_to(*self.at(*args))
            self.xdo("mousedown" if cmd == "press" else "mouseup", "1")
        elif cmd == "click":
            self.pointer_to(*self.at(*args))
            self.xdo("mousedown", "1")
            self.xdo("mouseup", "1")
        elif cmd == "dblclick":
            self.pointer_to(*self.at(*args))
            self.xdo("click", "--repeat", "2", "--delay", "60", "1")
        elif cmd == "drag":
            x1, y1, x2, y2 = map(int, args)
            self.pointer_to(*self.at(x1, y1))
            self.xdo("mousedown", "1")
            start = self.at(x1, y1)
            for i in range(1, 6):
                x = int(start[0]) + (x2 - x1) * i // 5
                y = int(start[1]) + (y2 - y1) * i // 5
                time.sleep(0.05)
                self.pointer_to(x, y)
            time.sleep(0.1)
            self.xdo("mouseup", "1")
        elif cmd == "key":
            self.focus()
            for key in args:
                self.xdo("key", "--clearmodifiers", key)
        elif cmd == "repeat":
            count, every, keys = int(args[0]), int(args[1]), args[2:]
            self.xdo("key", "--clearmodifiers", "--delay", str(every), *(keys * count))
        elif cmd == "type":
            self.focus()
            # Lower-case letters: a capital would add a Shift key press, which the player counts as a key.
            for ch in self.substitute(" ".join(args)).lower():
                self.xdo("key", "--clearmodifiers", ch)
        elif cmd == "wait":
            time.sleep(int(args[0]) / 1000.0)
        elif cmd == "mark":
            self.check(args[0])
        elif cmd == "shot":
            path = os.path.join(self.shots, args[0])
            ox, oy = self.client_origin()
            w, h = self.project.sizes[self.window[1]]
            run(["import", "-window", "root", "-crop", f"{w}x{h}+{ox}+{oy}", "+repage", path])
            print(f"  screenshot {path}", flush=True)
        elif cmd == "say":
            print(line[3:].strip(), flush=True)
        else:
            raise Failure(f"unknown command {cmd}")

    def close(self):
        self.stop()
        if self.options["version"]:
            self.wine.set_version(None)


def run_case(wine, runner, exe, folder, work, marker, access_word, disc_root=False):
    name = os.path.basename(folder)
    disc = tempfile.mkdtemp(prefix=name.replace("-", "_") + "_", dir=work)
    for sub in MEDIA_DIRS:
        if os.path.isdir(os.path.join(folder, sub)):
            shutil.copytree(os.path.join(folder, sub), os.path.join(disc, sub))
    runner.run([sys.executable, os.path.join(HERE, "input_media.py"), disc], "input_media.py")
    if os.path.exists(os.path.join(folder, "media.py")):
        runner.run([sys.executable, os.path.join(folder, "media.py"), disc], "media.py")
    runner.pack(os.path.join(folder, "project.json"), os.path.join(disc, "project.VDX"))
    if marker:
        shutil.copy(marker, os.path.join(disc, "marker.exe"))
    if disc_root:
        with open(os.path.join(disc, "Autorun.inf"), "w", newline="\r\n") as f:
            f.write("[autorun]\nopen=Autorun.exe\nProject=project\n")
    with open(os.path.join(folder, "expect.json")) as f:
        expect = json.load(f)
    with open(os.path.join(folder, "input.txt")) as f:
        lines = f.read().splitlines()
    wine.reset_settings()  # a case that ends with a setting changed does not pass it on to the next
    session = Session(wine, exe, disc, "project.VDX", Project(os.path.join(folder, "project.json"), disc), expect,
                      disc_root=disc_root, work=work)
    session.access_word = access_word
    try:
        session.run_script(lines)
    finally:
        session.close()
    shutil.rmtree(disc, ignore_errors=True)


def input_cases():
    return sorted(d for d in os.listdir(HERE) if os.path.exists(os.path.join(HERE, d, "input.txt")))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tools", help="folder of vdxpack(.exe)")
    ap.add_argument("--exe", required=True, help="Autorun.exe")
    ap.add_argument("--marker", help="marker.exe")
    ap.add_argument("--access-word", default="VELDRANO", help="the word that opens the About box")
    ap.add_argument("--wine-run", default=os.path.join(HERE, "..", "wine-run.sh"))
    ap.add_argument("--prefix", help="Wine prefix (default: wineprefix-input beside the work folder)")
    ap.add_argument("--work")
    ap.add_argument("--disc", help="tour mode: a ready disc folder")
    ap.add_argument("--project", default="DEMO.VDX")
    ap.add_argument("--json", help="tour mode: the project as JSON (screen names and sizes)")
    ap.add_argument("--script")
    ap.add_argument("--shots")
    ap.add_argument("--record", help="tour mode: WAV file for everything played")
    ap.add_argument("--keep-trace", help="tour mode: where to keep the player's Wine trace (option trace)")
    ap.add_argument("--expect", help="tour mode: expectations of the script's marks (expect.json format)")
    ap.add_argument("--disc-root", action="store_true", help="the disc is drive D: (CD-ROM), the player D:\\Autorun.exe")
    ap.add_argument("cases", nargs="*")
    args = ap.parse_args()
    wine_run = os.path.abspath(args.wine_run)
    # A display of its own, even under one shared by other suites: their windows would take the clicks,
    # the keyboard focus and the pixels of the screenshots.
    with virtual_display(own=True):
        return run_all(args, wine_run)


def run_all(args, wine_run):
    """The input cases, or the tour with --disc, in the display set up by main()."""
    wine = None
    try:
        if args.disc:
            return tour(args, wine_run)
        work = os.path.abspath(args.work or os.path.join(os.path.abspath(args.tools), "..", "input-scenarios"))
        os.makedirs(work, exist_ok=True)
        if "-" in work:
            # The player takes a '-' in its command line as the start of the screen index.
            work = tempfile.mkdtemp(prefix="inputscenarios")
        runner = Runner(os.path.abspath(args.tools), wine_run, work)
        wine = Wine(wine_run, os.path.abspath(args.prefix or os.path.join(work, "..", "wineprefix-input")),
                    args.marker, disc_root=args.disc_root)
        cases = args.cases or input_cases()
        failed = 0
        for name in cases:
            t0 = time.monotonic()
            try:
                run_case(wine, runner, os.path.abspath(args.exe), os.path.join(HERE, name), work, args.marker,
                         args.access_word, disc_root=args.disc_root)
                problems = []
            except (Failure, RuntimeError, ValueError, OSError, subprocess.TimeoutExpired) as e:
                problems = [str(e)]
            print(f"{'ok  ' if not problems else 'FAIL'} {name} ({time.monotonic() - t0:.1f}s)", flush=True)
            for p in problems:
                print(f"     {p}", flush=True)
            failed += bool(problems)
        print(f"{len(cases) - failed} of {len(cases)} input scenarios passed")
        return 1 if failed else 0
    finally:
        if wine:
            wine.close()


def same_file(a, b):
    try:
        with open(a, "rb") as fa, open(b, "rb") as fb:
            return fa.read() == fb.read()
    except OSError:
        return False


def disc_player(disc):
    """The disc's Autorun.exe, whatever the case of its name (None when it has none)."""
    for name in os.listdir(disc):
        if name.lower() == "autorun.exe":
            return os.path.join(disc, name)
    return None


def lay_out_disc(source, dest, exe=None):
    """A copy of the disc folder `source` in `dest` (made afresh), with `exe` as its Autorun.exe when given: the
    publisher's folder is never written to."""
    shutil.rmtree(dest, ignore_errors=True)
    shutil.copytree(source, dest, symlinks=False)
    subprocess.run(["chmod", "-R", "u+w", dest], check=True)  # a disc's files come out read-only
    if exe:
        old = disc_player(dest)
        if old:
            os.remove(old)
        shutil.copy(exe, os.path.join(dest, "Autorun.exe"))
    return dest


def tour(args, wine_run):
    """The demo's scripted tour: the script's marks only report; screenshots and the sound are kept. The run's
    files go to --work (default: a new folder in the system's temporary folder), never beside the disc; a disc
    whose Autorun.exe is not --exe is played from a copy there with --exe in its place."""
    disc = os.path.abspath(args.disc)
    work = os.path.abspath(args.work) if args.work else tempfile.mkdtemp(prefix="tour-")
    os.makedirs(work, exist_ok=True)
    own = disc_player(disc)
    if own and not same_file(own, args.exe):
        disc = lay_out_disc(disc, os.path.join(work, "disc"), args.exe)
        print(f"  (the disc's Autorun.exe is not {args.exe}: played from a copy in {disc} with it in its place)",
              flush=True)
    prefix = os.path.abspath(args.prefix or os.path.join(work, "wineprefix-tour"))
    wine = Wine(wine_run, prefix, args.marker, disc_root=args.disc_root)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    expect = None
    if args.expect:
        with open(args.expect) as f:
            expect = json.load(f)
    session = Session(wine, os.path.abspath(args.exe), disc, args.project,
                      Project(args.json or os.path.join(disc, "demo.json"), disc), expect=expect,
                      shots=os.path.abspath(args.shots or "."), verbose=True, from_inf=True, disc_root=args.disc_root,
                      work=work)
    try:
        with open(args.script) as f:
            session.run_script(f.read().splitlines())
        session.stop()
        if args.keep_trace:
            shutil.copy(session.trace_path, args.keep_trace)
        if args.record:
            tones.write_wav_samples(args.record, session.recording.samples())
            print(f"sound: {args.record} ({len(session.recording.samples()) / tones.RATE:.1f} s recorded, "
                  f"tones {session.recording.heard()})", flush=True)
        return 0
    except Failure as e:
        print(f"tour stopped: {e}", flush=True)
        return 1
    finally:
        session.close()
        wine.close()


if __name__ == "__main__":
    sys.exit(main())
