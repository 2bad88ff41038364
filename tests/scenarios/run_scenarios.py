#!/usr/bin/env python3
"""Runs the scenario folders: each <case>/ holds project.json (the project as JSON), optionally media.py
(called with the disc folder; writes Pictures/, Texts/ ... into it) or media folders to copy, and expect.json.
The project is packed with vdxpack, each expected screen is drawn with vdxrender under Wine, and the PNG is
compared with the expectation.

expect.json:
  {"project": "../../../demo/demo.json",                         optional: another project JSON than project.json
   "screens": [{"index": 0,
                "at": 1500,                                      optional: MS after opening (vdxrender --at)
                "hover": 3, "pressed": 3, "popup": 3,            optional: one button's look (vdxrender --hover ...)
                "stderr": ["text"],                              optional: text vdxrender writes to stderr
                "size": [w, h],                                  optional: the client size
                "pixels": [{"at": [x, y], "rgb": "#rrggbb", "tolerance": 6, "alpha": 0, "why": "..."}],
                                                                 rgb and alpha each optional; alpha is 255
                                                                 in a PNG without an alpha channel
                "reference": "screen0.png", "tolerance": 8, "max_off": 0.001}],   optional reference image
   "frames": [{"index": 0, "fps": 10, "seconds": 1, "compare": [0, 4]}]}   optional: vdxrender --frames makes an
       animated PNG of ceil(fps * seconds) frames of 1/fps s each, the same bytes twice, and each frame listed in
       "compare" is pixel for pixel what --at k*1000/fps draws
   "refusals": [{"args": ["{json}", "0", "{out}"], "says": "pack it first", "no_display": false}]}
       optional: vdxrender runs that must fail with that text on stderr ({vdx}, {json} and {out} stand for the
       packed project, the case's JSON and a PNG path; no_display runs it with no DISPLAY)
usage: run_scenarios.py --tools DIR [--wine-run tests/wine-run.sh] [--work DIR] [CASE ...]
  DIR holds vdxrender.exe and vdxpack(.exe); a native vdxpack given by AUTORUN_VDXPACK is used when set."""
import argparse
import contextlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_DISPLAY = os.path.join(HERE, "..", "..", "scripts", "lib", "with-display.sh")
MEDIA_DIRS = ("Pictures", "Texts", "Sounds", "Cursors")


def png_chunks(data, path):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, chunks = 8, []
    while pos + 12 <= len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if len(body) != n or struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])[0] != zlib.crc32(data[pos + 4:pos + 8 + n]):
            raise ValueError(f"{path}: chunk {kind!r} at {pos} is cut or its CRC is wrong")
        chunks.append((kind, body))
        pos += 12 + n
    return chunks


def image_rows(compressed, w, h, bpp):
    """Unfiltered rows of (r, g, b) or (r, g, b, a) tuples from a frame's zlib stream."""
    raw = zlib.decompress(compressed)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + bpp]) for x in range(w)])
        prev = line
    return rows


def header(body, path):
    w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
    if depth != 8 or ctype not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB/RGBA non-interlaced PNGs are read here")
    return w, h, 3 if ctype == 2 else 4


def read_png(path):
    """8-bit RGB or RGBA, non-interlaced PNG -> (w, h, rows of (r, g, b[, a]) tuples)."""
    with open(path, "rb") as f:
        chunks = png_chunks(f.read(), path)
    w = h = bpp = 0
    idat = b""
    for kind, body in chunks:
        if kind == b"IHDR":
            w, h, bpp = header(body, path)
        elif kind == b"IDAT":
            idat += body
    return w, h, image_rows(idat, w, h, bpp)


