#!/usr/bin/env bash
# Screen benchmarks under Wine (figures only, never a failure on speed):
#   1. full repaint of every demo screen against one full-window BitBlt, in the same run; the same with the
#      objects' kept images freed (a first paint); each object's drawing; a picture's step along a path;
#   2. process start to first screen painted, the player against a minimal Win32 window program.
# usage: bench/run_screen_bench.sh WIN_BUILD DEMO_DISC [NATIVE_VDXPACK]
#   WIN_BUILD: a win64 tree configured with -DAUTORUN_BENCH=ON and built; DEMO_DISC: the folder play.sh
#   makes (DEMO.VDX and its media); NATIVE_VDXPACK: a native vdxpack (default: vdxpack.exe under Wine).
set -euo pipefail
source "$(dirname "$0")/bench_env.sh"
bench_env "$1" benchdisc
DISC=$(cd "$2" && pwd)

echo "== full repaint vs full-window BitBlt (demo screens)"
"$WINE_RUN" "$BIN/bench_screen_paint.exe" "$(win "$DISC/DEMO.VDX")" 40

echo "== process start to first screen painted"
cat >"$work/bench.json" <<'JSON'
{"m_dwSystems": "0x7F", "m_listScreens": [
  {"m_strName": "bench", "m_rcWindow": {"left": 0, "top": 0, "right": 320, "bottom": 240}, "m_dwFrame": 0,
   "m_nPlacement": 1, "m_crGradientFrom": "0x336699", "m_crGradientTo": "0x336699"}]}
JSON
pack "$work/bench.json" "$work/BENCH.VDX" "${3:-}"
cp "$BIN/Autorun.exe" "$BIN/bench_minimal_window.exe" "$work/"
"$WINE_RUN" "$BIN/bench_startup.exe" "$(win "$work/Autorun.exe")" "$(win "$work/BENCH.VDX")" \
  "$(win "$work/bench_minimal_window.exe")" 9
