#!/usr/bin/env python3
"""The player as a disc starts it: D:\\Autorun.exe in the folder D:\\, no command line, from a drive D: of type
CD-ROM (a folder behind the drive letter), for any player and any Wine prefix. In one virtual display:

  1. the demo's tour (demo/tour.txt): every screen reached by its clicks (no restart at a screen the input
     did not reach), every mark with no window opened;
  2. the demo's actions that reach outside the player (disc-root/demo-actions.txt) with Windows' own handlers:
     "Folder" opens D:\\ and "Read me" D:\\Texts\\readme.txt, each on one click, each one window and no other;
  3. the real-input action scenarios (input-* folders; their marker stands in for programs and documents), each
     on a disc of its own in drive D:.

The demo disc: --disc, a ready folder (as vdxdisc lays it out), or made here: with --vdxdisc (and xorriso) the
image is made and extracted as a publisher's disc; otherwise the demo's media, DEMO.VDX (vdxpack of --tools)
and Autorun.inf beside the player.
usage: run_disc_root.py --exe Autorun.exe --tools DIR --marker marker.exe [--disc FOLDER | --vdxdisc PATH]
                        [--wine-run tests/wine-run.sh] [--work DIR] [--prefix DIR] [CASE ...]
Prints one line per part and case; exit 1 when one failed."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import run_input  # noqa: E402
from run_scenarios import Runner, virtual_display  # noqa: E402

# The scenarios whose buttons start programs, open documents and folders, or move between screens.
ACTION_CASES = ("input-start-programs", "input-press-runs-action", "input-goto-actions", "input-keyboard")


def make_demo_disc(args, runner, folder):
    """The demo disc's files in `folder`."""
    project = os.path.join(os.path.dirname(folder), "demo-project")
    shutil.rmtree(project, ignore_errors=True)
    os.makedirs(project)
    runner.run([sys.executable, os.path.join(ROOT, "demo", "make_media.py"), project], "make_media.py")
    runner.pack(os.path.join(ROOT, "demo", "demo.json"), os.path.join(project, "DEMO.VDX"))
    shutil.rmtree(folder, ignore_errors=True)
    if args.vdxdisc:
        iso = os.path.join(folder + ".iso")
        runner.run([args.vdxdisc, project, "-o", iso, "--player", "64", "--player-exe", args.exe, "--force"],
                   "vdxdisc")
        runner.run(["xorriso", "-read_fs", "norock", "-osirrox", "on", "-indev", iso, "-extract", "/", folder],
                   "xorriso")
        subprocess.run(["chmod", "-R", "u+w", folder], check=True)  # a disc's files come out read-only
    else:
        shutil.copytree(project, folder)
        shutil.copy(os.path.join(ROOT, "demo", "Autorun.inf"), folder)
        shutil.copy(args.exe, os.path.join(folder, "Autorun.exe"))


def run_script(wine, args, disc, script, expect, shots, work):
    if shots:
        os.makedirs(shots, exist_ok=True)
    with open(expect) as f:
        want = json.load(f)
    session = run_input.Session(wine, os.path.abspath(args.exe), disc, "DEMO.VDX",
                                run_input.Project(os.path.join(ROOT, "demo", "demo.json"), disc), expect=want,
                                shots=shots, from_inf=True, disc_root=True, work=work)
    try:
        with open(script) as f:
            session.run_script(f.read().splitlines())
    finally:
        session.close()


def part(name, body):
    t0 = time.monotonic()
    try:
        body()
        problems = []
    except (run_input.Failure, RuntimeError, ValueError, OSError, subprocess.TimeoutExpired) as e:
        problems = [str(e)]
    print(f"{'ok  ' if not problems else 'FAIL'} {name} ({time.monotonic() - t0:.1f}s)", flush=True)
    for p in problems:
        print(f"     {p}", flush=True)
    return not problems


def demo_parts(args, runner, work, prefixes, wine_run, parts):
    """The demo disc from D:\\, with Windows' own handlers (a prefix of its own: the marker takes over folders)."""
    disc = os.path.abspath(args.disc) if args.disc else os.path.join(work, "demo")
    if not args.disc and not part("the demo disc laid out", lambda: make_demo_disc(args, runner, disc)):
        return [False]
    made = {}
    results = [part("a prefix with a CD-ROM drive D:", lambda: made.update(
        wine=run_input.Wine(wine_run, os.path.join(prefixes, "wineprefix-disc-root"), None, disc_root=True)))]
    if not results[0]:
        return results
    wine = made["wine"]
    try:
        if "tour" in parts:
            results.append(part("the demo's tour from D:\\", lambda: run_script(
                wine, args, disc, os.path.join(ROOT, "demo", "tour.txt"), os.path.join(HERE, "disc-root", "tour.json"),
                os.path.join(work, "tour-shots"), work)))
        if "actions" in parts:
            results.append(part("the demo's folder and document from D:\\", lambda: run_script(
                wine, args, disc, os.path.join(HERE, "disc-root", "demo-actions.txt"),
                os.path.join(HERE, "disc-root", "demo-actions.json"), None, work)))
    finally:
        wine.close()
    return results


def case_parts(args, runner, work, prefixes, wine_run):
    """The action scenarios, each on a disc of its own in D:."""
    made = {}
    results = [part("a prefix with a CD-ROM drive D: and the marker", lambda: made.update(
        wine=run_input.Wine(wine_run, os.path.join(prefixes, "wineprefix-disc-root-marker"), args.marker,
                            disc_root=True)))]
    if not results[0]:
        return results
    wine = made["wine"]
    try:
        cases_work = os.path.join(work, "cases")
        os.makedirs(cases_work, exist_ok=True)
        for name in args.cases or ACTION_CASES:
            results.append(part(f"{name} from D:\\", lambda: run_input.run_case(
                wine, runner, args.exe, os.path.join(HERE, name), cases_work, args.marker, args.access_word,
                disc_root=True)))
    finally:
        wine.close()
    return results


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--tools", required=True, help="folder of vdxpack(.exe)")
    ap.add_argument("--marker", required=True)
    ap.add_argument("--disc", help="the demo disc's folder, ready")
    ap.add_argument("--vdxdisc", help="native vdxdisc: the demo disc made as an image and extracted")
    ap.add_argument("--access-word", default="VELDRANO")
    ap.add_argument("--wine-run", default=os.path.join(HERE, "..", "wine-run.sh"))
    ap.add_argument("--work")
    ap.add_argument("--prefix", help="Wine prefixes' folder (default: beside the work folder)")
    ap.add_argument("--parts", default="tour,actions,cases", help="which of tour, actions, cases to run")
    ap.add_argument("cases", nargs="*")
    args = ap.parse_args()
    args.exe = os.path.abspath(args.exe)
    wine_run = os.path.abspath(args.wine_run)
    work = os.path.abspath(args.work or os.path.join(os.path.abspath(args.tools), "..", "disc-root"))
    os.makedirs(work, exist_ok=True)  # (a '-' in its path does not matter: the player's paths are on D:)
    prefixes = os.path.abspath(args.prefix or os.path.join(work, ".."))
    runner = Runner(os.path.abspath(args.tools), wine_run, work)
    parts = set(args.parts.split(","))
    results = []
    with virtual_display(own=True):
        if parts & {"tour", "actions"}:
            results += demo_parts(args, runner, work, prefixes, wine_run, parts)
        if "cases" in parts:
            results += case_parts(args, runner, work, prefixes, wine_run)
    print(f"{sum(results)} of {len(results)} disc-root parts passed")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
