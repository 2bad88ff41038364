"""Runs Autorun.exe under Wine the way a disc would: a folder with the program, Autorun.inf, the project file
and its media. Message boxes are read from Wine's msgbox trace; the run is ended once the expected box is up."""
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Every bound is multiplied by AUTORUN_TIME_SCALE: the emulated 32-bit machine runs Wine several times slower.
TIME_SCALE = float(os.environ.get("AUTORUN_TIME_SCALE", "1"))
WINE_RUN = os.path.join(HERE, "..", "wine-run.sh")

_MSGBOX = re.compile(r'trace:msgbox:MSGBOX_OnInit L"(.*)"\s*$')


def decode_wine_string(s):
    """Wine's debugstr_w escapes: \\n, \\r, \\t, \\\\, \\" and \\hhhh (four hex digits) for other characters."""
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c != "\\" or i + 1 >= len(s):
            out.append(c)
            i += 1
            continue
        n = s[i + 1]
        if re.match(r"[0-9a-fA-F]{4}", s[i + 1:i + 5]):
            out.append(chr(int(s[i + 1:i + 5], 16)))
            i += 5
        elif n in "nrt":
            out.append({"n": "\n", "r": "\r", "t": "\t"}[n])
            i += 2
        else:
            out.append(n)
            i += 2
    return "".join(out)


def version_program(version):
    """The player's name when Wine is to report `version` to it (HKCU\\Software\\Wine\\AppDefaults\\NAME):
    every version's setting is made once, and cases of different versions run in one Wine server."""
    return f"Autorun{version}.exe"


def version_settings(versions):
    """The registry file (REGEDIT4) giving each version's player name its version."""
    text = "REGEDIT4\n\n"
    for v in versions:
        text += f"[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\{version_program(v)}]\n\"Version\"=\"{v}\"\n\n"
    return text


class Disc:
    """A temporary disc folder holding a copy of the player."""

    def __init__(self, exe, build_dir):
        # The player cuts its command line at the first '-', so the disc must live in a folder without one:
        # the system's temporary folder rather than a build tree that may be called "build/x-win64".
        self.root = tempfile.mkdtemp(prefix="disc_")
        if "-" in self.root:
            raise RuntimeError(f"temporary folder {self.root} contains '-': set TMPDIR to a folder without one")
        self.exe = os.path.join(self.root, "Autorun.exe")
        shutil.copy(exe, self.exe)

    def write(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return path

    def program(self, version=None):
        """The player to start: the disc's, or for a reported Windows `version` a copy of it under the name Wine's
        setting of that version is kept for (version_program)."""
        if version is None:
            return self.exe
        path = os.path.join(self.root, version_program(version))
        if not os.path.exists(path):
            shutil.copy(self.exe, path)
        return path

    def windows_path(self, name):
        return "Z:" + os.path.join(self.root, name).replace("/", "\\")

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Run:
    """One start of the player. `wait_for_box` returns the first message box text, or None if the player
    ended (or timed out) without one."""

    def __init__(self, disc, args=(), env=None, program=None):
        e = dict(os.environ)
        e["WINEDEBUG"] = "+msgbox"
        if env:
            e.update(env)
        self.program = program or disc.exe
        self.proc = subprocess.Popen([WINE_RUN, self.program, *args], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, env=e, start_new_session=True)
        self.log = ""
        self.started = time.monotonic()

    def wait_for_box(self, timeout=60):
        deadline = time.monotonic() + timeout * TIME_SCALE
        fd = self.proc.stderr.fileno()
        while time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.1)
            chunk = os.read(fd, 65536) if ready else b""
            if chunk:
                self.log += chunk.decode("utf-8", "replace")
                for line in self.log.splitlines():
                    m = _MSGBOX.search(line)
                    if m:
                        return decode_wine_string(m.group(1))
            elif ready or self.proc.poll() is not None:
                return None  # end of output: the player has ended
        return None

    def wait_exit(self, timeout=60):
        try:
            return self.proc.wait(timeout * TIME_SCALE)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        """Ends the player as a user would: its windows are asked to close (WM_CLOSE), and only a player that does
        not end then is ended by the system (TerminateProcess), its process group killed only when that fails too.
        The group holds Wine's desktop process whenever this player's first window started it, and a start right
        after both were killed found the desktop half gone, made no window and ended at once."""
        if self.proc.poll() is None:
            env = dict(os.environ, WINEDEBUG="-all")
            for force in ([], ["/f"]):
                # Output to nowhere, not a pipe: services Wine starts with a program would hold a pipe open.
                subprocess.run([WINE_RUN, "taskkill", *force, "/im", os.path.basename(self.program)],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=120 * TIME_SCALE)
                try:
                    self.proc.wait(20 * TIME_SCALE)
                    return
                except subprocess.TimeoutExpired:
                    pass
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
