#!/usr/bin/env bash
# Input benchmarks under Wine (figures only, never a failure on speed): press -> next screen's first paint
# against start-up -> first paint of the same screen, and a soak of presses back and forth with the player's
# GDI/USER object and handle counts before and after.
# usage: bench/run_input_bench.sh WIN_BUILD [NATIVE_VDXPACK] [PRESSES] [SOAK_PRESSES]
#   WIN_BUILD: a win64 tree configured with -DAUTORUN_BENCH=ON and built.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WIN_BUILD=$(cd "$1" && pwd)
BIN=$WIN_BUILD/bin
WINE_RUN=$ROOT/tests/wine-run.sh
export AUTORUN_WINEPREFIX=${AUTORUN_WINEPREFIX:-$WIN_BUILD/wineprefix}
win() { echo "Z:$(tr / '\\' <<<"$1")"; }

xvfb_pid=""
work=$(mktemp -d /tmp/benchinputXXXXXX)  # no '-' in the path: the player's command line cuts there
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid"; rm -rf "$work"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb_pid=$!; export DISPLAY=":$n"; break; }
  done
  sleep 1
fi

button() { # button ACTION
  echo "{\"class\": \"CControlButton\", \"m_nKind\": 3, \"m_strText\": \"Go\", \"m_nAction\": $1, \"m_bBorder\": 0,
         \"m_rcBounds\": {\"left\": 10, \"top\": 10, \"right\": 110, \"bottom\": 50}, \"m_pPoints\": {\"m_pData\": [0, 0, 100, 40]}}"
}
cat >"$work/bench.json" <<JSON
{"m_dwSystems": "0x7F", "m_listScreens": [
  {"m_strName": "A", "m_rcWindow": {"left": 0, "top": 0, "right": 320, "bottom": 240}, "m_dwFrame": 0,
   "m_nPlacement": 1, "m_crGradientFrom": "0x336699", "m_crGradientTo": "0x336699", "m_listObjects": [$(button 2)]},
  {"m_strName": "B", "m_rcWindow": {"left": 0, "top": 0, "right": 320, "bottom": 240}, "m_dwFrame": 0,
   "m_nPlacement": 1, "m_crGradientFrom": "0x993366", "m_crGradientTo": "0x993366", "m_listObjects": [$(button 1)]}]}
JSON
if [ -n "${2:-}" ]; then
  "$2" "$work/bench.json" -o "$work/BENCH.VDX"
else
  "$WINE_RUN" "$BIN/vdxpack.exe" "$(win "$work/bench.json")" -o "$(win "$work/BENCH.VDX")"
fi
cp "$BIN/Autorun.exe" "$work/"
echo "== press to next screen's first paint, and soak"
"$WINE_RUN" "$BIN/bench_response.exe" "$(win "$work/Autorun.exe")" "$(win "$work/BENCH.VDX")" "${3:-50}" "${4:-1000}"