def read_apng(path):
    """Animated PNG -> {"frames": declared count, "plays": n, "controls": [fcTL fields], "images": [rows]}.
    Checks the sequence numbers (fcTL and fdAT counted together from 0) and that every frame covers the canvas."""
    with open(path, "rb") as f:
        chunks = png_chunks(f.read(), path)
    w = h = bpp = 0
    out = {"frames": None, "plays": None, "controls": [], "images": []}
    data, seq = None, 0

    def flush():
        if data is not None:
            out["images"].append(image_rows(data, w, h, bpp))

    for kind, body in chunks:
        if kind == b"IHDR":
            w, h, bpp = header(body, path)
        elif kind == b"acTL":
            out["frames"], out["plays"] = struct.unpack(">II", body)
        elif kind == b"fcTL":
            flush()
            c = struct.unpack(">IIIIIHHBB", body)
            if c[0] != seq:
                raise ValueError(f"{path}: fcTL sequence {c[0]}, expected {seq}")
            seq += 1
            if c[1:5] != (w, h, 0, 0):
                raise ValueError(f"{path}: frame {len(out['controls'])} is {c[1]}x{c[2]} at ({c[3]},{c[4]})")
            out["controls"].append({"delay": (c[5], c[6]), "dispose": c[7], "blend": c[8]})
            data = b""
        elif kind == b"IDAT":
            if data is None or len(out["controls"]) != 1:
                raise ValueError(f"{path}: the default image is not frame 0")
            data += body
        elif kind == b"fdAT":
            (n,) = struct.unpack(">I", body[:4])
            if n != seq:
                raise ValueError(f"{path}: fdAT sequence {n}, expected {seq}")
            seq += 1
            data += body[4:]
    flush()
    return out


def rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Runner:
    def __init__(self, tools, wine_run, work):
        self.tools, self.wine_run, self.work = tools, wine_run, work
        self.vdxrender = os.path.join(tools, "vdxrender.exe")
        native = os.environ.get("AUTORUN_VDXPACK")
        if native:
            self.pack_cmd = [native]
        elif os.path.exists(os.path.join(tools, "vdxpack.exe")):
            self.pack_cmd = [wine_run, os.path.join(tools, "vdxpack.exe")]
        else:
            self.pack_cmd = [os.path.join(tools, "vdxpack")]

    def run(self, cmd, what, cwd=None):
        r = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=120, cwd=cwd)
        if r.returncode != 0:
            raise RuntimeError(f"{what} failed ({r.returncode}): {r.stderr.strip() or r.stdout.strip()}")
        return r.stderr

    def pack(self, json_path, vdx_path):
        wine = self.pack_cmd[0] == self.wine_run
        args = [windows_path(json_path), "-o", windows_path(vdx_path)] if wine else [json_path, "-o", vdx_path]
        self.run(self.pack_cmd + args, "vdxpack")

    def case(self, folder):
        name = os.path.basename(folder)
        with open(os.path.join(folder, "expect.json")) as f:
            expect = json.load(f)
        disc = tempfile.mkdtemp(prefix=name + "-", dir=self.work)
        for sub in MEDIA_DIRS:
            if os.path.isdir(os.path.join(folder, sub)):
                shutil.copytree(os.path.join(folder, sub), os.path.join(disc, sub))
        if os.path.exists(os.path.join(folder, "media.py")):
            self.run([sys.executable, os.path.join(folder, "media.py"), disc], "media.py")
        vdx = os.path.join(disc, "project.VDX")
        self.pack(os.path.join(folder, expect.get("project", "project.json")), vdx)
        failures = []
        for n, screen in enumerate(expect.get("screens", [])):
            index = screen.get("index", 0)
            out = os.path.join(disc, f"screen{index}_{n}.png")
            at = ["--at", str(screen["at"])] if "at" in screen else []
            look = [a for k in ("hover", "pressed", "popup") if k in screen for a in (f"--{k}", str(screen[k]))]
            if expect.get("project_from_its_folder"):
                # Run in the disc's folder with the bare file name, as a publisher types it.
                err = self.render(at + look + [os.path.basename(vdx), str(index), windows_path(out)], cwd=disc)
            else:
                err = self.render(at + look + [windows_path(vdx), str(index), windows_path(out)])
            label = f"screen {index}" + (f" at {screen['at']} ms" if at else "") + "".join(f" {a}" for a in look)
            failures += [f"{label}: {m}" for m in compare(folder, screen, out)]
            failures += [f"{label}: stderr lacks {t!r}: {err.strip()!r}" for t in screen.get("stderr", [])
                         if t not in err]
        for n, refusal in enumerate(expect.get("refusals", [])):
            failures += [f"refusal {n}: {m}" for m in self.check_refusal(disc, vdx, folder, expect, refusal, n)]
        for n, frames in enumerate(expect.get("frames", [])):
            failures += [f"frames {n}: {m}" for m in self.check_frames(disc, vdx, frames, n)]
        if not failures:
            shutil.rmtree(disc, ignore_errors=True)
        return failures

    def render(self, args, cwd=None):
        return self.run([self.wine_run, self.vdxrender] + args, "vdxrender", cwd=cwd)

    def check_refusal(self, disc, vdx, folder, expect, refusal, n):
        """A vdxrender run that must fail, saying why, and write no picture."""
        out = os.path.join(disc, f"refusal{n}.png")
        names = {"{vdx}": windows_path(vdx), "{out}": windows_path(out),
                 "{json}": windows_path(os.path.join(folder, expect.get("project", "project.json")))}
        env = dict(os.environ)
        if refusal.get("no_display"):
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
        r = subprocess.run([self.wine_run, self.vdxrender] + [names.get(a, a) for a in refusal["args"]],
                           capture_output=True, text=True, errors="replace", timeout=120, env=env)
        problems = []
        if r.returncode == 0:
            problems.append("vdxrender succeeded")
        if refusal["says"] not in r.stderr:
            problems.append(f"stderr lacks {refusal['says']!r}: {r.stderr.strip()!r}")
        if os.path.exists(out):
            problems.append("a picture was written")
        return problems

    def check_frames(self, disc, vdx, frames, n):
        """vdxrender --frames: the declared frames and delays, the same bytes on a second run, and the listed
        frames equal to --at renders of their moments."""
        index, fps, seconds = frames.get("index", 0), frames["fps"], frames["seconds"]
        outs = [os.path.join(disc, f"frames{n}_{run}.png") for run in (0, 1)]
        for out in outs:
            self.render(["--frames", str(fps), str(seconds), windows_path(vdx), str(index), windows_path(out)])
        problems = []
        with open(outs[0], "rb") as a, open(outs[1], "rb") as b:
            if a.read() != b.read():
                problems.append("two runs wrote different bytes")
        anim = read_apng(outs[0])
        expected = -(-round(seconds * 1000) * fps // 1000)
        if anim["frames"] != expected or len(anim["controls"]) != expected or len(anim["images"]) != expected:
            problems.append(f"acTL says {anim['frames']} frames, {len(anim['controls'])} fcTL, "
                            f"{len(anim['images'])} images; expected {expected}")
        if anim["plays"] != 0:
            problems.append(f"plays {anim['plays']} times, expected for ever (0)")
        for k, c in enumerate(anim["controls"]):
            if c["delay"][0] * fps != c["delay"][1] or c["dispose"] != 0 or c["blend"] != 0:
                problems.append(f"frame {k}: delay {c['delay'][0]}/{c['delay'][1]} s, dispose {c['dispose']}, "
                                f"blend {c['blend']}; expected 1/{fps}, 0, 0")
        for k in frames.get("compare", []):
            if k >= len(anim["images"]):
                problems.append(f"no frame {k}")
                continue
            ms = k * 1000 // fps
            still = os.path.join(disc, f"frames{n}_at{ms}.png")
            self.render(["--at", str(ms), windows_path(vdx), str(index), windows_path(still)])
            _, _, rows = read_png(still)
            frame = anim["images"][k]
            off = sum(1 for y, row in enumerate(rows) for x, p in enumerate(row) if frame[y][x] != p)
            if off:
                problems.append(f"frame {k} differs from --at {ms} in {off} pixels")
        if frames.get("distinct") and len({str(img) for img in anim["images"]}) < 2:
            problems.append("every frame is the same picture: nothing moved")
        return problems


def compare(folder, screen, png):
    w, h, rows = read_png(png)
    problems = []
    if "size" in screen and [w, h] != screen["size"]:
        problems.append(f"size {w}x{h}, expected {screen['size'][0]}x{screen['size'][1]}")
        return problems
    for p in screen.get("pixels", []):
        x, y = p["at"]
        tol = p.get("tolerance", 6)
        if not (0 <= x < w and 0 <= y < h):
            problems.append(f"({x},{y}) lies outside {w}x{h}")
            continue
        got, why = rows[y][x], (f" ({p['why']})" if "why" in p else "")
        if "rgb" in p and max(abs(a - b) for a, b in zip(got[:3], rgb(p["rgb"]))) > tol:
            problems.append(f"({x},{y}) is #{bytes(got[:3]).hex()}, expected {p['rgb']} ±{tol}{why}")
        alpha = got[3] if len(got) > 3 else 255
        if "alpha" in p and abs(alpha - p["alpha"]) > tol:
            problems.append(f"({x},{y}) has alpha {alpha}, expected {p['alpha']} ±{tol}{why}")
    if "reference" in screen:
        rw, rh, ref = read_png(os.path.join(folder, screen["reference"]))
        if (rw, rh) != (w, h):
            problems.append(f"size {w}x{h} differs from the reference's {rw}x{rh}")
        else:
            tol, off = screen.get("tolerance", 8), 0
            for y in range(h):
                for x in range(w):
                    if max(abs(a - b) for a, b in zip(rows[y][x][:3], ref[y][x][:3])) > tol:
                        off += 1
            if off > screen.get("max_off", 0.001) * w * h:
                problems.append(f"{off} of {w * h} pixels differ from {screen['reference']} by more than {tol}")
    return problems


@contextlib.contextmanager
def virtual_display(own=False, wine_prefix=None):
    """An X display for the block, named in os.environ["DISPLAY"] (restored after it): the current one when it
    answers, else one Xvfb for the whole block (not one per Wine start), started and stopped by
    scripts/lib/with-display.sh, which holds it while a waiting command of its own runs. `own`: a display of the
    block's own even when one is set (other suites' windows would take its input and pixels). `wine_prefix`:
    Wine's processes of that prefix are ended before a display started here goes."""
    env = dict(os.environ)
    if own:
        env.pop("DISPLAY", None)
    cmd = ["bash", WITH_DISPLAY] + (["--wine-prefix", wine_prefix] if wine_prefix else [])
    helper = subprocess.Popen(cmd + ["sh", "-c", 'echo "$DISPLAY"; exec cat >/dev/null'], env=env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    saved = os.environ.get("DISPLAY")
    try:
        display = helper.stdout.readline().strip()
        if not display:
            raise RuntimeError("cannot start Xvfb (scripts/lib/with-display.sh)")
        os.environ["DISPLAY"] = display
        yield display
    finally:
        helper.stdin.close()  # the waiting command ends, the helper stops the display it started
        helper.wait()
        helper.stdout.close()
        if saved is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = saved


def runner_arguments():
    """The arguments the drawing runners share: --tools (vdxpack's and vdxrender's folder), --wine-run, --work."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--tools", required=True)
    ap.add_argument("--wine-run", default=os.path.join(HERE, "..", "wine-run.sh"))
    ap.add_argument("--work", default=None)
    return ap


def main():
    ap = runner_arguments()
    ap.add_argument("cases", nargs="*")
    args = ap.parse_args()
    work = args.work or os.path.join(os.path.abspath(args.tools), "..", "scenarios")
    os.makedirs(work, exist_ok=True)
    runner = Runner(os.path.abspath(args.tools), os.path.abspath(args.wine_run), os.path.abspath(work))
    # Folders with an input script belong to run_input.py.
    cases = args.cases or sorted(d for d in os.listdir(HERE) if os.path.exists(os.path.join(HERE, d, "project.json"))
                                 and not os.path.exists(os.path.join(HERE, d, "input.txt")))
    with virtual_display():
        failed = run_cases(runner, cases)
    print(f"{len(cases) - failed} of {len(cases)} scenarios passed")
    return 1 if failed else 0


def run_cases(runner, cases):
    failed = 0
    for name in cases:
        try:
            problems = runner.case(os.path.join(HERE, name))
        except (RuntimeError, ValueError, OSError, subprocess.TimeoutExpired) as e:
            problems = [str(e)]
        print(f"{'ok  ' if not problems else 'FAIL'} {name}")
        for p in problems:
            print(f"     {p}")
        failed += bool(problems)
    return failed


if __name__ == "__main__":
    sys.exit(main())
