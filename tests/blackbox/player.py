"""Runs Autorun.exe under Wine the way a disc would: a folder with the program, Autorun.inf, the project file
and its media. Message boxes are read from Wine's msgbox trace; the run is ended once the expected box is up."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "wine-run.sh")

_MSGBOX = re.compile(r'trace:msgbox:MSGBOX_OnInit L"(.*)"\s*$')


def decode_wine_string(s):
    """Wine's debugstr_w escapes: \\n, \\t, \\\\, \\" and \\x{hhhh} / \\xhhhh / \\uhhhh."""
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c != "\\" or i + 1 >= len(s):
            out.append(c)
            i += 1
            continue
        n = s[i + 1]
        if n in "nrt":
            out.append({"n": "\n", "r": "\r", "t": "\t"}[n])
            i += 2
        elif n in "xu":
            m = re.match(r"[xu]\{?([0-9a-fA-F]{1,4})\}?", s[i + 1:])
            out.append(chr(int(m.group(1), 16)))
            i += 1 + len(m.group(0))
        else:
            out.append(n)
            i += 2
    return "".join(out)


class Disc:
    """A temporary disc folder holding a copy of the player."""

    def __init__(self, exe, build_dir):
        self.root = tempfile.mkdtemp(prefix="disc-", dir=build_dir)
        self.exe = os.path.join(self.root, "Autorun.exe")
        shutil.copy(exe, self.exe)

    def write(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return path

    def windows_path(self, name):
        return "Z:" + os.path.join(self.root, name).replace("/", "\\")

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Run:
    """One start of the player. `wait_for_box` returns the first message box text, or None if the player
    ended (or timed out) without one."""

    def __init__(self, disc, args=(), env=None):
        e = dict(os.environ)
        e["WINEDEBUG"] = "+msgbox"
        if env:
            e.update(env)
        self.proc = subprocess.Popen([WINE_RUN, disc.exe, *args], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, env=e, text=True, errors="replace",
                                     start_new_session=True)
        self.started = time.monotonic()

    def wait_for_box(self, timeout=60):
        deadline = time.monotonic() + timeout
        os.set_blocking(self.proc.stderr.fileno(), False)
        buf = ""
        while time.monotonic() < deadline:
            chunk = self.proc.stderr.read()
            if chunk:
                buf += chunk
                for line in buf.splitlines():
                    m = _MSGBOX.search(line)
                    if m:
                        return decode_wine_string(m.group(1))
            elif self.proc.poll() is not None:
                return None
            time.sleep(0.05)
        return None

    def wait_exit(self, timeout=60):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
