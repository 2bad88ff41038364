#!/usr/bin/env bash
# Screen benchmarks under Wine (figures only, never a failure on speed):
#   1. full repaint of every demo screen against one full-window BitBlt, in the same run;
#   2. process start to first screen painted, the player against a minimal Win32 window program.
# usage: bench/run_screen_bench.sh WIN_BUILD DEMO_DISC [NATIVE_VDXPACK]
#   WIN_BUILD: a win64 tree configured with -DAUTORUN_BENCH=ON and built; DEMO_DISC: the folder play.sh
#   makes (DEMO.VDX and its media); NATIVE_VDXPACK: a native vdxpack (default: vdxpack.exe under Wine).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WIN_BUILD=$(cd "$1" && pwd)
DISC=$(cd "$2" && pwd)
BIN=$WIN_BUILD/bin
WINE_RUN=$ROOT/tests/wine-run.sh
export AUTORUN_WINEPREFIX=${AUTORUN_WINEPREFIX:-$WIN_BUILD/wineprefix}
win() { echo "Z:$(tr / '\\' <<<"$1")"; }

# One virtual display for the whole run when there is none.
xvfb_pid=""
work=$(mktemp -d /tmp/benchdiscXXXXXX)  # no '-' in the path: the player's command line cuts there
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid"; rm -rf "$work"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb_pid=$!; export DISPLAY=":$n"; break; }
  done
  sleep 1
fi

echo "== full repaint vs full-window BitBlt (demo screens)"
"$WINE_RUN" "$BIN/bench_screen_paint.exe" "$(win "$DISC/DEMO.VDX")" 40

echo "== process start to first screen painted"
cat >"$work/bench.json" <<'JSON'
{"m_dwSystems": "0x7F", "m_listScreens": [
  {"m_strName": "bench", "m_rcWindow": {"left": 0, "top": 0, "right": 320, "bottom": 240}, "m_dwFrame": 0,
   "m_nPlacement": 1, "m_crGradientFrom": "0x336699", "m_crGradientTo": "0x336699"}]}
JSON
if [ -n "${3:-}" ]; then
  "$3" "$work/bench.json" -o "$work/BENCH.VDX"
else
  "$WINE_RUN" "$BIN/vdxpack.exe" "$(win "$work/bench.json")" -o "$(win "$work/BENCH.VDX")"
fi
cp "$BIN/Autorun.exe" "$BIN/bench_minimal_window.exe" "$work/"
"$WINE_RUN" "$BIN/bench_startup.exe" "$(win "$work/Autorun.exe")" "$(win "$work/BENCH.VDX")" \
  "$(win "$work/bench_minimal_window.exe")" 9
