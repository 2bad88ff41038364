#!/usr/bin/env python3
"""usage: python3 bench/tools_bench.py [--screens N] [--objects N] TOOLS_DIR...

The project-file tools on a large project, for each tools folder given (e.g. build/tools/bin, the optimised
ones of scripts/build.sh, against build/native/bin, the test command's sanitizer builds): a project of N screens
(default 1000) with N objects each (default 21: texts, buttons, pictures, rectangles, ellipses, paths with
nodes, animated icons) is written as JSON, then `vdxpack` packs it and `vdxdump` dumps the packed file. Prints
each run's wall time, processor time (the figure that stays comparable on a busy machine) and peak resident
memory (/usr/bin/time); judges nothing."""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile


def project(screens, per_screen):
    def obj(s, i):
        kind = i % 7
        base = {"m_nID": i + 1, "m_rcBounds": {"left": 10 + i * 3, "top": 20 + i * 2},
                "m_pPoints": {"m_pData": [0, 0, 120, 40]}}
        if kind == 0:
            return {"class": "CGraphicText", "m_strText": f"Screen {s} text {i}: a line of a museum's guide", **base}
        if kind == 1:
            return {"class": "CControlButton", "m_strText": f"Go {i}", "m_nAction": 6,
                    "m_strTarget": f"Screen {(s + 1) % screens}", "m_strPicture": "button.png",
                    "m_strPicture2": "button-hover.png", "m_strPicture3": "button-down.png",
                    "m_strClickSound": "click.wav", **base}
        if kind == 2:
            return {"class": "CGraphicImage", "m_strPicture": f"room{s % 40}.jpg", **base}
        if kind == 3:
            return {"class": "CGraphicRectangle", "m_crGradientFrom": "0x804020", "m_crGradientTo": "0x200800",
                    **base}
        if kind == 4:
            return {"class": "CGraphicEllipse", **base}
        if kind == 5:
            nodes = [{"m_dTangentX": 0.5 * n, "m_dTangentY": -0.25 * n, "m_strSound": "chime.wav"} for n in range(6)]
            return {"class": "CGraphicSpline", "m_nKind": 2, "m_pNodes": nodes,
                    "m_pPoints": {"m_pData": [v for n in range(6) for v in (n * 40, (n % 2) * 60)]},
                    "m_rcBounds": base["m_rcBounds"], "m_nID": base["m_nID"]}
        return {"class": "CGraphicAniIcon", "m_strAniFile": "compass.ani", **base}

    return {"m_dwSystems": "0x7F",
            "m_listScreens": [{"m_strName": f"Screen {s}", "m_listObjects": [obj(s, i) for i in range(per_screen)]}
                              for s in range(screens)]}


def measured(command):
    """(exit code, wall seconds, processor seconds (user and system), peak resident MB) of one run."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        r = subprocess.run(["/usr/bin/time", "-v", "-o", t.name, *command], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        text = t.read()
    wall = re.search(r"Elapsed \(wall clock\) time .*: (?:(\d+):)?(\d+):([\d.]+)", text)
    seconds = (int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60 + float(wall.group(3))) if wall else -1
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    cpu = sum(float(m) for m in re.findall(r"(?:User|System) time \(seconds\): ([\d.]+)", text))
    if r.returncode != 0:
        print(r.stderr[-2000:], file=sys.stderr)
    return r.returncode, seconds, cpu, int(peak.group(1)) / 1024 if peak else -1


def main():
    ap = argparse.ArgumentParser(usage=__doc__.splitlines()[0][len("usage: "):])
    ap.add_argument("--screens", type=int, default=1000)
    ap.add_argument("--objects", type=int, default=21)
    ap.add_argument("tools", nargs="+")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="tools_bench_") as d:
        src = os.path.join(d, "large.json")
        with open(src, "w") as f:
            json.dump(project(args.screens, args.objects), f)
        print(f"project: {args.screens} screens, {args.screens * args.objects} objects, "
              f"JSON {os.path.getsize(src) / 1e6:.1f} MB")
        print(f"load average before: {open('/proc/loadavg').read().split()[0]}")
        print(f"{'tools':40} {'step':8} {'wall s':>8} {'cpu s':>8} {'peak MB':>9}")
        for tools in args.tools:
            vdx = os.path.join(d, "large.vdx")
            for step, command in (("vdxpack", [os.path.join(tools, "vdxpack"), src, "-o", vdx]),
                                  ("vdxdump", [os.path.join(tools, "vdxdump"), vdx])):
                code, seconds, cpu, peak = measured(command)
                note = "" if code == 0 else f"  (exit {code})"
                print(f"{tools:40} {step:8} {seconds:8.2f} {cpu:8.2f} {peak:9.0f}{note}", flush=True)
            if os.path.exists(vdx):
                print(f"{'':40} file     {os.path.getsize(vdx) / 1e6:.1f} MB")
                os.remove(vdx)


if __name__ == "__main__":
    main()
